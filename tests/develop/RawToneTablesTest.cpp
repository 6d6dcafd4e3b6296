// The tone stages' tables: curve maps and channel planes, the tone and recovery values, the
// cross-process curves, the white-balance gains of rendered images, and CRawToneTables (exposure,
// highlight, fill light, contrast, camera white balance, transfer tables and output spaces).
#include <cmath>

#include "ColorTemperatureModel.h"
#include "DevelopParams.h"
#include "RawToneTables.h"
#include "ToneCurveTables.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

const double kIdentityX[2] = {0.0, 1.0}, kIdentityY[2] = {0.0, 1.0};

TEST(ToneCurveTablesTest, CurveMapsAndChannelPlanes) {
  std::vector<int32_t> map(65536);
  ASSERT_EQ(BuildCurveTable(nullptr, 2, kIdentityX, kIdentityY, map.data(), 65536), 1);
  for (int k : {0, 1, 32768, 65535}) EXPECT_EQ(map[size_t(k)], k);
  std::vector<double> many(257, 0.5);
  EXPECT_EQ(BuildCurveTable(nullptr, 257, many.data(), many.data(), map.data(), 16), 0);
  // A raised midpoint lifts the middle entries and keeps the ends.
  const double x[3] = {0.0, 0.5, 1.0}, y[3] = {0.0, 0.7, 1.0};
  ASSERT_EQ(BuildCurveTable(nullptr, 3, x, y, map.data(), 1000), 1);
  EXPECT_EQ(map[0], 0);
  EXPECT_NEAR(map[500], 700, 1);

  std::vector<WORD> planes(3 * 65536, 7);
  const ToneCurveInput identity{2, kIdentityX, kIdentityY, 1.0};
  ASSERT_EQ(BuildChannelCurveTable(planes.data(), identity, identity, identity, identity, 65536, 0), 1);
  for (int k = 0; k < 3; ++k)
    for (int i : {0, 12345, 65535}) EXPECT_EQ(planes[size_t(k) * 65536 + size_t(i)], i);
  // A channel gamma of 2 with an identity master: out = (i / max)^0.5 x max, rounded.
  const ToneCurveInput gammaTwo{2, kIdentityX, kIdentityY, 2.0};
  ASSERT_EQ(BuildChannelCurveTable(planes.data(), identity, gammaTwo, identity, identity, 256, 0), 1);
  for (int i : {0, 1, 64, 200, 255}) EXPECT_EQ(planes[size_t(i)], WORD(int(std::sqrt(i / 255.0) * 255.0 + 0.5)));
  EXPECT_EQ(planes[65536 + 64], 64);
  // Master only: the channel curves and gammas have no effect.
  const ToneCurveInput lifted{3, x, y, 1.0};
  ASSERT_EQ(BuildChannelCurveTable(planes.data(), lifted, gammaTwo, gammaTwo, gammaTwo, 1000, 1), 1);
  EXPECT_EQ(planes[500], planes[65536 + 500]);
  EXPECT_NEAR(planes[500], 700, 1);
  // More than 256 nodes: no map, the table as it was.
  std::vector<WORD> before = planes;
  const ToneCurveInput tooMany{257, many.data(), many.data(), 1.0};
  EXPECT_EQ(BuildChannelCurveTable(planes.data(), identity, tooMany, identity, identity, 256, 0), 0);
  EXPECT_EQ(planes, before);
}

