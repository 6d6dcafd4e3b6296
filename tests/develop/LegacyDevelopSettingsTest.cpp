// The older flat develop settings: each key's mapping, the curve and crop conversions, and the
// bounds on what such a text may claim.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "EITCCXMLParser.h"
#include "LegacyDevelopSettings.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Runs lists of typed values through the general settings reader and checks what lands in the
// parameter groups and the group mask. It builds on the develop fixture because values the text
// leaves out come from the RAW defaults, which must not carry over from another test.
class LegacyDevelopSettingsTest : public DevelopTest {
 protected:
  // Goes in through ReadDevelopSettings and not the legacy reader itself, so these tests also
  // cover the recognition of a flat text. The result is 1 when the text was read.
  static int Read(const std::vector<std::u16string>& values, CDevelopParams& params, DevelopGroupMask& mask) {
    return ReadDevelopSettings(CString(Settings(values).c_str()), params, mask);
  }
};

// Writes node i as the two keys x + i and y + i, in editor pixels. Pixel y counts downwards, so
// with an editor height of 100 the node {0, 100} means the value 0 and {200, 0} means 1. The node
// count and editor size are separate keys that the caller has to add.
std::vector<std::u16string> Nodes(const std::string& x, const std::string& y, const std::vector<std::pair<int, int>>& nodes) {
  std::vector<std::u16string> values;
  for (size_t i = 0; i < nodes.size(); ++i) {
    values.push_back(Int(x + std::to_string(i), nodes[i].first));
    values.push_back(Int(y + std::to_string(i), nodes[i].second));
  }
  return values;
}

