#include "Crop.h"
#include "DibConvert.h"
#include "DistortionCorrection.h"
#include "FilterTestBase.h"
#include "FreeAngleRotate.h"
#include "GaussianBlur.h"
#include "PerspectiveCorrection.h"
#include "Resample.h"
#include "UnsharpMask.h"
#include "WhiteBalanceTintTemp.h"

using EndToEndTest = FilterTest;

namespace {

struct Chain {
  CResampleParams resample;
  CGaussianBlurParams blur;
  CCropParams crop;
  CWhiteBalanceTintTempParams balance;
  Chain() {
    resample.Width = 1920, resample.Height = 1080;
    blur.Radius = 4.0f;
    crop.Crop = RECT{100, 40, 1820, 1030};
    balance.TemperatureOffset = 0.35f, balance.TintOffset = -0.2f;
  }
  void AllowBands(int allow) {
    resample.AllowBands = blur.AllowBands = crop.AllowBands = balance.AllowBands = allow;
  }
};

}  // namespace

TEST_F(EndToEndTest, ResampleBlurCropAndWhiteBalanceOfA24MegapixelImage) {
  CDIBHandle source = Make(6000, 4000, 24);
  // Smooth bands with fine detail on top: one pattern row, shifted from row to row.
  std::vector<BYTE> pattern(2 * 18000);
  uint32_t v = 1;
  for (int i = 0; i < 18000; ++i) {
    v = v * 1664525u + 1013904223u;
    pattern[size_t(i)] = pattern[size_t(i) + 18000] = BYTE(i / 90 + (v >> 29));
  }
  for (int y = 0; y < 4000; ++y) std::memcpy(source->GetScanLine(y), pattern.data() + (y * 57) % 18000, 18000);
  auto chain = [&](Chain& c) {
    CResample resample;
    CGaussianBlur blur;
    CCrop crop;
    CWhiteBalanceTintTemp balance;
    CDIBHandle a = Apply(resample, source, c.resample);
    CDIBHandle b = a.IsNull() ? a : Apply(blur, a, c.blur);
    CDIBHandle d = b.IsNull() ? b : Apply(crop, b, c.crop);
    return d.IsNull() ? d : Apply(balance, d, c.balance);
  };
  Chain c;
  omp_set_num_threads(8);
  const CDIBHandle eight = chain(c);
  ASSERT_FALSE(eight.IsNull());
  EXPECT_EQ(eight->GetWidth(), 1720);
  EXPECT_EQ(eight->GetHeight(), 990);
  EXPECT_EQ(eight->GetFormat(), DIB_FORMAT_BGR24);

  // Each step on its own gives the same pixels: the filters' Run on the previous result (the white
  // balance on the 32-bit conversion Apply makes).
  {
    CResample resample;
    CGaussianBlur blur;
    CCrop crop;
    CWhiteBalanceTintTemp balance;
    CDIBHandle a = Run(resample, source, c.resample);
    CDIBHandle b = Run(blur, a, c.blur);
    CDIBHandle d = Run(crop, b, c.crop);
    CDIBHandle e = Run(balance, ConvertDIBFormat(d, DIB_FORMAT_BGRA32), c.balance);
    ASSERT_FALSE(e.IsNull());
    EXPECT_TRUE(SameImage(ConvertDIBFormat(e, DIB_FORMAT_BGR24), eight));
  }
  // One thread, and bands refused, change nothing.
  omp_set_num_threads(1);
  c.AllowBands(0);
  EXPECT_TRUE(SameImage(chain(c), eight));
}

// A half-megapixel grid (a 24-megapixel one takes far longer than a test may in the plain build) turned
// by 3 degrees, perspective and lens corrected and sharpened, each step through Apply.
TEST_F(EndToEndTest, RotatePerspectiveLensAndSharpenAGrid) {
  const int w = 800, h = 600;
  CDIBHandle grid = Make(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool line = std::abs(x % 100 - 50) >= 49 || std::abs(y % 100 - 50) >= 49;
      std::memset(Pixel(grid, x, y), line ? 40 : 128, 3);
    }
  auto chain = [&](int allowBands) {
    CFreeAngleRotate rotate;
    CFreeAngleRotateParams rp;
    rp.Angle = 3.0;
    rp.BackgroundColor = 0x808080;
    rp.AllowBands = allowBands;
    CDIBHandle turned = Apply(rotate, grid, rp);
    if (turned.IsNull()) return turned;
    const int tw = turned->GetWidth(), th = turned->GetHeight();
    CPerspectiveCorrection perspective;
    CPerspectiveCorrectionParams pp;
    pp.corners = {{0, 0}, {tw, 0}, {tw, th}, {0, th}};  // the identity: the picture must come through
    pp.referenceRect = {0, 0, tw, th};
    pp.AllowBands = allowBands;
    CDIBHandle straight = Apply(perspective, turned, pp);
    if (straight.IsNull()) return straight;
    CDistortionCorrection lens;
    CDistortionCorrectionParams lp;
    lp.Amount = 10;
    lp.KeepAtEdge = 1;
    lp.Interpolation = 1;
    lp.AllowBands = allowBands;
    CDIBHandle corrected = Apply(lens, straight, lp);
    if (corrected.IsNull()) return corrected;
    CUnsharpMask sharpen;
    CUnsharpMaskParams up;
    up.amount = 300;
    up.radius = 2.0f;
    up.AllowBands = allowBands;
    return Apply(sharpen, corrected, up);
  };
  omp_set_num_threads(8);
  const CDIBHandle out = chain(1);
  ASSERT_FALSE(out.IsNull());
  const SIZE size = GetRotatedBoundingSize(SIZE{w, h}, 3.0);
  ASSERT_EQ(out->GetWidth(), size.cx);
  ASSERT_EQ(out->GetHeight(), size.cy);
  // The grid line through the centre stays through the centre (every step keeps the centre), and
  // the sharpening leaves a darker line between brighter shoulders than the flat cells.
  const int cx = size.cx / 2, cy = size.cy / 2;
  int darkest = 255, at = 0;
  for (int x = cx - 6; x <= cx + 6; ++x)
    if (Pixel(out, x, cy + 25)[1] < darkest) darkest = Pixel(out, x, cy + 25)[1], at = x;
  EXPECT_NEAR(at, cx, 3);
  EXPECT_LT(darkest, 40);
  EXPECT_GT(Pixel(out, at + 3, cy + 25)[1], 128);
  EXPECT_NEAR(Pixel(out, cx + 30, cy + 30)[1], 128, 6);
  // A turned line is straight: the dark centre of the line through the centre moves by tan 3
  // degrees per row, within two pixels (the line is two wide), over 350 rows between the
  // horizontal lines.
  for (int dy : {-175, -125, 125, 175}) {
    const int y = cy + dy;
    int best = 255, bx = 0;
    for (int x = cx - 20; x <= cx + 20; ++x)
      if (Pixel(out, x, y)[1] < best) best = Pixel(out, x, y)[1], bx = x;
    EXPECT_NEAR(bx - at, std::tan(3.0 * M_PI / 180) * (dy - 25), 2.0) << dy;
  }
  // One thread without bands gives the same pixels.
  omp_set_num_threads(1);
  EXPECT_TRUE(SameImage(chain(0), out));
}
