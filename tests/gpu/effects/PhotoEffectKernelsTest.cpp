// The photo effects' numbers and pixel work on small synthetic pictures: neutral settings leave
// the picture as it was, and each effect moves it the way it should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "PhotoEffectKernels.h"
#include "PhotoEffectMath.h"

namespace {

// Runs the planning formulas and pixel kernels of the photo effects directly on images in memory,
// with no renderer between. Generators fill 64 x 48 pictures, ShadeRows or ShadePixels passes them
// through a kernel into a new image, and variance, largest difference or edge position measures
// the result. For the picture kernels, neutral settings may move a channel by one 8-bit level,
// 1/255, while active settings must beat a ratio taken from the input itself. Blurred copies,
// low-frequency maps and lookup tables have to be prepared before shading, from the same picture
// and the same amounts.
const int kKernelTestW = 64, kKernelTestH = 48;

// A fixed pseudo-random sequence in [-1, 1].
struct KernelTestNoise {
  // The fixed start value makes a picture built from a new instance identical on every run. The
  // unsigned arithmetic in Next wraps modulo 2 to the power 32, which the language defines.
  uint32_t state = 12345u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly. Dividing by 2 to the power 23 gives 0
    // up to just under 2, so the result runs from -1 to just under 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};

// The callback is a plain function pointer, so a lambda passed here cannot capture. It is asked
// once per pixel and channel and its value is stored without clamping.
PhotoKernelImage MakeKernelTestImage(float (*value)(int x, int y, int c)) {
  PhotoKernelImage image(kKernelTestW, kKernelTestH);
  for (int y = 0; y < kKernelTestH; ++y)
    for (int x = 0; x < kKernelTestW; ++x)
      for (int c = 0; c < 3; ++c) image.At(x, y)[c] = value(x, y, c);
  return image;
}

// A dark left half and a light right half with noise on top. With amplitude 0.08 the halves span
// about 0.22 to 0.38 and 0.62 to 0.78, so no input pixel crosses the 0.5 that EdgeColumn looks
// for.
PhotoKernelImage NoisyStep(float amplitude) {
  PhotoKernelImage image(kKernelTestW, kKernelTestH);
  KernelTestNoise noise;
  for (int y = 0; y < kKernelTestH; ++y)
    for (int x = 0; x < kKernelTestW; ++x) {
      const float base = x < kKernelTestW / 2 ? 0.3f : 0.7f;
      // One draw serves all three channels, so the noise is grey and shows up fully in the
      // luminance that KernelTestVariance measures.
      const float n = amplitude * noise.Next();
      for (int c = 0; c < 3; ++c) image.At(x, y)[c] = base + n;
    }
  return image;
}

// Luminance variance of a rectangle.
float KernelTestVariance(const PhotoKernelImage& image, int x0, int x1, int y0, int y1, float* mean = nullptr) {
  // Doubles keep the small difference between the two sums precise. The rectangle is half open and
  // must hold at least one pixel, since the sums are divided by n.
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float v = PhotoLuma(image.Clamped(x, y));
      sum += v;
      sum2 += double(v) * v;
      ++n;
    }
  const double m = sum / n;
  if (mean) *mean = static_cast<float>(m);
  // Mean of the squares minus square of the mean: equal counts of 0.47 and 0.53 have mean 0.5 and
  // variance 0.0009.
  return static_cast<float>(sum2 / n - m * m);
}

// For kernels that write a whole row at a time: the callback receives the row number and a pointer
// to the row's first pixel. The output is a separate image, so neighbours read from the input are
// still unshaded.
template <class Row>
PhotoKernelImage ShadeRows(const PhotoKernelImage& in, Row row) {
  PhotoKernelImage out(in.width, in.height);
  for (int y = 0; y < in.height; ++y) row(y, out.At(0, y));
  return out;
}

// For kernels that work on one pixel: the callback gets the source pixel and the place for the
// result, and fetches other inputs, such as a blurred copy, by x and y itself.
template <class Pixel>
PhotoKernelImage ShadePixels(const PhotoKernelImage& in, Pixel pixel) {
  PhotoKernelImage out(in.width, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) pixel(x, y, in.Clamped(x, y), out.At(x, y));
  return out;
}

// Both images must have the same size, because the loop runs over the values of the first and
// reads the second at the same index.
float MaxDifference(const PhotoKernelImage& a, const PhotoKernelImage& b) {
  float d = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) d = std::fmax(d, std::fabs(a.rgb[i] - b.rgb[i]));
  return d;
}

