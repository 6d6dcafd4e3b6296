// The develop parameter set and its 23 groups: defaults, reset, deep copies, clones and the
// comparison rules with the develop tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AirbrushInstructions.h"
#include "DevelopCompare.h"
#include "DevelopParams.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Checks the develop parameter set against two tables, one of expected defaults and one of single
// changes with the answer the comparison should give. The change table serves twice: one change at
// a time on a fresh set to test IsEqual, and nearly all of them together on one set to test the
// reset. The remaining tests cover what the tables cannot show: tolerances at their limits,
// comparison rules private to a group, independence of copies, the RAW flag with and without
// stored defaults, and the queries that look through the local-adjustment lists. Fields that the
// comparison ignores are checked directly where they matter.
class DevelopParamsTest : public DevelopTest {};

// One row of the default table. The getter returns double, so integers, flags, colours, list sizes
// and real values can share a table and a single exact comparison.
struct DefaultCase {
  const char* name;
  std::function<double(const CDevelopParams&)> get;
  double expected;
};

// The argument is pasted after "p.", so it can be a whole path such as Exposure->Version or
// Entries[6].Feathering. The lambda captures nothing and reads from the set it is given, so the
// same row works for a fresh set and for a reset one.
#define FIELD(expr) [](const CDevelopParams& p) { return double(p.expr); }

