/*
 * Tests the perspective warp in steps that build on one another. The point functions are first
 * held to plain geometry: the corners, the crossing of the diagonals and the round trip.
 * SolveForward then inverts the double-precision forward function numerically, and the pixels the
 * filter writes must be copies of the source pixels found that way. The last test turns to corner
 * sets that the filter leaves unwarped, fills with background or answers with a null image.
 */
#include <cmath>
#include <vector>

#include "FilterTestBase.h"
#include "PerspectiveCorrection.h"

using PerspectiveCorrectionTest = FilterTest;

namespace {

// Corners go top-left, top-right, bottom-right, bottom-left, with y down. The reference rectangle
// equals the image, so the corners read as plain pixel coordinates.
CPerspectiveCorrectionParams Corners(int w, int h, std::vector<IntPair> corners) {
  CPerspectiveCorrectionParams p;
  p.corners = std::move(corners);
  p.referenceRect = {0, 0, w, h};
  return p;
}

// The source point (y down) that the forward mapping carries onto (X, Y), by Newton's method on
// the forward point function.
void SolveForward(SIZE size, const double cx[4], const double cy[4], double X, double Y, double& x, double& y) {
  x = X, y = Y;
  auto forward = [&](double px, double py, double& fx, double& fy) {
    fx = px, fy = py;
    TransformCoordsPerspective(size, cx, cy, &fx, &fy, 1);
  };
  for (int n = 0; n < 30; ++n) {
    double fx, fy, ax, ay, bx, by;
    forward(x, y, fx, fy);
    // Two more evaluations, a step of 1e-4 along each axis, give the Jacobian by finite
    // differences: j11 and j21 are the change along x, j12 and j22 the change along y.
    forward(x + 1e-4, y, ax, ay);
    forward(x, y + 1e-4, bx, by);
    const double j11 = (ax - fx) / 1e-4, j21 = (ay - fy) / 1e-4, j12 = (bx - fx) / 1e-4, j22 = (by - fy) / 1e-4;
    const double det = j11 * j22 - j12 * j21, ex = X - fx, ey = Y - fy;
    // Cramer's rule gives the step that cancels the remaining error (ex, ey) to first order.
    x += (j22 * ex - j12 * ey) / det, y += (j11 * ey - j21 * ex) / det;
  }
}

}  // namespace

