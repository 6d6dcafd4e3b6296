// Watermark placement in the nine cells of a frame.
#include <gtest/gtest.h>

#include "PreviewImages.h"

// Cells count row by row from the top left, with a margin of 4 at the edges. Cell 8 gives x = 1920
// - 100 - 4 = 1816; a mark too large for the frame starts at 4, and refused input gives 0, 0.
TEST(WatermarkPosition, CellsMarginsAndRefusedInput) {
  struct Case {
    int cell;
    SIZE mark, frame;
    LONG x, y;
  } cases[] = {
      {4, {100, 50}, {1920, 1080}, 910, 515},  {8, {100, 50}, {1920, 1080}, 1816, 1026},
      {0, {100, 50}, {1920, 1080}, 4, 4},      {5, {2000, 50}, {1920, 1080}, 4, 515},
      {2, {100, 50}, {1920, 1080}, 1816, 4},   {6, {100, 1200}, {1920, 1080}, 4, 4},
      {9, {100, 50}, {1920, 1080}, 0, 0},      {-1, {100, 50}, {1920, 1080}, 0, 0},
      {4, {0, 50}, {1920, 1080}, 0, 0},        {4, {100, 50}, {1920, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    const POINT at = ComputeWatermarkPosition(c.cell, c.mark, c.frame);
    EXPECT_EQ(at.x, c.x) << c.cell << " " << c.mark.cx;
    EXPECT_EQ(at.y, c.y) << c.cell << " " << c.mark.cy;
  }
}