float Photo(int x, int y, int c) {
  // Gradients with a fine texture: the kind of picture the effects meet.
  return 0.1f + 0.5f * x / kKernelTestW + 0.1f * c + 0.05f * ((x + y) % 2) + 0.1f * y / kKernelTestH;
}

// The column where a row's luminance first passes 0.5.
int EdgeColumn(const PhotoKernelImage& image, int y) {
  // A row that never passes 0.5 gives the width, 64 here, which lies far outside the tolerance
  // around column 32 that the callers allow.
  for (int x = 0; x < image.width; ++x)
    if (PhotoLuma(image.Clamped(x, y)) > 0.5f) return x;
  return image.width;
}

}  // namespace

// Neighbouring radii differ by a factor of 2.5, with the widest last: 64 gives 25.6 and then
// 10.24. Radius 200 is planned at half scale, so its widest level is 100. Four levels yield three
// radii, while one and two levels both yield a single one, and 0.5 is raised to 1.
TEST(PhotoEffectMath, LevelPlans) {
  struct Case {
    float radius;
    uint32_t levels;
    float scale;
    std::vector<float> radii;
  } cases[] = {
      {200.0f, 4, 0.5f, {16.0f, 40.0f, 100.0f}},
      {64.0f, 4, 1.0f, {10.24f, 25.6f, 64.0f}},
      {64.0f, 1, 1.0f, {64.0f}},
      {64.0f, 2, 1.0f, {64.0f}},
      {0.5f, 1, 1.0f, {1.0f}},
  };
  for (const Case& c : cases) {
    const LocalToneMapPlan plan = PlanLocalToneMap(c.radius, c.levels);
    EXPECT_FLOAT_EQ(plan.inputScale, c.scale) << c.radius;
    // The sizes must agree before the loop indexes both vectors, so a mismatch ends the test here.
    ASSERT_EQ(plan.radii.size(), c.radii.size()) << c.radius << " " << c.levels;
    for (size_t i = 0; i < c.radii.size(); ++i) EXPECT_NEAR(plan.radii[i], c.radii[i], 1e-3f) << c.radius;
  }
  // The clarity plan uses the same factor of 0.4 between levels, 27.04 x 0.4 = 10.816, and three
  // levels give two radii.
  const std::vector<float> clarity = PlanDehazeClarityRadii(27.04f, 3);
  ASSERT_EQ(clarity.size(), 2u);
  EXPECT_NEAR(clarity[0], 10.816f, 1e-3f);
  EXPECT_NEAR(clarity[1], 27.04f, 1e-4f);
  // Below 1 in the plan; the transform raises it.
  EXPECT_NEAR(PlanDehazeClarityRadii(2.0f, 4)[0], 0.32f, 1e-4f);
}

