// The lighting tone curves: simple and band curves, the count tables, the scale search and the
// automatic curves, and the tuning values with their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LCELightCurve.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Counts how often the curve object reports a change, so a test can tell whether a call notified
// its owner as well as what it computed. The tests build curves or hand over count tables, then
// read the gains back through the getters and compare `changes` with the calls made so far.
class CountingCurve : public CLCELightCurve {
 public:
  // Hands over a tuning object explicitly. The default constructor would pick up the developer
  // setting, as the last test shows, and the expected gains would then depend on it.
  CountingCurve() : CLCELightCurve(LCETuning()) {}
  void OnCurvesChanged() override { ++changes; }
  int changes = 0;
};

// 256 rows of 256 bins with `count` values at bin `bin` in every row.
std::vector<int32_t> Table(int bin, int32_t count) {
  // Each table is 256 rows laid end to end, so row r, bin b sits at r * 256 + b. The grand total
  // is 256 * count: Table(200, 2) holds 512.
  std::vector<int32_t> table(CLCELightCurve::TableSize, 0);
  for (int r = 0; r < 256; ++r)
    table[size_t(r * 256 + bin)] = count;
  return table;
}

TEST(LCELightCurveTest, SimpleCurves) {
  CountingCurve curve;
  double b[256], d[256];
  curve.BuildSimpleCurves(0, 0, 0);
  curve.GetBrighteningCurve(b);
  curve.GetDarkeningCurve(d);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(b[i], 1.0);
    EXPECT_EQ(d[i], 1.0);
  }
  // A negative first amount raises both curves, and the darkening one is also expressed as a gain
  // above 1.0.
  curve.BuildSimpleCurves(-1, 0, 0);
  curve.GetBrighteningCurve(b);
  curve.GetDarkeningCurve(d);
  EXPECT_DOUBLE_EQ(d[0], 1.1);
  EXPECT_DOUBLE_EQ(b[0], 1.05);
  curve.BuildSimpleCurves(0.5, -0.5, 1.0);
  curve.GetBrighteningCurve(b);
  curve.GetDarkeningCurve(d);
  // Bin 50 lies 20, 40 and 100 bins from the three bells, each with sigma 50 (2 * 50 * 50 = 5000).
  // The weights are about 0.923, 0.726 and 0.135, which makes b[50] about 3.67 and d[50] about
  // 1.19. The first weight has no part in the darkening curve.
  const double w1 = std::exp(-400.0 / 5000), w2 = std::exp(-1600.0 / 5000), w3 = std::exp(-10000.0 / 5000);
  EXPECT_DOUBLE_EQ(b[50], 1 + w1 * 2.5 + w2 * 0.125 + w3 * 2.0);
  EXPECT_DOUBLE_EQ(d[50], 1 + w2 * 0.25 + w3 * 0.1);
  // One notification per build, including the first, which left every gain at 1.0.
  EXPECT_EQ(curve.changes, 3);
}

TEST(LCELightCurveTest, BandCurves) {
  CountingCurve curve;
  double bright[16] = {1.0}, dark[16] = {0.5};
  // A sigma argument of 0.0 selects 150 for a single band. The last two arguments are the gains at
  // full amount, so amount 1 adds 3.5 - 1 = 2.5 and the darkening amount 0.5 adds 0.5 * (1.5 - 1)
  // = 0.25.
  curve.BuildEQCurves(1, bright, dark, 0, 0.0, 3.5, 1.5);
  double b[256], d[256];
  curve.GetBrighteningCurve(b);
  curve.GetDarkeningCurve(d);
  // One band at 127.5 with sigma 150.
  auto gauss = [](int j) { return std::exp(-(j - 127.5) * (j - 127.5) / (2.0 * 150 * 150)); };
  EXPECT_DOUBLE_EQ(b[0], 1.0 + gauss(0) * 2.5);
  EXPECT_DOUBLE_EQ(b[127], 1.0 + gauss(127) * 2.5);
  EXPECT_DOUBLE_EQ(d[255], 1.0 + gauss(255) * 0.5 * 0.5);
  // Mode 0 adds to the curves as they stand.
  curve.BuildEQCurves(1, bright, dark, 0, 0.0, 3.5, 1.5);
  curve.GetBrighteningCurve(b);
  // The second pass brings the gain near bin 127 to about 6, beyond the 3.5 passed in: that
  // argument scales one pass and does not cap the sum.
  EXPECT_DOUBLE_EQ(b[127], 1.0 + 2 * gauss(127) * 2.5);
  // Automatic amounts without tables are zero; mode -1 touches no curve.
  const int before = curve.changes;
  // The amount arrays are output here: the 1.0 and 0.5 they held are overwritten, while the curves
  // keep the gains from the earlier passes.
  curve.BuildEQCurves(1, bright, dark, -1, 0.0, 3.5, 1.5);
  EXPECT_EQ(bright[0], 0.0);
  EXPECT_EQ(dark[0], 0.0);
  EXPECT_EQ(curve.changes, before);
  curve.GetBrighteningCurve(b);
  EXPECT_GT(b[127], 1.0);
  // Three bands lie at 0, 127.5 and 255.
  CountingCurve three;
  double amounts[3] = {1, 0, 1}, none[3] = {0, 0, 0};
  three.BuildEQCurves(3, amounts, none, 0, 40.0, 2.0, 1.5);
  three.GetBrighteningCurve(b);
  EXPECT_DOUBLE_EQ(b[0], 1.0 + 1.0 + std::exp(-255.0 * 255.0 / 3200.0));
  // A sigma above 0 is used as given: 2 * 40 * 40 = 3200. The middle band has amount 0, so bin 128
  // gets only the tails of the outer bands, 128 and 127 bins away, about 1.012 in total.
  EXPECT_DOUBLE_EQ(b[128], 1.0 + std::exp(-128.0 * 128.0 / 3200.0) + std::exp(-127.0 * 127.0 / 3200.0));
}