// Every field with a default other than zero, and a sample of the zeros.
const std::vector<DefaultCase>& DefaultCases() {
  // Built on the first call and shared by the later ones. The curve rows name their channels RGB,
  // R, G and B for indexes 0 to 3. The two curve groups have the same layout but different
  // defaults: tone curves start with two nodes and Kind 0, brightness and contrast curves with no
  // nodes and Kind 1.
  static const std::vector<DefaultCase> cases = {
      {"Platform", FIELD(Platform), 1},
      {"Exposure.Version", FIELD(Exposure->Version), 9},
      {"Exposure.WhiteLevel", FIELD(Exposure->WhiteLevel), 255},
      {"Exposure.Exposure", FIELD(Exposure->Exposure), 0},
      {"WhiteBalance.AsShot", FIELD(WhiteBalance->AsShot), 1},
      {"WhiteBalance.Temperature", FIELD(WhiteBalance->Temperature), 4990},
      {"WhiteBalance.Strength", FIELD(WhiteBalance->Strength), 100},
      {"AdvancedHSL.Mode", FIELD(AdvancedHSL->Mode), -1},
      {"AdvancedHSL.NumSaturationNodes", FIELD(AdvancedHSL->NumSaturationNodes), 2},
      {"AdvancedHSL.iNumBrightnessNodes", FIELD(AdvancedHSL->iNumBrightnessNodes), 2},
      {"AdvancedHSL.iNumHueNodes", FIELD(AdvancedHSL->iNumHueNodes), 2},
      {"AdvancedHSL.SaturationNodesX[1]", FIELD(AdvancedHSL->SaturationNodesX[1]), 1.0},
      {"AdvancedHSL.HueNodesY[0]", FIELD(AdvancedHSL->HueNodesY[0]), 0.5},
      {"AdvancedHSL.BrightnessNodesY[1]", FIELD(AdvancedHSL->BrightnessNodesY[1]), 0.5},
      {"AdvancedHSL.HueNodesY[2]", FIELD(AdvancedHSL->HueNodesY[2]), 0.0},
      {"ColorProfile.ProfileName[0]", FIELD(ColorProfile->ProfileName[0]), 0},
      {"ToneCurves.RGB.NodeCount", FIELD(ToneCurves->Channels[0].NodeCount), 2},
      {"ToneCurves.B.NodesX[1]", FIELD(ToneCurves->Channels[3].NodesX[1]), 1.0},
      {"ToneCurves.G.NodesY[1]", FIELD(ToneCurves->Channels[2].NodesY[1]), 1.0},
      {"ToneCurves.R.Gamma", FIELD(ToneCurves->Channels[1].Gamma), 1.0},
      {"ToneCurves.R.WhitePoint", FIELD(ToneCurves->Channels[1].WhitePoint), 255},
      {"ToneCurves.Kind", FIELD(ToneCurves->Kind), 0},
      {"BrightnessContrastCurves.RGB.NodeCount", FIELD(BrightnessContrastCurves->Channels[0].NodeCount), 0},
      {"BrightnessContrastCurves.B.Gamma", FIELD(BrightnessContrastCurves->Channels[3].Gamma), 1.0},
      {"BrightnessContrastCurves.Kind", FIELD(BrightnessContrastCurves->Kind), 1},
      {"Lighting.Mode", FIELD(Lighting->Mode), -1},
      {"Lighting.HasCurves", FIELD(Lighting->HasCurves), 1},
      {"Lighting.BrighteningCurve[200]", FIELD(Lighting->BrighteningCurve[200]), 1.0},
      {"Lighting.DarkeningCurve[0]", FIELD(Lighting->DarkeningCurve[0]), 1.0},
      {"Lighting.TonalLift.IsAutoBrightenCurve", FIELD(Lighting->TonalLift.IsAutoBrightenCurve), 1},
      {"Lighting.TonalLift.IsAutoDarkenCurve", FIELD(Lighting->TonalLift.IsAutoDarkenCurve), 1},
      {"Lighting.Advanced.BrighteningAmp", FIELD(Lighting->Advanced.BrighteningAmp), 1.0},
      {"Lighting.Advanced.DarkeningAmp", FIELD(Lighting->Advanced.DarkeningAmp), 1.0},
      {"Lighting.Advanced.IsAutoDarkenCurve", FIELD(Lighting->Advanced.IsAutoDarkenCurve), 1},
      {"Sharpening.Radius", FIELD(Sharpening->Radius), 2},
      {"Sharpening.Detail", FIELD(Sharpening->Detail), 50},
      {"Sharpening.Active", FIELD(Sharpening->Active), 0},
      {"NoiseReduction.LumaStrength", FIELD(NoiseReduction->LumaStrength), 1.0},
      {"NoiseReduction.PreserveDetailThreshold", FIELD(NoiseReduction->PreserveDetailThreshold), 0.85},
      {"SkinTune.Radius", FIELD(SkinTune->Radius), 50},
      {"ChromaticAberration.nDefringeRadius", FIELD(ChromaticAberration->nDefringeRadius), 1},
      {"ChromaticAberration.nDefringeColor", FIELD(ChromaticAberration->nDefringeColor), 50},
      {"LensDistortion.Version", FIELD(LensDistortion->Version), 9},
      {"LensDistortion.m_dFocalDistance", FIELD(LensDistortion->AutoLensCorrectionParams->m_dFocalDistance), 1000.0},
      {"LensDistortion.m_bReserved", FIELD(LensDistortion->AutoLensCorrectionParams->m_bReserved), 1},
      {"LensDistortion.m_bMapToCorrected", FIELD(LensDistortion->AutoLensCorrectionParams->m_bMapToCorrected), 0},
      {"Vignette.Radius", FIELD(Vignette->Radius), 50},
      {"PostCropVignette.Radius", FIELD(PostCropVignette->Radius), 0.5},
      {"PostCropVignette.Feathering", FIELD(PostCropVignette->Feathering), 0.5},
      {"SoftFocus.TonalWidth", FIELD(SoftFocus->TonalWidth), 0.5},
      {"Style.PhotoEffectOpacity", FIELD(Style->PhotoEffectOpacity), 100},
      {"Style.AddColorOpacity", FIELD(Style->AddColorOpacity), 100},
      {"Style.GradientMapOpacity", FIELD(Style->GradientMapOpacity), 100},
      {"Style.GradientMapColorDark", FIELD(Style->GradientMapColorDark), 0xFF0000},
      {"Style.GradientMapColorLight", FIELD(Style->GradientMapColorLight), 0x7CFF},
      {"Crop.Automatic", FIELD(Crop->Automatic), 1},
      {"Crop.Right", FIELD(Crop->Right), 1.0},
      {"Crop.Bottom", FIELD(Crop->Bottom), 1.0},
      {"Crop.ProportionConstrained", FIELD(Crop->ProportionConstrained), 1},
      {"Crop.ProportionConstrainedOriginal", FIELD(Crop->ProportionConstrainedOriginal), 1},
      {"Crop.ProportionOrientation", FIELD(Crop->ProportionOrientation), 2},
      {"RedEye.EyePositions", FIELD(RedEye->EyePositions.size()), 0},
      {"CloneHeal.Strokes", FIELD(CloneHeal->Strokes.size()), 0},
      {"SplitTone.Version", FIELD(SplitTone->Version), 9},
      {"TuningBrushes.Entries", FIELD(TuningBrushes.Entries.size()), 7},
      {"TuningBrushes.MaskColor", FIELD(TuningBrushes.MaskColor), 255},
      {"TuningBrushes.MaskIndex", FIELD(TuningBrushes.MaskIndex), -1},
      {"TuningBrushes.Kind", FIELD(TuningBrushes.Kind), 2},
      {"TuningGradients.Kind", FIELD(TuningGradients.Kind), 3},
      {"DetailRadialGradients.Kind", FIELD(DetailRadialGradients.Kind), 4},
      {"TuningRadialGradients.Category", FIELD(TuningRadialGradients.Category), 2},
      {"DetailBrushes.Category", FIELD(DetailBrushes.Category), 3},
      {"DetailGradients.Entries[6].Feathering", FIELD(DetailGradients.Entries[6].Feathering), 30},
  };
  return cases;
}

