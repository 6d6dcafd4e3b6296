#include <cmath>
#include <vector>

#include "BlendModes.h"
#include "DevelopParams.h"
#include "FilterTestBase.h"
#include "GaussianBlur.h"
#include "UnsharpMask.h"

using UnsharpMaskTest = FilterTest;

namespace {

// The sharpened value by the curve's closed form in double precision: the push rises with n up to
// the threshold and fades out over the detail band.
int CurveReference(int O, int B, int amount, int threshold, int detail, bool wide) {
  const double band = std::pow(1 - (75 - std::round(detail * 0.4)) * 0.01, 2);
  const int G = int(band * (wide ? 65535 : 255)), T = wide ? threshold * 256 : threshold, U = T + G;
  const int diff = B - O, n = std::abs(diff);
  double push = 0;
  if (n <= T && threshold > 0)
    push = -std::round(diff * (wide ? 2.0 : 512.0) * n / std::round(threshold * 51200.0 / amount));
  else if (n > T && n < U)
    push = -std::round(diff * 512.0 * (U - n) / std::round(G * 51200.0 / amount));
  return std::clamp(O + int(push), 0, wide ? 65535 : 255);
}

int PlaneSample(const CDIBHandle& h, int x, int y) {
  return h->GetBitCount() == 16 ? reinterpret_cast<const WORD*>(h->GetScanLine(y))[x] : h->GetScanLine(y)[x];
}

CDIBHandle BlurredPlane(const CDIBHandle& image, float radius) {
  CGaussianBlur blur;
  CGaussianBlurParams p;
  p.Radius = radius;
  p.Mode = 0;
  CDIBHandle out;
  blur.Apply(out, image, &p);
  return out;
}

}  // namespace

TEST_F(UnsharpMaskTest, GreyPlanesFollowTheCurve) {
  CUnsharpMask filter;
  EXPECT_EQ(filter.GetFilterType(), 40);
  struct Case {
    int amount, threshold, detail;
  };
  for (bool wide : {false, true}) {
    CDIBHandle source = Make(48, 40, wide ? 16 : 8, wide);
    Picture(source);
    if (wide)
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) reinterpret_cast<WORD*>(source->GetScanLine(y))[x] ^= WORD((x * 37 + y * 11) & 0x3FF);
    else
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) source->GetScanLine(y)[x] ^= BYTE((x * 7 + y * 3) & 15);
    const CDIBHandle blurred = BlurredPlane(source, 4.0f);
    for (const Case& c : {Case{200, 0, 50}, Case{200, 5, 50}, Case{150, 10, 0}, Case{300, 3, 100}}) {
      CUnsharpMaskParams p;
      p.amount = c.amount;
      p.threshold = c.threshold;
      p.detail = c.detail;
      const CDIBHandle out = Run(filter, source, p);
      ASSERT_FALSE(out.IsNull());
      int bad = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
          bad += PlaneSample(out, x, y) !=
                 CurveReference(PlaneSample(source, x, y), PlaneSample(blurred, x, y), c.amount, c.threshold, c.detail, wide);
      EXPECT_EQ(bad, 0) << wide << " " << c.amount << " " << c.threshold << " " << c.detail;
    }
    // Threshold 0: pixels whose blurred value equals their own stay (the curve's first band is
    // empty there), and the picture has such pixels.
    int still = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) still += PlaneSample(source, x, y) == PlaneSample(blurred, x, y);
    EXPECT_GT(still, 0) << wide;
    filter.ClearCaches();
  }
}