TEST(ToneCurveTablesTest, ToneValuesAndCrossProcessCurves) {
  for (int level : {0, 100, 255}) EXPECT_EQ(ComputeToneValue(level, 255, 127, 1, 0, 0, 0, 0, 0, 0, 0), level);
  EXPECT_GT(ComputeToneValue(200, 255, 127, 1, 0, 0.5, 0, 0, 0, 0, 0), 200);  // contrast lifts the highlights
  EXPECT_EQ(ComputeExposureRecoveryValue(128, 0, 0, 255, 0, 0, 0, 0, 0, 0, 1.0), 128);
  EXPECT_EQ(ComputeExposureRecoveryValue(0, 1, 90, 255, 0, 0, 0, 0, 0, 0, 1.0), 90);

  std::vector<BYTE> curve8;
  MakeCrossProcessCurves(nullptr, &curve8, 255, 0);
  ASSERT_EQ(curve8.size(), 256u * 4);
  // Entry 255 holds C, B, A: 229.5 rounds to the even 230, A = 1.1 x 255 is held to 255.
  EXPECT_EQ(curve8[255 * 4], 230);
  EXPECT_EQ(curve8[255 * 4 + 1], 255);
  EXPECT_EQ(curve8[255 * 4 + 2], 255);
  std::vector<WORD> curve16;
  MakeCrossProcessCurves(&curve16, nullptr, 65535, 1);
  EXPECT_EQ(curve16[0], 0);                       // A at 0
  EXPECT_EQ(curve16[2], WORD(std::lround(0.1f * 65535.0f)));  // C at 0
}

TEST(WhiteBalanceGainsTest, TemperatureAndTintOfRenderedImages) {
  CDevelopParams p(0);
  double r, g, b;
  GetWhiteBalanceGains(p, r, g, b);  // inactive
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(b, 1.0);
  p.WhiteBalance->Active = 1;
  p.WhiteBalance->AsShot = 0;
  struct Case {
    int32_t temperature, tint;
  };
  for (Case c : {Case{0, 0}, Case{0, 60}, Case{0, -300}, Case{3000, 0}, Case{9000, 0}, Case{6500, 200}}) {
    p.WhiteBalance->Temperature = c.temperature;
    p.WhiteBalance->Tint = c.tint;
    GetWhiteBalanceGains(p, r, g, b);
    for (double v : {r, g, b}) {
      EXPECT_TRUE(std::isfinite(v)) << c.temperature << " " << c.tint;
      EXPECT_GT(v, 0.0);
    }
    if (c.temperature == 0 && c.tint == 0) {
      EXPECT_EQ(r + g + b, 3.0);
    }
  }
  // A warm light is balanced by raising blue over red; a zero temperature leaves the tint alone
  // to act, as the same tint at the neutral temperature does.
  p.WhiteBalance->Temperature = 3000;
  p.WhiteBalance->Tint = 0;
  GetWhiteBalanceGains(p, r, g, b);
  EXPECT_GT(b, r);
  p.WhiteBalance->Temperature = 0;
  p.WhiteBalance->Tint = 60;
  double r0, g0, b0;
  GetWhiteBalanceGains(p, r0, g0, b0);
  EXPECT_NE(g0, 1.0);
}

class RawToneTablesTest : public DevelopTest {};

TEST_F(RawToneTablesTest, ExposureHighlightAndFillTablesAtChosenEntries) {
  RAWDevelopSource s = MakeRawSource();
  s.RAWInput.WhiteLevel = 32768;  // the level scale 65535 / 32768 takes it to full scale
  s.AsShotMultipliers[0] = 2.0;
  CDevelopParams p(0);
  CRawToneTables t;
  t.UpdateExposureTables(p, s, 65535);
  EXPECT_EQ(t.Ready, 1);
  EXPECT_TRUE(t.HighlightTable.empty());
  const double scale = 65535.0 / 32768.0;
  for (int i : {0, 1000, 16384}) {
    EXPECT_EQ(t.ExposureLUT[1][size_t(i)], WORD(int(i * scale + 0.5))) << i;
    EXPECT_EQ(t.ExposureLUT[0][size_t(i)], WORD(std::min(int(2.0 * i * scale + 0.5), 65535))) << i;
  }
  EXPECT_EQ(t.ExposureLUT[1][40000], 65535);  // above the white level
  EXPECT_EQ(t.WhiteBalanceGains[3], t.WhiteBalanceGains[1]);  // three planes: the fourth is green

  p.Exposure->Active = 1;
  p.Exposure->Exposure = 1.0;
  p.Exposure->HighlightRecovery = 0.5;
  p.Exposure->FillLight = 0.5;
  t.UpdateExposureTables(p, s, 65535);
  ASSERT_EQ(t.HighlightTable.size(), 65536u);
  const double a = t.CompressHighlight(65535, 0.5) / 65535.0;
  EXPECT_LT(a, 1.0);
  EXPECT_EQ(t.ExposureLUT[1][1000], WORD(int(2.0 * 1000 * scale * a + 0.5)));
  EXPECT_EQ(t.HighlightTable[30000], int32_t(t.CompressHighlight(30000 / a, 0.5) + 0.5));
  t.UpdateFillLightTables(p, 65535, 65536);
  const double q = 20.0 * 0.25 + 1.0;
  EXPECT_EQ(t.FillLightLUT[20000], WORD(int(std::log(1.0 + (20000.0 / 65535) * (q - 1.0)) / std::log(q) * 65535 + 0.5)));
  EXPECT_EQ(t.FillLightLUT[0], 0);
  EXPECT_EQ(t.FillLightLUT[65535], 65535);
}