TEST(LCELightCurveTest, CountTablesChangeOnlyWhenTheyDiffer) {
  CountingCurve curve;
  double b[256];
  // Without tables the automatic builders fail, and a failed build must not notify.
  EXPECT_FALSE(curve.BuildAutoDarkeningCurve(0.5, 0.01, 1.0));
  EXPECT_FALSE(curve.BuildAutoBrighteningCurve(0.5, 0.01, 1.0));
  EXPECT_EQ(curve.changes, 0);
  const std::vector<int32_t> bright = Table(10, 4), dark = Table(200, 2);
  curve.SetHistograms(bright.data(), dark.data());
  EXPECT_EQ(curve.changes, 1);
  EXPECT_EQ(curve.GetTotal(), 512);  // the darkening table's
  curve.SetHistograms(bright.data(), dark.data());
  EXPECT_EQ(curve.changes, 1);
  const std::vector<int32_t> brighter = Table(250, 1);
  curve.SetHistograms(brighter.data(), dark.data());
  EXPECT_EQ(curve.changes, 2);
  // The brightening table equals the stored one, yet the call still notifies because the other
  // side is null. The total then comes from the brightening table, 256 * 1.
  curve.SetHistograms(brighter.data(), nullptr);  // one side given: that side counts as changed
  EXPECT_EQ(curve.changes, 3);
  EXPECT_EQ(curve.GetTotal(), 256);
  curve.GetBrighteningCurve(b);
  // Handing over tables notifies but builds nothing, so the gains are still 1.0.
  EXPECT_EQ(b[0], 1.0);
}

TEST(LCELightCurveTest, ScaleSearchAndClamping) {
  CountingCurve curve;
  const std::vector<int32_t> empty(CLCELightCurve::TableSize, 0);
  curve.SetHistograms(empty.data(), empty.data());
  double flat[256];
  CLCELightCurve::FillGaussianCurve(128, 1, 1, 30, flat);
  // Nothing ever clips an empty table: the search aims at 1 and keeps growing.
  EXPECT_NEAR(curve.FindCurveScale(flat, 0.01, true), std::pow(1.5, 20), 1e-6);

  // Values at 200 in every row clip once the gain passes 257.5 / 200.
  const std::vector<int32_t> bright = Table(200, 10);
  curve.SetHistograms(bright.data(), nullptr);
  double gain[256];
  // At scale 1 a gain of 2 takes 200 to 400, past the clipping point, and scale 0 clips nothing.
  // The search therefore has to end strictly between the two.
  std::fill(std::begin(gain), std::end(gain), 2.0);
  EXPECT_EQ(curve.MeasureBrightClipping(gain, 0.0), 0);
  EXPECT_GT(curve.MeasureBrightClipping(gain, 1.0), 0);
  const double s = curve.FindCurveScale(gain, 0.5, true);
  EXPECT_GT(s, 0.0);
  EXPECT_LT(s, 1.0);

  double in[256], out[256];
  std::fill(std::begin(in), std::end(in), 3.0);
  in[0] = 0.2;
  CLCELightCurve::ScaleCurveClamped(in, 1.0, 0.5, out);
  EXPECT_EQ(out[1], 3.0);  // a limit below 1 clamps from below only
  EXPECT_EQ(out[0], 1.0);
  CLCELightCurve::ScaleCurveClamped(in, 2.0, 4.0, out);
  EXPECT_EQ(out[1], 4.0);
  // A null output means the input is rewritten in place. A scale that is not a number yields 1.0
  // and not NaN, so in[5] goes from 3.0 to 1.0.
  CLCELightCurve::ScaleCurveClamped(in, std::nan(""), 4.0, nullptr);
  EXPECT_EQ(in[5], 1.0);

  double clamped[11];
  // Eleven samples span 0 to 1, which puts sample 5 on the centre with the peak 1 + 2 = 3. The
  // first flag holds that peak to the left, so sample 0 is 3 as well; without the second, the
  // right side falls off to almost 1 at sample 10.
  CLCELightCurve::FillGaussianCurveClamped(0.5, 1.0, 2.0, 0.1, true, false, clamped, 11);
  EXPECT_EQ(clamped[0], 3.0);
  EXPECT_EQ(clamped[5], 3.0);
  EXPECT_DOUBLE_EQ(clamped[10], 1.0 + 2.0 * std::exp(-0.25 / 0.02));
}