// The left list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<std::u16string> operator+(std::vector<std::u16string> a, const std::vector<std::u16string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LegacyDevelopSettingsTest, EveryKeyMapsToItsField) {
  // One entry differs from 1 in the brightening curve and none in the darkening curve. That
  // difference is what the checks on Mode and the two automatic flags below depend on.
  std::vector<std::string> brightening(256, "1");
  brightening[40] = "2.5";
  const std::vector<std::u16string> text =
      std::vector<std::u16string>{
          Int("ExposureCompensationAmount", 35), Int("HighlightRecovery", 20), Int("FillLight", 15),
          Int("ContrastCompensationAmount", 12), Int("Saturation", -7), Int("Dehaze", 4),
          Int("UseMultipliersForAsShotWhiteBalance", 0), Int("WBTemperature", 6500), Int("WBTint", 10),
          Int("CurveControlWidth", 200), Int("CurveControlHeight", 100), Int("NumRGBNodes", 3), Int("NumRedNodes", 2),
          Int("NumGreenNodes", 2), Int("NumBlueNodes", 2), Float("LuminanceGamma", "1.2"), Float("RedGamma", "1.3"),
          Float("GreenGamma", "1.4"), Float("BlueGamma", "1.5"), Int("LuminanceBlack", 1), Int("RedBlack", 2),
          Int("GreenBlack", 3), Int("BlueBlack", 4), Int("LuminanceWhite", 251), Int("RedWhite", 252),
          Int("GreenWhite", 253), Int("BlueWhite", 254), Int("CurveMode", 1), Int("NumRGBNodesEx", 2),
          Int("NumRedNodesEx", 2), Int("NumGreenNodesEx", 2), Int("NumBlueNodesEx", 2), Int("CurveControlWidthEx", 50),
          Int("CurveControlHeightEx", 50), Int("USMAmount", 50), Int("USMRadius", 3), Int("USMThreshold", 2),
          Int("NRAmount", 100), Int("NRColor", 35), Int("NRPreserveDetail", 1), Int("NRPreserveDetailThreshold", 0),
          Int("STSmoothing", 20), Int("STGlow", 0), Int("STRadius", 60), Int("Rotation", 90),
          Int("IsCropAreaDefined", 1), Int("ConstrainCroppingProportion", 1), Int("UseOriginalCroppingProportion", 0),
          Float("Point0_X", "0.1"), Float("Point0_Y", "0.9"), Float("Point2_X", "0.9"), Float("Point2_Y", "0.9"),
          Float("Point4_X", "0.9"), Float("Point4_Y", "0.2"), Float("Point6_X", "0.1"), Float("Point6_Y", "0.2"),
          Float("CroppingProportion", "1.5"), Int("LCE-UseResponseCurves", 1),
          Array("float-array", "LCE-BrighteningResponseCurve", brightening),
          Array("float-array", "LCE-DarkeningResponseCurve", std::vector<std::string>(256, "1")),
          Int("UseColorSpace", 1), String("ColorSpace", "C:\\Profiles\\ProPhoto.icm")} +
      Nodes("RGBNodesX", "RGBNodesY", {{0, 100}, {100, 40}, {200, 0}}) + Nodes("RedNodesX", "RedNodesY", {{0, 90}, {200, 10}}) +
      Nodes("GreenNodesX", "GreenNodesY", {{0, 100}, {200, 0}}) + Nodes("BlueNodesX", "BlueNodesY", {{0, 100}, {200, 0}}) +
      Nodes("RGBNodesExX", "RGBNodesExY", {{0, 50}, {50, 10}}) + Nodes("RedNodesExX", "RedNodesExY", {{0, 50}, {50, 0}}) +
      Nodes("GreenNodesExX", "GreenNodesExY", {{0, 50}, {50, 0}}) +
      Nodes("BlueNodesExX", "BlueNodesExY", {{0, 50}, {50, 0}});
  CDevelopParams params;
  DevelopGroupMask mask;
  // Starts from a mask with a single flag set, so the check after reading would show a flag the
  // reader turned on as well as one it turned off. Rotation packs to bit 19.
  mask.SetAll(0);
  mask.Rotation = 1;
  DevelopFuzzSeed("legacy", Settings(text));
  ASSERT_EQ(Read(text, params, mask), 1);
  // The mask is left alone (only an unknown colour space clears its flag).
  EXPECT_EQ(mask.Pack(), uint64_t(1) << 19);

  const ExposureGroup& e = *params.Exposure;
  // These amounts are percentages: 35 becomes 0.35. Contrast, saturation and dehaze below are
  // taken over unscaled.
  EXPECT_EQ(e.Exposure, 0.35);
  EXPECT_EQ(e.HighlightRecovery, 0.2);
  EXPECT_EQ(e.FillLight, 0.15);
  EXPECT_EQ(e.Contrast, 12);
  EXPECT_EQ(e.Saturation, -7);
  EXPECT_EQ(e.Dehaze, 4);
  EXPECT_EQ(e.Active, 1);
  EXPECT_EQ(e.Version, 9);
  // The key value 0 means the white balance is not as shot, which makes the group active with the
  // text's own temperature and tint.
  EXPECT_EQ(params.WhiteBalance->Active, 1);
  EXPECT_EQ(params.WhiteBalance->Temperature, 6500);
  EXPECT_EQ(params.WhiteBalance->Tint, 10);
  EXPECT_EQ(params.WhiteBalance->Strength, 100);

  const CurveSetGroup& tone = *params.ToneCurves;
  EXPECT_EQ(tone.Active, 1);  // differs from the plain curves
  EXPECT_EQ(tone.Channels[0].NodeCount, 3);
  // Pixel 100 of an editor 200 wide gives 0.5. The y axis is flipped: pixel 40 of 100 gives 1 -
  // 0.4 = 0.6.
  EXPECT_EQ(tone.Channels[0].NodesX[1], 0.5);
  EXPECT_EQ(tone.Channels[0].NodesY[1], 0.6);
  // Written as a subtraction because the comparison is exact: 1.0 - 0.9 in doubles is not the same
  // number as 0.1.
  EXPECT_EQ(tone.Channels[1].NodesY[0], 1.0 - 0.9);
  EXPECT_EQ(tone.Channels[3].Gamma, 1.5);
  EXPECT_EQ(tone.Channels[2].BlackPoint, 3);
  EXPECT_EQ(tone.Channels[0].WhitePoint, 251);
  const CurveSetGroup& camera = *params.BrightnessContrastCurves;
  // With CurveMode 1 the camera curves come from the Ex keys and are scaled by the Ex editor size:
  // pixel 10 of 50 gives 1 - 0.2 = 0.8. The rule for mode 0 below takes the other path.
  EXPECT_EQ(camera.Active, 1);
  EXPECT_EQ(camera.UseLegacyCameraCurve, 1);
  EXPECT_EQ(camera.Channels[0].NodeCount, 2);
  EXPECT_EQ(camera.Channels[0].NodesY[1], 0.8);

  EXPECT_EQ(params.Sharpening->Amount, 50);
  EXPECT_EQ(params.Sharpening->Radius, 3);
  EXPECT_EQ(params.Sharpening->Threshold, 2);
  EXPECT_EQ(params.Sharpening->Active, 1);
  // No single factor serves both amounts: NRAmount 100 becomes 0.5, while NRColor 35 becomes 0.2.
  EXPECT_EQ(params.NoiseReduction->Luma, 0.5);
  EXPECT_EQ(params.NoiseReduction->Color, 0.2);
  EXPECT_EQ(params.NoiseReduction->PreserveDetail, 1.0);
  EXPECT_EQ(params.NoiseReduction->PreserveDetailThreshold, 0.0);
  EXPECT_EQ(params.NoiseReduction->LumaStrength, 0.5);
  EXPECT_EQ(params.NoiseReduction->Active, 1);
  EXPECT_EQ(params.SkinTune->Smoothing, 20);
  EXPECT_EQ(params.SkinTune->Radius, 60);
  EXPECT_EQ(params.SkinTune->Active, 1);
  // The text gives degrees and the group holds quarter turns, so 90 becomes 1. The rules below
  // cover 180, 270 and an angle that is no quarter turn.
  EXPECT_EQ(params.Rotation->Rotate90, 1);
  EXPECT_EQ(params.Rotation->Active, 1);
  EXPECT_EQ(params.Rotation->StraightenAngle, 0.0);

  const CropGroup& crop = *params.Crop;
  // The corner points have y pointing up and the crop has it pointing down: y 0.9 gives Top 0.1
  // and y 0.2 gives Bottom 0.8.
  EXPECT_DOUBLE_EQ(crop.Left, 0.1);
  EXPECT_DOUBLE_EQ(crop.Top, 0.1);
  EXPECT_DOUBLE_EQ(crop.Right, 0.9);
  EXPECT_DOUBLE_EQ(crop.Bottom, 0.8);
  EXPECT_EQ(crop.Automatic, 0);
  EXPECT_EQ(crop.Active, 1);
  // The proportion arrives as one number and is stored as a fraction, 1.5 as 3 to 2.
  EXPECT_EQ(crop.ProportionNum, 3);
  EXPECT_EQ(crop.ProportionDen, 2);
  EXPECT_EQ(crop.ProportionConstrained, 1);
  EXPECT_EQ(crop.ProportionConstrainedOriginal, 0);

  const LightingGroup& lighting = *params.Lighting;
  EXPECT_EQ(lighting.Active, 1);
  EXPECT_EQ(lighting.UseResponseCurves, 1);
  EXPECT_EQ(lighting.BrighteningCurve[40], 2.5);
  // No key sets the mode. It follows from the brightening curve not being all 1.0, which also
  // switches that curve's automatic flag off; the flat darkening curve keeps its flag on.
  EXPECT_EQ(lighting.Mode, 2);
  EXPECT_EQ(lighting.HasCurves, 1);
  EXPECT_EQ(lighting.Advanced.IsAutoBrightenCurve, 0);
  EXPECT_EQ(lighting.Advanced.IsAutoDarkenCurve, 1);

  EXPECT_EQ(params.ColorProfile->Active, 1);
  // Only the file name after the last separator is kept, without the folder.
  EXPECT_EQ(std::u16string(params.ColorProfile->ProfileName), u"ProPhoto.icm");
}

