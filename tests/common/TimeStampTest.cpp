#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TimeStamp.h"

namespace {

void ExpectTime(const CTimeStamp& t, int seconds, int frame, int rate) {
  EXPECT_EQ(t.seconds, seconds);
  EXPECT_EQ(t.frame, frame);
  EXPECT_EQ(t.rate, rate);
}

std::string StampText(const CString& s) {
  std::u16string w = s.GetStdString();
  return std::string(w.begin(), w.end());
}

}  // namespace

TEST(TimeStamp, LayoutIsThreeInt32) {
  const CTimeStamp t(7, 8, 9);
  int32_t raw[3];
  static_assert(sizeof raw == sizeof t);
  std::memcpy(raw, &t, sizeof t);
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[1], 8);
  EXPECT_EQ(raw[2], 9);
  ExpectTime(CTimeStamp(), 0, 0, 30);
}

TEST(TimeStamp, FrameCountsAtThirtyFramesPerSecond) {
  EXPECT_EQ(CTimeStamp(2, 15, 30).ToFrames(), 75);
  EXPECT_EQ(CTimeStamp::ToFrames(CTimeStamp(0, 0, 30)), 0);
  ExpectTime(CTimeStamp::FromFrames(75), 2, 15, 30);
  CTimeStamp t;
  CTimeStamp::FromFrames(t, 75);
  ExpectTime(t, 2, 15, 30);
  // Negative counts split with truncating division.
  ExpectTime(CTimeStamp::FromFrames(-31), -1, -1, 30);
  // A 32-bit count wraps instead of overflowing.
  EXPECT_EQ(CTimeStamp(2147483647, 0, 30).ToFrames(), static_cast<int32_t>(2147483647LL * 30));
}

TEST(TimeStamp, OtherRatesKeepTheirValueThroughAStoredCount) {
  // A 25-per-second time is stored in 30ths and read back at its own rate.
  const CTimeStamp t(1, 12, 25);  // 1.48 s
  EXPECT_EQ(t.ToFrames(), 30 + 14);
  CTimeStamp back(0, 0, 25);
  CTimeStamp::FromFrames(back, t.ToFrames());
  ExpectTime(back, 1, 12, 25);
  // Read into the usual rate-30 time it is the same moment to the 30th.
  ExpectTime(CTimeStamp::FromFrames(t.ToFrames()), 1, 14, 30);
  // Every frame of every rate up to 30 survives the round trip exactly.
  for (int rate : {24, 25, 29, 30}) {
    for (int frame = 0; frame < rate; ++frame) {
      CTimeStamp in(3, frame, rate), out(0, 0, rate);
      CTimeStamp::FromFrames(out, in.ToFrames());
      ExpectTime(out, 3, frame, rate);
    }
  }
  // A frame that rounds up to the next second carries.
  ExpectTime(CTimeStamp(0, 59, 60).ToRate(25), 1, 0, 25);
}

TEST(TimeStamp, SumAndDifference) {
  struct Case {
    CTimeStamp a, b;
    bool add;
    CTimeStamp expected;
  };
  const Case cases[] = {
      {{1, 29, 30}, {0, 1, 30}, true, {2, 0, 30}},
      {{0, 29, 30}, {0, 29, 30}, true, {1, 28, 30}},
      {{2, 0, 30}, {0, 1, 30}, false, {1, 29, 30}},
      {{0, 0, 30}, {0, 1, 30}, false, {-1, 29, 30}},
      {{5, 10, 30}, {2, 20, 30}, false, {2, 20, 30}},
      // Mixed rates: the smaller rate, the other frame rescaled (20/30 s is 17/25 s).
      {{0, 20, 30}, {0, 20, 25}, true, {1, 12, 25}},
      {{1, 0, 25}, {0, 15, 30}, false, {0, 12, 25}},
  };
  for (const Case& c : cases) {
    const CTimeStamp r = c.add ? CTimeStamp::Add(c.a, c.b) : CTimeStamp::Subtract(c.a, c.b);
    ExpectTime(r, c.expected.seconds, c.expected.frame, c.expected.rate);
  }
  CTimeStamp t(0, 29, 30);
  t += CTimeStamp(0, 2, 30);
  ExpectTime(t, 1, 1, 30);
  t -= CTimeStamp(1, 1, 30);
  ExpectTime(t, 0, 0, 30);
  ExpectTime(CTimeStamp(1, 0) - CTimeStamp(0, 15), 0, 15, 30);
}

