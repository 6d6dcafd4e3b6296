// The time code of the timeline and of media files, held by value, and the key
// under which the frame cache files one decoded frame of a media item.
//
// Frame counts (ToFrames/FromFrames) are counted at 30 frames per second, the
// project's time base: project files store them and read them back into rate-30
// times. A time at another rate is converted to and from that base, so it keeps
// its value (to the nearest 1/30 s) across a save and a load.
#pragma once

#include <cstdint>
#include <type_traits>

#include "afx.h"

class CTimeStamp {
public:
  enum { DefaultRate = 30, StoredFrameRate = 30 };

  // Member order and size are shared with the video engine's records.
  int32_t seconds;
  int32_t frame;  // frames past the second; 0 <= frame < rate when normalised
  int32_t rate;   // frames per second

  constexpr CTimeStamp() : seconds(0), frame(0), rate(DefaultRate) {}
  constexpr CTimeStamp(int32_t s, int32_t f, int32_t r = DefaultRate) : seconds(s), frame(f), rate(r) {}

  // The frame count at 30 frames per second: 30 * seconds + frame for a rate-30 time;
  // other rates have their frame rescaled to the nearest 30th first.
  int32_t ToFrames() const;
  static int32_t ToFrames(const CTimeStamp& time) { return time.ToFrames(); }
  // Splits a 30-per-second count into time, keeping its rate (a rate-30 time
  // gets frames / 30 and frames % 30, truncating toward zero).
  static void FromFrames(CTimeStamp& time, int32_t frames);
  // The count as a rate-30 time.
  static CTimeStamp FromFrames(int32_t frames);

  // a + b and a - b at the smaller of the two rates, carrying or borrowing one
  // second at most. A frame of the other rate is rescaled to the smaller one.
  static CTimeStamp Add(const CTimeStamp& a, const CTimeStamp& b);
  static CTimeStamp Subtract(const CTimeStamp& a, const CTimeStamp& b);

  // seconds + frame / rate; all ordering uses this value.
  double ToSeconds() const { return seconds + static_cast<double>(frame) / rate; }
  static double ToSeconds(const CTimeStamp& time) { return time.ToSeconds(); }

  // "h:mm:ss;ff", the hours without leading zeros: {3725, 7, 30} is 1:02:05;07.
  CString Format() const;
  static CString Format(const CTimeStamp& time) { return time.Format(); }

  // The same time at another rate, the frame rounded to the nearest one of that rate.
  CTimeStamp ToRate(int32_t newRate) const;

  CTimeStamp operator+(const CTimeStamp& other) const { return Add(*this, other); }
  CTimeStamp operator-(const CTimeStamp& other) const { return Subtract(*this, other); }
  CTimeStamp& operator+=(const CTimeStamp& other) { return *this = Add(*this, other); }
  CTimeStamp& operator-=(const CTimeStamp& other) { return *this = Subtract(*this, other); }

  // Ordered by value: {1, 15, 30} equals {1, 12, 24}.
  bool operator<(const CTimeStamp& other) const { return ToSeconds() < other.ToSeconds(); }
  bool operator>(const CTimeStamp& other) const { return ToSeconds() > other.ToSeconds(); }
  bool operator<=(const CTimeStamp& other) const { return ToSeconds() <= other.ToSeconds(); }
  bool operator>=(const CTimeStamp& other) const { return ToSeconds() >= other.ToSeconds(); }
  bool operator==(const CTimeStamp& other) const { return ToSeconds() == other.ToSeconds(); }
  bool operator!=(const CTimeStamp& other) const { return ToSeconds() != other.ToSeconds(); }
};

static_assert(sizeof(CTimeStamp) == 12, "CTimeStamp is three int32 fields");
static_assert(std::is_standard_layout_v<CTimeStamp>);
static_assert(std::is_trivially_copyable_v<CTimeStamp>);

// Frame-cache key: bits 0-15 media id, 16-20 frame, 21-26 seconds in the minute,
// 27-32 minutes, 33-39 hours; the media id's bits above 16 go to bits 40-55 and the frame's
// bits above 5 to bits 56-63, so every id and frame up to 8191 keeps a key of its own.
// A negative media id gives ~0 (no frame uses it).
uint64_t MakeFrameCacheKey(int32_t mediaId, const CTimeStamp& time);
uint64_t MakeFrameCacheKey(int32_t mediaId, const CTimeStamp* time);  // null gives ~0
// The media id and the time (at rate 30) of a key.
void SplitFrameCacheKey(uint64_t key, int32_t& mediaId, CTimeStamp& time);
