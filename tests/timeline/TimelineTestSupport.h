// Helpers of the timeline tests: a fresh timeline scale at a given DPI, a small drawing surface,
// a host with a playhead, and a plain element for the snapping tests.
#pragma once

#include <gtest/gtest.h>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "Timeline.h"
#include "TimelineElement.h"
#include "TimelineHost.h"
#include "TimelinePlayheadItem.h"
#include "support/TestCanvas.h"

// A scale built for dpi with the given step current.
inline CTimeline* TimelineAt(int dpi, uint32_t step) {
  CTimeline::ReleaseInstance();
  CDpiScale::OverrideDpi(dpi, dpi);
  CTimeline* t = CTimeline::GetInstance();
  t->BuildZoomTable();
  t->SetZoomLevel(step);
  return t;
}

class CTimelineTestHost : public ITimelineHost {
 public:
  int GetScrollX() const override { return scrollX; }
  RECT GetVisibleArea() const override { return visible; }
  CTimelinePlayheadItem* GetPlayhead() const override { return playhead; }

  int scrollX = 0;
  RECT visible{0, 0, 400, 200};
  CTimelinePlayheadItem* playhead = nullptr;
};

using CTimelineCanvas = CTestCanvas;

// A timeline element of given times and rectangle.
class CTimelineTestElement final : public ITimelineElement {
 public:
  CTimelineTestElement(int id, CTimeStamp b, CTimeStamp e, int x, int right) : id(id), begin(b), end(e), rect{x, 0, right, 10} {}
  int GetId() const override { return id; }
  CTimeStamp GetBegin() const override { return begin; }
  CTimeStamp GetEnd() const override { return end; }
  CTimeStamp GetDuration() const override { return CTimeStamp::Subtract(end, begin); }
  CTimeStamp GetInternalBegin() const override { return internalBegin; }
  CTimeStamp GetInternalEnd() const override { return internalEnd; }
  void SetBegin(const CTimeStamp& t) override { begin = t; }
  void SetEnd(const CTimeStamp& t) override { end = t; }
  void SetInternalBegin(const CTimeStamp& t) override { internalBegin = t; }
  void SetInternalEnd(const CTimeStamp& t) override { internalEnd = t; }
  void TrimEdge(int flag, const CTimeStamp& t) override { (flag ? begin : end) = t; }
  bool IsResizingLeft() const override { return resizingLeft; }
  bool IsDragging() const override { return dragging; }
  RECT GetRect() const override { return rect; }
  RECT GetScrolledRect() const override { return rect; }
  int GetRight() const override { return rect.right; }
  CTransitionProperty* GetTransition(int) const override { return nullptr; }
  ITimelineElement* GetAdjacentElement(int) const override { return nullptr; }

  int id;
  CTimeStamp begin, end, internalBegin, internalEnd;
  RECT rect;
  bool resizingLeft = false;
  bool dragging = false;
};

// Restores the skin image size a test gave an icon.
class CTimelineIconSize {
 public:
  CTimelineIconSize(SKINIMAGE* image, int w, int h) : m_image(image), m_w(image->width), m_h(image->height) {
    image->SetSize(w, h);
  }
  ~CTimelineIconSize() { m_image->SetSize(m_w, m_h); }

 private:
  SKINIMAGE* m_image;
  int m_w, m_h;
};
