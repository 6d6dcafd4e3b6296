// The colour-temperature model: colour systems, blackbody colours, tints, the two transfers and
// the transfer tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ColorTemperatureModel.h"

namespace {

// Each test gets a freshly initialised model of its own, so a colour system chosen in one cannot
// reach another.
ColorTemperatureModel Model() {
  ColorTemperatureModel model;
  InitColorTemperatureModel(model);
  return model;
}

TEST(ColorTemperatureModelTest, InitialSystemAndSelection) {
  ColorTemperatureModel model = Model();
  EXPECT_EQ(model.System.Name, u"CIE");
  EXPECT_EQ(model.System.WhiteX, 0.3457);
  EXPECT_EQ(model.System.Transfer, COLOR_TRANSFER_SRGB);
  EXPECT_EQ(model.MinTemperature, 1920);
  EXPECT_EQ(model.MaxTemperature, 50000);
  // The second matching function is the luminosity curve, which peaks at 1, so a table shifted by
  // a row or a column fails here.
  EXPECT_EQ(model.MatchingFunctions[35][1], 1.0);  // 555 nm

  SetColorSystem(model, 9, 7, 0);  // unknown system, white point and transfer
  EXPECT_EQ(model.System.Name, u"CIE REC 709");
  EXPECT_EQ(model.System.WhiteX, 0.312713);
  EXPECT_EQ(model.System.Transfer, COLOR_TRANSFER_SRGB);
  // The same model goes through all these calls, so each has to replace the name, white point and
  // transfer the previous one left; the last call must bring the transfer back from REC709 to
  // SRGB.
  SetColorSystem(model, 0, 5, 1);
  EXPECT_EQ(model.System.Name, u"NTSC");
  EXPECT_EQ(model.System.WhiteX, 0.4476);
  EXPECT_EQ(model.System.Transfer, COLOR_TRANSFER_REC709);
  SetColorSystem(model, 8, -1, 2);
  EXPECT_EQ(model.System.Name, u"WIDE GAMUT RGB");
  EXPECT_EQ(model.System.WhiteY, 0.3585);
  EXPECT_EQ(model.System.Transfer, COLOR_TRANSFER_SRGB);
}

TEST(ColorTemperatureModelTest, BlackbodyOnThePlanckianLocus) {
  const ColorTemperatureModel model = Model();
  struct {
    double kelvin, x, y;
  } cases[] = {{2856, 0.4476, 0.4074}, {5000, 0.3451, 0.3516}, {6500, 0.3135, 0.3236}, {10000, 0.2807, 0.2884}};
  for (const auto& c : cases) {
    double x, y, z;
    BlackbodyChromaticity(model, c.kelvin, x, y, z);
    EXPECT_NEAR(x, c.x, 0.001) << c.kelvin;
    EXPECT_NEAR(y, c.y, 0.001) << c.kelvin;
    // The three values are fractions of their sum, so z carries nothing beyond x and y.
    EXPECT_NEAR(x + y + z, 1.0, 1e-12);
  }
  double x, y, z;
  BlackbodyChromaticity(model, 0.0, x, y, z);  // no such blackbody: the white point
  EXPECT_EQ(x, 0.3457);
  EXPECT_EQ(y, 0.3585);
}

TEST(ColorTemperatureModelTest, WhiteMapsToEqualChannels) {
  const ColorTemperatureModel model = Model();
  const ColorSystem& s = model.System;
  double r, g, b;
  // The chromaticities go in as X, Y and Z themselves, so the luminance is WhiteY and the equal
  // channels come out at that value, not at 1.
  XYZToRGB(model, s.WhiteX, s.WhiteY, 1.0 - s.WhiteX - s.WhiteY, r, g, b);
  EXPECT_NEAR(r, s.WhiteY, 1e-12);
  EXPECT_NEAR(g, s.WhiteY, 1e-12);
  EXPECT_NEAR(b, s.WhiteY, 1e-12);
}

TEST(ColorTemperatureModelTest, TemperatureColours) {
  const ColorTemperatureModel model = Model();
  for (int kelvin : {1920, 2856, 5000, 6500, 10000, 50000, 2000000000}) {
    const uint32_t colour = TemperatureToColor(model, kelvin);
    // Red sits in the lowest byte and blue in the third, the reverse of the 0xRRGGBB order. The
    // largest channel is scaled to 255, so the colour carries hue and no brightness.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    EXPECT_EQ(std::max({r, g, b}), 255) << kelvin;
    EXPECT_EQ(colour >> 24, 0u);
    // Red against blue is checked only at the warm and cold ends; between them the colours come
    // close to neutral. The last temperature lies far above MaxTemperature and must still give a
    // bluish colour.
    if (kelvin <= 2856) {
      EXPECT_GT(r, b) << kelvin;
    }
    if (kelvin >= 10000) {
      EXPECT_GT(b, r) << kelvin;
    }
  }
  EXPECT_EQ(TemperatureToColor(model, 0), 0xFFFFFFu);
  EXPECT_EQ(TemperatureToColor(model, -300), 0xFFFFFFu);
}

TEST(ColorTemperatureModelTest, TintColours) {
  // A positive tint lowers blue and red by its amount. A negative one lowers green by the full
  // amount and red by half, rounded down: -11 gives green 244 and red 255 - 5 = 250. Amounts
  // beyond 255 either way act as 255.
  struct {
    int tint;
    BYTE blue, green, red;
  } cases[] = {{0, 255, 255, 255},   {10, 245, 255, 245}, {-10, 255, 245, 250}, {-11, 255, 244, 250},
               {255, 0, 255, 0},     {300, 0, 255, 0},    {-255, 255, 0, 128},  {-1000, 255, 0, 128}};
  for (const auto& c : cases) {
    // No case expects 1, so a channel that TintToColor leaves unwritten shows up as a failure.
    BYTE bgr[3] = {1, 1, 1};
    TintToColor(c.tint, bgr);
    EXPECT_EQ(bgr[0], c.blue) << c.tint;
    EXPECT_EQ(bgr[1], c.green) << c.tint;
    EXPECT_EQ(bgr[2], c.red) << c.tint;
  }
}

TEST(ColorTemperatureModelTest, Transfers) {
  ColorTemperatureModel model = Model();
  struct {
    int transfer;
    double in, out;
  } cases[] = {
      {2, 0.003, 12.92 * 0.003},  // below the marker value 0.00304
      {2, 0.0031, 1.055 * std::pow(0.0031, 1 / 2.4) - 0.055},
      {2, 1.0, 1.0},
      {1, 0.01, 0.01 * (1.099 * std::pow(0.018, 0.45) - 0.099) / 0.018},
      {1, 0.5, 1.099 * std::pow(0.5, 0.45) - 0.099},
  };
  for (const auto& c : cases) {
    // GammaCorrect takes its curve from the model and changes the value in place, so the transfer
    // is selected first and the input copied.
    SetColorSystem(model, 4, 2, c.transfer);
    double v = c.in;
    GammaCorrect(model, v);
    EXPECT_NEAR(v, c.out, 1e-12) << c.transfer << " " << c.in;
  }
}

TEST(ColorTemperatureModelTest, TransferTables) {
  // Entry 128 of 256 is trunc(256 x f(0.5)).
  const int32_t expected[6] = {188, 54, 174, 73, 186, 55};
  for (int curve = 0; curve < 6; ++curve) {
    std::vector<int32_t> table(256, -1);
    BuildTransferTable(256, curve, table.data());
    EXPECT_EQ(table[128], expected[curve]) << curve;
    EXPECT_EQ(table[0], 0) << curve;
    // With entry 0 at 0 and no step down allowed, an entry still holding the initial -1 would fail
    // as well.
    for (size_t i = 1; i < table.size(); ++i)
      EXPECT_LE(table[i - 1], table[i]) << curve;
  }
  std::vector<int32_t> wide(65536, -1);
  BuildTransferTable(65536, 0, wide.data());
  EXPECT_EQ(wide[32768], int32_t(65536 * (1.055 * std::pow(0.5, 1 / 2.4) - 0.055)));
  // Entry 1 stands for the input 1/65536, so the product is 12.92 and the entry 12.
  EXPECT_EQ(wide[1], int32_t(65536 * 12.92 / 65536));  // the linear part
  std::vector<int32_t> untouched(16, -1);
  // Curve 6 is past the last known one, and the table must keep what the caller had in it.
  BuildTransferTable(16, 6, untouched.data());
  EXPECT_EQ(untouched, std::vector<int32_t>(16, -1));
}

}  // namespace
