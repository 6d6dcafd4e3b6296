// CAudioControlPoint, CAudioControlLine: the volume envelope of a clip that carries sound: control
// points (a volume in percent at a time of the media) joined by straight lines, kept sorted by time,
// and the audio level samples the waveform shows. A new line holds the default point {0 s, 100 %},
// which is never removed.
//
// Threads: the UI thread changes the points; the engine reads the volume on its own threads, so
// every access to the points holds the line's point lock. The levels have a lock of their own.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "AppContext.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "afxwin.h"

class CTAudioStream;
class CTimelineUnit;
struct CTrackLook;
class CToolTipDlg;

// The program's two audio tooltips (made by the main frame, UI thread); without both the envelope
// shows no volumes.
struct CEnvelopeToolTips {
  CToolTipDlg* pointTip = nullptr;
  CToolTipDlg* nextPointTip = nullptr;
};
extern const CAppServiceSlot<CEnvelopeToolTips> AppEnvelopeToolTips;

class CAudioControlPoint {
 public:
  CAudioControlPoint(const CTimeStamp& time, int32_t percent, int32_t selected)
      : m_time(time), m_nPercent(percent), m_bSelected(selected) {}
  virtual ~CAudioControlPoint() = default;

  CTimeStamp GetTime() const { return m_time; }
  void SetTime(const CTimeStamp& time) { m_time = time; }
  POINT GetPosition() const { return m_position; }
  void SetPosition(const POINT& position) { m_position = position; }
  int32_t GetPercent() const { return m_nPercent; }
  void SetPercent(int32_t percent) { m_nPercent = percent; }
  int32_t IsSelected() const { return m_bSelected; }
  void SetSelected(int32_t selected) { m_bSelected = selected; }
  int32_t IsDefault() const { return m_bDefault; }
  void SetDefault(int32_t flag) { m_bDefault = flag; }

 private:
  CTimeStamp m_time;
  POINT m_position{0, 0};
  int32_t m_nPercent;
  int32_t m_bSelected;
  int32_t m_bDefault = 0;
};

using CAudioControlPointHandle = CRefHandle<CAudioControlPoint>;
using CAudioControlPointList = std::vector<CAudioControlPointHandle>;

struct CAudioLevelSample {
  int32_t sampleIndex;
  int32_t level;
};

class CAudioControlLine {
 public:
  explicit CAudioControlLine(CTAudioStream* owner);
  CAudioControlLine(const CAudioControlLine&) = delete;
  CAudioControlLine& operator=(const CAudioControlLine&) = delete;

  CTAudioStream* GetOwner() const { return m_pOwner; }

  // Deselects the other points, adds the point (keeping its own selection) and sorts.
  void AddPoint(const CAudioControlPointHandle& point);
  void SetPoints(const CAudioControlPointList& points);
  void GetPoints(CAudioControlPointList& out) const;
  void RemovePoint(const CAudioControlPointHandle& point);
  void RemoveNonDefaultPoints();
  int32_t CanDeleteSelectedPoint() const;
  int32_t HasSeveralPoints() const;
  // 0 when a point has exactly this time (all three fields), else 1.
  int32_t IsTimeFree(const CTimeStamp& time) const;
  // New points with the source's times, percents and default marks, none selected.
  void CopyFrom(const CAudioControlLine& source);
  // The volume in percent at a time of the media: the lines between the points, the last point's
  // value after it, the first point's before it, 100 without points.
  int32_t GetVolumeAt(const CTimeStamp& time) const;
  // The owner's internal begin + (timeline time - its begin).
  void ToSourceTime(const CTimeStamp& timelineTime, CTimeStamp& out) const;

  // Appends min(maximum, max(0, trunc(v x scale))) per value, counting counter up.
  void SetLevels(const std::vector<double>& values, double scale, int32_t maximum, int32_t& counter);
  void ResetLevels();
  std::vector<CAudioLevelSample> GetLevels() const;

  // On the clip (AudioControlLinePaint.cpp). The lower 60 % of the clip's height shows 0 to 100 %,
  // the upper 40 % 100 to 500 %. A media x is the pixel position of a source time at the current
  // zoom; points are placed at (media x of their time, PercentToY of their percent).
  int32_t PercentToY(int32_t percent) const;
  int32_t YToPercent(int32_t y) const;
  int32_t GetLineYAt(int32_t mediaX) const;
  void UpdatePointPositions();
  // Rebuilds the waveform polygon of the visible part from the levels and the volume.
  void Layout(double samplesPerPixel, double pixelsPerPercent);
  std::vector<POINT> GetWaveformPoints() const;
  // Each paints into the clip's painted area (the DC's origin is the area's top-left).
  void DrawWaveform(CDC* dc, const RECT& area);
  void DrawArea(CDC* dc, const RECT& area);
  void DrawSegments(CDC* dc, const RECT& area);
  void DrawPoints(CDC* dc, const RECT& area);
  // Hit tests in timeline coordinates. HitPoint with startDrag or selectOnly selects the point hit
  // (and clears the others); HitLine with grab records the segment under the point.
  int32_t HitPoint(POINT pt, int32_t startDrag, int32_t selectOnly);
  int32_t HitLine(POINT pt, int32_t grab);

  // Drags (AudioControlLineDrag.cpp), in timeline coordinates, after a hit test with startDrag or
  // grab. A point moves in time between its neighbours (one frame apart) and inside the clip's
  // source range, and in volume; the first point moves in volume only. A segment moves both its
  // points' volumes by the same amount until one reaches 0 or 500 %.
  void DragControlPoint(POINT pt);
  void DragLine(POINT pt);
  // The end of a press on the clip: a drag that changed something becomes one undoable command
  // through the document; a press without movement issues none.
  void EndDrag();
  // Shows the volumes of the dragged point, or of the segment's two points around the time, in
  // the program's two audio tooltips (AppEnvelopeToolTips); neither mode hides them.
  void UpdateToolTips(int32_t pointMode, int32_t lineMode, const CTimeStamp& time);
  int32_t IsPointDragActive() const { return m_bPointDragActive; }
  int32_t IsLineDragActive() const { return m_bLineDragActive; }

  // [{"percent", "timestamp" (frames), "default"}...]; reading replaces every point.
  void SaveJson(Json::Value& array) const;
  void LoadJson(const Json::Value& array);

 private:
  void SortLocked();
  // The owner's timeline scale (null without an owner or a viewer).
  const CTimelineUnit* TimeUnit() const;
  // The owner's look (the defaults without an owner).
  const CTrackLook& Look() const;

  CTAudioStream* m_pOwner;
  mutable std::mutex m_pointLock;
  CAudioControlPointList m_points;
  mutable std::mutex m_levelLock;
  std::vector<CAudioLevelSample> m_levels;
  mutable std::mutex m_drawLock;
  std::vector<POINT> m_waveformPoints;
  int32_t m_nLeftPad = 0, m_nRightPad = 0;
  // Drag state recorded by the hit tests.
  CTimeStamp m_dragStartTime;
  int32_t m_nDragStartPercent = 0;
  CTimeStamp m_lineGrabTime;
  CAudioControlPointHandle m_lineA, m_lineB;
  int32_t m_nLineStartPercentA = 0, m_nLineStartPercentB = 0;
  int32_t m_bPointDragActive = 0;
  int32_t m_bLineDragActive = 0;

  void ApplyLineDrag(int32_t y);
  void RedrawOwner() const;
};
