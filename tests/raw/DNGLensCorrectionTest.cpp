#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "DNGLensCorrection.h"
#include "FilterTestBase.h"
#include "SamplingKernels.h"

using DNGLensCorrectionTest = FilterTest;

namespace {

// 64-bit picture whose three colour samples hold 60 x the top-down column (or row) of the pixel.
CDIBHandle Ramp(CDIBHandle img, bool rows) {
  const int w = img->GetWidth(), h = img->GetHeight();
  for (int i = 0; i < h; ++i)
    for (int x = 0; x < w; ++x) {
      WORD* p = reinterpret_cast<WORD*>(img->GetScanLine(i)) + x * 4;
      p[0] = p[1] = p[2] = WORD(60 * (rows ? h - 1 - i : x));
      p[3] = 4321;
    }
  return img;
}

struct Position {
  double x[3], y[3];  // per plane, top-down
};

// Where the warp reads destination pixel (x, y) of a full frame, by the WarpRectilinear formulas.
Position SourceOf(const dng_warp_params_rectilinear& warp, int W, int H, int x, int y) {
  const double cx = std::trunc(W * warp.fCenter.h), cy = std::trunc(H * warp.fCenter.v);
  const double a = std::max(W - cx, cx), b = std::max(H - cy, cy), m = std::sqrt(a * a + b * b);
  const double D = (x - cx) / m, A = (y - cy) / m, r2 = std::min(D * D + A * A, 1.0);
  Position p{};
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t q = k < warp.fPlanes ? k : 0;
    const double* kr = warp.fRadParams[q];
    const double ratio = kr[0] + kr[1] * r2 + kr[2] * r2 * r2 + kr[3] * r2 * r2 * r2;
    const double kt0 = warp.fTanParams[q][0], kt1 = warp.fTanParams[q][1];
    const double th = kt0 * 2 * D * A + kt1 * (r2 + 2 * D * D), tv = kt1 * 2 * D * A + kt0 * (r2 + 2 * A * A);
    p.x[k] = (ratio * D + th) * m + cx;
    p.y[k] = (ratio * A + tv) * m + cy;
  }
  return p;
}

dng_warp_params_rectilinear Barrel(double k1, double k2) {
  dng_warp_params_rectilinear w;
  w.fRadParams[0][1] = k1;
  w.fRadParams[0][2] = k2;
  w.fCenter.h = 0.4;
  w.fCenter.v = 0.6;
  return w;
}

}  // namespace