TEST(LCELightCurveTest, AutomaticCurvesFollowTheImage) {
  // A dark image takes more brightening than a bright one; every gain stays within the limits.
  double darkImage[256], brightImage[256];
  for (bool perceptual : {false, true}) {
    CountingCurve forDark, forBright;
    forDark.SetPerceptualMode(perceptual);
    forBright.SetPerceptualMode(perceptual);
    const std::vector<int32_t> low = Table(30, 100), high = Table(180, 100);
    forDark.SetHistograms(low.data(), low.data());
    forBright.SetHistograms(high.data(), high.data());
    ASSERT_TRUE(forDark.BuildAutoBrighteningCurve(0.5, 0.001, 1.0));
    ASSERT_TRUE(forBright.BuildAutoBrighteningCurve(0.5, 0.001, 1.0));
    forDark.GetBrighteningCurve(darkImage);
    forBright.GetBrighteningCurve(brightImage);
    EXPECT_GT(darkImage[0], brightImage[0]) << perceptual;
    for (int i = 0; i < 256; ++i) {
      EXPECT_GE(darkImage[i], 1.0);
      // 6.0 here and 3.0 below are the built-in MaxBrighteningFac and MaxDarkeningFac that the
      // tuning test also expects.
      EXPECT_LE(darkImage[i], 6.0);
    }
    ASSERT_TRUE(forBright.BuildAutoDarkeningCurve(0.5, 0.01, 1.0));
    double darkening[256];
    forBright.GetDarkeningCurve(darkening);
    for (int i = 0; i < 256; ++i) {
      EXPECT_GE(darkening[i], 1.0);
      EXPECT_LE(darkening[i], 3.0);
    }
  }
}

TEST_F(DevelopTest, LCETuningFromTheDeveloperSetting) {
  const std::string ini = m_registry.Folder() + "/tuning.ini";
  FILE* f = std::fopen(ini.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("[LCE]\nMaxBrighteningFac=8\nMaxDarkeningFac=-2\nFTGBrightenOffsetDelta=100\n"
             "FTGDarkenOffsetDelta=5000\nMOGBrightenSigma=0\nMOGDarkenSigma=90\nMOGNumCurves=1\n",
             f);
  std::fclose(f);

  // No setting: the built-in values, whatever any file says.
  LCETuning tuning = LCETuning::Read();
  EXPECT_EQ(tuning.MaxBrighteningFac, 6.0);
  EXPECT_EQ(tuning.MOGNumCurves, 15);

  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, LCE_TUNING_KEY);
    ASSERT_EQ(key.SetString(LCE_TUNING_VALUE, Widen(ini).c_str()), ERROR_SUCCESS);
  }
  // The same process has already read the tuning once, so this passes only if the setting is
  // looked up again on each read. Each value is judged by itself: a refused one falls back to its
  // built-in value and the others from the file still apply.
  tuning = LCETuning::Read();
  EXPECT_EQ(tuning.MaxBrighteningFac, 8.0);
  EXPECT_EQ(tuning.MaxDarkeningFac, 3.0);  // negative: refused
  EXPECT_EQ(tuning.FTGBrightenOffsetDelta, 100.0);
  EXPECT_EQ(tuning.FTGDarkenOffsetDelta, 70.0);  // too large
  EXPECT_EQ(tuning.MOGBrightenSigma, 60.0);      // zero
  EXPECT_EQ(tuning.MOGDarkenSigma, 90.0);
  EXPECT_EQ(tuning.MOGNumCurves, 15);  // one component cannot be spread
  // The default constructor goes through the same setting.
  EXPECT_EQ(CLCELightCurve().GetTuning().MaxBrighteningFac, 8.0);

  // A file that cannot be found gives the built-in 70, not the 90 that the setting's file still
  // holds.
  const LCETuning missing = LCETuning::ReadFile(Widen(m_registry.Folder() + "/none.ini").c_str());
  EXPECT_EQ(missing.MOGDarkenSigma, 70.0);
}

}  // namespace
