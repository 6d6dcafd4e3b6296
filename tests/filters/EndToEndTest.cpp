#include "Crop.h"
#include "DibConvert.h"
#include "FilterTestBase.h"
#include "GaussianBlur.h"
#include "Resample.h"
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
