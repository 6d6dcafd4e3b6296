// CTimelineUnit: one zoom step of the timeline scale. Conversions run at convPixels pixels per
// convFrames frames (30 frames per second).
#pragma once

#include <cstdint>

#include "TimeStamp.h"

class CTimelineUnit {
 public:
  CTimelineUnit(int32_t id, int32_t majorIntervalMs, int32_t minorIntervalMs, int32_t majorSpacing,
                int32_t minorSpacing, uint32_t majorFrames, uint32_t minorFrames);
  virtual ~CTimelineUnit() = default;

  // Timeline x of a time, rounded half up. A time at another rate is counted in 30ths first.
  int64_t TimeToPixels(const CTimeStamp& time) const;
  // The time (rate 30) that x pixels cover, plus extraFrames. A negative x counts as 0.
  void PixelsToTime(CTimeStamp& out, int64_t x, uint32_t extraFrames) const;
  // x moved to the nearer frame boundary; unchanged when a frame is at most a pixel wide.
  int32_t SnapToFrame(int32_t x) const;
  // One frame is at most one pixel wide.
  bool IsFrameNarrow() const { return m_convPixels <= m_convFrames; }
  double GetFramesPerPixel() const { return static_cast<double>(m_minorFrames) / m_minorSpacing; }

  int32_t GetId() const { return m_id; }
  int32_t GetMajorIntervalMs() const { return m_majorIntervalMs; }
  int32_t GetMinorIntervalMs() const { return m_minorIntervalMs; }
  int32_t GetMajorSpacing() const { return m_majorSpacing; }
  int32_t GetMinorSpacing() const { return m_minorSpacing; }
  uint32_t GetMajorFrames() const { return m_majorFrames; }
  uint32_t GetMinorFrames() const { return m_minorFrames; }

 private:
  int32_t m_id;
  int32_t m_majorIntervalMs;
  int32_t m_minorIntervalMs;
  int32_t m_majorSpacing;
  int32_t m_minorSpacing;
  uint32_t m_majorFrames;
  uint32_t m_minorFrames;
  uint32_t m_convPixels;
  uint32_t m_convFrames;
};

// Null-safe conversions for callers whose view may have no scale yet: x 0 and time 0 then.
int32_t TimeToX(const CTimelineUnit* unit, const CTimeStamp& time);
CTimeStamp XToTime(const CTimelineUnit* unit, int64_t x);