TEST(PhotoEffectMath, DenoiseAndDehazePlans) {
  DenoisePlan plan;
  ASSERT_TRUE(PlanDenoise(1001, 601, 1.0f, 0.5f, 1.0f, true, plan));
  // Odd sizes are rounded up when halved, so that the last column and row stay covered: 1001
  // becomes 501 and then 251, and 601 becomes 301 and then 151.
  EXPECT_EQ(plan.width[1], 501);
  EXPECT_EQ(plan.height[1], 301);
  EXPECT_EQ(plan.width[2], 251);
  EXPECT_EQ(plan.height[2], 151);
  // The luminance strength halves with every coarser level, from 1 at full size to 0.5 and 0.25.
  EXPECT_FLOAT_EQ(plan.lumaStrength[2], 0.25f);
  EXPECT_FLOAT_EQ(plan.lumaStrength[1], 0.5f);
  EXPECT_FLOAT_EQ(plan.lumaStrength[0], 1.0f);
  EXPECT_FLOAT_EQ(plan.colorStrength, 0.5f);
  EXPECT_NEAR(DenoiseNLMWeight(1.0f), 9.79f, 0.01f);
  // The same fifth argument of 0.25 gives 0.435 with the flag set and 0.5 without it, so the two
  // settings of the flag follow different curves.
  ASSERT_TRUE(PlanDenoise(100, 100, 1.0f, 1.0f, 0.25f, true, plan));
  EXPECT_NEAR(plan.lumaStrength[0], 0.435f, 1e-3f);
  ASSERT_TRUE(PlanDenoise(100, 100, 1.0f, 1.0f, 0.25f, false, plan));
  EXPECT_NEAR(plan.lumaStrength[0], 0.5f, 1e-6f);
  EXPECT_FALSE(PlanDenoise(0, 100, 1.0f, 1.0f, 1.0f, true, plan));

  // The diagonal of 6000 x 4000 is about 7211. Quality 1 takes 0.0375 of it, 270.4, as the tone
  // map radius and a tenth of that for clarity. The clarity amount is half the dehaze amount, and
  // quality 0 has no clarity.
  DehazePlan dehaze = PlanDehaze(6000, 4000, 1, 0.6f);
  EXPECT_NEAR(dehaze.toneMapRadius, 270.4f, 0.05f);
  EXPECT_EQ(dehaze.toneMapLevels, 3u);
  EXPECT_TRUE(dehaze.clarity);
  EXPECT_NEAR(dehaze.clarityRadius, 27.04f, 0.01f);
  EXPECT_EQ(dehaze.clarityLevels, 3u);
  EXPECT_FLOAT_EQ(dehaze.clarityAmount, 0.3f);
  EXPECT_FALSE(PlanDehaze(6000, 4000, 0, 0.6f).clarity);
  EXPECT_FLOAT_EQ(PlanDehaze(6000, 4000, 2, 0.8f).clarityAmount, 0.4f);
  // A twentieth of the diagonal: 1920 x 1080 has a diagonal of about 2202.9, which gives 110.14.
  EXPECT_NEAR(LCESmoothingRadius(1920, 1080), 110.14f, 0.01f);
  EXPECT_NEAR(LCESmoothingRadius(1000, 1000), 70.71f, 0.01f);
  // The diagonal of 4000 x 3000 is 5000. A hundredth of it is 50, and the expected blur radius is
  // half of that.
  EXPECT_FLOAT_EQ(SkinTuneBlurRadius(4000, 3000, 0.01f), 25.0f);
}

