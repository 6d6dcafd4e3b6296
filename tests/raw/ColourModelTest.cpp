/*
 * Tests three building blocks of colour processing: curves that weight hues, a colour appearance
 * model with its forward and reverse directions, and lookup grids evaluated by interpolation. The
 * first two are held against reference numbers. The grids are filled with known ramps or seeded
 * noise, and their results are compared with the input or with the interpolation routines of
 * Little CMS. The seeds are fixed, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <cstring>
#include <random>

#include "AppearanceModel.h"
#include "HueWeightCurves.h"
#include "LutGrid.h"

// C linkage gives the linker no parameter types to check, so both declarations have to agree
// exactly with the library's own definitions.
extern "C" cmsInterpParams* _cmsComputeInterpParams(cmsContext ContextID, cmsUInt32Number nSamples,
                                                    cmsUInt32Number InputChan, cmsUInt32Number OutputChan,
                                                    const void* Table, cmsUInt32Number dwFlags);
extern "C" void _cmsFreeInterpParams(cmsInterpParams* p);

TEST(HueWeightCurvesTest, WeightsDipAtRedAndOrangeAndRebuildOnlyOnChange) {
  CHueWeightCurves curves;
  ASSERT_TRUE(curves.Build(HueWeightParams{50, 50, 85, 85}, 256));
  // The second curve has a third of the first one's dip: at entry 0 the dip is 1 - 0.1503 =
  // 0.8497, a third of it is 0.2832, and 1 - 0.2832 = 0.7168.
  const struct {
    int entry;
    float full, third;
  } table[] = {{0, 0.1503f, 0.7168f},  {7, 0.3229f, 0.7743f},  {14, 0.1501f, 0.7167f}, {30, 0.7703f, 0.9234f},
               {64, 1.0f, 1.0f},       {128, 1.0f, 1.0f},      {240, 0.7539f, 0.9180f}, {255, 0.1523f, 0.7174f}};
  for (const auto& t : table) {
    EXPECT_NEAR(curves.GetCurve(2)[t.entry], t.full, 5e-5) << t.entry;
    EXPECT_NEAR(curves.GetCurve(5)[t.entry], t.third, 5e-5) << t.entry;
  }
  const float* c2 = curves.GetCurve(2);
  int lowest = 0;
  for (int i = 1; i < 256; ++i) {
    if (c2[i] < c2[lowest]) lowest = i;
    // A height of 85 limits the dip to 0.85, also where the two dips overlap.
    EXPECT_GE(c2[i], 1.0f - 0.85f - 1e-6f);
  }
  EXPECT_EQ(lowest, 14);

  const float* before = curves.GetCurve(5);
  ASSERT_TRUE(curves.Build(HueWeightParams{50, 50, 85, 85}, 256));
  EXPECT_EQ(curves.GetCurve(5), before);  // nothing rebuilt
  ASSERT_TRUE(curves.Build(HueWeightParams{50, 50, 40, 85}, 256));
  // A height of 40 leaves a weight of about 1 - 0.4 = 0.6 at this entry, and about 1 - 0.4 / 3 =
  // 0.87 in the weaker curve.
  EXPECT_GT(curves.GetCurve(2)[14], 0.5f);
  // The third-strength curve follows the new height too.
  EXPECT_GT(curves.GetCurve(5)[14], 0.85f);
}

class AppearanceModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are the white point's X, Y and Z, the background at 20, the adapting luminance at
    // 4, the surround and the degree of adaptation D.
    model = CAppearanceModel::Create({95.047, 100, 108.883, 20, 4, 1, 1});
    ASSERT_NE(model, nullptr);
  }
  // Runs even when Create failed and SetUp stopped, so Destroy has to accept null.
  void TearDown() override { CAppearanceModel::Destroy(model); }
  CAppearanceModel* model = nullptr;
};

TEST_F(AppearanceModelTest, DerivedValuesOfTheProcessorsConditions) {
  // n is the background over the white's Y, 20 / 100, and z follows as 1.48 + sqrt(0.2) =
  // 1.927214.
  EXPECT_NEAR(model->n, 0.2, 1e-12);
  EXPECT_NEAR(model->z, 1.927214, 1e-6);
  EXPECT_NEAR(model->Nbb, 1.000304, 1e-6);
  EXPECT_NEAR(model->FL, 0.271460, 1e-6);
  EXPECT_NEAR(model->Aw, 25.4706, 1e-4);
  // D = -1 is computed from F and La; surrounds outside 1..4 are average.
  for (int surround : {0, 5, 1}) {
    CAppearanceModel* m = CAppearanceModel::Create({95.047, 100, 108.883, 20, 4, surround, -1});
    ASSERT_NE(m, nullptr);
    // With a luminance of 4 the exponent is -(4 + 42) / 92 = -0.5, and F is 1 for the average
    // surround.
    EXPECT_NEAR(m->D, 1 - std::exp(-0.5) / 3.6, 1e-6);
    EXPECT_EQ(m->c, 0.69);
    CAppearanceModel::Destroy(m);
  }
  CAppearanceModel* dim = CAppearanceModel::Create({95.047, 100, 108.883, 20, 4, 2, 1});
  EXPECT_EQ(dim->F, 0.9);
  EXPECT_EQ(dim->Nc, 0.95);
  CAppearanceModel::Destroy(dim);
  CAppearanceModel::Destroy(nullptr);
}

TEST_F(AppearanceModelTest, ForwardAndReverseOnReferenceColours) {
  struct {
    double X, Y, Z;
    double J, C, h, Q, M, s;  // NaN: not checked
    double bx, by, bz;        // reverse of the forward result
  } const nan = {}, cases[] = {
      {95.047, 100, 108.883, 100, 0.0065504, 6.3402, NAN, NAN, 0.61921, 95.0767, 100.0117, 109.0478},
      {41.24, 21.26, 1.93, 47.0608, 111.914, 31.9937, 84.5972, 80.7811, 97.7185, 41.1704, 21.2325, 1.5433},
      {20, 20, 20, NAN, NAN, NAN, NAN, NAN, NAN, 20, 20, 20},
  };
  (void)nan;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    const AppearanceCorrelates r = model->Forward(c.X, c.Y, c.Z);
    const double got[6] = {r.J, r.C, r.h, r.Q, r.M, r.s}, want[6] = {c.J, c.C, c.h, c.Q, c.M, c.s};
    // A NaN in the table marks a value without a reference. For the third colour just the way
    // there and back is checked.
    for (int i = 0; i < 6; ++i)
      if (!std::isnan(want[i])) {
        // The references carry six significant digits.
        EXPECT_NEAR(got[i], want[i], 6e-6 * std::fabs(want[i]) + 5e-5) << i;
      }
    double X, Y, Z;
    // The reverse takes lightness, saturation and hue, so it is s and not the chroma C that has to
    // be passed on. The way back is close but not exact: the white's Y of 100 returns as 100.0117.
    model->Reverse(r.J, r.s, r.h, X, Y, Z);
    EXPECT_NEAR(X, c.bx, 1e-4);
    EXPECT_NEAR(Y, c.by, 1e-4);
    EXPECT_NEAR(Z, c.bz, 1e-4);
  }
  double X, Y, Z;
  // The same in the other direction, from chosen correlates to a colour and back; the hue of 120
  // returns as 119.782.
  model->Reverse(50, 50, 120, X, Y, Z);
  EXPECT_NEAR(X, 23.0378, 1e-4);
  EXPECT_NEAR(Y, 28.7560, 1e-4);
  EXPECT_NEAR(Z, 14.8591, 1e-4);
  const AppearanceCorrelates back = model->Forward(X, Y, Z);
  EXPECT_NEAR(back.J, 49.985, 1e-3);
  EXPECT_NEAR(back.s, 50.327, 1e-3);
  EXPECT_NEAR(back.h, 119.782, 1e-3);
  // A lightness of 0 gives NaN and not black, so a caller has to handle it before converting.
  model->Reverse(0, 50, 120, X, Y, Z);
  EXPECT_TRUE(std::isnan(X));
}

namespace {

// Fills a grid with a ramp along every axis plus seeded noise: neighbouring points differ by less
// than the library's 32-bit sums allow.
void Noise(CLutGrid& g, unsigned seed) {
  std::mt19937 rng(seed);
  const cmsInterpParams* p = g.Params();
  const int n = int(p->nInputs);
  uint16_t* t = g.Table();
  for (uint32_t e = 0; e < g.TableBytes() / 2; ++e) {
    // Dropping the channel leaves the number of the grid point, whose coordinates are peeled off
    // from the last axis to the first. With axes of 3, 8, 8 and 8 points, entry 1536 is point 512,
    // at 1, 0, 0, 0, and its ramp value is 9000 / 2 = 4500.
    uint32_t rest = e / p->nOutputs, v = 0;
    for (int k = n - 1; k >= 0; --k) {
      const uint32_t i = rest % p->nSamples[k];
      rest /= p->nSamples[k];
      v += i * 9000 / p->Domain[k];
    }
    // Four axes reach 4 x 9000 + 999 = 36999 at most, so the limit of 65535 is not met by the
    // grids below.
    t[e] = uint16_t(std::min<uint32_t>(v + rng() % 1000, 65535));
  }
}

}  // namespace

TEST(LutGridTest, LayoutSizesAndStrides) {
  CLutGrid colour(3, 8, 3, 0);
  ASSERT_NE(colour.Params(), nullptr);
  // 8 x 8 x 8 points with 3 channels of 2 bytes. The strides that follow count values instead: one
  // step on the first axis skips 8 x 8 x 3 = 192.
  EXPECT_EQ(colour.TableBytes(), 3072u);
  EXPECT_EQ(colour.GetStride(0), 192u);
  EXPECT_EQ(colour.GetStride(1), 24u);
  EXPECT_EQ(colour.GetStride(2), 3u);
  const int points[4] = {3, 8, 8, 8};
  CLutGrid amount(4, points, 3, 0);
  ASSERT_NE(amount.Params(), nullptr);
  EXPECT_EQ(amount.TableBytes(), 9216u);
  const uint32_t strides[4] = {1536, 192, 24, 3};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(amount.GetStride(k), strides[k]) << k;
  CLutGrid floats(3, 8, 3, 1);
  // The last argument selects 4-byte floats, which doubles the size.
  EXPECT_EQ(floats.TableBytes(), 6144u);
  CLutGrid tooMany(16, 2, 3, 0);
  // Too many axes are reported through null parameters, so callers have to look at Params() before
  // they use a grid.
  EXPECT_EQ(tooMany.Params(), nullptr);
}

TEST(LutGridTest, ColourGridOfItsOwnCoordinatesGivesBackItsInputs) {
  CLutGrid g(3, 8, 3, 0);
  uint16_t* t = g.Table();
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k) {
        uint16_t* p = t + i * g.GetStride(0) + j * g.GetStride(1) + k * g.GetStride(2);
        // The grid stores its own coordinates, so interpolation must return the input, give or
        // take 1 for rounding.
        p[0] = uint16_t(std::lround(i * 65535.0 / 7)), p[1] = uint16_t(std::lround(j * 65535.0 / 7));
        p[2] = uint16_t(std::lround(k * 65535.0 / 7));
      }
  std::mt19937 rng(4);
  for (int n = 0; n < 2000; ++n) {
    const uint16_t in[3] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
    uint16_t out[3];
    g.Evaluate(in, out);
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[c], in[c], 1) << n;
  }
  // At the top of the range there is no further grid point to blend with; the result must still be
  // exact.
  const uint16_t zero[3] = {0, 0, 0}, top[3] = {65535, 65535, 65535};
  uint16_t out[3];
  g.Evaluate(zero, out);
  EXPECT_TRUE(out[0] == 0 && out[1] == 0 && out[2] == 0);
  g.Evaluate(top, out);
  EXPECT_TRUE(out[0] == 65535 && out[1] == 65535 && out[2] == 65535);
}

TEST(LutGridTest, FourInputGridsMatchTheLibrarysInterpolation) {
  // Equal axes: the library's own four-input routine (equal-count form) beside the per-axis form.
  CLutGrid even(4, 5, 3, 0);
  const int five[4] = {5, 5, 5, 5};
  CLutGrid ours(4, five, 3, 0);
  ASSERT_NE(even.Params(), nullptr);
  ASSERT_NE(ours.Params(), nullptr);
  // Makes sure that two different routines are compared; with the same one, the equality below
  // would say nothing.
  ASSERT_NE(even.Params()->Interpolation.Lerp16, ours.Params()->Interpolation.Lerp16);
  Noise(even, 9);
  // Both grids have 5 points on all four axes and so the same layout, which allows a plain copy.
  std::memcpy(ours.Table(), even.Table(), even.TableBytes());
  std::mt19937 rng(5);
  const int points[4] = {3, 8, 8, 8};
  CLutGrid amount(4, points, 3, 0);
  Noise(amount, 11);
  // Each slice of the first axis as a three-input grid of the library.
  cmsInterpParams* slice[3];
  // The slices point into the table of the amount grid, 1536 values apart, and copy nothing, so
  // that grid has to outlive them.
  for (int s = 0; s < 3; ++s)
    slice[s] = _cmsComputeInterpParams(nullptr, 8, 3, 3, amount.Table() + s * amount.GetStride(0), 0);
  for (int n = 0; n < 3000; ++n) {
    // The first three rounds put 0, 32767 and 65535 on the first axis, its two ends and a point
    // just below the middle; after that it is random.
    const uint16_t in[4] = {uint16_t(n < 3 ? n * 32767 + (n == 2) : rng()), uint16_t(rng()), uint16_t(rng()),
                            uint16_t(rng())};
    uint16_t out[3], lo[3], hi[3];
    amount.Evaluate(in, out);
    const double f = in[0] * 2.0 / 65535.0;
    // The position f runs from 0 to 2. Capping the lower slice at 1 keeps s0 + 1 within the three
    // slices: 65535 gives f = 2 and takes slice 2 in full.
    const int s0 = std::min(int(f), 1);
    slice[s0]->Interpolation.Lerp16(in + 1, lo, slice[s0]);
    slice[s0 + 1]->Interpolation.Lerp16(in + 1, hi, slice[s0 + 1]);
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[c], lo[c] + (hi[c] - lo[c]) * (f - s0), 1.0) << n;
    // The library's four-input routine on an equal grid agrees exactly.
    uint16_t a[3], b[3];
    even.Evaluate(in, a);
    ours.Evaluate(in, b);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(a[c], b[c]) << n;
  }
  // Frees the parameter blocks; the table belongs to the amount grid.
  for (auto* p : slice) _cmsFreeInterpParams(p);
}
