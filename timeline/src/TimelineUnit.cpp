#include "TimelineUnit.h"

CTimelineUnit::CTimelineUnit(int32_t id, int32_t majorIntervalMs, int32_t minorIntervalMs, int32_t majorSpacing,
                             int32_t minorSpacing, uint32_t majorFrames, uint32_t minorFrames)
    : m_id(id),
      m_majorIntervalMs(majorIntervalMs),
      m_minorIntervalMs(minorIntervalMs),
      m_majorSpacing(majorSpacing),
      m_minorSpacing(minorSpacing),
      m_majorFrames(majorFrames),
      m_minorFrames(minorFrames),
      m_convPixels(static_cast<uint32_t>(minorSpacing)),
      m_convFrames(minorFrames) {}

int64_t CTimelineUnit::TimeToPixels(const CTimeStamp& time) const {
  // The conversion constants count frames at 30 per second, so a time of another rate is
  // counted in 30ths first (its own-rate frame count would scale it wrongly).
  const double frames = static_cast<double>(time.ToFrames());
  return static_cast<int64_t>(frames * m_convPixels / m_convFrames + 0.5);
}

void CTimelineUnit::PixelsToTime(CTimeStamp& out, int64_t x, uint32_t extraFrames) const {
  out = CTimeStamp(0, 0, 30);
  // A position left of time 0 is time 0, not a huge unsigned distance.
  const uint64_t ux = x < 0 ? 0 : static_cast<uint64_t>(x);
  const uint64_t f = static_cast<uint64_t>(static_cast<double>(ux) * (static_cast<double>(m_convFrames) / m_convPixels) + 0.5);
  const uint64_t n = f + extraFrames;
  out.seconds = static_cast<int32_t>(n / 30);
  out.frame = static_cast<int32_t>(n % 30);
}

int32_t CTimelineUnit::SnapToFrame(int32_t x) const {
  if (IsFrameNarrow()) return x;
  CTimeStamp t;
  PixelsToTime(t, x, 0);
  const int32_t b = static_cast<int32_t>(TimeToPixels(t));
  const CTimeStamp t2 = CTimeStamp::Add(t, CTimeStamp(0, 1, 30));
  const int32_t e = static_cast<int32_t>(TimeToPixels(t2));
  return x < e - (e - b) / 2 ? b : e;
}

int32_t TimeToX(const CTimelineUnit* unit, const CTimeStamp& time) {
  return unit ? static_cast<int32_t>(unit->TimeToPixels(time)) : 0;
}

CTimeStamp XToTime(const CTimelineUnit* unit, int64_t x) {
  CTimeStamp t(0, 0, 30);
  if (unit) unit->PixelsToTime(t, x, 0);
  return t;
}
