// ITimelineElement: what the timeline scale, the snapping and the clip properties (transitions,
// image placement, layer bars) ask of a timeline element. The project model's element base
// implements it; these libraries sit below the model and never include its headers.
#pragma once

#include "TimeStamp.h"
#include "windows.h"

class CTransitionProperty;

// Exactly equal: the three fields, not the value in seconds.
inline bool IsSameTimeStamp(const CTimeStamp& a, const CTimeStamp& b) {
  return a.seconds == b.seconds && a.frame == b.frame && a.rate == b.rate;
}

class ITimelineElement {
 public:
  virtual int GetId() const = 0;
  virtual CTimeStamp GetBegin() const = 0;
  virtual CTimeStamp GetEnd() const = 0;
  virtual CTimeStamp GetDuration() const = 0;
  virtual CTimeStamp GetInternalBegin() const = 0;
  virtual CTimeStamp GetInternalEnd() const = 0;
  virtual void SetBegin(const CTimeStamp& time) = 0;
  virtual void SetEnd(const CTimeStamp& time) = 0;
  virtual void SetInternalBegin(const CTimeStamp& time) = 0;
  virtual void SetInternalEnd(const CTimeStamp& time) = 0;
  // flag 1 moves the begin edge, 0 the end edge.
  virtual void TrimEdge(int flag, const CTimeStamp& time) = 0;
  virtual bool IsResizingLeft() const = 0;
  virtual bool IsDragging() const = 0;
  // Layout rectangle in timeline pixels before scrolling, and the same minus the scroll offsets.
  virtual RECT GetRect() const = 0;
  virtual RECT GetScrolledRect() const = 0;
  virtual int GetRight() const = 0;
  // Committed transition of side 0 (begin) or 1 (end), or null.
  virtual CTransitionProperty* GetTransition(int side) const = 0;
  // The touching neighbour that can take transitions: side 1 previous, side 0 next; or null.
  virtual ITimelineElement* GetAdjacentElement(int side) const = 0;

 protected:
  ~ITimelineElement() = default;
};
