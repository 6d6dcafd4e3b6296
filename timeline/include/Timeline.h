// CTimeline: the timeline scale, one instance per process. Holds the 50 zoom steps of the screen's
// DPI class, the current step, and the ruler's tick bitmaps; converts through the current step and
// draws the ruler. Observers (the track viewer) get kind 2 with the playhead's pixel shift when the
// zoom changes. UI thread only.
// Reads TimeLineZoomFactor (generic options, default 25) once, at construction; a stored value
// outside 0-49 is clamped into that range.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Observable.h"
#include "RulerUnit.h"
#include "TimelineUnit.h"
#include "afxwin.h"

class ITimelineHost;

class CTimeline : public CObservable {
 public:
  enum { ZoomStepCount = 50 };

  static CTimeline* GetInstance();
  static void ReleaseInstance();
  virtual ~CTimeline();

  // One zoom step of the screen's DPI class, made afresh (null past the last step), for code that
  // needs a step's scale and not the timeline's current zoom.
  static std::unique_ptr<CTimelineUnit> CreateUnit(uint32_t step);
  // Appends the 50 steps of the screen's DPI class.
  void BuildZoomTable();
  void BuildRulerBitmaps(CDC* reference);
  // dc's origin is the update rectangle's top-left; band is the ruler's tick band (client).
  void DrawRuler(CDC* dc, const RECT& update, const RECT& band);

  CTimelineUnit* GetCurrentUnit() const;
  CTimelineUnit* GetZoomLimitUnit(BOOL first) const;
  CTimelineUnit* GetUnit(uint32_t step) const;
  uint32_t GetCurrentStep() const { return m_currentStep; }
  void SetZoomLevel(uint32_t step);
  int32_t SnapToFrame(int32_t x) const;

  // The open project, for the playhead and the scroll offset; may be null.
  void SetHost(ITimelineHost* host) { m_pHost = host; }
  ITimelineHost* GetHost() const { return m_pHost; }
  void SetRulerFont(CFont* font) { m_pRulerFont = font; }

 private:
  CTimeline();

  std::vector<std::unique_ptr<CTimelineUnit>> m_units;
  CRulerUnit m_rulerUnits[ZoomStepCount];
  uint32_t m_currentStep = 25;
  CFont* m_pRulerFont = nullptr;
  ITimelineHost* m_pHost = nullptr;
};
