#include "BlendModes.h"
#include "DevelopParams.h"
#include "DibConvert.h"
#include "EffectsTestBase.h"
#include "VariableBlur.h"

#include <omp.h>

#include <cmath>
#include <string>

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

TEST_F(VariableBlurTest, LaneKernelsGiveThePortableBytes) {
  // One mask radius everywhere (whole-vector windows), a ramp with a cleared band, and noise (a
  // different radius in every lane); widths that leave part of a vector and of a column block;
  // radii past 127 sum in 32 bits.
  const int w = 203, h = 97;
  auto masked = [&](int kind) {
    CDIBHandle m = Make(w, h, 8);
    unsigned v = 7;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        v = v * 1103515245u + 12345u;
        const int ramp = x > 60 && x < 80 ? 0 : std::min(255, x + y);
        *Pixel(m, x, y) = BYTE(kind == 0 ? 255 : kind == 1 ? ramp : int(v >> 24));
      }
    return m;
  };
  for (int bits : {8, 24})
    for (int kind : {0, 1, 2})
      for (auto [strength, passes] : {std::pair{20.0f, 1}, std::pair{60.0f, 2}, std::pair{400.0f, 1}}) {
        CDIBHandle photo = Make(w, h, bits);
        Picture(photo);
        CVariableBlurParams p = Params(masked(kind), strength, passes);
        CDIBHandle out[2];
        for (int avx2 : {0, 1}) {
          filters::SetAvx2ForTesting(avx2);
          CVariableBlur blur;
          out[avx2] = Apply(blur, photo, p);
          ASSERT_FALSE(out[avx2].IsNull());
        }
        EXPECT_TRUE(SameImage(out[0], out[1])) << bits << " mask " << kind << " strength " << strength;
        EXPECT_FALSE(SameImage(out[1], photo)) << bits << " mask " << kind;
      }
}

TEST_F(VariableBlurTest, BandsSweptAtOnceGiveThePortableBytes) {
  // The lane kernels' sweep against the portable passes on images big enough for a team of bands,
  // eight threads: every pass after the first reads rows of the neighbouring bands in place.
  // Masks: rows of one value each (some 0, some past the image's reach), noise with cleared
  // blocks, and 255 at a strength whose radius is whole (the mix's weight 0). Strengths: radius 1
  // everywhere (the radius-0 window of one sample), 10 whole, 11 over two passes, 101 (window
  // lengths without a 16-bit multiply-shift); images narrower than a vector and than the radius,
  // shorter than the reach, and so wide that the passes run one after the other.
  auto wholeRadius = [](float radius) {
    float strength = radius / 0.7f;
    for (int step = 0; step < 64 && (255.0f * (strength * 0.7f)) * (1.0f / 255.0f) != radius; ++step)
      strength = std::nextafter(strength, (255.0f * (strength * 0.7f)) * (1.0f / 255.0f) > radius ? 0.0f : 1e9f);
    return strength;
  };
  enum Kind { kRows, kNoise, kFull };
  struct Case {
    int bits, w, h;
    Kind kind;
    float strength;
    int passes;
  };
  const Case cases[] = {
      {24, 300, 240, kRows, 30.0f, 2},   {8, 300, 240, kRows, 30.0f, 2},     {24, 300, 240, kNoise, 30.0f, 2},
      {8, 333, 250, kNoise, 22.0f, 3},   {24, 300, 240, kFull, wholeRadius(10.0f), 1},
      {24, 301, 240, kFull, wholeRadius(10.0f), 2},                         {24, 300, 240, kRows, 1.4f, 1},
      {24, 300, 240, kNoise, 1.4f, 2},   {24, 300, 240, kFull, 101.0f / 0.7f, 1},
      {8, 300, 240, kNoise, 101.0f / 0.7f, 1},                              {24, 5, 240, kRows, 30.0f, 2},
      {8, 13, 200, kNoise, 30.0f, 2},    {24, 300, 3, kNoise, 30.0f, 2},    {24, 1, 70, kFull, 30.0f, 1},
      {24, 50000, 4, kNoise, 120.0f / 0.7f, 1},  // a ring of sums too big for a band
  };
  for (const Case& k : cases) {
    CDIBHandle photo = Make(k.w, k.h, k.bits);
    Picture(photo);
    CDIBHandle mask = Make(k.w, k.h, 8);
    unsigned v = 11;
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) {
        v = v * 1103515245u + 12345u;
        const bool cleared = (x / 40 + y / 30) % 3 == 0;
        *Pixel(mask, x, y) = BYTE(k.kind == kFull ? 255 : k.kind == kRows ? (y % 7 == 3 ? 0 : y * 37 % 256)
                                                                           : cleared ? 0 : int(v >> 24));
      }
    CVariableBlurParams p = Params(mask, k.strength, k.passes);
    CDIBHandle out[2];
    omp_set_num_threads(8);
    for (int avx2 : {0, 1}) {
      filters::SetAvx2ForTesting(avx2);
      CVariableBlur blur;
      out[avx2] = Apply(blur, photo, p);
      ASSERT_FALSE(out[avx2].IsNull());
    }
    const std::string name = std::to_string(k.bits) + " bits " + std::to_string(k.w) + " x " + std::to_string(k.h) +
                             " mask " + std::to_string(int(k.kind)) + " strength " + std::to_string(k.strength);
    EXPECT_TRUE(SameImage(out[0], out[1])) << name << ": " << MaxDifference(out[0], out[1]);
    EXPECT_FALSE(SameImage(out[1], photo)) << name;
  }
}