TEST(DNGWarpParamsTest, EvaluationAndNoOpTests) {
  dng_warp_params_rectilinear w;
  EXPECT_TRUE(w.IsNOPAll());
  EXPECT_TRUE(w.IsValid());
  w.fPlanes = 2;
  w.fRadParams[1][0] = 1.0;
  w.fRadParams[1][1] = 0.5;
  w.fRadParams[1][3] = 2.0;
  EXPECT_FALSE(w.IsRadNOPAll());
  EXPECT_TRUE(w.IsTanNOPAll());
  EXPECT_DOUBLE_EQ(w.EvaluateRatio(1, 0.5), 1.0 + 0.25 + 2.0 * 0.125);
  w.fTanParams[0][0] = 0.01;
  w.fTanParams[0][1] = -0.02;
  const dng_point_real64 d{0.3, -0.2}, d2{0.09, 0.04};
  const dng_point_real64 t = w.EvaluateTangential(0, 0.13, d, d2);
  EXPECT_DOUBLE_EQ(t.h, 0.01 * 2 * 0.3 * -0.2 + -0.02 * (0.13 + 2 * 0.04));
  EXPECT_DOUBLE_EQ(t.v, -0.02 * 2 * 0.3 * -0.2 + 0.01 * (0.13 + 2 * 0.09));
  EXPECT_FALSE(w.IsTanNOPAll());
  // Terms beyond the plane count do not count.
  dng_warp_params_rectilinear u;
  u.fRadParams[2][1] = 0.3;
  EXPECT_TRUE(u.IsNOPAll());
  u.fPlanes = 0;
  EXPECT_FALSE(u.IsValid());
  u.fPlanes = 1;
  u.fTanParams[0][1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(u.IsValid());
  EXPECT_FALSE(IsDNGWarpActive(u));
}

TEST_F(DNGLensCorrectionTest, EachColourSampleReadsItsPlanesPosition) {
  const int W = 160, H = 120;
  dng_warp_params_rectilinear radial = Barrel(-0.1, 0.02);
  dng_warp_params_rectilinear tangential;
  tangential.fTanParams[0][0] = 0.01;
  tangential.fTanParams[0][1] = -0.015;
  tangential.fCenter.h = 0.55;
  dng_warp_params_rectilinear planes;
  planes.fPlanes = 3;
  planes.fRadParams[0][1] = 0.04;
  planes.fRadParams[1][0] = 1.0;
  planes.fRadParams[2][0] = 1.0;
  planes.fRadParams[2][1] = -0.04;
  const dng_warp_params_rectilinear cases[] = {radial, tangential, planes};
  const CDIBHandle xs = Ramp(Make(W, H, 64), false), ys = Ramp(Make(W, H, 64), true);
  int checked = 0;
  for (const auto& warp : cases) {
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    p.warp = warp;
    CDIBHandle ox, oy;
    filter.Apply(ox, xs, &p);
    filter.Apply(oy, ys, &p);
    ASSERT_FALSE(ox.IsNull());
    ASSERT_FALSE(oy.IsNull());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Position s = SourceOf(warp, W, H, x, y);
        bool interior = true;
        for (int k = 0; k < 3; ++k)
          interior = interior && s.x[k] >= 2 && s.x[k] < W - 3 && s.y[k] >= 2 && s.y[k] < H - 3;
        if (!interior) continue;
        const WORD* px = Pixel16(ox, x, H - 1 - y);
        const WORD* py = Pixel16(oy, x, H - 1 - y);
        // Plane 0 is red (sample 0 of a 64-bit pixel), 1 green, 2 blue.
        for (int k = 0; k < 3; ++k) {
          // The a = -1 cubic follows a ramp within 0.1 pixel, and values round down.
          ASSERT_NEAR(px[k] / 60.0, s.x[k], 0.12) << x << "," << y << " plane " << k;
          ASSERT_NEAR(py[k] / 60.0, s.y[k], 0.12) << x << "," << y << " plane " << k;
        }
        ASSERT_NEAR(px[3], 4321, 1);  // alpha is warped with the picture
        ++checked;
      }
  }
  EXPECT_GT(checked, W * H);

  // In 24-bit BGR, red is the third byte: a red-only warp leaves blue and green alone.
  dng_warp_params_rectilinear red;
  red.fPlanes = 3;
  red.fRadParams[0][0] = 1.05;
  red.fRadParams[1][0] = red.fRadParams[2][0] = 1.0;
  CDIBHandle src = Make(W, H, 24), out;
  Picture(src);
  CDNGLensCorrection filter;
  CDNGLensCorrectionParams p;
  p.warp = red;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  int redChanged = 0;
  // Away from the borders, where the red footprint would leave the picture.
  for (int y = 10; y < H - 10; ++y)
    for (int x = 10; x < W - 10; ++x) {
      const BYTE* a = Pixel(src, x, y);
      const BYTE* b = Pixel(out, x, y);
      // Unmoved planes come back within the rounding down of the samplers.
      ASSERT_NEAR(a[0], b[0], 1) << x << "," << y;
      ASSERT_NEAR(a[1], b[1], 1);
      redChanged += std::abs(a[2] - b[2]) > 2;
    }
  EXPECT_GT(redChanged, 100);
}

