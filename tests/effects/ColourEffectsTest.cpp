/*
 * Checks the colour filters in two ways. The GPU filters run through the common Apply path, and
 * their result must equal the same Direct2D effect run directly with property values worked out by
 * hand, which pins down how parameters become effect properties. The gradient map is compared with
 * known pixel values at 24, 32 and 64 bits, then for equal results on different thread counts and
 * for cancellation. Test images are small synthetic pictures.
 */
#include <d2d1effectauthor.h>

#include <cmath>

#include "AddColor.h"
#include "D2DEffectAddSolidColor.h"
#include "D2DEffectDehaze.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectRunner.h"
#include "D2DEffectSkinTune.h"
#include "Dehaze.h"
#include "DibConvert.h"
#include "Direct2DContextWrapper.h"
#include "EffectsTestBase.h"
#include "GradientMap.h"
#include "PhotoEffect.h"
#include "PhotoEffectResourceSource.h"
#include "SkinTune.h"

class ColourEffectsTest : public EffectsTest {
 protected:
  // Produces the reference image: the callback sets the properties on the bare effect, bypassing
  // the filter class.
  template <class Effect, class Set>
  CDIBHandle Direct(const CDIBHandle& image, Set&& set) {
    return RunEffectDirectly<Effect>(image, std::forward<Set>(set));
  }
  CDIBHandle Photo(int bits) {
    CDIBHandle h = Make(48, 32, bits);
    Picture(h);
    return h;
  }
};

// Each block keeps one filter object for several runs, so a property left over from the previous
// run would show up as a difference.
TEST_F(ColourEffectsTest, GpuFiltersThroughApplyEqualTheEffectRunDirectly) {
  CDIBHandle photo = Photo(24), photo32 = ConvertDIBFormat(photo, DIB_FORMAT_BGRA32);
  ASSERT_FALSE(photo32.IsNull());
  {
    CPhotoEffect filter;
    CPhotoEffectParams p;
    for (int look : {0, 17}) {
      p.Effect = look;
      CDIBHandle out = Apply(filter, photo32, p);
      ASSERT_FALSE(out.IsNull()) << look;
      EXPECT_EQ(Apply(filter, photo, p)->GetFormat(), DIB_FORMAT_BGR24);  // Apply converts back
      // The effect takes the resource id of the look's lookup table, not the look's number.
      const UINT32 lut = UINT32(CPhotoEffectResourceSource().GetEntry(look).lutResourceId);
      EXPECT_TRUE(SameImage(out, Direct<CD2DEffectPhotoEffect>(photo32, [&](ID2D1Effect* e) {
        e->SetValue(0, lut);
      }))) << look;
    }
    // The mono look gives grey pixels.
    CDIBHandle mono = Apply(filter, photo32, p);
    const BYTE* px = Pixel(mono, 30, 7);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    // Numbers outside the table of looks give a null image instead of falling back to some look.
    for (int bad : {-1, 21}) {
      p.Effect = bad;
      EXPECT_TRUE(Apply(filter, photo, p).IsNull()) << bad;
    }
  }
  {
    CAddColor filter;
    CAddSolidColorParams p;
    p.Color = 0x3080FF;
    CDIBHandle out = Apply(filter, photo32, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_TRUE(SameImage(out, Direct<CD2DEffectAddSolidColor>(photo32, [](ID2D1Effect* e) {
      // The colour has red in its lowest byte, so 0x3080FF is red 255, green 128, blue 48. The
      // divisor is 256, so a full channel stays just below 1.
      e->SetValue(0, 255.0f / 256.0f);
      e->SetValue(1, 128.0f / 256.0f);
      e->SetValue(2, 48.0f / 256.0f);
      // The test sets no strength, so this is what the default parameters must yield.
      e->SetValue(3, 0.3f);
    })));
  }
  {
    CDehaze filter;
    CDehazeParams p;
    for (float amount : {0.0f, 0.7f}) {
      p.Amount = amount;
      CDIBHandle out = Apply(filter, photo32, p);
      ASSERT_FALSE(out.IsNull());
      EXPECT_TRUE(SameImage(out, Direct<CD2DEffectDehaze>(photo32, [&](ID2D1Effect* e) {
        e->SetValue(CD2DEffectDehaze::kAmountProperty, amount);
        e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{48.0f, 32.0f});
      }))) << amount;
    }
    // A second image of another size reuses the effect with the new size.
    CDIBHandle small = Make(20, 12, 32);
    Picture(small);
    // The amount is still 0.7 from the loop. What changes is the image size, which has to be
    // passed to the effect again.
    CDIBHandle out = Apply(filter, small, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_TRUE(SameImage(out, Direct<CD2DEffectDehaze>(small, [&](ID2D1Effect* e) {
      e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.7f);
      e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{20.0f, 12.0f});
    })));
  }
}

