// A track viewer without a window for tests, benchmarks and screenshot programs: it shows the
// timeline at the timeline scale's current step (or a unit of the caller's) and draws in the
// loaded skin's look (or one the caller changed), as the real track viewer does.
#pragma once

#include "Timeline.h"
#include "TrackLook.h"
#include "Viewer.h"

class CTestViewer : public IViewer {
 public:
  void Redraw(const RECT&) override {}
  void Invalidate(const RECT&) override {}
  void RelayoutDocument() override {}
  void GetViewRect(RECT& rect) override { rect = view; }
  const CTimelineUnit* GetTimeUnit() override { return unit ? unit : CTimeline::GetInstance()->GetCurrentUnit(); }
  // The skin's look, taken at the first paint unless the caller took it before (and may have
  // changed it since).
  const CTrackLook& GetTrackLook() override {
    if (!m_lookTaken) TakeSkinLook();
    return look;
  }
  void TakeSkinLook() {
    look = TrackLookFromSkin();
    m_lookTaken = true;
  }

  RECT view{0, 0, 500, 300};
  const CTimelineUnit* unit = nullptr;
  CTrackLook look;

 private:
  bool m_lookTaken = false;
};