TEST_F(UnsharpMaskTest, ColourSharpensTheLuminanceAndKeepsAlpha) {
  // A colour image whose pixels are all grey sharpens like the grey plane, give or take the
  // colour conversion's rounding.
  CDIBHandle grey = Make(40, 30, 8);
  Picture(grey);
  CDIBHandle colour = Make(40, 30, 32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      BYTE* px = Pixel(colour, x, y);
      px[0] = px[1] = px[2] = grey->GetScanLine(y)[x];
      px[3] = BYTE(x * 5 + y);
    }
  CUnsharpMask greyFilter, colourFilter;
  CUnsharpMaskParams p;
  p.amount = 250;
  const CDIBHandle g = Run(greyFilter, grey, p), c = Run(colourFilter, colour, p);
  ASSERT_FALSE(g.IsNull());
  ASSERT_FALSE(c.IsNull());
  EXPECT_FALSE(SameImage(g, grey));
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(Pixel(c, x, y)[k] - g->GetScanLine(y)[x]));
      EXPECT_EQ(Pixel(c, x, y)[3], Pixel(colour, x, y)[3]);
    }
  EXPECT_LE(worst, 2);

  // 64 bits, by the 16-bit sharpening and the fast path: alpha is the source's.
  CDIBHandle rgba = Make(64, 48, 64);
  Pattern(rgba, 3);
  CUnsharpMask wide;
  CUnsharpMaskParams slow, fast;
  fast.allowFastPath = 1;
  for (CUnsharpMaskParams* q : {&slow, &fast}) {
    wide.ClearCaches();
    const CDIBHandle out = Run(wide, rgba, *q);
    ASSERT_FALSE(out.IsNull());
    for (int y : {0, 20, 47})
      for (int x : {0, 30, 63}) EXPECT_EQ(Pixel16(out, x, y)[3], Pixel16(rgba, x, y)[3]);
  }
}

TEST_F(UnsharpMaskTest, InPlaceEqualsOutOfPlaceOnAnyThreads) {
  // The fast path and the 16-bit sharpening of 64-bit images, alpha included.
  CDIBHandle rgba = Make(200, 180, 64);
  Pattern(rgba, 9);
  CUnsharpMask filter;
  CUnsharpMaskParams p;
  p.radius = 6.0f;
  p.amount = 300;
  for (int fast : {1, 0}) {
    p.allowFastPath = fast;
    filter.ClearCaches();
    ExpectSameOnAnyThreads([&] { return Run(filter, rgba, p); });
    const CDIBHandle separate = Run(filter, rgba, p);
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      CDIBHandle copy;
      m_factory->CopyDIB(copy, rgba);
      CUnsharpMaskParams inPlace = p;
      inPlace.InPlace = 1;
      const CDIBHandle out = Run(filter, copy, inPlace);
      EXPECT_TRUE(out == copy);
      EXPECT_TRUE(SameImage(out, separate)) << "fast " << fast << ", " << threads << " threads";
    }
  }
  p.allowFastPath = 1;
  // A flat image stays; radius below 1 fails; radius 16 takes the 16-bit sharpening.
  CDIBHandle flat = Make(40, 30, 64);
  for (int y = 0; y < 30; ++y) std::memset(flat->GetScanLine(y), 0x55, 40 * 8);
  EXPECT_TRUE(SameImage(Run(filter, flat, p), flat));
  p.radius = 0.5f;
  EXPECT_TRUE(Run(filter, rgba, p).IsNull());
  p.radius = 16.0f;
  CUnsharpMaskParams slow = p;
  slow.allowFastPath = 0;
  EXPECT_TRUE(SameImage(Run(filter, rgba, p), Run(filter, rgba, slow)));
}

TEST_F(UnsharpMaskTest, PlanesAndBlurAreKeptForTheSameRadius) {
  CDIBHandle a = Make(40, 30, 24), b = Make(40, 30, 24);
  Pattern(a, 1);
  Pattern(b, 2);
  CUnsharpMask fresh, reused;
  CUnsharpMaskParams p;
  const CDIBHandle fromA = Run(reused, a, p);
  // Another image at the same radius sharpens the kept planes of the first.
  p.radius = 4.000001f;
  EXPECT_TRUE(SameImage(Run(reused, b, p), fromA));
  p.radius = 4.0001f;
  const CDIBHandle fromB = Run(reused, b, p);
  EXPECT_TRUE(SameImage(fromB, Run(fresh, b, p)));
  reused.ClearCaches();
  p.radius = 4.0f;
  fresh.ClearCaches();
  EXPECT_TRUE(SameImage(Run(reused, b, p), Run(fresh, b, p)));

  // A kept blur of another size is not reused.
  CDIBHandle small = Make(20, 10, 24);
  Pattern(small, 3);
  fresh.ClearCaches();
  EXPECT_TRUE(SameImage(Run(reused, small, p), Run(fresh, small, p)));

  // In place sharpens the source itself, unless edge masking asks for its own output.
  CUnsharpMaskParams inPlace;
  inPlace.InPlace = 1;
  CDIBHandle copy;
  m_factory->CopyDIB(copy, a);
  EXPECT_TRUE(Run(fresh, copy, inPlace) == copy);
  inPlace.edgeMasking = 50;
  EXPECT_FALSE(Run(fresh, copy, inPlace) == copy);
  CUnsharpMaskParams cancelled;
  cancelled.Progress = &CancelAlways;
  fresh.ClearCaches();
  EXPECT_TRUE(Run(fresh, a, cancelled).IsNull());
}