TEST(TimeStamp, OrderedByValue) {
  const CTimeStamp a(1, 15, 30), b(1, 12, 24);  // both 1.5 s
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_TRUE(CTimeStamp(1, 29, 30) < CTimeStamp(2, 0, 30));
  EXPECT_TRUE(CTimeStamp(0, 20, 25) > CTimeStamp(0, 23, 30));  // 0.8 s against 0.767 s
  EXPECT_TRUE(CTimeStamp(0, 1, 30) != CTimeStamp(0, 1, 25));
  EXPECT_DOUBLE_EQ(CTimeStamp::ToSeconds(CTimeStamp(3, 15, 30)), 3.5);
}

TEST(TimeStamp, DisplayText) {
  EXPECT_EQ(StampText(CTimeStamp(3725, 7, 30).Format()), "1:02:05;07");
  EXPECT_EQ(StampText(CTimeStamp().Format()), "0:00:00;00");
  EXPECT_EQ(StampText(CTimeStamp::Format(CTimeStamp(59, 29, 30))), "0:00:59;29");
  EXPECT_EQ(StampText(CTimeStamp(36000, 0, 30).Format()), "10:00:00;00");
  EXPECT_EQ(StampText(CTimeStamp(3600 * 123, 5, 25).Format()), "123:00:00;05");
}

TEST(TimeStamp, FrameCacheKey) {
  EXPECT_EQ(MakeFrameCacheKey(-1, CTimeStamp(1, 2, 30)), ~0ULL);
  EXPECT_EQ(MakeFrameCacheKey(3, nullptr), ~0ULL);
  const uint64_t key = MakeFrameCacheKey(7, CTimeStamp(3725, 12, 30));
  EXPECT_EQ(key, ((((1ULL * 64 + 2) * 64 + 5) * 32 + 12) * 65536) + 7);
  int32_t id = 0;
  CTimeStamp t(9, 9, 25);
  SplitFrameCacheKey(key, id, t);
  EXPECT_EQ(id, 7);
  ExpectTime(t, 3725, 12, 30);

  // Largest values that fit: 127 h 59 min 59 s, frame 31, media 65535.
  const CTimeStamp last(127 * 3600 + 59 * 60 + 59, 31, 30);
  SplitFrameCacheKey(MakeFrameCacheKey(65535, &last), id, t);
  EXPECT_EQ(id, 65535);
  ExpectTime(t, last.seconds, 31, 30);
  // A media id above 16 bits or a frame field above 31 keeps its own key and reads back.
  struct Wide {
    int32_t id;
    CTimeStamp time;
  } wide[] = {{65536, CTimeStamp(0, 0, 30)}, {0, CTimeStamp(0, 1, 30)}, {70000, CTimeStamp(61, 45, 60)},
              {4464, CTimeStamp(61, 45, 60)}, {3, CTimeStamp(2, 32, 60)}, {3, CTimeStamp(2, 0, 60)},
              {0x7FFFFFFF, CTimeStamp(5, 119, 120)}};
  std::vector<uint64_t> keys;
  for (const Wide& w : wide) {
    const uint64_t k = MakeFrameCacheKey(w.id, w.time);
    for (uint64_t other : keys) EXPECT_NE(k, other) << w.id << " " << w.time.frame;
    keys.push_back(k);
    SplitFrameCacheKey(k, id, t);
    EXPECT_EQ(id, w.id);
    ExpectTime(t, w.time.seconds, w.time.frame, 30);
  }
}
