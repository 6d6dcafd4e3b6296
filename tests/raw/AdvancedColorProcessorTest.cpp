/*
 * Tests the set-up of a colour processor that turns slider and curve parameters into lookup grids
 * with 8 points per colour axis and three 16-bit channels per point. Setup is called with the
 * parameters and three flags, after which the tests read its public tables and derived values. One
 * processor is set up repeatedly with changed parameters, so a later call must replace what the
 * earlier one left. The hue band curve and the comparison of parameter objects are tested by
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AdvancedColorProcessor.h"
#include "HueWeightCurves.h"
#include "LutGrid.h"

namespace {

// Points at the first channel of a grid point; strides count 16-bit values, not bytes. In the
// four-axis grid the amount axis l comes first, which shifts the colour strides by one. A negative
// l means a grid with the three colour axes alone.
const uint16_t* Entry(const CLutGrid& g, int i, int j, int k, int l = -1) {
  if (l < 0) return g.Table() + i * g.GetStride(0) + j * g.GetStride(1) + k * g.GetStride(2);
  return g.Table() + l * g.GetStride(0) + i * g.GetStride(1) + j * g.GetStride(2) + k * g.GetStride(3);
}

}  // namespace

TEST(AdvancedColorProcessorTest, HueBandCurvePlateausAndClamp) {
  float p[8], c[256];
  // Eight equal sliders must give a flat curve, without bumps where neighbouring bands meet.
  for (float& v : p) v = 0.3f;
  BuildHueBandCurve(p, c);
  for (int j = 0; j < 256; ++j) ASSERT_FLOAT_EQ(c[j], 0.3f) << j;
  for (float& v : p) v = 0.0f;
  p[1] = 0.6f;
  BuildHueBandCurve(p, c);
  EXPECT_FLOAT_EQ(c[20], 0.6f);  // 28.125 degrees, on the plateau 10..37
  // The curve may blend between the neighbouring sliders here, but it must not overshoot their
  // values of 0 and 0.6.
  EXPECT_GE(c[0], 0.0f);
  EXPECT_LE(c[0], 0.6f);
  EXPECT_FLOAT_EQ(c[128], 0.0f);  // 180 degrees: between two zero sliders
}

TEST(AdvancedColorProcessorTest, NeutralSlidersReproduceTheGridAndBlackAndWhiteIsGrey) {
  CAdvancedColorProcessor proc;
  CAdvancedColorProcessorParams p;
  ASSERT_EQ(proc.Setup(p, 1, 0, 0), 1);
  ASSERT_TRUE(proc.m_pTable3D);
  EXPECT_FALSE(proc.m_pTable4D);  // not asked for
  double worstGrey = 0, total = 0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k) {
        const uint16_t* e = Entry(*proc.m_pTable3D, i, j, k);
        // The points are evenly spaced over the 16-bit range and the division drops the fraction:
        // i = 4 gives 262140 / 7 = 37448.
        const int want[3] = {i * 65535 / 7, j * 65535 / 7, k * 65535 / 7};
        for (int c = 0; c < 3; ++c) {
          const double d = std::fabs(double(e[c]) - want[c]);
          total += d;
          if (i == j && j == k) worstGrey = std::max(worstGrey, d);
        }
      }
  // The round trip through the model keeps greys and is close elsewhere, not exact (its last
  // matrix is the inverse of the full adaptation matrix).
  EXPECT_LT(worstGrey, 100);
  // The mean error over 512 points with three channels, on a scale of 65535.
  EXPECT_LT(total / (512 * 3), 400);

  // Saturation -1 takes every colour to grey; so does black and white without tint.
  p.m_fSaturation = -1.0f;
  ASSERT_EQ(proc.Setup(p, 1, 0, 0), 1);
  // Takes n apart into three base-8 digits, one per axis: 200 becomes 3, 1, 0.
  for (int n = 0; n < 512; ++n) {
    const uint16_t* e = Entry(*proc.m_pTable3D, n / 64, (n / 8) % 8, n % 8);
    ASSERT_TRUE(e[0] == e[1] && e[2] == e[1]) << n;
  }
  CAdvancedColorProcessorParams bw;
  bw.m_nMode = 2;
  // A hue without an amount must leave the result grey; the amount follows below.
  bw.m_fTintHue = 200;
  ASSERT_EQ(proc.Setup(bw, 1, 0, 0), 1);
  for (int n = 0; n < 512; ++n) {
    const uint16_t* e = Entry(*proc.m_pTable3D, n / 64, (n / 8) % 8, n % 8);
    ASSERT_TRUE(e[0] == e[1] && e[2] == e[1]) << n;
  }
  // A tint colours the greys.
  bw.m_fTintAmount = 0.5f;
  ASSERT_EQ(proc.Setup(bw, 1, 0, 0), 1);
  const uint16_t* mid = Entry(*proc.m_pTable3D, 4, 4, 4);
  EXPECT_FALSE(mid[0] == mid[1] && mid[1] == mid[2]);
}

TEST(AdvancedColorProcessorTest, SaturationAmountGridHasThreeSlicesAroundTheColourGrid) {
  CAdvancedColorProcessor proc;
  CAdvancedColorProcessorParams p;
  p.m_hueSliders[3] = 0.4f;
  ASSERT_EQ(proc.Setup(p, 1, 0, 1), 1);
  ASSERT_TRUE(proc.m_pTable4D);
  const CLutGrid& t3 = *proc.m_pTable3D;
  const CLutGrid& t4 = *proc.m_pTable4D;
  for (int n = 0; n < 512; ++n) {
    const int i = n / 64, j = (n / 8) % 8, k = n % 8;
    // Six bytes are the three channels of a point. The middle slice has to equal the three-axis
    // grid to the bit, with the hue slider in effect in both.
    ASSERT_EQ(std::memcmp(Entry(t3, i, j, k), Entry(t4, i, j, k, 1), 6), 0) << n;  // amount 0
    const uint16_t* g = Entry(t4, i, j, k, 0);                                       // amount -100
    ASSERT_TRUE(g[0] == g[1] && g[2] == g[1]) << n;
  }
  // A saturated red gains colour at +100.
  const uint16_t* plain = Entry(t4, 7, 2, 2, 1);
  const uint16_t* more = Entry(t4, 7, 2, 2, 2);
  EXPECT_GT(int(plain[1]) - int(more[1]), 0);
}

TEST(AdvancedColorProcessorTest, CurveModeCopiesCurvesAndBuildsTheVibranceWeightOnce) {
  CAdvancedColorProcessor proc;
  CAdvancedColorProcessorParams p;
  p.m_nMode = 0;
  p.m_fSaturation = 0.256f;
  p.m_fVibrance = 0.4f;
  p.m_saturationCurve[10] = 7;
  ASSERT_EQ(proc.Setup(p, 0, 1, 0), 1);
  // The fraction is kept as a rounded percentage: 0.256 becomes 26.
  EXPECT_EQ(proc.m_nSaturation, 26);
  EXPECT_EQ(proc.m_nMaxValue, 255);
  EXPECT_EQ(proc.m_bCurvesActive, 1);
  EXPECT_EQ(proc.m_saturationCurve[10], 7);
  EXPECT_EQ(proc.m_nVibranceCurveSize, 256);
  // The weight points into the curves object and is no copy. Positive vibrance takes curve 2; the
  // negative value set next takes curve 5, the weaker one.
  EXPECT_EQ(proc.m_pVibranceWeight, proc.m_pVibranceCurves->GetCurve(2));
  p.m_fVibrance = -0.4f;
  p.m_saturationCurve[10] = 0;
  ASSERT_EQ(proc.Setup(p, 1, 0, 0), 1);
  EXPECT_EQ(proc.m_pVibranceWeight, proc.m_pVibranceCurves->GetCurve(5));
  EXPECT_EQ(proc.m_bCurvesActive, 0);
  // The first flag is now 1, and the maximum goes from the 8-bit 255 to the 16-bit one.
  EXPECT_EQ(proc.m_nMaxValue, 65535);
  EXPECT_FALSE(proc.m_pTable3D);  // mode 0 needs no grid
}

TEST(AdvancedColorProcessorTest, ParamsCompareAndClone) {
  CAdvancedColorProcessorParams a;
  a.m_brightnessSliders[2] = 0.25f;
  a.m_hueCurve[3] = 9;
  // Clone hands over a new object through the base type, and the caller has to delete it.
  std::unique_ptr<CFilterParams> b(a.Clone());
  EXPECT_TRUE(a.IsEqual(*b));
  auto& c = static_cast<CAdvancedColorProcessorParams&>(*b);
  c.m_hueCurve[3] = 8;
  EXPECT_FALSE(a.IsEqual(c));
  // Each difference is taken back before the next one is made, so a failing comparison can be
  // traced to one field.
  c.m_hueCurve[3] = 9;
  c.m_fTintHue = 1;
  EXPECT_FALSE(a.IsEqual(c));
  c.m_fTintHue = 0;
  c.ProgressStart = 0.5;  // base fields take part
  EXPECT_FALSE(a.IsEqual(c));
}