// One change to a fresh parameter set and whether the comparison sees it. A reset keeps the
// settings of local-adjustment entries; those changes are marked.
struct ChangeCase {
  const char* name;
  std::function<void(CDevelopParams&)> change;
  // True when IsEqual must report a difference after the change, false when the field is ignored
  // or the change stays within tolerance.
  bool compared;
  // Independent of compared: the Feathering of a gradient entry is ignored by the comparison and
  // still kept by a reset. Rows marked here are left out of the reset test, since a kept setting
  // would not return to its default.
  bool keptByReset = false;
};

// Rows must work both alone on a fresh set and one after another on the same set, because the
// reset test applies them cumulatively. A new row whose setting survives a reset needs the
// keptByReset mark, or that test can fail.
const std::vector<ChangeCase>& ChangeCases() {
  // Many rows that expect false depend on a default that switches the field off. Temperature and
  // Tint are skipped while AsShot is 1, ProportionNum while the original proportion is kept, and
  // the lens model while automatic correction is off. Lighting ignores its simple values while
  // HasCurves is 1. Nodes count only up to the node count: with two saturation nodes, index 2 is
  // ignored, while a change to hue node 1 is seen. An HSL mode of -1 is unset and matches mode 3.
  static const std::vector<ChangeCase> cases = {
      {"Platform", [](CDevelopParams& p) { p.Platform = 0; }, true},
      {"base fields", [](CDevelopParams& p) { p.ProgressStart = 0.5, p.Reserved1 = 7; }, false},
      {"Exposure.Active", [](CDevelopParams& p) { p.Exposure->Active = 1; }, true},
      {"Exposure.Exposure below 1e-37", [](CDevelopParams& p) { p.Exposure->Exposure = 1e-37 * 0.5; }, false},
      {"Exposure.Dehaze", [](CDevelopParams& p) { p.Exposure->Dehaze = 1; }, true},
      {"Exposure.BlackLevel", [](CDevelopParams& p) { p.Exposure->BlackLevel = 3; }, true},
      {"WhiteBalance.Temperature while as shot", [](CDevelopParams& p) { p.WhiteBalance->Temperature = 6000; }, false},
      {"WhiteBalance.Tint while as shot", [](CDevelopParams& p) { p.WhiteBalance->Tint = 5; }, false},
      {"WhiteBalance.Temperature custom",
       [](CDevelopParams& p) { p.WhiteBalance->AsShot = 0, p.WhiteBalance->Temperature = 6000; }, true},
      {"WhiteBalance.Strength", [](CDevelopParams& p) { p.WhiteBalance->Strength = 50; }, true},
      {"AdvancedHSL.Mode against unset", [](CDevelopParams& p) { p.AdvancedHSL->Mode = 3; }, false},
      {"AdvancedHSL.HueCurve", [](CDevelopParams& p) { p.AdvancedHSL->HueCurve[10] = 5; }, false},
      {"AdvancedHSL.HueSliders", [](CDevelopParams& p) { p.AdvancedHSL->HueSliders[7] = 5; }, true},
      {"AdvancedHSL.node past the count", [](CDevelopParams& p) { p.AdvancedHSL->SaturationNodesX[2] = 0.3; }, false},
      {"AdvancedHSL.node within the count", [](CDevelopParams& p) { p.AdvancedHSL->HueNodesY[1] = 0.3; }, true},
      {"AdvancedHSL.VerticalHue", [](CDevelopParams& p) { p.AdvancedHSL->VerticalHue = 1; }, true},
      {"AdvancedBlackAndWhite.band", [](CDevelopParams& p) { p.AdvancedBlackAndWhite->BrightnessBandValues[3] = 1; },
       true},
      {"ColorProfile.ProfileName",
       [](CDevelopParams& p) { p.ColorProfile->SetProfileName(u"x"); }, true},
      {"ToneCurves.node 5 past two nodes", [](CDevelopParams& p) { p.ToneCurves->Channels[0].NodesX[5] = 0.5; }, false},
      {"ToneCurves.Gamma", [](CDevelopParams& p) { p.ToneCurves->Channels[2].Gamma = 1.1; }, true},
      {"ToneCurves.UseLegacyCameraCurve", [](CDevelopParams& p) { p.ToneCurves->UseLegacyCameraCurve = 1; }, false},
      {"BrightnessContrastCurves.NodeCount", [](CDevelopParams& p) { p.BrightnessContrastCurves->Channels[1].NodeCount = 1; },
       true},
      {"Lighting.curve with curves", [](CDevelopParams& p) { p.Lighting->DarkeningCurve[255] = 2.0; }, true},
      {"Lighting.simple with curves", [](CDevelopParams& p) { p.Lighting->Simple.Shadows = 0.5; }, false},
      {"Lighting.tonal lift", [](CDevelopParams& p) { p.Lighting->TonalLift.Brightening = 0.5; }, false},
      {"Lighting.advanced", [](CDevelopParams& p) { p.Lighting->Advanced.BrighteningAmp = 2.0; }, false},
      {"Lighting.UseResponseCurves", [](CDevelopParams& p) { p.Lighting->UseResponseCurves = 1; }, true},
      {"Sharpening.Detail", [](CDevelopParams& p) { p.Sharpening->Detail = 1; }, true},
      {"NoiseReduction.PreserveDetailThreshold",
       [](CDevelopParams& p) { p.NoiseReduction->PreserveDetailThreshold = 0.9; }, true},
      {"SkinTune.Radius", [](CDevelopParams& p) { p.SkinTune->Radius = 1; }, true},
      {"ChromaticAberration.nDefringeColor", [](CDevelopParams& p) { p.ChromaticAberration->nDefringeColor = 1; }, true},
      {"LensDistortion.lens while automatic is off",
       [](CDevelopParams& p) { p.LensDistortion->AutoLensCorrectionParams->m_strLensModel = u"EF 50"; }, false},
      {"LensDistortion.bLegacyScaleCalculation", [](CDevelopParams& p) { p.LensDistortion->bLegacyScaleCalculation = 1; },
       true},
      {"Rotation.StraightenAngle", [](CDevelopParams& p) { p.Rotation->StraightenAngle = 1.0; }, true},
      {"Perspective.TrapezoidV", [](CDevelopParams& p) { p.Perspective->TrapezoidV = 1; }, true},
      {"Vignette.Strength", [](CDevelopParams& p) { p.Vignette->Strength = 1; }, true},
      {"PostCropVignette.Roundness", [](CDevelopParams& p) { p.PostCropVignette->Roundness = 0.1; }, true},
      {"SoftFocus.Contrast", [](CDevelopParams& p) { p.SoftFocus->Contrast = 0.1; }, true},
      {"Style.GradientMapColorLight", [](CDevelopParams& p) { p.Style->GradientMapColorLight = 1; }, true},
      {"Style.CrossProcessStrength", [](CDevelopParams& p) { p.Style->CrossProcessStrength = 0.1; }, true},
      {"Crop.ProportionNum while original", [](CDevelopParams& p) { p.Crop->ProportionNum = 3; }, false},
      {"Crop.ProportionNum while free",
       [](CDevelopParams& p) { p.Crop->ProportionConstrainedOriginal = 0, p.Crop->ProportionNum = 3; }, true},
      {"Crop.ProportionOrientation", [](CDevelopParams& p) { p.Crop->ProportionOrientation = 1; }, true},
      {"RedEye.eye", [](CDevelopParams& p) { p.RedEye->EyePositions.push_back({0.1, 0.2}); }, true},
      {"CloneHeal.Version", [](CDevelopParams& p) { p.CloneHeal->Version = 3; }, false},
      {"CloneHeal.cache", [](CDevelopParams& p) { p.CloneHeal->CacheRect = RECT{1, 2, 3, 4}; }, false},
      {"CloneHeal.stroke", [](CDevelopParams& p) { p.CloneHeal->Strokes.push_back(u"1, 2"); }, true},
      {"SplitTone.Balance", [](CDevelopParams& p) { p.SplitTone->Balance = 1; }, true},
      {"TuningBrushes.Version", [](CDevelopParams& p) { p.TuningBrushes.Version = 3; }, true},
      {"TuningBrushes.MaskColor", [](CDevelopParams& p) { p.TuningBrushes.MaskColor = 1; }, true},
      {"TuningBrushes.MaskIndex", [](CDevelopParams& p) { p.TuningBrushes.MaskIndex = 1; }, false},
      {"TuningBrushes.rectangle", [](CDevelopParams& p) { p.TuningBrushes.MaskTargetRect = RECT{1, 1, 2, 2}; }, false},
      {"TuningGradients.entry Feathering", [](CDevelopParams& p) { p.TuningGradients.Entries[2].Feathering = 5; }, false, true},
      {"TuningGradients.entry Enabled", [](CDevelopParams& p) { p.TuningGradients.Entries[2].Enabled = 1; }, false},
      {"DetailBrushes.entry Sharpness", [](CDevelopParams& p) { p.DetailBrushes.Entries[6].Sharpness = -5; }, true, true},
      {"DetailGradients.entry NoiseReduction", [](CDevelopParams& p) { p.DetailGradients.Entries[0].NoiseReduction = 1; },
       true, true},
      {"DetailRadialGradients.entry stroke", [](CDevelopParams& p) { p.DetailRadialGradients.AddStroke(3, u"Invert"); },
       true},
      {"TuningRadialGradients.exposure within 1e-5",
       [](CDevelopParams& p) { p.TuningRadialGradients.Entries[0].Exposure = 0.000004; }, false, true},
  };
  return cases;
}