TEST_F(PerspectiveCorrectionTest, PointFunctionsCarryTheCornersAndMeetAtTheDiagonals) {
  const SIZE size{400, 300};
  const POINT corners[4] = {{30, 20}, {380, 5}, {350, 290}, {10, 260}};
  std::vector<POINT> points = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
  TransformPointsPerspective(size, corners, points.data(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(points[size_t(k)].x, corners[k].x) << k;
    EXPECT_EQ(points[size_t(k)].y, corners[k].y) << k;
  }
  UntransformPointsPerspective(size, corners, points.data(), 4);
  EXPECT_EQ(std::vector<LONG>({points[0].x, points[0].y, points[1].x, points[2].y, points[3].x, points[3].y}),
            std::vector<LONG>({0, 0, 400, 300, 0, 300}));
  // A projective map sends the square's centre to where the quadrilateral's diagonals cross.
  const double cx[4] = {30, 380, 350, 10}, cy[4] = {20, 5, 290, 260};
  double x = 200, y = 150;
  TransformCoordsPerspective(size, cx, cy, &x, &y, 1);
  const double d1x = cx[2] - cx[0], d1y = cy[2] - cy[0], d2x = cx[3] - cx[1], d2y = cy[3] - cy[1];
  // Solves c0 + t d1 = c1 + u d2 by a cross product with d2, which drops u. With d1 = (320, 270)
  // and d2 = (-370, 255), t is 83700 / 181500 = 0.461 and the crossing lies near (177.6, 144.5),
  // not at the corners' mean (192.5, 143.75).
  const double t = ((cx[1] - cx[0]) * d2y - (cy[1] - cy[0]) * d2x) / (d1x * d2y - d1y * d2x);
  EXPECT_NEAR(x, cx[0] + t * d1x, 1e-9);
  EXPECT_NEAR(y, cy[0] + t * d1y, 1e-9);
  // There and back within the rounding.
  std::vector<POINT> inner = {{100, 80}, {250, 200}, {399, 1}, {17, 290}};
  const std::vector<POINT> before = inner;
  TransformPointsPerspective(size, corners, inner.data(), 4);
  UntransformPointsPerspective(size, corners, inner.data(), 4);
  for (size_t n = 0; n < inner.size(); ++n) {
    EXPECT_NEAR(inner[n].x, before[n].x, 1);
    EXPECT_NEAR(inner[n].y, before[n].y, 1);
  }
}

TEST_F(PerspectiveCorrectionTest, WarpSamplesWhereTheForwardMappingSays) {
  CPerspectiveCorrection filter;
  EXPECT_EQ(filter.GetFilterType(), 36);
  const int w = 64, h = 48;
  CDIBHandle source = Make(w, h, 24);
  Pattern(source, 3);
  // The natural corners reproduce the source with bicubic sampling.
  CPerspectiveCorrectionParams identity = Corners(w, h, {{0, 0}, {w, 0}, {w, h}, {0, h}});
  EXPECT_LE(MaxDifference(Run(filter, source, identity), source), 1);

  CPerspectiveCorrectionParams p = Corners(w, h, {{6, 3}, {60, 0}, {64, 44}, {0, 40}});
  // With interpolation 0 the output holds unblended source pixels, which the byte comparison below
  // depends on.
  p.interpolation = 0;
  p.backgroundColor = 0x0000FF;
  const CDIBHandle out = Run(filter, source, p);
  ASSERT_FALSE(out.IsNull());
  const double cx[4] = {6, 60, 64, 0}, cy[4] = {3, 0, 44, 40};
  int bad = 0, background = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Stored rows count from the bottom: the display coordinate of stored row r is h - r.
      double x, yDown;
      SolveForward({w, h}, cx, cy, c, h - r, x, yDown);
      const double ys = h - yDown;
      const BYTE* got = Pixel(out, c, r);
      // No source pixel lies under this position. Red background pixels are only counted here, and
      // the total must be above zero.
      if (!(x >= 0 && x < w && ys >= 0 && ys < h)) {
        background += got[2] == 255 && got[1] == 0 && got[0] == 0;
        continue;
      }
      // The solver and the filter may fall on different sides of a pixel border, so nine probes
      // 0.01 apart are tried. At x = 11.995 they reach columns 11 and 12, and a match with either
      // will do.
      bool near = false;
      for (double ox : {-0.01, 0.0, 0.01})
        for (double oy : {-0.01, 0.0, 0.01}) {
          const int sx = std::clamp(int(x + ox), 0, w - 1), sy = std::clamp(int(ys + oy), 0, h - 1);
          near |= std::memcmp(Pixel(source, sx, sy), got, 3) == 0;
        }
      bad += !near;
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(background, 0);
  ExpectSameOnAnyThreads([&] { return Run(filter, source, p); });

  // A taller output lines up the last stored rows; the rest is background, transparent here.
  CDIBHandle bgra = Make(w, h, 32);
  Pattern(bgra, 7);
  CPerspectiveCorrectionParams taller = identity;
  taller.outputWidth = w;
  taller.outputHeight = h + 10;
  taller.transparentBackground = 1;
  taller.interpolation = 1;
  const CDIBHandle tall = Run(filter, bgra, taller);
  ASSERT_EQ(tall->GetHeight(), h + 10);
  // The output has 58 rows for 48, so stored row r shows source row r - 10: row 30 equals row 20,
  // while row 3 falls outside and has alpha 0.
  EXPECT_EQ(Pixel(tall, 5, 3)[3], 0);
  EXPECT_EQ(std::memcmp(Pixel(tall, 5, 30), Pixel(bgra, 5, 20), 4), 0);
}

TEST_F(PerspectiveCorrectionTest, ValidityTestAndDegenerateQuadrilaterals) {
  CPerspectiveCorrection filter;
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source, 5);
  struct Case {
    std::vector<IntPair> corners;
    bool valid;
  };
  // A simple quadrilateral is convex when its edges turn the same way at each corner. In the
  // second case the cross product is 400 at (40, 0) but -440 at (12, 10), hence concave; the
  // mirror has -1200 at each corner.
  const Case cases[] = {
      {{{5, 3}, {36, 1}, {40, 30}, {2, 27}}, true},     // moderate, convex
      {{{0, 0}, {40, 0}, {12, 10}, {0, 30}}, false},    // bottom-right pulled inside: concave
      {{{25, 20}, {40, 0}, {40, 30}, {0, 30}}, false},  // top-left pulled inside: concave
      {{{40, 0}, {0, 0}, {0, 30}, {40, 30}}, true},     // a mirror keeps its edges' turns
  };
  for (const Case& c : cases) {
    CPerspectiveCorrectionParams p = Corners(40, 30, c.corners);
    p.interpolation = 0;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    // An invalid shape hands back the source unchanged instead of failing; alwaysApply then forces
    // the warp for the same corners.
    EXPECT_EQ(SameImage(out, source), !c.valid);
    p.alwaysApply = 1;
    EXPECT_FALSE(SameImage(Run(filter, source, p), source));
  }
  // All four corners on one point: nothing is defined; background, or the source kept.
  CPerspectiveCorrectionParams point = Corners(40, 30, {{10, 10}, {10, 10}, {10, 10}, {10, 10}});
  point.alwaysApply = 1;
  point.backgroundColor = 0x00FF00;
  const CDIBHandle flat = Run(filter, source, point);
  EXPECT_EQ(std::vector<int>(Pixel(flat, 7, 7), Pixel(flat, 7, 7) + 3), std::vector<int>({0, 255, 0}));
  point.keepOriginalOutside = 1;
  EXPECT_TRUE(SameImage(Run(filter, source, point), source));
  point.blendEdgesWithBackground = 1;
  point.keepOriginalOutside = 0;
  EXPECT_FALSE(Run(filter, source, point).IsNull());
  // Fewer than four corners and a cancel fail.
  CPerspectiveCorrectionParams three = Corners(40, 30, {{0, 0}, {40, 0}, {40, 30}});
  EXPECT_TRUE(Run(filter, source, three).IsNull());
  // These corners counted as valid above, so only the cancel can empty the result.
  CPerspectiveCorrectionParams cancelled = Corners(40, 30, {{5, 3}, {36, 1}, {40, 30}, {2, 27}});
  cancelled.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, source, cancelled).IsNull());
}