TEST_F(DNGLensCorrectionTest, BarrelDistortedGridComesOutStraight) {
  // The picture a lens would give of a frame whose samples are their own coordinates: each source
  // pixel holds the undistorted position the warp sends there (found by fixed-point iteration).
  const int W = 300, H = 200;
  const dng_warp_params_rectilinear warp = Barrel(0.12, -0.03);
  const double cx = std::trunc(W * 0.4), cy = std::trunc(H * 0.6);
  const double m = std::sqrt(std::max(W - cx, cx) * std::max(W - cx, cx) + std::max(H - cy, cy) * std::max(H - cy, cy));
  CDIBHandle src = Make(W, H, 64), out;
  for (int i = 0; i < H; ++i)
    for (int x = 0; x < W; ++x) {
      const double sx = (x - cx) / m, sy = (H - 1 - i - cy) / m;
      double dx = sx, dy = sy;
      for (int n = 0; n < 60; ++n) {
        const double r2 = std::min(dx * dx + dy * dy, 1.0);
        const double ratio = warp.EvaluateRatio(0, r2);
        dx = sx / ratio, dy = sy / ratio;
      }
      WORD* p = Pixel16(src, x, i);
      p[0] = WORD(std::clamp((dx * m + cx + 50) * 100, 0.0, 65535.0));
      p[1] = WORD(std::clamp((dy * m + cy + 50) * 100, 0.0, 65535.0));
      p[2] = 0;
      p[3] = 65535;
    }
  CDNGLensCorrection filter;
  CDNGLensCorrectionParams p;
  p.warp = warp;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  double worst = 0;
  for (int y = 3; y < H - 3; ++y)
    for (int x = 3; x < W - 3; ++x) {
      const Position s = SourceOf(warp, W, H, x, y);
      if (!(s.x[0] >= 2 && s.x[0] < W - 3 && s.y[0] >= 2 && s.y[0] < H - 3)) continue;
      const WORD* q = Pixel16(out, x, H - 1 - y);
      worst = std::max({worst, std::fabs(q[0] / 100.0 - 50 - x), std::fabs(q[1] / 100.0 - 50 - y)});
    }
  EXPECT_LT(worst, 0.5);
}