TEST_F(RawToneTablesTest, LocalExposureTablesAreKeptUntilTheirKeyChanges) {
  RAWDevelopSource s = MakeRawSource();
  CDevelopParams p(0);
  p.TuningBrushes.Active = 1;
  LocalAdjustmentEntry& e = p.TuningBrushes.Entries[0];
  e.Active = e.Enabled = 1;
  e.Exposure = 0.5;
  e.Mask = Mask(4, 4);
  CRawToneTables t;
  t.UpdateExposureTables(p, s, 65535);
  ASSERT_EQ(t.LocalExposureLUT[0].size(), 700u * 256);
  // Row r is 2^(r / 70 - 5): row 350 is 1 EV, the exposure as it is.
  EXPECT_EQ(t.LocalExposureLUT[0][350 * 256 + 100], WORD(100 * 256));
  EXPECT_EQ(t.LocalExposureLUT[0][420 * 256 + 10], WORD(2 * 10 * 256));
  const WORD* table = t.LocalExposureLUT[0].data();
  p.Exposure->Active = 1;
  p.Exposure->Exposure = 1.5;  // the stage picks another row; the tables stay
  t.UpdateExposureTables(p, s, 65535);
  EXPECT_EQ(t.LocalExposureLUT[0].data(), table);
  p.Exposure->HighlightRecovery = 0.3;  // part of the key: rebuilt
  t.UpdateExposureTables(p, s, 65535);
  EXPECT_LT(t.LocalExposureLUT[0][350 * 256 + 100], WORD(100 * 256));  // the highlight compression shows
}

TEST_F(RawToneTablesTest, CameraWhiteBalanceFromTheProfile) {
  RAWDevelopSource s = MakeRawSource();
  const double multipliers[4] = {2.0, 1.0, 1.5, 1.0};
  std::copy_n(multipliers, 4, s.AsShotMultipliers);
  CDevelopParams p(0);
  CRawToneTables t;
  t.UpdateExposureTables(p, s, 65535);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(t.WhiteBalanceGains[k], multipliers[k]);
  // Balanced levels of a grey come out grey: the matrix times the neutral is the working white.
  const dng_vector grey = t.CameraToWorkingMatrix * dng_vector_3(1, 1, 1);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(grey[i], 1.0, 1e-9);

  // A temperature of zero keeps the as-shot temperature: gains stay finite.
  p.WhiteBalance->Active = 1;
  p.WhiteBalance->AsShot = 0;
  p.WhiteBalance->Temperature = 0;
  p.WhiteBalance->Tint = 25;
  t.UpdateExposureTables(p, s, 65535);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(t.WhiteBalanceGains[k]) && t.WhiteBalanceGains[k] > 0.0);
  // A warmer setting than the light raises red against blue.
  p.WhiteBalance->Tint = 0;
  p.WhiteBalance->Temperature = 3500;
  t.UpdateExposureTables(p, s, 65535);
  const double warm = t.WhiteBalanceGains[2] / t.WhiteBalanceGains[0];
  p.WhiteBalance->Temperature = 9000;
  t.UpdateExposureTables(p, s, 65535);
  EXPECT_GT(warm, t.WhiteBalanceGains[2] / t.WhiteBalanceGains[0]);
}

