// ITimelineClipboard: the timeline clipboard as the document sees it. The command library's
// clipboard implements it; the document gets its own through the registered command sink.
#pragma once

#include <cstdint>

#include "TimeStamp.h"

class ITimelineClipboard {
 public:
  virtual ~ITimelineClipboard() = default;
  virtual int32_t Copy() = 0;
  virtual int32_t Cut() = 0;
  virtual int32_t Paste(const CTimeStamp& time, int32_t trackIndex) = 0;
  virtual bool HasContent() const = 0;
  virtual bool CanCopy() const = 0;
  virtual bool HasSelection() const = 0;
};