TEST_F(ColourEffectsTest, SkinTuneRadiusFollowsTheReferenceSize) {
  CSkinTuneParams p;
  p.Radius = 0.003f;
  // The property is radius * radius * 0.02 + 0.0005, here 0.000009 * 0.02 + 0.0005. Without a
  // reference size it is not scaled.
  EXPECT_NEAR(CSkinTune::RadiusProperty(p, 640, 480), 0.00050018, 1e-9);
  p.ReferenceWidth = 4000;
  p.ReferenceHeight = 3000;
  // A reference twice as large as the image doubles the whole value, including the constant part.
  EXPECT_NEAR(CSkinTune::RadiusProperty(p, 2000, 1500), 2 * 0.00050018, 1e-9);
  // References past 46340 pixels a side keep their size.
  p.ReferenceWidth = 60000;
  p.ReferenceHeight = 45000;
  // 46340 is the largest side whose square fits in a signed 32-bit integer. 60000 squared does
  // not, yet the factor must still come out as 60000 / 6000 = 10.
  EXPECT_NEAR(CSkinTune::RadiusProperty(p, 6000, 4500), 10 * 0.00050018, 1e-8);

  CDIBHandle photo = ConvertDIBFormat(Photo(24), DIB_FORMAT_BGRA32), photo64 = ConvertDIBFormat(photo, DIB_FORMAT_RGBA64);
  CSkinTune filter;
  // Drops the reference size set above, which would otherwise scale the radius in the comparison.
  p = CSkinTuneParams();
  p.Smoothing = 0.6f;
  p.Glow = 0.4f;
  p.Radius = 0.5f;
  for (const CDIBHandle& image : {photo, photo64}) {
    CDIBHandle out = Apply(filter, image, p);
    ASSERT_FALSE(out.IsNull());
    // Both the 32-bit and the 64-bit image come back in their own format.
    EXPECT_EQ(out->GetFormat(), image->GetFormat());
    EXPECT_TRUE(SameImage(out, Direct<CD2DEffectSkinTune>(image, [&](ID2D1Effect* e) {
      e->SetValue(CD2DEffectSkinTune::kSmoothingProperty, 0.6f);
      e->SetValue(CD2DEffectSkinTune::kGlowProperty, 0.4f);
      // Radius 0.5 through the same formula: 0.25 * 0.02 + 0.0005 = 0.0055.
      e->SetValue(CD2DEffectSkinTune::kRadiusProperty, 0.5f * 0.5f * 0.02f + 0.0005f);
      e->SetValue(CD2DEffectSkinTune::kImageSizeProperty, D2D1_VECTOR_2F{48.0f, 32.0f});
    })));
  }
}

// Blends from the dark to the light colour by the pixel's luminance. The colours have red in the
// low byte, while 24 and 32-bit pixels are stored blue first. Grey 128 takes 127/255 of blue 255
// and 128/255 of (255, 124, 0), stored as 127, 62, 128. Equal end colours give that colour
// whatever the luminance.
TEST_F(ColourEffectsTest, GradientMapColoursByLuminance) {
  struct Case {
    int bits;
    std::vector<int> pixel;  // stored order
    int dark, light;
    std::vector<int> expected;
  } cases[] = {
      {24, {0, 0, 0}, 0xFF0000, 0x7CFF, {255, 0, 0}},            // blue
      {24, {255, 255, 255}, 0xFF0000, 0x7CFF, {0, 124, 255}},    // (255, 124, 0)
      {24, {128, 128, 128}, 0xFF0000, 0x7CFF, {127, 62, 128}},
      {32, {128, 128, 128, 0}, 0xFF0000, 0x7CFF, {127, 62, 128, 0}},  // alpha kept
      {32, {10, 200, 90, 77}, 0x336699, 0x336699, {0x33, 0x66, 0x99, 77}},
      {64, {65535, 65535, 65535, 1234}, 0, 0xFFFFFF, {65025, 65025, 65025, 1234}},
  };
  for (const Case& c : cases) {
    CDIBHandle source = Make(4, 3, c.bits);
    Fill(source, c.pixel);
    CGradientMap filter;
    CGradientMapParams p;
    p.DarkColor = c.dark;
    p.LightColor = c.light;
    CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    // For 64 bits, white comes out as 65025, which is 255 * 255, and not as 65535. The fourth
    // channel passes through unchanged.
    for (size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_EQ(c.bits == 64 ? Pixel16(out, 2, 1)[k] : Pixel(out, 2, 1)[k], c.expected[k]) << c.bits << " " << k;
  }
  CDIBHandle big = Make(300, 240, 64);
  Picture(big);
  // Builds a new filter for each run, so no state carries over from one thread count to the next.
  ExpectSameOnAnyThreads([&] {
    CGradientMap filter;
    CGradientMapParams p;
    return Apply(filter, big, p);
  });
  CGradientMap filter;
  CGradientMapParams p;
  p.Progress = CancelAlways;
  // A cancelled run yields a null image, not a partly finished one.
  EXPECT_TRUE(Apply(filter, big, p).IsNull());
}
