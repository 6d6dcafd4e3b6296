// CAudioControlPoint, CAudioControlLine: the volume envelope of a clip that carries sound: control
// points (a volume in percent at a time of the media) joined by straight lines, kept sorted by time,
// and the audio level samples the waveform shows. A new line holds the default point {0 s, 100 %},
// which is never removed.
//
// Threads: the UI thread changes the points; the engine reads the volume on its own threads, so
// every access to the points holds the line's point lock. The levels have a lock of their own.
// Drawing, hit testing and dragging of the envelope are not here yet.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "RefHandle.h"
#include "TimeStamp.h"
#include "windows.h"

class CTAudioStream;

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

  // [{"percent", "timestamp" (frames), "default"}...]; reading replaces every point.
  void SaveJson(Json::Value& array) const;
  void LoadJson(const Json::Value& array);

 private:
  void SortLocked();

  CTAudioStream* m_pOwner;
  mutable std::mutex m_pointLock;
  CAudioControlPointList m_points;
  mutable std::mutex m_levelLock;
  std::vector<CAudioLevelSample> m_levels;
};
