#include <algorithm>
#include <vector>

#include "AntialiasAroundCircle.h"
#include "FilterTestBase.h"
#include "Median.h"

using MedianTest = FilterTest;

namespace {

// A grey 8-bit image from rows listed top to bottom in storage order (row 0 first).
CDIBHandle Grey(const std::vector<std::vector<int>>& rows) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, int(rows[0].size()), int(rows.size()), 8);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) image->GetScanLine(int(y))[x] = BYTE(rows[y][x]);
  return image;
}

}  // namespace

TEST_F(MedianTest, WindowsInsideAtEdgesAndCorners) {
  CMedian filter;
  EXPECT_EQ(filter.GetFilterType(), 31);
  // 4 x 4 with distinct values 0 .. 150 by tens: each window's lower middle value.
  const CDIBHandle source = Grey({{0, 10, 20, 30}, {40, 50, 60, 70}, {80, 90, 100, 110}, {120, 130, 140, 150}});
  struct Case {
    int shape, x, y, expected;
  };
  const Case cases[] = {
      {0, 1, 1, 50},   // 9 values: the median
      {0, 0, 0, 10},   // corner 2 x 2: 0 10 40 50, the 2nd smallest
      {0, 1, 0, 20},   // edge 3 x 2: 0 10 20 40 50 60, the 3rd smallest
      {1, 1, 1, 50},   // plus: 10 40 50 60 90
      {1, 0, 0, 10},   // 0 10 40
      {1, 0, 1, 40},   // 0 40 50 80: the 2nd smallest
      {2, 1, 1, 50},   // diagonal: 0 20 50 80 100
      {2, 0, 1, 40},   // 10 40 90
      {2, 0, 0, 0},    // a corner keeps the source pixel
      {2, 3, 3, 150},
  };
  for (const Case& c : cases) {
    CMedianParams p;
    p.Shape = c.shape;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetScanLine(c.y)[c.x], c.expected) << "shape " << c.shape << " at " << c.x << "," << c.y;
  }
  CMedianParams unknown;
  unknown.Shape = 3;
  EXPECT_TRUE(Run(filter, source, unknown).IsNull());

  // A spike in a 3 x 3 goes; one-pixel-wide and -high images use clipped windows.
  CMedianParams square;
  EXPECT_EQ(Run(filter, Grey({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}}), square)->GetScanLine(1)[1], 0);
  EXPECT_EQ(Run(filter, Grey({{5, 200, 7, 9}}), square)->GetScanLine(0)[1], 7);
  EXPECT_EQ(Run(filter, Grey({{5}, {200}, {7}}), square)->GetScanLine(1)[0], 7);
  EXPECT_EQ(Run(filter, Grey({{42}}), square)->GetScanLine(0)[0], 42);

  // 64 bits: the fourth sample is the source's, corners included; 16-bit grey and 24-bit alike.
  CDIBHandle rgba = Make(9, 7, 64);
  Pattern(rgba, 6);
  const CDIBHandle out64 = Run(filter, rgba, square);
  ASSERT_FALSE(out64.IsNull());
  for (int y : {0, 3, 6})
    for (int x : {0, 4, 8}) EXPECT_EQ(Pixel16(out64, x, y)[3], Pixel16(rgba, x, y)[3]);
  CDIBHandle grey16 = Make(9, 7, 16, true);
  Pattern(grey16, 8);
  ASSERT_FALSE(Run(filter, grey16, square).IsNull());

  // Bands into one output equal one run; a cancel gives nothing.
  CDIBHandle photo = Make(64, 50, 24);
  Pattern(photo, 2);
  CMedianParams whole;
  whole.AllowBands = 0;
  CMedianParams banded;
  EXPECT_TRUE(SameImage(Apply(filter, photo, banded), Apply(filter, photo, whole)));
  EXPECT_TRUE(SameImage(Apply(filter, photo, whole), Run(filter, photo, whole)));
  whole.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, photo, whole).IsNull());
}

TEST_F(MedianTest, EveryShapeAndLayoutMatchesASortOfEachWindow) {
  // Each sample against a sort of its clipped window, in the vector and the portable forms; the
  // widths leave tails after the vector steps (or rows too short for one), and the heights odd
  // rows after pairs and blocks of rows.
  const int sizes[][2] = {{77, 9}, {33, 5}, {40, 71}, {12, 36}};
  for (const auto& size : sizes)
    for (int bits : {8, 24, 16, 64})
      for (int shape : {0, 1, 2})
        for (int avx2 : {1, 0}) {
          const int w = size[0], h = size[1], samples = bits == 16 ? 1 : bits == 64 ? 4 : bits / 8;
          SCOPED_TRACE(testing::Message() << w << " x " << h << ", " << bits << " bits, shape " << shape << ", avx2 "
                                          << avx2);
          filters::SetAvx2ForTesting(avx2);
          const bool wide = bits == 16 || bits == 64;
          CDIBHandle source = Make(w, h, bits, bits == 16);
          Pattern(source, unsigned(bits * 3 + shape));
          CMedian filter;
          CMedianParams p;
          p.Shape = shape;
          const CDIBHandle out = Run(filter, source, p);
          ASSERT_FALSE(out.IsNull());
          auto at = [&](const CDIBHandle& d, int x, int y, int c) {
            return wide ? int(reinterpret_cast<const WORD*>(d->GetScanLine(y))[x * samples + c])
                        : int(d->GetScanLine(y)[x * samples + c]);
          };
          int wrong = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              for (int c = 0; c < samples; ++c) {
                int expected = at(source, x, y, c);
                const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                if (!(samples == 4 && c == 3) && !(shape == 2 && corner)) {
                  std::vector<int> values;
                  for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                      const bool inWindow = shape == 0 || (shape == 1 ? dx == 0 || dy == 0 : dx * dy != 0 || dx == dy);
                      if (inWindow && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                        values.push_back(at(source, x + dx, y + dy, c));
                    }
                  std::sort(values.begin(), values.end());
                  expected = values[(values.size() - 1) / 2];
                }
                wrong += at(out, x, y, c) != expected;
              }
          EXPECT_EQ(wrong, 0);
        }
}

TEST_F(MedianTest, AntialiasAroundCircle) {
  CAntialiasAroundCircle filter;
  CDIBHandle source = Make(100, 100, 24);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      BYTE* p = Pixel(source, x, y);
      p[0] = 200, p[1] = 100, p[2] = 50;
    }
  CAntialiasAroundCircleParams p;
  p.BackgroundColor = 0x0000FF;  // red
  const CDIBHandle out = Run(filter, source, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(std::vector<int>(Pixel(out, 50, 50), Pixel(out, 50, 50) + 3), (std::vector<int>{200, 100, 50}));
  EXPECT_EQ(std::vector<int>(Pixel(out, 0, 0), Pixel(out, 0, 0) + 3), (std::vector<int>{0, 0, 255}));
  // (98, 50): distance 48 from the centre, t = 48 - 47.619 = 0.381.
  const double t = 48 - 100 / 2.1;
  EXPECT_EQ(Pixel(out, 98, 50)[0], int(0 * t + 200 * (1 - t)));
  EXPECT_EQ(Pixel(out, 98, 50)[2], int(255 * t + 50 * (1 - t)));
  CAntialiasAroundCircleParams whole = p;
  whole.AllowBands = 0;
  EXPECT_TRUE(SameImage(Apply(filter, source, p), Apply(filter, source, whole)));
  EXPECT_TRUE(Run(filter, Make(10, 10, 32), p).IsNull());
  p.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, source, p).IsNull());
}