TEST_F(DNGLensCorrectionTest, CroppedRunMatchesTheFullFrameInsideTheSourceRect) {
  const int W = 240, H = 180;
  CDIBHandle frame = Make(W, H, 24), whole;
  Picture(frame);
  CDNGLensCorrection filter;
  CDNGLensCorrectionParams p;
  p.warp = Barrel(-0.15, 0.0);
  p.warp.fCenter.v = 0.3;
  filter.Apply(whole, frame, &p);
  ASSERT_FALSE(whole.IsNull());

  const RECT dest{30, 20, 130, 90};
  RECT sr;
  CDNGLensCorrection::CalcSourceRect(dest, sr, [&] {
    CDNGLensCorrectionParams q = p;
    q.fullWidth = W;
    q.fullHeight = H;
    return q;
  }());
  EXPECT_TRUE(sr.left <= dest.left - 5 && sr.top <= dest.top - 5 && sr.right >= dest.right + 5 &&
              sr.bottom >= dest.bottom + 5);
  EXPECT_TRUE(sr.left >= 0 && sr.top >= 0 && sr.right <= W && sr.bottom <= H);
  // Every pixel the pass reads for the destination (bicubic footprint) is inside.
  for (int y = dest.top; y < dest.bottom; ++y)
    for (int x = dest.left; x < dest.right; ++x) {
      const Position s = SourceOf(p.warp, W, H, x, y);
      const int fx = int(std::floor(s.x[0])), fy = int(std::floor(s.y[0]));
      ASSERT_TRUE(std::max(fx - 1, 0) >= sr.left && std::min(fx + 2, W - 1) < sr.right) << x << "," << y;
      ASSERT_TRUE(std::max(fy - 1, 0) >= sr.top && std::min(fy + 2, H - 1) < sr.bottom) << x << "," << y;
    }

  // The pipeline's crop: the source rectangle out of the frame, corrected with its place in the frame.
  const int w = sr.right - sr.left, h = sr.bottom - sr.top;
  CDIBHandle part = Make(w, h, 24), out;
  for (int i = 0; i < h; ++i) std::memcpy(part->GetScanLine(i), Pixel(frame, sr.left, H - sr.bottom + i), size_t(w) * 3);
  p.sourceRect = sr;
  p.fullWidth = W;
  p.fullHeight = H;
  filter.Apply(out, part, &p);
  ASSERT_FALSE(out.IsNull());
  for (int y = dest.top; y < dest.bottom; ++y)
    for (int x = dest.left; x < dest.right; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(Pixel(out, x - sr.left, sr.bottom - 1 - y)[c], Pixel(whole, x, H - 1 - y)[c]) << x << "," << y;
}

TEST_F(DNGLensCorrectionTest, NoWarpGivesACopyInvalidTermsFailAndOutsidePixelsAreBlackAndOpaque) {
  CDIBHandle src = Make(50, 40, 64), out;
  Pattern(src, 5);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  dng_warp_params_rectilinear nop, noPlanes = Barrel(0.2, 0), nanTerm = Barrel(0.2, 0), nanCentre = Barrel(0.2, 0),
                                   infTangent = Barrel(0.2, 0);
  noPlanes.fPlanes = 0;
  nanTerm.fRadParams[0][3] = nan;
  nanCentre.fCenter.h = nan;
  infTangent.fTanParams[0][1] = inf;
  // No plane to warp is no warp; terms that cannot be carried out give nothing, not a copy that
  // would pass for a corrected picture.
  const struct {
    const char* name;
    dng_warp_params_rectilinear warp;
    bool copied;
  } cases[] = {{"no-op", nop, true}, {"no planes", noPlanes, true}, {"NaN term", nanTerm, false},
               {"NaN centre", nanCentre, false}, {"infinite tangential term", infTangent, false}};
  for (const auto& c : cases) {
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    p.warp = c.warp;
    filter.Run(out, src, &p);
    if (c.copied)
      EXPECT_TRUE(SameImage(out, src)) << c.name;
    else
      EXPECT_TRUE(out.IsNull()) << c.name;
  }
  // A no-op warp copies even a layout the pass would refuse.
  CDIBHandle grey = Make(20, 10, 8), copy;
  Pattern(grey);
  CDNGLensCorrection filter;
  CDNGLensCorrectionParams p;
  filter.Run(copy, grey, &p);
  EXPECT_TRUE(SameImage(copy, grey));
  p.warp = Barrel(0.2, 0);
  EXPECT_TRUE(filter.Run(copy, grey, &p).IsNull());

  // A strong outward scale reads beyond the frame near the corners.
  p.warp.fRadParams[0][0] = 1.6;
  filter.Run(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  const WORD* corner = Pixel16(out, 0, 0);
  EXPECT_TRUE(corner[0] == 0 && corner[1] == 0 && corner[2] == 0 && corner[3] == 65535);
}

TEST_F(DNGLensCorrectionTest, OnePlaneWarpGivesTheSharedSamplersPixels) {
  const int W = 90, H = 70;
  const dng_warp_params_rectilinear warp = Barrel(-0.12, 0.03);
  for (int bits : {24, 64})
  for (int avx2 : {0, 1}) {
    SCOPED_TRACE(bits);
    SCOPED_TRACE(avx2);
    filters::SetAvx2ForTesting(avx2);
    CDIBHandle src = Make(W, H, bits), out;
    Pattern(src, 7);
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    p.warp = warp;
    filter.Run(out, src, &p);
    ASSERT_FALSE(out.IsNull());
    std::vector<const WORD*> rows;
    for (int i = 0; i < H; ++i) rows.push_back(reinterpret_cast<const WORD*>(src->GetScanLine(i)));
    const int stride = int(src->GetScanLine(1) - src->GetScanLine(0));
    int differing = 0;
    for (int i = 0; i < H; ++i)
      for (int x = 0; x < W; ++x) {
        // Positions in the default rounding, the sampler rounding down as the pass has it.
        const Position s = SourceOf(warp, W, H, x, H - 1 - i);
        const double sx = s.x[0], sy = (H - 1) - s.y[0];
        if (!(sx >= 0 && sx < W && s.y[0] >= 0 && s.y[0] < H)) continue;
        BYTE want[8];
        std::fesetround(FE_DOWNWARD);
        if (bits == 24)
          SampleBicubicPerChannel24(src->GetScanLine(0), stride, W, H, sx, sy, sx, sy, sx, sy, 0, 0, want);
        else
          SampleBicubicPerChannel64(rows.data(), W, H, sx, sy, sx, sy, sx, sy, 0, 0, reinterpret_cast<WORD*>(want));
        std::fesetround(FE_TONEAREST);
        differing += std::memcmp(want, Pixel(out, x, i), size_t(bits / 8)) != 0;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(DNGLensCorrectionTest, SameOnAnyThreads) {
  // Every depth and both the shared and the per-plane sampler give the same pixels on one
  // thread and on eight.
  dng_warp_params_rectilinear perPlane = Barrel(0.1, -0.02);
  perPlane.fPlanes = 3;
  for (uint32_t k = 1; k < 3; ++k) {
    for (int i = 0; i < 4; ++i) perPlane.fRadParams[k][i] = perPlane.fRadParams[0][i];
    perPlane.fRadParams[k][1] += 0.01 * k;
    perPlane.fTanParams[k][0] = 0.002 * k;
  }
  for (int bits : {24, 64})
    for (const dng_warp_params_rectilinear& warp : {Barrel(0.12, -0.03), perPlane}) {
      CDIBHandle src = Make(311, 243, bits);  // large enough for a team of threads
      Pattern(src, unsigned(bits));
      ExpectSameOnAnyThreads([&] {
        CDNGLensCorrection filter;
        CDNGLensCorrectionParams p;
        p.warp = warp;
        CDIBHandle out;
        filter.Apply(out, src, &p);
        return out;
      });
    }
}

TEST_F(DNGLensCorrectionTest, Avx2RowsGiveThePortablePixels) {
  // 64-bit rows go through the vector form four pixels at a time; every kind of warp, widths that
  // leave partial groups, crops with offsets and pixels outside the picture give the same bytes.
  dng_warp_params_rectilinear tangential = Barrel(0.05, 0.0);
  tangential.fTanParams[0][0] = 0.012;
  tangential.fTanParams[0][1] = -0.02;
  dng_warp_params_rectilinear equalPlanes = Barrel(-0.09, 0.02), perPlane = Barrel(0.1, -0.02);
  equalPlanes.fPlanes = perPlane.fPlanes = 3;
  for (uint32_t k = 1; k < 3; ++k) {
    for (int i = 0; i < 4; ++i) equalPlanes.fRadParams[k][i] = equalPlanes.fRadParams[0][i];
    for (int i = 0; i < 4; ++i) perPlane.fRadParams[k][i] = perPlane.fRadParams[0][i];
    perPlane.fRadParams[k][1] += 0.01 * k;
    perPlane.fTanParams[k][1] = 0.003 * k;
  }
  dng_warp_params_rectilinear outward = Barrel(0.3, 0.1);
  outward.fRadParams[0][0] = 1.2;
  outward.fRadParams[0][3] = 0.05;
  dng_warp_params_rectilinear fourPlanes = perPlane;
  fourPlanes.fPlanes = 4;
  fourPlanes.fRadParams[3][0] = 2.0;
  struct Case {
    dng_warp_params_rectilinear warp;
    int w, h;
    bool crop;
  };
  const Case cases[] = {{Barrel(-0.12, 0.03), 131, 67, false}, {tangential, 64, 50, false}, {equalPlanes, 77, 41, false},
                        {perPlane, 90, 33, false},            {outward, 45, 38, false},    {fourPlanes, 29, 23, false},
                        {Barrel(-0.15, 0.0), 83, 57, true},    {Barrel(0.2, 0.0), 5, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    CDIBHandle src = Make(c.w, c.h, 64);
    Pattern(src, unsigned(c.w));
    CDNGLensCorrectionParams p;
    p.warp = c.warp;
    if (c.crop) {
      p.sourceRect = RECT{17, 9, 17 + c.w, 9 + c.h};
      p.fullWidth = c.w + 40;
      p.fullHeight = c.h + 25;
    }
    CDIBHandle out[2];
    for (int avx2 : {0, 1}) {
      filters::SetAvx2ForTesting(avx2);
      CDNGLensCorrection filter;
      filter.Run(out[avx2], src, &p);
      ASSERT_FALSE(out[avx2].IsNull());
    }
    filters::SetAvx2ForTesting(-1);
    EXPECT_TRUE(SameImage(out[0], out[1]));
  }
}