TEST_F(DevelopParamsTest, FreshSetHoldsEveryDefault) {
  const CDevelopParams params;
  // The values are compared exactly, without the develop tolerance, so a default that is off by a
  // rounding step fails here.
  for (const DefaultCase& c : DefaultCases())
    EXPECT_EQ(c.get(params), c.expected) << c.name;
  for (const LocalAdjustmentEntry& entry : params.TuningRadialGradients.Entries) {
    EXPECT_TRUE(entry.Mask.IsNull());
    EXPECT_EQ(entry.Feathering, 30);
  }
}

TEST_F(DevelopParamsTest, ComparisonSeesExactlyTheComparedFields) {
  const CDevelopParams fresh;
  for (const ChangeCase& c : ChangeCases()) {
    // A new set for each row keeps the changes apart; otherwise one visible change would hide
    // whether the next is seen.
    CDevelopParams changed;
    c.change(changed);
    EXPECT_EQ(!fresh.IsEqual(changed), c.compared) << c.name;
    // The comparison is asked in both directions because some groups look at the state of the
    // other side. For these rows both answers must agree, which is not so for every pair of
    // lighting groups.
    EXPECT_EQ(!changed.IsEqual(fresh), c.compared) << c.name;
  }
}

TEST_F(DevelopParamsTest, ResetPutsEveryChangeBack) {
  CDevelopParams params;
  for (const ChangeCase& c : ChangeCases())
    if (!c.keptByReset)
      c.change(params);
  params.TuningBrushes.Entries[1].Mask = Mask();
  params.TuningBrushes.Entries[1].Exposure = 0.7;
  params.ResetToDefaults(0);
  // The entry's Exposure is not put back by the reset and would count as a difference, so it is
  // zeroed by hand before the comparison with a fresh set.
  params.TuningBrushes.Entries[1].Exposure = 0.0;
  EXPECT_TRUE(params.IsEqual(CDevelopParams()));
  params.TuningBrushes.Entries[1].Exposure = 0.7;
  for (const DefaultCase& c : DefaultCases())
    EXPECT_EQ(c.get(params), c.expected) << c.name;
  // A reset empties the entries' masks, flags and strokes but keeps their settings.
  EXPECT_TRUE(params.TuningBrushes.Entries[1].Mask.IsNull());
  EXPECT_EQ(params.TuningBrushes.Entries[1].Exposure, 0.7);
  EXPECT_TRUE(params.DetailRadialGradients.Entries[3].Strokes.empty());
  // The comparison above passes over the lens model because automatic correction is off, so the
  // text needs a check of its own.
  EXPECT_EQ(params.LensDistortion->AutoLensCorrectionParams->m_strLensModel, u"");
}

