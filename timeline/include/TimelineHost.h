// ITimelineHost: what the timeline scale and the ruler handles ask of the open project: its
// horizontal scroll offset, the visible track area and the playhead. The document implements it.
#pragma once

#include "windows.h"

class CTimelinePlayheadItem;

class ITimelineHost {
 public:
  virtual int GetScrollX() const = 0;
  // The visible client rectangle of the track viewer (empty without a viewer).
  virtual RECT GetVisibleArea() const = 0;
  virtual CTimelinePlayheadItem* GetPlayhead() const = 0;

 protected:
  ~ITimelineHost() = default;
};