class VariableBlurDetailTest : public VariableBlurTest {
 protected:
  // A detail brush with `sharpness` under `mask` (the image's size), shown in green.
  void Brush(CDevelopParams& develop, const CDIBHandle& mask, int sharpness) {
    LocalAdjustmentList& list = develop.DetailBrushes;
    list.Active = 1;
    list.MaskColor = 0x00FF00;
    LocalAdjustmentEntry& e = list.Entries[0];
    e.Mask = mask;
    e.Active = e.Enabled = e.ShowMask = 1;
    e.Sharpness = sharpness;
  }
  CVariableBlurParams Detail(const CDevelopParams& develop, int w, int h) {
    CVariableBlurParams p;
    p.developParams = &develop;
    p.roi = RECT{0, 0, w, h};
    p.fullWidth = w;
    p.fullHeight = h;
    return p;
  }
  // A mask whose columns from x0 on are 255, the same in every row.
  CDIBHandle Columns(int w, int h, int x0) {
    CDIBHandle m = Mask(w, h, 0);
    for (int y = 0; y < h; ++y) std::memset(m->GetScanLine(y) + x0, 255, size_t(w - x0));
    return m;
  }
};

TEST_F(VariableBlurDetailTest, NegativeDetailBlursPositiveLeavesAlone) {
  CDIBHandle photo = Make(60, 40, 24);
  Pattern(photo, 4);
  CDevelopParams develop;
  develop.Sharpening->Amount = 30;
  Brush(develop, Columns(60, 40, 0), 50);
  CVariableBlur blur;
  CVariableBlurParams p = Detail(develop, 60, 40);
  EXPECT_TRUE(SameImage(Run(blur, photo, p), photo));
  // Within the detail brushes' image region only that part comes back.
  develop.DetailBrushes.MaskTargetRect = RECT{10, 5, 50, 35};
  develop.DetailBrushes.MaskSourceRect = RECT{10, 5, 49, 34};
  CDIBHandle part = Run(blur, photo, p);
  ASSERT_FALSE(part.IsNull());
  EXPECT_EQ(part->GetWidth(), 40);
  EXPECT_EQ(part->GetHeight(), 30);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(0, std::memcmp(Pixel(part, 0, y), Pixel(photo, 10, y + 5), 120)) << y;

  // Negative sharpness over the right half blurs it and leaves the left half.
  CDevelopParams soft;
  Brush(soft, Columns(60, 40, 30), -100);
  CVariableBlurParams q = Detail(soft, 60, 40);
  CDIBHandle out = Run(blur, photo, q);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(0, std::memcmp(Pixel(out, 0, 20), Pixel(photo, 0, 20), 60));
  int before = 0, after = 0;
  for (int x = 40; x < 55; ++x) {
    before += std::abs(Pixel(photo, x + 1, 20)[1] - Pixel(photo, x, 20)[1]);
    after += std::abs(Pixel(out, x + 1, 20)[1] - Pixel(out, x, 20)[1]);
  }
  EXPECT_LT(after * 4, before);
  // A grey source comes back grey; no detail mask fails.
  CDIBHandle grey = Make(60, 40, 8);
  Pattern(grey, 5);
  CDIBHandle greyOut = Apply(blur, grey, q);
  ASSERT_FALSE(greyOut.IsNull());
  EXPECT_EQ(greyOut->GetFormat(), DIB_FORMAT_GREY8);
  CDevelopParams none;
  CVariableBlurParams r = Detail(none, 60, 40);
  EXPECT_TRUE(Run(blur, photo, r).IsNull());
  // The same on any number of threads, over two passes with soft and hard amounts.
  CDIBHandle big = Make(320, 220, 24);
  Picture(big);
  CDIBHandle ramp = Mask(320, 220, 0);
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 320; ++x) ramp->GetScanLine(y)[x] = BYTE(x * 255 / 319);
  CDevelopParams wide;
  Brush(wide, ramp, -20);
  CVariableBlurParams w = Detail(wide, 320, 220);
  ExpectSameOnAnyThreads([&] {
    CVariableBlur b;
    return Apply(b, big, w);
  });
}

TEST_F(VariableBlurDetailTest, ShownMaskIsTintedAtTheRegionsOwnColumns) {
  CDIBHandle photo = Make(60, 40, 24);
  Pattern(photo, 6);
  CDevelopParams develop;
  Brush(develop, Columns(60, 40, 20), 10);  // full-image columns 20 and on
  develop.DetailBrushes.MaskTargetRect = RECT{10, 5, 50, 35};
  develop.DetailBrushes.MaskSourceRect = RECT{10, 5, 49, 34};
  CVariableBlur blur;
  CVariableBlurParams p = Detail(develop, 60, 40);
  p.showDetailMask = 1;
  CDIBHandle out = Run(blur, photo, p);
  ASSERT_FALSE(out.IsNull());
  // Extent column 12 is full-image column 22: tinted toward green at 150 of 255.
  const BYTE* source = Pixel(photo, 22, 15);
  BYTE expected[3] = {source[0], source[1], source[2]};
  const BYTE green[3] = {0, 255, 0};
  BlendPixel24(expected, green, 150, 0);
  EXPECT_EQ(std::vector<int>(Pixel(out, 12, 10), Pixel(out, 12, 10) + 3),
            std::vector<int>(expected, expected + 3));
  // Extent column 5 (full-image column 15) is outside the mask: the source pixel at its column.
  EXPECT_EQ(0, std::memcmp(Pixel(out, 5, 10), Pixel(photo, 15, 15), 3));
}