// Covers the shared tolerance function first, then a group that uses it, and last the
// local-adjustment entries, which have an absolute limit instead.
TEST_F(DevelopParamsTest, ToleranceRule) {
  // The limit is relative, about 1e-5 of the value: 0.1 accepts a factor of 1 + 1e-6 but not 1 +
  // 1e-4, and 1e300 accepts a difference of 5e294. Near zero a relative limit cannot work, since
  // any value differs from 0 by its full size, so a tiny floor lets 1e-38 pass while 1e-30 does
  // not. NaN equals nothing, itself included. Equal infinities must match even though their
  // difference is NaN.
  struct {
    double a, b;
    bool equal;
  } cases[] = {
      {0.1, 0.1 * (1 + 1e-6), true},   {0.1, 0.1 * (1 + 1e-4), false}, {1.0, 1.00001, true},
      {1.0, 1.0000101, false},         {0.0, 1e-38, true},              {0.0, 1e-30, false},
      {-2.0, -2.00001, true},          {1e300, 1e300 * (1 + 5e-6), true}, {std::nan(""), std::nan(""), false},
      {HUGE_VAL, HUGE_VAL, true},      {HUGE_VAL, 1.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AreDevelopValuesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;

  CDevelopParams a, b;
  a.Exposure->Exposure = 0.35;
  b.Exposure->Exposure = 0.35 * (1 + 1e-6);
  EXPECT_TRUE(a.IsEqual(b));
  b.Exposure->Exposure = 0.35 * (1 + 1e-4);
  EXPECT_FALSE(a.IsEqual(b));
  // The local-adjustment entries compare within an absolute 1e-5.
  a.TuningBrushes.Entries[0].Exposure = 0.1;
  // Copying the whole set also removes the Exposure difference left from the check before, so only
  // the entry can decide the next two results.
  b = a;
  // The difference is 0.000004, below 1e-5, so the values match although they are 4e-5 apart in
  // relative terms, which the other rule would refuse. The next value differs by 0.00002 and is
  // over the limit.
  b.TuningBrushes.Entries[0].Exposure = 0.100004;
  EXPECT_TRUE(a.IsEqual(b));
  b.TuningBrushes.Entries[0].Exposure = 0.10002;
  EXPECT_FALSE(a.IsEqual(b));
}

TEST_F(DevelopParamsTest, GroupRulesOfTheirOwn) {
  // Lighting: curves against simple values, unless the other side's mode is unset.
  LightingGroup curves, simple;
  simple.HasCurves = 0;
  simple.Mode = 2;
  // The result depends on which group is asked. Here the argument has mode 2, so the mismatch in
  // HasCurves counts; in the reverse call the argument's mode is -1 and the mismatch is
  // overlooked. Swapping the operands of a lighting comparison can therefore change its answer.
  EXPECT_FALSE(curves.IsEqual(simple));
  EXPECT_TRUE(simple.IsEqual(curves));  // curves.Mode is -1
  LightingGroup left, right;
  // With HasCurves 0 on both sides the curves are ignored and the simple values decide, so the
  // changed curve point passes and the changed Midtones does not. Both modes are still -1, which
  // does not excuse a difference in the simple values.
  left.HasCurves = right.HasCurves = 0;
  left.BrighteningCurve[3] = 4.0;
  EXPECT_TRUE(left.IsEqual(right));
  left.Simple.Midtones = 0.2;
  EXPECT_FALSE(left.IsEqual(right));

  // AdvancedHSL: two set modes must agree.
  AdvancedHSLGroup two, three;
  two.Mode = 2;
  three.Mode = 3;
  // An unset mode matches any mode, as the change table shows, but 2 against 3 is a difference.
  EXPECT_FALSE(two.IsEqual(three));

  // LensDistortion: with automatic correction on, the lens texts compare case-sensitively.
  LensDistortionGroup lower, upper;
  // Both sides need the flag, because the lens data are left out of the comparison while automatic
  // correction is off.
  lower.bIsAutoCorrectionEnabled = upper.bIsAutoCorrectionEnabled = 1;
  lower.AutoLensCorrectionParams->m_strLensModel = u"ef 50mm";
  upper.AutoLensCorrectionParams->m_strLensModel = u"EF 50mm";
  EXPECT_FALSE(lower.IsEqual(upper));
  upper.AutoLensCorrectionParams->m_strLensModel = u"ef 50mm";
  EXPECT_TRUE(lower.IsEqual(upper));
  upper.AutoLensCorrectionParams->m_dScale = 1e-300;  // exactly, not within tolerance
  EXPECT_FALSE(lower.IsEqual(upper));

  // RedEye: positions within 0.001, sizes exactly.
  RedEyeGroup eyes, moved;
  eyes.EyePositions = {{0.5, 0.5}};
  eyes.EyeSizes = {0.1};
  moved = eyes;
  moved.EyePositions[0].x += 0.0005;
  EXPECT_TRUE(eyes.IsEqual(moved));
  // The shifts add up: 0.0005 + 0.0015 = 0.002, now beyond the limit of 0.001.
  moved.EyePositions[0].x += 0.0015;
  EXPECT_FALSE(eyes.IsEqual(moved));
  // Starting again from the original positions leaves the size as the only difference; 1e-12 is
  // already enough.
  moved = eyes;
  moved.EyeSizes[0] += 1e-12;
  EXPECT_FALSE(eyes.IsEqual(moved));
}

TEST_F(DevelopParamsTest, CurveResetKeepsItsKind) {
  // The kind given to the constructor decides what Reset restores: two nodes for a tone curve,
  // none for brightness and contrast. The value 7 matches neither of these.
  CurveSetGroup tone(CurveSetGroup::KindTone), camera(CurveSetGroup::KindBrightnessContrast), other(7);
  tone.Channels[1].NodeCount = 5;
  tone.Reset();
  // The second call shows that the first did not lose the kind; a group that forgot it would no
  // longer come back with its two nodes.
  tone.Reset();
  EXPECT_EQ(tone.Channels[1].NodeCount, 2);
  EXPECT_EQ(tone.Channels[1].NodesY[1], 1.0);
  camera.Channels[0].NodeCount = 3;
  camera.Reset();
  EXPECT_EQ(camera.Channels[0].NodeCount, 0);
  EXPECT_EQ(camera.Channels[0].WhitePoint, 255);
  other.Channels[0].NodeCount = 3;
  other.Reset();
  EXPECT_EQ(other.Channels[0].NodeCount, 3);  // a record of another kind is left alone
}

TEST_F(DevelopParamsTest, CopiesAreDeepAndShareOnlyImages) {
  CDevelopParams source;
  source.RedEye->EyePositions = {{0.25, 0.75}};
  source.CloneHeal->Strokes = {u"stroke"};
  // The cache image and the entry's mask are the only parts that the copies may share with the
  // source; the checks below compare these handles for equality and the group pointers for
  // inequality.
  source.CloneHeal->CacheImage = Mask();
  source.LensDistortion->AutoLensCorrectionParams->strCameraMaker = u"Maker";
  source.TuningBrushes.Entries[4].Mask = Mask();
  source.TuningBrushes.Entries[4].Strokes = {u"Invert"};
  // With its terminator the name takes 260 characters, so a copy that stops early shows up in the
  // length check.
  source.ColorProfile->SetProfileName(std::u16string(259, u'p').c_str());

  // Clone returns a plain pointer that the caller owns, so it goes straight into a unique_ptr.
  std::unique_ptr<CDevelopParams> clone(source.Clone());
  CDevelopParams copy(source);
  // Declared first and assigned on the next line, so that the assignment operator runs; an
  // initialiser would call the copy constructor again.
  CDevelopParams assigned;
  assigned = source;
  const CDevelopParams* copies[] = {clone.get(), &copy, &assigned};
  for (const CDevelopParams* p : copies) {
    EXPECT_TRUE(p->IsEqual(source));
    // Equal contents are not enough: each copy must own its group objects, or a later edit of one
    // set would show in the other. The lens parameters are a further object inside their group and
    // need the same care.
    EXPECT_NE(p->Exposure.get(), source.Exposure.get());
    EXPECT_NE(p->LensDistortion->AutoLensCorrectionParams.get(), source.LensDistortion->AutoLensCorrectionParams.get());
    // IsEqual skips the lens data while automatic correction is off, so a lost camera maker would
    // go unnoticed without this line.
    EXPECT_EQ(p->LensDistortion->AutoLensCorrectionParams->strCameraMaker, u"Maker");
    EXPECT_TRUE(p->CloneHeal->CacheImage == source.CloneHeal->CacheImage);
    EXPECT_TRUE(p->TuningBrushes.Entries[4].Mask == source.TuningBrushes.Entries[4].Mask);
    EXPECT_EQ(std::u16string(p->ColorProfile->ProfileName).size(), 259u);
  }
  // Changing the source changes no copy.
  source.RedEye->EyePositions[0].x = 0.9;
  source.LensDistortion->AutoLensCorrectionParams->strCameraMaker = u"Other";
  source.TuningBrushes.Entries[4].Strokes.clear();
  EXPECT_EQ(copy.RedEye->EyePositions[0].x, 0.25);
  EXPECT_EQ(clone->LensDistortion->AutoLensCorrectionParams->strCameraMaker, u"Maker");
  EXPECT_EQ(assigned.TuningBrushes.Entries[4].Strokes.size(), 1u);
  // Assigning a set to itself must not empty it or free its groups before they are read. The
  // result is compared with the other copy because the source has been changed by now.
  assigned = assigned;
  EXPECT_TRUE(assigned.IsEqual(copy));
}

TEST_F(DevelopParamsTest, OtherParameterClassesNeverCompareEqual) {
  const CDevelopParams params;
  const CRedEyeParams redEye;
  // IsEqual accepts an object of another parameter class, and the difference in class alone
  // decides the answer.
  EXPECT_FALSE(params.IsEqual(redEye));
}

TEST_F(DevelopParamsTest, RawFlagSwitchesSharpeningOnWithoutStoredDefaults) {
  const CDevelopParams raw(1), plain(0);
  EXPECT_EQ(raw.Sharpening->Active, 1);
  EXPECT_EQ(raw.Sharpening->Amount, 75);
  EXPECT_EQ(plain.Sharpening->Active, 0);
  EXPECT_EQ(plain.Sharpening->Amount, 0);
  CDevelopParams reset(0);
  // Resetting an existing set with the RAW flag must give the same result as constructing one with
  // it, so the two ways in cannot drift apart.
  reset.ResetToDefaults(1);
  EXPECT_TRUE(reset.IsEqual(raw));
}

TEST_F(DevelopParamsTest, RawFlagAppliesStoredGenericDefaults) {
  // The defaults have to be stored before the set is constructed, as the constructor is what
  // applies them.
  StoreRawDefaults(u"Generic", Settings({Float("Exposure.Exposure", "0.75"), Int("Vignette.Strength", 20)}));
  const CDevelopParams raw(1);
  // Stored values are laid over the RAW reset, so settings named in the text replace its values
  // and the others stay: Exposure becomes 0.75, while the Vignette version remains 9.
  EXPECT_EQ(raw.Exposure->Exposure, 0.75);
  EXPECT_EQ(raw.Vignette->Strength, 20);
  EXPECT_EQ(raw.Vignette->Version, 9);
  EXPECT_EQ(raw.Sharpening->Amount, 75);  // not in the stored text: the RAW reset's value
  // Without the RAW flag the stored defaults are not applied, even though they are still there.
  EXPECT_EQ(CDevelopParams(0).Exposure->Exposure, 0.0);
}

TEST_F(DevelopParamsTest, FinishingEffects) {
  // A group counts only when its Active flag is set and at least one of its effects is in use.
  // Dehaze of 10 without Active does not count, and neither does an active skin group with nothing
  // set.
  struct {
    const char* name;
    std::function<void(CDevelopParams&)> change;
    bool finishing;
  } cases[] = {
      {"dehaze without Active", [](CDevelopParams& p) { p.Exposure->Dehaze = 10; }, false},
      {"dehaze", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Dehaze = 10; }, true},
      {"skin glow", [](CDevelopParams& p) { p.SkinTune->Active = 1, p.SkinTune->Glow = 1; }, true},
      {"skin active, nothing set", [](CDevelopParams& p) { p.SkinTune->Active = 1; }, false},
      {"photo effect", [](CDevelopParams& p) { p.Style->Active = 1, p.Style->EnablePhotoEffect = 1; }, true},
      {"gradient map without Active", [](CDevelopParams& p) { p.Style->EnableGradientMap = 1; }, false},
      {"add colour", [](CDevelopParams& p) { p.Style->Active = 1, p.Style->EnableAddColor = 1; }, true},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh set; an effect left over from an earlier row would turn the
    // later false cases true.
    CDevelopParams params;
    c.change(params);
    EXPECT_EQ(params.HasFinishingEffects(), c.finishing) << c.name;
  }
}

TEST_F(DevelopParamsTest, ActiveDetailEntriesAndEditedStrokes) {
  CDevelopParams params;
  // Three flags must agree: Enabled and Active on the entry, and Active on the list that holds it.
  // Entry 5 alone is enough, so the search cannot stop at the first entry.
  params.DetailGradients.Entries[5].Enabled = 1;
  params.DetailGradients.Entries[5].Active = 1;
  EXPECT_FALSE(params.HasActiveDetailEntries());  // the list itself is off
  params.DetailGradients.Active = 1;
  EXPECT_TRUE(params.HasActiveDetailEntries());   // no mask needed

  CAirbrushInstructions plain, edited;
  edited.BrushValue8 = 7;
  // Neither the word Invert nor a brush stroke serialised with its initial values counts as
  // edited; one changed brush value does.
  params.TuningBrushes.Entries[2].Strokes = {u"Invert", plain.Serialize()};
  EXPECT_FALSE(params.HasEditedTuningBrushStrokes());
  // Entry 6 is the last of the seven, so the search has to run to the end of the list.
  params.TuningBrushes.Entries[6].Strokes = {edited.Serialize()};
  EXPECT_TRUE(params.HasEditedTuningBrushStrokes());
}

TEST_F(DevelopParamsTest, ListsInMemberOrderAfterWhatTheVectorHeld) {
  CDevelopParams params;
  LocalAdjustmentList other;
  // The vector already holds a list, which shows that the call appends and does not clear. A
  // caller who wants only this set's lists must pass an empty vector.
  std::vector<LocalAdjustmentList*> lists = {&other};
  params.GetLocalAdjustmentLists(lists);
  // The order is fixed: the three tuning lists, then the three detail lists, each as brushes,
  // gradients and radial gradients. The pointers lead into params itself, so they are valid only
  // while that set exists.
  const std::vector<LocalAdjustmentList*> expected = {&other,
                                                      &params.TuningBrushes,
                                                      &params.TuningGradients,
                                                      &params.TuningRadialGradients,
                                                      &params.DetailBrushes,
                                                      &params.DetailGradients,
                                                      &params.DetailRadialGradients};
  EXPECT_EQ(lists, expected);
}

}  // namespace