TEST_F(RawToneTablesTest, TheOutputProfileNamePicksTheSpaceAndItsTransfer) {
  struct Case {
    const char16_t* name;
    int32_t code;
    int32_t transfer;
  };
  const Case cases[] = {{u"", 0, 0},
                        {u"ProPhoto.icm", 2, 2},
                        {u"ColorMatchRGB.icc", 2, 2},
                        {u"AdobeRGB1998.icc", 4, 4},
                        {u"adobergb1998.icc", 0, 0},  // names compare case-sensitively
                        {u"sRGB Color Space Profile.icm", 0, 0}};
  RAWDevelopSource s = MakeRawSource();
  CRawToneTables t;
  CDevelopParams p(0);
  p.ColorProfile->Active = 1;
  std::vector<int32_t> want(65536);
  for (const Case& c : cases) {
    p.ColorProfile->SetProfileName(c.name);
    t.Prepare(p, s, nullptr, nullptr, 65535, 65536);
    EXPECT_EQ(t.OutputProfileCode, c.code) << CStringA(CString(c.name)).GetString();
    BuildTransferTable(65536, c.transfer, want.data());
    EXPECT_EQ(t.OutputEncodeTable, want) << CStringA(CString(c.name)).GetString();
  }
  // The working space: ProPhoto at gamma 1.8, sRGB with the legacy camera curve.
  EXPECT_EQ(t.GammaMode, 3);
  p.BrightnessContrastCurves->UseLegacyCameraCurve = 1;
  t.Prepare(p, s, nullptr, nullptr, 65535, 65536);
  EXPECT_EQ(t.GammaMode, 1);
  BuildTransferTable(65536, 0, want.data());
  EXPECT_EQ(t.WorkingEncodeTable, want);
}

TEST_F(RawToneTablesTest, ContrastTablesAndTheCameraCurve) {
  RAWDevelopSource s = MakeRawSource();
  CRawToneTables t;
  CDevelopParams p(0);
  p.Exposure->Active = 1;
  p.Exposure->Contrast = 50;
  t.Prepare(p, s, nullptr, nullptr, 65535, 65536);
  ASSERT_EQ(t.ContrastLUT.size(), 65536u);
  const double pi = 3.1415927410125732;
  for (int i : {0, 10000, 32767, 50000, 65535}) {
    const double v = ((std::sin((i - 32767) * pi / 65535) + 1.0) * 32767 - i) * 1.0 + i;
    EXPECT_EQ(t.ContrastLUT[size_t(i)], std::clamp(int32_t(v), 0, 65535)) << i;
  }
  // Without curves the camera curve is the identity, the top level included.
  EXPECT_EQ(t.CameraCurveLUT[65535], 65535);
  EXPECT_EQ(t.CameraCurveLUT[2 * 65536 + 4000], 4000);
  // The camera's own curves when the source brings them.
  s.RAWCurvesPresent = 1;
  s.RAWCurves[RAWDevelopSource::CurveRGB].NodeCount = 3;
  s.RAWCurves[RAWDevelopSource::CurveRGB].X[1] = 0.5;
  s.RAWCurves[RAWDevelopSource::CurveRGB].Y[1] = 0.7;
  s.RAWCurves[RAWDevelopSource::CurveRGB].X[2] = 1.0;
  s.RAWCurves[RAWDevelopSource::CurveRGB].Y[2] = 1.0;
  t.Prepare(p, s, nullptr, nullptr, 65535, 65536);
  EXPECT_NEAR(t.CameraCurveLUT[32768], 0.7 * 65536, 60);
}

}  // namespace