TEST_F(UnsharpMaskTest, EdgeMaskingMixesTheSourceBackWhereEdgesAreWeak) {
  CDIBHandle source = Make(48, 40, 8);
  Picture(source);
  // Reference mask: the Sobel magnitude of the radius-1 blur, zero on the outer ring.
  const CDIBHandle soft = BlurredPlane(source, 1.0f);
  auto mask = [&](int x, int y) {
    if (x == 0 || y == 0 || x == 47 || y == 39) return 0;
    auto p = [&](int dx, int dy) { return int(soft->GetScanLine(y + dy)[x + dx]); };
    const int gx = 2 * (p(-1, 0) - p(1, 0)) + p(-1, -1) + p(-1, 1) - p(1, -1) - p(1, 1);
    const int gy = 2 * (p(0, -1) - p(0, 1)) + p(-1, -1) + p(1, -1) - p(-1, 1) - p(1, 1);
    return std::min(255, int(std::nearbyint(std::sqrt(double(gx) * gx + double(gy) * gy))));
  };
  CUnsharpMask filter;
  CUnsharpMaskParams plain;
  plain.amount = 300;
  const CDIBHandle sharpened = Run(filter, source, plain);
  for (int masking : {50, 100}) {
    CUnsharpMaskParams p = plain;
    p.edgeMasking = masking;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    int bad = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        const double k = masking / 100.0, m = mask(x, y);
        const double w = std::clamp(1.3 - 1.5 * std::exp(-m / 255.0 / k), 0.0, 1.0);
        const double v = source->GetScanLine(y)[x] * (1 - w) + sharpened->GetScanLine(y)[x] * w;
        bad += std::abs(out->GetScanLine(y)[x] - int(std::lround(v))) > 0;
      }
    EXPECT_LE(bad, 2) << masking;
  }
  // The preview shows the weight: white everywhere without masking strength.
  CUnsharpMaskParams preview = plain;
  preview.showEdgeMask = 1;
  const CDIBHandle white = Run(filter, source, preview);
  for (int y : {0, 20, 39}) EXPECT_EQ(white->GetScanLine(y)[17], 255);
  // Two rows have no edges: the source shows through everywhere.
  CDIBHandle thin = Make(30, 2, 8);
  Pattern(thin, 4);
  CUnsharpMask other;
  CUnsharpMaskParams masked = plain;
  masked.edgeMasking = 60;
  EXPECT_TRUE(SameImage(Run(other, thin, masked), thin));
  // A mask made from an image of another size does not cover the output: the run fails.
  CDIBHandle elsewhere = Make(60, 50, 8);
  Pattern(elsewhere, 5);
  masked.edgeMaskSource = elsewhere;
  EXPECT_TRUE(Run(other, source, masked).IsNull());
}