TEST_F(LegacyDevelopSettingsTest, Rules) {
  // One row of the table: the values to read and a condition on the outcome. The condition yields
  // a single bool, so the name is what tells a failing row apart in the output.
  struct Rule {
    const char* name;
    std::vector<std::u16string> text;
    std::function<bool(const CDevelopParams&, const DevelopGroupMask&)> check;
  };
  // Every row needs this key, since the legacy reader fails without it, as the next test shows. At
  // 0 it leaves the exposure group inactive.
  const auto base = Int("ExposureCompensationAmount", 0);
  const Rule rules[] = {
      {"nothing set: the RAW reset's values",
       {base},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         return p.Exposure->Active == 0 && p.WhiteBalance->Active == 1 && p.WhiteBalance->Temperature == 5000 &&
                p.Sharpening->Amount == 75 && p.Sharpening->Active == 1 && p.Rotation->Active == 0;
       }},
      {"rotation 45", {base, Int("Rotation", 45)}, [](const CDevelopParams& p, const DevelopGroupMask&) {
         // An angle that is no quarter turn is dropped without failing the read.
         return p.Rotation->Rotate90 == 0 && p.Rotation->Active == 0;
       }},
      {"rotation 180", {base, Int("Rotation", 180)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.Rotation->Rotate90 == 2; }},
      {"rotation 270", {base, Int("Rotation", 270)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.Rotation->Rotate90 == -1; }},
      {"curve mode 0 moves the curves to the camera curves",
       {base, Int("CurveControlWidth", 100), Int("CurveControlHeight", 100), Int("NumRGBNodes", 2), Int("RGBNodesX0", 0),
        Int("RGBNodesY0", 80), Int("RGBNodesX1", 100), Int("RGBNodesY1", 0), Int("CurveMode", 0)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // In mode 0 the RGB nodes end up in the camera set and the tone set is back to its plain
         // state. The camera set has to keep its own Kind when it takes over the channels. Pixel
         // 80 of 100 gives 1 - 0.8, compared with a tolerance because that is not exactly 0.2 in
         // doubles.
         const CurveSetGroup& camera = *p.BrightnessContrastCurves;
         return p.ToneCurves->IsEqual(CurveSetGroup(CurveSetGroup::KindTone)) && p.ToneCurves->Active == 0 &&
                camera.Active == 1 && camera.UseLegacyCameraCurve == 1 && camera.Kind == CurveSetGroup::KindBrightnessContrast &&
                camera.Channels[0].NodeCount == 2 && std::fabs(camera.Channels[0].NodesY[0] - 0.2) < 1e-12;
       }},
      {"white balance as shot",
       {base, Int("UseMultipliersForAsShotWhiteBalance", 1), Int("WBTemperature", 7000)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // The text's 7000 is ignored for as shot, and the result is not the 5000 of the reset
         // either.
         return p.WhiteBalance->Active == 0 && p.WhiteBalance->AsShot == 1 && p.WhiteBalance->Temperature == 4990;
       }},
      {"response curves all 1.0 leave mode and curves flag",
       {base, Int("LCE-UseResponseCurves", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // Compare the full text above, where one entry of 2.5 gives Mode 2. Here the group is
         // active and has curves, but the mode stays -1 and brightening stays automatic.
         return p.Lighting->Active == 1 && p.Lighting->UseResponseCurves == 1 && p.Lighting->Mode == -1 &&
                p.Lighting->HasCurves == 1 && p.Lighting->Advanced.IsAutoBrightenCurve == 1;
       }},
      {"unknown colour space",
       {base, Int("UseColorSpace", 1), String("ColorSpace", "/profiles/Camera.icc")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // Both the name and the mask flag are cleared, so the profile is not applied from a
         // half-filled group. The Crop flag stands for the rest of the mask, which stays set.
         return p.ColorProfile->Active == 0 && p.ColorProfile->ProfileName[0] == 0 && !m.ColorProfile && m.Crop;
       }},
      {"a colour space after a forward slash",
       {base, Int("UseColorSpace", 1), String("ColorSpace", "/usr/share/AdobeRGB1998.icc")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         return p.ColorProfile->Active == 1 && std::u16string(p.ColorProfile->ProfileName) == u"AdobeRGB1998.icc" &&
                m.ColorProfile;
       }},
      {"a crop without proportion frees it",
       {base, Int("IsCropAreaDefined", 1), Float("Point0_X", "0.1"), Float("Point2_X", "0.2"), Float("Point4_X", "0.2"),
        Float("Point6_X", "0.1"), Float("Point0_Y", "0.9"), Float("Point2_Y", "0.9"), Float("Point6_Y", "0.1")},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // The text has no proportion key, so the fraction is 0 to 0 and the crop is free, while
         // the crop itself still counts as active.
         return p.Crop->ProportionConstrained == 0 && p.Crop->ProportionNum == 0 && p.Crop->Active == 1;
       }},
      {"an editor size of 0 leaves the curve alone",
       {base, Int("NumRGBNodes", 3), Int("RGBNodesX1", 10), Int("CurveControlHeight", 100), Int("CurveMode", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // The width is missing and so counts as 0. Dividing pixel 10 by it would give an infinite
         // node; instead the claimed count of 3 is ignored and the channel keeps its two plain
         // nodes ending at 1.0.
         const CurveChannel& rgb = p.ToneCurves->Channels[0];
         return rgb.NodeCount == 2 && rgb.NodesX[1] == 1.0 && std::isfinite(rgb.NodesX[0]);
       }},
      {"node counts beyond the curve; missing nodes repeat the last one",
       {base, Int("CurveControlWidth", 10), Int("CurveControlHeight", 10), Int("NumRedNodes", 100000), Int("RedNodesX0", 5),
        Int("RedNodesY0", 5), Int("CurveMode", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // The claimed 100000 is cut to the 256 nodes a channel holds. Only node 0 is in the text,
         // at 5 / 10 = 0.5 and 1 - 0.5 = 0.5, and nodes 1 to 255 repeat it. Green, with no count
         // in the text, stays at 0.
         const CurveChannel& red = p.ToneCurves->Channels[1];
         return red.NodeCount == 256 && red.NodesX[255] == 0.5 && red.NodesY[255] == 0.5 && p.ToneCurves->Channels[2].NodeCount == 0;
       }},
      {"camera node counts of one channel below 2",
       {base, Int("NumRGBNodesEx", 3), Int("NumRedNodesEx", 1), Int("NumGreenNodesEx", 2), Int("NumBlueNodesEx", 2),
        Int("CurveControlWidthEx", 10), Int("CurveControlHeightEx", 10), Int("CurveMode", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // A single channel with fewer than 2 nodes keeps the whole camera set inactive, although
         // the 3 RGB nodes are still stored.
         return p.BrightnessContrastCurves->Active == 0 && p.BrightnessContrastCurves->Channels[0].NodeCount == 3;
       }},
      {"camera nodes without an editor size",
       {base, Int("NumRGBNodesEx", 2), Int("NumRedNodesEx", 2), Int("NumGreenNodesEx", 2), Int("NumBlueNodesEx", 2),
        Int("CurveMode", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // Unlike the RGB tone channel, which keeps two plain nodes, a camera channel without an
         // editor size ends up with none.
         return p.BrightnessContrastCurves->Active == 0 && p.BrightnessContrastCurves->Channels[0].NodeCount == 0;
       }},
  };
  for (const Rule& rule : rules) {
    // Fresh objects for each row, so that no row passes on values left by the one before.
    CDevelopParams params;
    DevelopGroupMask mask;
    // A text that is not read ends the whole test, since its condition would mean nothing; a
    // failed condition lets the remaining rows run.
    ASSERT_EQ(Read(rule.text, params, mask), 1) << rule.name;
    EXPECT_TRUE(rule.check(params, mask)) << rule.name;
  }
}

TEST_F(LegacyDevelopSettingsTest, WithoutItsKeyTheReaderFailsAfterTheReset) {
  CEITCCXMLParser parser;
  // The text is well-formed, so parsing succeeds and the failure below comes from the missing
  // ExposureCompensationAmount alone.
  ASSERT_TRUE(parser.Parse(Settings({Int("HighlightRecovery", 50)}).c_str()));
  CDevelopParams params;
  params.Exposure->Exposure = 3.0;
  DevelopGroupMask mask;
  // The result 0 does not mean the parameters are untouched: the reset has run by then, taking the
  // exposure from 3.0 to 0.0 and sharpening to 75. A caller that needs the old values has to keep
  // a copy.
  EXPECT_EQ(ReadLegacyDevelopSettings(parser, params, mask), 0);
  EXPECT_EQ(params.Exposure->Exposure, 0.0);
  EXPECT_EQ(params.Sharpening->Amount, 75);
}

// The corners of a square of half-side s about the centre of a square image, turned by the
// angle, in order around it, y upwards.
void TurnedSquare(double degrees, double s, double corners[8]) {
  const double a = degrees * M_PI / 180.0;
  // Upper left, upper right, lower right, lower left with y up, the same order as the aligned
  // corners in the test below.
  const double offsets[4][2] = {{-s, s}, {s, s}, {s, -s}, {-s, -s}};
  for (int k = 0; k < 4; ++k) {
    // A counter-clockwise turn for positive degrees. With 10 degrees and s = 0.3 the first corner
    // moves from (0.2, 0.8) to about (0.152, 0.743).
    corners[2 * k] = 0.5 + std::cos(a) * offsets[k][0] - std::sin(a) * offsets[k][1];
    corners[2 * k + 1] = 0.5 + std::sin(a) * offsets[k][0] + std::cos(a) * offsets[k][1];
  }
}

TEST(ConvertLegacyCropTest, Corners) {
  // 99 is an angle none of the cases yields, so the first check fails if the conversion leaves the
  // angle unwritten.
  double angle = 99, left = 0, top = 0, right = 0, bottom = 0;
  const double aligned[8] = {0.1, 0.9, 0.9, 0.9, 0.9, 0.2, 0.1, 0.2};
  EXPECT_EQ(ConvertLegacyCrop(aligned, angle, left, top, right, bottom), 1);
  EXPECT_EQ(angle, 0.0);
  EXPECT_DOUBLE_EQ(left, 0.1);
  EXPECT_DOUBLE_EQ(top, 0.1);
  EXPECT_DOUBLE_EQ(right, 0.9);
  EXPECT_DOUBLE_EQ(bottom, 0.8);

  // A turned square straightens back to a square in the straightened image, whose side
  // grows by |cos a| + |sin a|.
  for (double degrees : {10.0, -10.0, 25.0}) {
    double corners[8];
    TurnedSquare(degrees, 0.3, corners);
    ConvertLegacyCrop(corners, angle, left, top, right, bottom);
    // Only the size of the angle is checked, so its sign convention is not pinned down by this
    // test.
    EXPECT_NEAR(std::fabs(angle), std::fabs(degrees), 1e-9) << degrees;
    const double a = degrees * M_PI / 180.0;
    // At 10 degrees the side grows by 0.985 + 0.174 = 1.158, so the half-side 0.3 becomes about
    // 0.259 and the crop runs from about 0.241 to 0.759. The centre stays at 0.5.
    const double half = 0.3 / (std::fabs(std::cos(a)) + std::fabs(std::sin(a)));
    EXPECT_NEAR(left, 0.5 - half, 1e-9) << degrees;
    EXPECT_NEAR(right, 0.5 + half, 1e-9) << degrees;
    EXPECT_NEAR(top, 0.5 - half, 1e-9) << degrees;
    EXPECT_NEAR(bottom, 0.5 + half, 1e-9) << degrees;
  }

  // Corners that make no rectangle give their bounding box, with finite values.
  const double skewed[8] = {0.1, 0.1, 0.5, 0.2, 0.9, 0.9, 0.3, 0.6};
  ConvertLegacyCrop(skewed, angle, left, top, right, bottom);
  // The angle still holds the result of the 25 degree case before this call, so the 0 shows that
  // the fallback writes it too.
  EXPECT_EQ(angle, 0.0);
  EXPECT_DOUBLE_EQ(left, 0.1);
  EXPECT_DOUBLE_EQ(right, 0.9);
  // The box is flipped like the aligned one: the highest y, 0.9, gives top 0.1, and the lowest,
  // 0.1, gives bottom 0.9.
  EXPECT_DOUBLE_EQ(top, 0.1);
  EXPECT_DOUBLE_EQ(bottom, 0.9);
}

}  // namespace