// With the second argument at 0 the third is added in full, 0.5 + 0.25 = 0.75, and with it at 1
// the third has no effect. Results below 0 and a NaN input both come out as 0.
TEST(PhotoEffectMath, LCECurve) {
  EXPECT_FLOAT_EQ(LCEToneCurve(0.5f, 0.0f, 0.25f, 0.0f), 0.75f);
  EXPECT_FLOAT_EQ(LCEToneCurve(0.5f, 1.0f, 0.25f, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(LCEToneCurve(0.5f, 1.0f, 0.0f, 1.0f), 0.0f);  // -0.25 stored as 0
  EXPECT_FLOAT_EQ(LCEToneCurve(NAN, 0.5f, 0.25f, 0.25f), 0.0f);
  std::vector<float> table(256 * 16);
  // With both amounts at 0 every row must be the identity. Columns are sampled in steps of 15,
  // which reaches both ends, 0 and 255.
  ComputeLCECurveTable(0.0f, 0.0f, table.data());
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 256; column += 15) EXPECT_FLOAT_EQ(table[row * 256 + column], column / 255.0f);
}

TEST(PhotoEffectKernels, LCE) {
  std::vector<float> curve(256 * 16);
  // Neutral: the picture stays.
  const PhotoKernelImage photo = MakeKernelTestImage(Photo);
  const PhotoKernelImage photoSmooth = GaussianBlurPhotoImage(photo, 4.0f);
  ComputeLCECurveTable(0.0f, 0.0f, curve.data());
  PhotoKernelImage out = ShadePixels(photo, [&](int x, int y, const float* s, float* o) {
    ShadeLCEPixel(s, photoSmooth.Clamped(x, y), curve.data(), 0.0f, 0.0f, o);
  });
  EXPECT_LE(MaxDifference(out, photo), 1.0f / 255.0f);
  // A low-contrast checker pattern about mid grey gains local contrast; its mean stays close.
  const PhotoKernelImage pattern = MakeKernelTestImage(
      [](int x, int y, int) { return ((x / 4 + y / 4) % 2) ? 0.53f : 0.47f; });
  const PhotoKernelImage smooth = GaussianBlurPhotoImage(pattern, 6.0f);
  // The table is refilled for the new amounts, and the same two amounts go to the kernel below, so
  // that table and shader agree.
  ComputeLCECurveTable(0.25f, 0.25f, curve.data());
  out = ShadePixels(pattern, [&](int x, int y, const float* s, float* o) {
    ShadeLCEPixel(s, smooth.Clamped(x, y), curve.data(), 0.25f, 0.25f, o);
  });
  float meanBefore, meanAfter;
  // The window starts 8 pixels inside the border and covers whole 4-pixel squares, light and dark
  // in equal number. The input therefore has mean 0.5 and variance 0.0009, and the output must
  // exceed 0.00135.
  const float before = KernelTestVariance(pattern, 8, 56, 8, 40, &meanBefore);
  const float after = KernelTestVariance(out, 8, 56, 8, 40, &meanAfter);
  EXPECT_GT(after, before * 1.5f);
  EXPECT_NEAR(meanAfter, meanBefore, 0.05f);
}

// The noise is measured in columns 2 to 25, six columns short of the step, so that the step's own
// contrast cannot enter the variance. The edge is then looked up in five rows, in both luminance
// modes.
TEST(PhotoEffectKernels, HybridSmoothSmoothsFlatAreasAndKeepsEdges) {
  const PhotoKernelImage noisy = NoisyStep(0.04f);
  for (bool luminance : {true, false}) {
    const float radius = 3.0f;
    // The kernel expects its second input already blurred. For radius 3 this blur has radius 1.75.
    const PhotoKernelImage blurred = GaussianBlurPhotoImage(noisy, radius / 4.0f + 1.0f);
    const PhotoKernelImage out = ShadeRows(noisy, [&](int y, float* row) {
      ShadeHybridSmoothRow(noisy, blurred, radius, luminance, y, row);
    });
    EXPECT_LT(KernelTestVariance(out, 2, 26, 2, 46), KernelTestVariance(noisy, 2, 26, 2, 46) * 0.6f) << luminance;
    for (int y = 4; y < 44; y += 8) EXPECT_NEAR(EdgeColumn(out, y), 32, 2) << luminance;
  }
}

TEST(PhotoEffectKernels, DenoiseLowersNoiseAndKeepsTheStep) {
  const PhotoKernelImage noisy = NoisyStep(0.08f);
  // Slot 2 of this block holds the luminance weight. In the SWA block below, luminance and colour
  // weights sit in slots 3 and 4.
  const float nlm[4] = {1.0f, 1.0f, DenoiseNLMWeight(1.0f), DenoiseNLMWeight(0.5f)};
  const float swa[6] = {4.0f, 1.0f, 1.0f, DenoiseSWALumaWeight(1.0f), DenoiseSWAColorWeight(0.5f), 0.5f};
  const PhotoKernelImage outs[2] = {
      ShadeRows(noisy, [&](int y, float* row) { ShadeDenoiseNLMRow(noisy, nlm, y, row); }),
      ShadeRows(noisy, [&](int y, float* row) { ShadeDenoiseSWARow(noisy, swa, y, row); }),
  };
  for (int k = 0; k < 2; ++k) {
    EXPECT_LT(KernelTestVariance(outs[k], 2, 26, 2, 46), KernelTestVariance(noisy, 2, 26, 2, 46) * 0.5f) << k;
    // The light half is checked as well, again six columns away from the step.
    EXPECT_LT(KernelTestVariance(outs[k], 38, 62, 2, 46), KernelTestVariance(noisy, 38, 62, 2, 46) * 0.5f) << k;
    for (int y = 4; y < 44; y += 8) EXPECT_NEAR(EdgeColumn(outs[k], y), 32, 3) << k;
  }
  // Strength 0 leaves the picture.
  const PhotoKernelImage photo = MakeKernelTestImage(Photo);
  const float nlmOff[4] = {1.0f, 1.0f, DenoiseNLMWeight(0.0f), DenoiseNLMWeight(0.0f)};
  const float swaOff[6] = {4.0f, 1.0f, 1.0f, DenoiseSWALumaWeight(0.0f), DenoiseSWAColorWeight(0.0f), 0.5f};
  EXPECT_LE(MaxDifference(ShadeRows(photo, [&](int y, float* row) { ShadeDenoiseNLMRow(photo, nlmOff, y, row); }), photo),
            1.0f / 255.0f);
  EXPECT_LE(MaxDifference(ShadeRows(photo, [&](int y, float* row) { ShadeDenoiseSWARow(photo, swaOff, y, row); }), photo),
            1.0f / 255.0f);
}

TEST(PhotoEffectKernels, DehazeRaisesTheContrastOfAHazedGradient) {
  // A gradient under a pale veil: 40 % of a light grey mixed in.
  const PhotoKernelImage hazed = MakeKernelTestImage([](int x, int, int c) {
    // The veil scales the scene by 0.6 and adds a constant 0.34, which cuts the variance to 0.36
    // of the scene's. Taking the veil off completely would raise it about 2.8 times, and the test
    // asks for 1.3.
    const float scene = 0.1f + 0.6f * x / kKernelTestW + 0.05f * c;
    return 0.6f * scene + 0.4f * 0.85f;
  });
  const PhotoKernelImage low = ComputeDehazeLowFrequencyMap(hazed);
  const PhotoKernelImage smooth = GaussianBlurPhotoImage(hazed, 3.0f);
  for (float amount : {0.0f, 0.7f}) {
    const PhotoKernelImage out = ShadePixels(hazed, [&](int x, int y, const float* s, float* o) {
      ShadeDehazePixel(s, smooth.Clamped(x, y), low.Clamped(x, y), amount, o);
    });
    if (amount == 0.0f) {
      EXPECT_LE(MaxDifference(out, hazed), 1.0f / 255.0f);
    } else {
      EXPECT_GT(KernelTestVariance(out, 0, 64, 0, 48), KernelTestVariance(hazed, 0, 64, 0, 48) * 1.3f);
    }
  }
  // Clarity at amount 0 leaves the picture; with an amount it raises the local detail.
  const PhotoKernelImage photo = MakeKernelTestImage(Photo);
  const PhotoKernelImage blur = GaussianBlurPhotoImage(photo, 2.0f);
  const PhotoKernelImage mask = ComputeDehazeLowFrequencyMap(photo);
  for (float amount : {0.0f, 0.5f}) {
    // Columns 20 and 21 of row 20 fall on opposite phases of the fine texture in Photo, so their
    // green values differ by about 0.058. Clarity has to widen that to more than 0.069.
    const PhotoKernelImage out = ShadePixels(photo, [&](int x, int y, const float* s, float* o) {
      ShadeDehazeClarityPixel(s, blur.Clamped(x, y), mask.Clamped(x, y), amount, o);
    });
    if (amount == 0.0f)
      EXPECT_LE(MaxDifference(out, photo), 1.0f / 255.0f);
    else
      EXPECT_GT(std::fabs(out.Clamped(20, 20)[1] - out.Clamped(21, 20)[1]),
                std::fabs(photo.Clamped(20, 20)[1] - photo.Clamped(21, 20)[1]) * 1.2f);
  }
}

TEST(PhotoEffectKernels, LowFrequencyMapFollowsSixBySixAverages) {
  const PhotoKernelImage flat = MakeKernelTestImage([](int, int, int c) { return 0.25f + 0.25f * c; });
  EXPECT_LE(MaxDifference(ComputeDehazeLowFrequencyMap(flat), flat), 1e-5f);
  // A left-right split: the map is a smooth ramp between the halves' levels.
  const PhotoKernelImage split = MakeKernelTestImage([](int x, int, int) { return x < 32 ? 0.0f : 1.0f; });
  const PhotoKernelImage map = ComputeDehazeLowFrequencyMap(split);
  EXPECT_NEAR(map.Clamped(0, 10)[0], 0.0f, 1e-5f);
  EXPECT_NEAR(map.Clamped(63, 10)[0], 1.0f, 1e-5f);
  // Together with the two end values this rules out overshoot: a row that never falls between 0
  // and 1 stays inside that range.
  for (int x = 1; x < 64; ++x) EXPECT_GE(map.Clamped(x, 10)[0], map.Clamped(x - 1, 10)[0]);
}

TEST(PhotoEffectMath, SkinTuneTable) {
  // Hue is a fraction of the full circle, so orange at 30 degrees is 1/12. Pure red is expected at
  // 1 and not at 0, and grey, which has no hue, is marked with -1.
  struct HslCase {
    float r, g, b, hue, saturation, lightness;
  } hsl[] = {
      {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f},   // pure red: hue 1.0
      {0.5f, 0.5f, 0.5f, -1.0f, 0.0f, 0.5f},  // grey
      {0.0f, 1.0f, 0.0f, 1.0f / 3.0f, 1.0f, 0.5f},
      {0.0f, 0.0f, 1.0f, 2.0f / 3.0f, 1.0f, 0.5f},
      {1.0f, 0.5f, 0.0f, 1.0f / 12.0f, 1.0f, 0.5f},
  };
  for (const HslCase& c : hsl) {
    float h, s, l;
    RGBToHSLFloat(c.r, c.g, c.b, h, s, l);
    EXPECT_NEAR(h, c.hue, 1e-5f) << c.r << c.g << c.b;
    EXPECT_NEAR(s, c.saturation, 1e-5f);
    EXPECT_NEAR(l, c.lightness, 1e-5f);
  }
  std::vector<float> lut(256 * 16 * 4);
  ComputeSkinTuneLUT(0.5f, 1.0f, lut.data());
  // The table is 256 texels wide and 16 high. Green picks the row, blue one of 16 tiles and red
  // the column within the tile, so grey level 7 lies in row 7, column 16 x 7 + 7 = 119.
  auto texel = [&](int r, int g, int b) { return &lut[(static_cast<size_t>(g) * 256 + 16 * b + r) * 4]; };
  const float* grey = texel(7, 7, 7);
  EXPECT_FLOAT_EQ(grey[0], 0.0f);
  EXPECT_FLOAT_EQ(grey[1], 0.0f);
  // The third value depends on the column alone: exp(-8 x (column / 255)^2). Column 119 gives
  // about 0.175, column 15 gives 0.973, column 0 gives 1 and column 255 gives 0.000335.
  EXPECT_NEAR(grey[2], std::exp(-8.0f * std::pow((16 * 7 + 7) / 255.0f, 2.0f)), 1e-5f);
  EXPECT_FLOAT_EQ(grey[3], 1.0f);
  const float* red = texel(15, 0, 0);
  EXPECT_NEAR(red[0], 0.5f, 1e-3f);
  EXPECT_NEAR(red[1], 1.0f, 1e-3f);
  EXPECT_NEAR(red[2], 0.973f, 1e-3f);
  EXPECT_NEAR(texel(0, 3, 0)[2], 1.0f, 1e-6f);
  EXPECT_NEAR(texel(15, 3, 15)[2], 0.000335f, 1e-5f);
}

TEST(PhotoEffectKernels, SkinTuneChangesSkinAndLeavesBlue) {
  // Left half a textured skin tone, right half a textured blue.
  const PhotoKernelImage image = MakeKernelTestImage([](int x, int y, int c) {
    static const float skin[3] = {0.85f, 0.6f, 0.45f}, blue[3] = {0.2f, 0.3f, 0.8f};
    const float texture = ((x * 7 + y * 3) % 5) * 0.01f;
    return (x < 32 ? skin[c] : blue[c]) + texture;
  });
  const PhotoKernelImage smooth = GaussianBlurPhotoImage(image, 2.0f);
  std::vector<float> lut(256 * 16 * 4);
  for (float amount : {0.0f, 1.0f}) {
    ComputeSkinTuneLUT(amount, amount, lut.data());
    const PhotoKernelImage out = ShadePixels(image, [&](int x, int y, const float* s, float* o) {
      ShadeSkinTunePixel(s, smooth.Clamped(x, y), lut.data(), o);
    });
    float skinChange = 0, blueChange = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c) {
          const float d = std::fabs(out.Clamped(x, y)[c] - image.Clamped(x, y)[c]);
          // Columns 28 to 36 count for neither side, because near the border the blurred copy
          // mixes skin and blue.
          if (x < 28) skinChange = std::fmax(skinChange, d);
          if (x > 36) blueChange = std::fmax(blueChange, d);
        }
    if (amount == 0.0f) EXPECT_LE(skinChange, 1.0f / 255.0f);
    else EXPECT_GT(skinChange, 4.0f / 255.0f);
    EXPECT_LE(blueChange, 1.0f / 255.0f) << amount;
  }
}

TEST(PhotoEffectKernels, AddSolidColor) {
  const float source[3] = {0.2f, 0.4f, 0.6f};
  float out[3];
  // The colour is not black here, so an unchanged result shows that alpha 0 alone switches the
  // addition off.
  const float none[4] = {255 / 256.0f, 128 / 256.0f, 0.0f, 0.0f};
  ShadeAddSolidColorPixel(source, none, out);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(out[c], source[c]);
  const float colour[4] = {255 / 256.0f, 128 / 256.0f, 0.0f, 0.3f};
  ShadeAddSolidColorPixel(source, colour, out);
  // The colour is weighted by its alpha and added: red gains 0.996 x 0.3, green 0.5 x 0.3 = 0.15,
  // and blue, at 0 in the colour, stays.
  EXPECT_NEAR(out[0], 0.2f + 0.3f * 0.996f, 1e-3f);
  EXPECT_NEAR(out[1], 0.4f + 0.15f, 1e-6f);
  EXPECT_FLOAT_EQ(out[2], 0.6f);
}