namespace {

// Develop settings with one detail brush whose mask covers the left half of a w x h image at 255.
void HalfBrush(CDevelopParams& dp, int w, int h, int sharpness) {
  CDIBHandle mask;
  CDIBFactory::GetInstance()->CreateGrey8(mask, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask->GetScanLine(y)[x] = x < w / 2 ? 255 : 0;
  LocalAdjustmentEntry& e = dp.DetailBrushes.Entries[0];
  e.Mask = mask;
  e.Active = 1;
  e.Enabled = 1;
  e.Sharpness = sharpness;
  dp.DetailBrushes.Active = 1;
}

}  // namespace

TEST_F(UnsharpMaskTest, DetailBrushesChangeTheAmountWhereTheirMaskIs) {
  CDIBHandle source = Make(48, 40, 8);
  Picture(source);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) source->GetScanLine(y)[x] ^= BYTE((x * 7 + y * 3) & 15);
  const CDIBHandle blurred = BlurredPlane(source, 4.0f);
  // The amount at a mask byte of 255: 200 + 3 x sharpness, held to 1 .. 900.
  struct Case {
    int sharpness, amount;
  };
  for (const Case& c : {Case{100, 500}, Case{300, 900}, Case{-50, 50}, Case{-100, 1}}) {
    CDevelopParams dp;
    HalfBrush(dp, 48, 40, c.sharpness);
    CUnsharpMask filter;
    CUnsharpMaskParams p;
    p.developParams = &dp;
    p.fullImageSize = {48, 40};
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    int bad = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x)
        bad += PlaneSample(out, x, y) != CurveReference(PlaneSample(source, x, y), PlaneSample(blurred, x, y),
                                                        x < 24 ? c.amount : 200, 0, 50, false);
    EXPECT_EQ(bad, 0) << c.sharpness;
  }
}

TEST_F(UnsharpMaskTest, TheShownDetailMaskIsPaintedOverTheResult) {
  CDIBHandle source = Make(40, 30, 24);
  Picture(source);
  CDevelopParams dp;
  HalfBrush(dp, 40, 30, 40);
  dp.DetailBrushes.Entries[0].ShowMask = 1;
  dp.DetailBrushes.MaskColor = 0x00FF00;
  BYTE colour[3] = {0, 0, 0};
  CDIBHandle shown;
  dp.GetDetailMask(shown, true, false, false, colour);
  ASSERT_FALSE(shown.IsNull());
  CUnsharpMask filter;
  CUnsharpMaskParams p;
  p.developParams = &dp;
  p.fullImageSize = {40, 30};
  const CDIBHandle plain = Run(filter, source, p);
  p.showLocalMaskOverlay = 1;
  const CDIBHandle painted = Run(filter, source, p);
  ASSERT_FALSE(plain.IsNull());
  ASSERT_FALSE(painted.IsNull());
  int bad = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      BYTE expected[3] = {Pixel(plain, x, y)[0], Pixel(plain, x, y)[1], Pixel(plain, x, y)[2]};
      if (x < 20) BlendPixel24(expected, colour, 150, 0);  // 255 x 150 / 255
      for (int k = 0; k < 3; ++k) bad += Pixel(painted, x, y)[k] != expected[k];
    }
  EXPECT_EQ(bad, 0);
}

TEST_F(UnsharpMaskTest, ADetailRegionSharpensAndMasksThatPartOfTheSource) {
  // The region's rectangle is top-down; its bottom at 25 of 30 rows is stored row 5.
  CDIBHandle source = Make(40, 30, 24);
  Picture(source);
  const RECT region{10, 5, 30, 25};
  for (int masking : {0, 50}) {
    SCOPED_TRACE(masking);
    CUnsharpMask whole, part;
    CUnsharpMaskParams p;
    p.edgeMasking = masking;
    p.sourceRect = RECT{0, 0, 40, 30};
    p.fullImageSize = {40, 30};
    p.edgeMaskBaseSize = {40, 30};
    const CDIBHandle full = Run(whole, source, p);
    CDevelopParams dp;
    dp.DetailBrushes.Active = 1;
    dp.DetailBrushes.MaskTargetRect = region;
    p.developParams = &dp;
    const CDIBHandle out = Run(part, source, p);
    ASSERT_FALSE(full.IsNull());
    ASSERT_FALSE(out.IsNull());
    ASSERT_EQ(out->GetWidth(), 20);
    ASSERT_EQ(out->GetHeight(), 20);
    int bad = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        for (int k = 0; k < 3; ++k) bad += Pixel(out, x, y)[k] != Pixel(full, x + 10, y + 5)[k];
    EXPECT_EQ(bad, 0);
  }
}
