#include <gtest/gtest.h>

#include "TimelineScroll.h"
#include "TimelineUnit.h"

TEST(TimelineScroll, PositionsClampToTheRangeAndSnapToFrames) {
  CTimelineUnit fourPixelFrames(1, 1000, 100, 120, 4, 30, 1);
  CTimelineUnit narrow(2, 10000, 1000, 100, 10, 300, 30);
  struct {
    int pos, max, page;
    const CTimelineUnit* unit;
    int expected;
  } cases[] = {
      {9, 1000, 100, &fourPixelFrames, 8},     // nearer the frame to the left
      {11, 1000, 100, &fourPixelFrames, 12},   // nearer the one to the right
      {10, 1000, 100, &fourPixelFrames, 8},    // a tie goes left
      {12, 1000, 100, &fourPixelFrames, 12},   // already on a frame
      {5000, 1000, 100, &fourPixelFrames, 900},  // past the end: the last page (a frame boundary)
      {-30, 1000, 100, &fourPixelFrames, 0},
      {902, 1003, 100, &fourPixelFrames, 900},   // the next boundary would pass the last page
      {903, 1003, 100, &fourPixelFrames, 900},   // stays within the range however near
      {9, 1000, 100, &narrow, 9},                // frames at most a pixel wide: any position
      {9, 1000, 100, nullptr, 9},
      {50, 40, 100, &fourPixelFrames, 0},        // a page wider than the range
  };
  for (const auto& c : cases) {
    int pos = c.pos;
    ClampTimelineScrollPosition(pos, c.max, c.page, c.unit);
    EXPECT_EQ(pos, c.expected) << c.pos << " in " << c.max << "/" << c.page;
  }
}
