#include "DibConvert.h"
#include "EffectsTestBase.h"
#include "VariableBlur.h"

class VariableBlurTest : public EffectsTest {
 protected:
  CDIBHandle Mask(int w, int h, int value) {
    CDIBHandle m = Make(w, h, 8);
    Fill(m, {value});
    return m;
  }
  CVariableBlurParams Params(const CDIBHandle& mask, float strength, int passes) {
    CVariableBlurParams p;
    p.mask = mask;
    p.strength = strength;
    p.passes = passes;
    return p;
  }
};

TEST_F(VariableBlurTest, MaskRadiiMixTwoBoxMeans) {
  // One row of 10 x 10 levels; strength 4 over one pass gives r = 2.8, R = 3 at mask 255.
  for (int bits : {8, 24, 64}) {
    CDIBHandle row = Make(10, 1, bits);
    for (int x = 0; x < 10; ++x)
      for (int c = 0; c < bits / 8 && c < 3; ++c) {
        if (bits == 64) Pixel16(row, x, 0)[c] = WORD(10 * x), Pixel16(row, x, 0)[3] = 100;
        else Pixel(row, x, 0)[c] = BYTE(10 * x);
      }
    CDIBHandle mask = Mask(10, 1, 255);
    *Pixel(mask, 3, 0) = 0;  // left alone
    CVariableBlur blur;
    CVariableBlurParams p = Params(mask, 4.0f, 1);
    CDIBHandle out = Run(blur, row, p);
    ASSERT_FALSE(out.IsNull()) << bits;
    auto at = [&](int x) { return bits == 64 ? int(Pixel16(out, x, 0)[0]) : int(Pixel(out, x, 0)[0]); };
    // x = 1: radius 3 covers columns 0..4, radius 2 columns 0..3: (15 - 20) x 0.2 + 20.
    EXPECT_EQ(at(1), 19) << bits;
    EXPECT_EQ(at(3), 30) << bits;
    EXPECT_EQ(at(5), 50) << bits;
    EXPECT_EQ(at(9), 76) << bits;  // (80 - 75) x 0.2 + 75
    if (bits == 64) {
      EXPECT_EQ(Pixel16(out, 1, 0)[3], 65535);
      EXPECT_EQ(Pixel16(out, 3, 0)[3], 100);
    }
  }
  // Mask value 1 at strength 50 over 2 passes: the pixel weighs 0.9314 against its radius-1 mean.
  CDIBHandle spot = Make(5, 1, 8);
  Fill(spot, {0});
  *Pixel(spot, 2, 0) = 200;
  CVariableBlur blur;
  CVariableBlurParams p = Params(Mask(5, 1, 1), 50.0f, 1);
  p.strength = 50.0f * 1.0f / 2.0f;  // one pass with the table of two
  CDIBHandle out = Run(blur, spot, p);
  ASSERT_FALSE(out.IsNull());
  const float r = (1.0f * (25.0f * 0.7f)) * (1.0f / 255.0f);
  EXPECT_EQ(*Pixel(out, 2, 0), int((200.0f - 66.0f) * (1.0f - r) + 66.0f));  // 190
}

TEST_F(VariableBlurTest, MaskZeroStrengthZeroAndFormats) {
  CDIBHandle photo = Make(64, 40, 24);
  Picture(photo);
  CVariableBlur blur;
  CVariableBlurParams p = Params(Mask(64, 40, 0), 50.0f, 2);
  EXPECT_TRUE(SameImage(Apply(blur, photo, p), photo));
  p = Params(Mask(64, 40, 255), 0.0f, 2);
  EXPECT_TRUE(SameImage(Apply(blur, photo, p), photo));
  p = Params(Mask(64, 40, 255), -5.0f, 2);
  EXPECT_TRUE(SameImage(Apply(blur, photo, p), photo));
  // A blurred picture is smoother; 16-bit grey comes back as 16-bit grey.
  p = Params(Mask(64, 40, 255), 20.0f, 2);
  CDIBHandle blurred = Apply(blur, photo, p);
  ASSERT_FALSE(blurred.IsNull());
  EXPECT_GT(MaxDifference(blurred, photo), 20);
  CDIBHandle grey16 = Make(64, 40, 16, true);
  Picture(grey16);
  CDIBHandle out16 = Apply(blur, grey16, p);
  ASSERT_FALSE(out16.IsNull());
  EXPECT_EQ(out16->GetFormat(), DIB_FORMAT_GREY16);
  // Refused: a mask one pixel narrower, no mask, no passes, a colour mask.
  p = Params(Mask(63, 40, 255), 20.0f, 2);
  EXPECT_TRUE(Apply(blur, photo, p).IsNull());
  p = Params(CDIBHandle(), 20.0f, 2);
  EXPECT_TRUE(Apply(blur, photo, p).IsNull());
  p = Params(Mask(64, 40, 255), 20.0f, 0);
  EXPECT_TRUE(Apply(blur, photo, p).IsNull());
  p = Params(photo, 20.0f, 2);
  EXPECT_TRUE(Apply(blur, photo, p).IsNull());
}

TEST_F(VariableBlurTest, SameOnAnyThreadsAndCancel) {
  for (int bits : {8, 24, 64}) {
    CDIBHandle photo = Make(320, 220, bits);
    Picture(photo);
    CDIBHandle mask = Make(320, 220, 8);
    for (int y = 0; y < 220; ++y)
      for (int x = 0; x < 320; ++x) *Pixel(mask, x, y) = BYTE(x < 100 ? 0 : (x * 3 + y) & 0xFF);
    CVariableBlurParams p = Params(mask, 30.0f, 2);
    ExpectSameOnAnyThreads([&] {
      CVariableBlur blur;
      return Apply(blur, photo, p);
    });
    CVariableBlur blur;
    int calls = 3;
    p.Progress = CancelOnCall;
    p.ProgressData = &calls;
    EXPECT_TRUE(Apply(blur, photo, p).IsNull()) << bits;
  }
}
