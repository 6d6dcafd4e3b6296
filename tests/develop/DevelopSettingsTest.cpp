// Reading develop settings texts in the dotted key set: every key into its field, the mask of the
// groups a text carried, the group rules, missing values, and counts held to their fields' room.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "develop/DevelopTestSupport.h"

namespace {

class DevelopSettingsTest : public DevelopTest {};

// One settings element with the check that its value arrived. A null check marks a key that has
// nothing to test by itself, because its value is replaced or because a neighbouring case tests
// it. The text in what names the case when it fails.
struct KeyCase {
  std::u16string element;
  std::function<bool(const CDevelopParams&)> check;
  const char* what;
};

// Turns an expression on p into the check and its own source text into the failure message. The
// lambda captures nothing, so cases that depend on a loop variable or a parameter are built by
// hand instead. A comma in either argument has to stand inside parentheses, or the preprocessor
// would split it there.
#define KEY(element, check) {element, [](const CDevelopParams& p) { return check; }, #check}

// Gives count values as text, offset + i * scale each. Numbers(4, 0.1) is 0.000000, 0.100000,
// 0.200000 and 0.300000. std::to_string writes six decimals for a double, so finer steps would be
// lost, and int-array values carry decimals too: 255 is sent as 255.000000 and must be read as
// 255.
std::vector<std::string> Numbers(int count, double scale, double offset = 0.0) {
  std::vector<std::string> values;
  for (int i = 0; i < count; ++i)
    values.push_back(std::to_string(offset + i * scale));
  return values;
}

// The 24 channel keys of a curve set under prefix, and their checks against `curves`.
void CurveKeys(std::vector<KeyCase>& cases, const std::string& prefix,
               const CurveSetGroup& (*curves)(const CDevelopParams&)) {
  // The order matches the index into Channels: 0 is the combined RGB curve, then red, green and
  // blue.
  const char* names[4] = {"RGB", "R", "G", "B"};
  for (int c = 0; c < 4; ++c) {
    const std::string n = prefix + names[c];
    // The RGB curve gets one node more than the others, so a count that ends up in the wrong
    // channel can be noticed.
    const int count = c == 0 ? 3 : 2;
    // 7 matches neither 3 nor 2. The check of NodesX below expects the number of array values, so
    // it fails if this key's count were kept.
    cases.push_back({Int(n + "NodeCount", 7), nullptr, "node count, replaced by the arrays' count"});
    // The step 1 / (count - 1) spreads the nodes over 0 to 1: three nodes give 0, 0.5 and 1, two
    // give 0 and 1. The checks copy curves, c and count, because they run long after this function
    // has returned.
    cases.push_back({Array("float-array", n + "NodesX", Numbers(count, 1.0 / (count - 1))),
                     [curves, c, count](const CDevelopParams& p) {
                       const CurveChannel& ch = curves(p).Channels[c];
                       return ch.NodeCount == count && ch.NodesX[count - 1] == 1.0;
                     },
                     "NodesX"});
    // The offset moves each channel's values by 0.1, so node 1 is 0.25 for RGB and 0.55 for blue.
    // Values read from another channel's key would miss.
    cases.push_back({Array("float-array", n + "NodesY", Numbers(count, 0.25, 0.1 * c)),
                     [curves, c](const CDevelopParams& p) {
                       // Compared with a tolerance, since a number read from decimal text and the
                       // sum computed here need not be the same double.
                       return std::fabs(curves(p).Channels[c].NodesY[1] - (0.25 + 0.1 * c)) < 1e-9;
                     },
                     "NodesY"});
    // 1.5, 2.5, 3.5 and 4.5 have exact binary forms, which is why the check can use == after the
    // trip through text.
    cases.push_back({Float(n + "Gamma", std::to_string(1.5 + c)),
                     [curves, c](const CDevelopParams& p) { return curves(p).Channels[c].Gamma == 1.5 + c; }, "Gamma"});
    // Black points run from 5 to 8 and white points from 250 to 253, a different number for each
    // channel and each end, so swapped fields cannot pass.
    cases.push_back({Int(n + "BlackPoint", 5 + c),
                     [curves, c](const CDevelopParams& p) { return curves(p).Channels[c].BlackPoint == 5 + c; },
                     "BlackPoint"});
    cases.push_back({Int(n + "WhitePoint", 250 + c),
                     [curves, c](const CDevelopParams& p) { return curves(p).Channels[c].WhitePoint == 250 + c; },
                     "WhitePoint"});
  }
}

// The keys of one local-adjustment list: entry 2 enabled with every field and two strokes,
// entry 0 carrying values but not enabled.
void ListKeys(std::vector<KeyCase>& cases, const std::string& name, LocalAdjustmentList CDevelopParams::*list,
              bool tuning, bool radial) {
  // Gives for instance "TuningBrushes.[2].", the start of every field key of entry 2. An entry
  // that is not the first also shows that the index in the key is used.
  const std::string e = name + ".[2].";
  // Finds entry 2 of whichever list the member pointer names, so one set of checks serves all six
  // lists. The checks hold copies of this lambda and it holds a copy of the pointer, so nothing
  // refers to this function's locals afterwards.
  auto entry = [list](const CDevelopParams& p) -> const LocalAdjustmentEntry& { return (p.*list).Entries[2]; };
  cases.push_back({Int(name + ".Active", 1), [list](const CDevelopParams& p) { return (p.*list).Active == 1; }, "Active"});
  // The version in the text does not survive: 3 goes in and 9 is expected, as with nearly every
  // group in EveryKey.
  cases.push_back({Int(name + ".Version", 3), [list](const CDevelopParams& p) { return (p.*list).Version == 9; },
                   "Version"});
  cases.push_back({Int(e + "Enabled", 1), [entry](const CDevelopParams& p) { return entry(p).Enabled == 1; }, "Enabled"});
  cases.push_back({Int(e + "Active", 1), [entry](const CDevelopParams& p) { return entry(p).Active == 1; }, "Active"});
  // Feathering is written and checked for the two radial lists alone.
  if (radial)
    cases.push_back(
        {Int(e + "Feathering", 12), [entry](const CDevelopParams& p) { return entry(p).Feathering == 12; }, "Feathering"});
  // Tuning lists carry the tone fields and detail lists carry Sharpness in their place, so each
  // list gets just the keys for its kind.
  if (tuning) {
    cases.push_back(
        {Float(e + "Exposure", "0.5"), [entry](const CDevelopParams& p) { return entry(p).Exposure == 0.5; }, "Exposure"});
    cases.push_back(
        {Int(e + "Saturation", 10), [entry](const CDevelopParams& p) { return entry(p).Saturation == 10; }, "Saturation"});
    cases.push_back(
        {Int(e + "Contrast", 20), [entry](const CDevelopParams& p) { return entry(p).Contrast == 20; }, "Contrast"});
    cases.push_back({Float(e + "FillLight", "0.25"), [entry](const CDevelopParams& p) { return entry(p).FillLight == 0.25; },
                     "FillLight"});
    cases.push_back({Int(e + "Clarity", 30), [entry](const CDevelopParams& p) { return entry(p).Clarity == 30; }, "Clarity"});
  } else {
    cases.push_back(
        {Int(e + "Sharpness", -40), [entry](const CDevelopParams& p) { return entry(p).Sharpness == -40; }, "Sharpness"});
  }
  // The count and the first stroke have no check of their own; the check on the second stroke
  // covers all three by asking for two strokes with "Invert" first.
  cases.push_back({Int(e + "NumStrokes", 2), nullptr, "NumStrokes"});
  // A stroke key puts its index straight after the entry's, [2][0], while a field key has a dot
  // between the entry and the field name.
  cases.push_back({String(name + ".[2][0]", "Invert"), nullptr, "stroke 0"});
  cases.push_back({String(name + ".[2][1]", "1, 0.5,0.5, 0.1, 0, 0, 0, 0, 15, 3, 0,100,4,30"),
                   [entry](const CDevelopParams& p) {
                     // The size shows that NumStrokes was followed, and the first text that the
                     // strokes kept their order. The second stroke is counted but its text is not
                     // compared.
                     return entry(p).Strokes.size() == 2 && entry(p).Strokes[0] == u"Invert";
                   },
                   "strokes"});
  // Entry 0 is not enabled: none of its values is read.
  cases.push_back({Float(name + ".[0].Exposure", "3"), [list](const CDevelopParams& p) {
                     return (p.*list).Entries[0].Exposure == 0.0 && (p.*list).Entries[0].Strokes.empty();
                   },
                   "a disabled entry"});
  // This stroke belongs to the check above, which wants entry 0 to have none. The order of the two
  // does not matter, since checks run once the whole text has been read.
  cases.push_back({String(name + ".[0][0]", "Invert"), nullptr, "stroke of a disabled entry"});
}

// A text holding every dotted key of the current key set but the camera-curve ones.
std::vector<KeyCase> EveryKey() {
  // Where a row's expected value differs from its text, the row shows a rule. Version keys come
  // back as 9 whatever they said, except SkinTune.Version, which keeps its 4. The three HSL node
  // counts say 9 but end as 3, 4 and 2, the lengths of their node arrays. CrossProcess.Version
  // belongs to the Style group. A row may also lean on others: HasCurves in the BrighteningCurve
  // row needs the DarkeningCurve row too.
  std::vector<KeyCase> c = {
      KEY(String("Platform", "Mac"), p.Platform == 0),
      KEY(Int("Exposure.Active", 1), p.Exposure->Active == 1),
      KEY(Int("Exposure.Treatment", 3), p.Exposure->Treatment == 3),
      KEY(Float("Exposure.Exposure", "0.35"), p.Exposure->Exposure == 0.35),
      KEY(Float("Exposure.HighlightRecovery", "0.2"), p.Exposure->HighlightRecovery == 0.2),
      KEY(Float("Exposure.FillLight", "0.15"), p.Exposure->FillLight == 0.15),
      KEY(Int("Exposure.Contrast", 12), p.Exposure->Contrast == 12),
      KEY(Int("Exposure.Saturation", -7), p.Exposure->Saturation == -7),
      KEY(Int("Exposure.Dehaze", 4), p.Exposure->Dehaze == 4),
      KEY(Int("Exposure.Vibrance", 9), p.Exposure->Vibrance == 9),
      KEY(Float("Exposure.ClarityStrength", "0.6"), p.Exposure->ClarityStrength == 0.6),
      KEY(Int("Exposure.Version", 3), p.Exposure->Version == 9),
      KEY(Int("WhiteBalance.Active", 1), p.WhiteBalance->Active == 1),
      KEY(Int("WhiteBalance.AsShot", 0), p.WhiteBalance->AsShot == 0),
      KEY(Int("WhiteBalance.Temperature", 5600), p.WhiteBalance->Temperature == 5600),
      KEY(Int("WhiteBalance.Tint", -12), p.WhiteBalance->Tint == -12),
      KEY(Int("WhiteBalance.Strength", 80), p.WhiteBalance->Strength == 80),
      KEY(Int("WhiteBalance.Version", 2), p.WhiteBalance->Version == 9),
      KEY(Int("ToneCurves.Active", 1), p.ToneCurves->Active == 1),
      KEY(Int("ToneCurves.Version", 1), p.ToneCurves->Version == 9),
      KEY(Int("BrightnessContrastCurves.Active", 1), p.BrightnessContrastCurves->Active == 1),
      KEY(Int("BrightnessContrastCurves.UseLegacyCameraCurve", 1), p.BrightnessContrastCurves->UseLegacyCameraCurve == 1),
      KEY(Int("BrightnessContrastCurves.Version", 1), p.BrightnessContrastCurves->Version == 9),
      KEY(String("ColorProfile.ProfileName", "ProPhoto.icm"), std::u16string(p.ColorProfile->ProfileName) == u"ProPhoto.icm"),
      KEY(Int("ColorProfile.Active", 1), p.ColorProfile->Active == 1),
      KEY(Int("ColorProfile.Version", 4), p.ColorProfile->Version == 9),
      KEY(Int("AdvancedHSL.Active", 1), p.AdvancedHSL->Active == 1),
      KEY(Int("AdvancedHSL.Mode", 2), p.AdvancedHSL->Mode == 2),
      KEY(Array("int-array", "AdvancedHSL.SaturationCurve", Numbers(256, 1)), p.AdvancedHSL->SaturationCurve[255] == 255),
      KEY(Array("int-array", "AdvancedHSL.BrightnessCurve", Numbers(256, 2)), p.AdvancedHSL->BrightnessCurve[10] == 20),
      KEY(Array("int-array", "AdvancedHSL.HueCurve", Numbers(256, 3)), p.AdvancedHSL->HueCurve[1] == 3),
      KEY(Array("int-array", "AdvancedHSL.SaturationSliders", Numbers(8, 1, 1)), p.AdvancedHSL->SaturationSliders[7] == 8),
      KEY(Array("int-array", "AdvancedHSL.BrightnessSliders", Numbers(8, 2)), p.AdvancedHSL->BrightnessSliders[7] == 14),
      KEY(Array("int-array", "AdvancedHSL.HueSliders", Numbers(8, -1)), p.AdvancedHSL->HueSliders[7] == -7),
      KEY(Int("AdvancedHSL.NumSaturationNodes", 9), p.AdvancedHSL->NumSaturationNodes == 3),
      KEY(Int("AdvancedHSL.iNumBrightnessNodes", 9), p.AdvancedHSL->iNumBrightnessNodes == 4),
      KEY(Int("AdvancedHSL.iNumHueNodes", 9), p.AdvancedHSL->iNumHueNodes == 2),
      KEY(Array("float-array", "AdvancedHSL.SaturationNodesX", Numbers(3, 0.5)), p.AdvancedHSL->SaturationNodesX[2] == 1.0),
      KEY(Array("float-array", "AdvancedHSL.SaturationNodesY", Numbers(3, 0.25)), p.AdvancedHSL->SaturationNodesY[1] == 0.25),
      KEY(Array("float-array", "AdvancedHSL.BrightnessNodesX", Numbers(4, 0.25)), p.AdvancedHSL->BrightnessNodesX[3] == 0.75),
      KEY(Array("float-array", "AdvancedHSL.BrightnessNodesY", Numbers(4, 0.125)), p.AdvancedHSL->BrightnessNodesY[3] == 0.375),
      KEY(Array("float-array", "AdvancedHSL.HueNodesX", Numbers(2, 1)), p.AdvancedHSL->HueNodesX[1] == 1.0),
      KEY(Array("float-array", "AdvancedHSL.HueNodesY", Numbers(2, 0.5, 0.25)), p.AdvancedHSL->HueNodesY[1] == 0.75),
      KEY(Int("AdvancedHSL.VerticalSaturation", 1), p.AdvancedHSL->VerticalSaturation == 1),
      KEY(Int("AdvancedHSL.VerticalBrightness", 2), p.AdvancedHSL->VerticalBrightness == 2),
      KEY(Int("AdvancedHSL.VerticalHue", 3), p.AdvancedHSL->VerticalHue == 3),
      KEY(Int("AdvancedHSL.Version", 7), p.AdvancedHSL->Version == 9),
      KEY(Int("AdvancedBlackAndWhite.Active", 1), p.AdvancedBlackAndWhite->Active == 1),
      KEY(Array("int-array", "AdvancedBlackAndWhite.BrightnessBandValues", Numbers(8, 5)),
          p.AdvancedBlackAndWhite->BrightnessBandValues[7] == 35),
      KEY(Int("AdvancedBlackAndWhite.TintAmount", 20), p.AdvancedBlackAndWhite->TintAmount == 20),
      KEY(Int("AdvancedBlackAndWhite.TintHue", 200), p.AdvancedBlackAndWhite->TintHue == 200),
      KEY(Int("AdvancedBlackAndWhite.Version", 2), p.AdvancedBlackAndWhite->Version == 9),
      KEY(Int("Lighting.Active", 1), p.Lighting->Active == 1),
      KEY(Int("Lighting.Mode", 2), p.Lighting->Mode == 2),
      KEY(Array("float-array", "Lighting.BrighteningCurve", Numbers(256, 0.01, 1)),
          p.Lighting->HasCurves == 1 && p.Lighting->BrighteningCurve[100] == 2.0),
      KEY(Array("float-array", "Lighting.DarkeningCurve", Numbers(256, 0, 1.5)), p.Lighting->DarkeningCurve[255] == 1.5),
      KEY(Float("Lighting.Simple.Shadows", "0.1"), p.Lighting->Simple.Shadows == 0.1),
      KEY(Float("Lighting.Simple.Midtones", "0.2"), p.Lighting->Simple.Midtones == 0.2),
      KEY(Float("Lighting.Simple.Highlights", "-0.3"), p.Lighting->Simple.Highlights == -0.3),
      KEY(Float("Lighting.TonalLift.Brightening", "0.4"), p.Lighting->TonalLift.Brightening == 0.4),
      KEY(Float("Lighting.TonalLift.Darkening", "0.5"), p.Lighting->TonalLift.Darkening == 0.5),
      KEY(Int("Lighting.TonalLift.IsAutoBrightenCurve", 0), p.Lighting->TonalLift.IsAutoBrightenCurve == 0),
      KEY(Int("Lighting.TonalLift.IsAutoDarkenCurve", 0), p.Lighting->TonalLift.IsAutoDarkenCurve == 0),
      KEY(Int("Lighting.TonalLift.NumEQPoints", 4), p.Lighting->TonalLift.NumEQPoints == 4),
      KEY(Array("float-array", "Lighting.TonalLift.BrighteningEQPoints", Numbers(4, 0.1)),
          p.Lighting->TonalLift.BrighteningEQPoints[3] == 0.3 + 0.0),
      KEY(Array("float-array", "Lighting.TonalLift.DarkeningEQPoints", Numbers(4, 0.2)),
          p.Lighting->TonalLift.DarkeningEQPoints[2] == 0.4),
      KEY(Int("Lighting.Advanced.IsAutoBrightenCurve", 0), p.Lighting->Advanced.IsAutoBrightenCurve == 0),
      KEY(Int("Lighting.Advanced.IsAutoDarkenCurve", 0), p.Lighting->Advanced.IsAutoDarkenCurve == 0),
      KEY(Float("Lighting.Advanced.BrighteningComp", "0.7"), p.Lighting->Advanced.BrighteningComp == 0.7),
      KEY(Float("Lighting.Advanced.DarkeningComp", "0.8"), p.Lighting->Advanced.DarkeningComp == 0.8),
      KEY(Float("Lighting.Advanced.BrighteningAmp", "1.25"), p.Lighting->Advanced.BrighteningAmp == 1.25),
      KEY(Float("Lighting.Advanced.DarkeningAmp", "1.5"), p.Lighting->Advanced.DarkeningAmp == 1.5),
      KEY(Int("Lighting.Version", 5), p.Lighting->Version == 9),
      KEY(Int("SplitTone.Active", 1), p.SplitTone->Active == 1),
      KEY(Int("SplitTone.HighlightsHue", 40), p.SplitTone->HighlightsHue == 40),
      KEY(Int("SplitTone.HighlightsSaturation", 41), p.SplitTone->HighlightsSaturation == 41),
      KEY(Int("SplitTone.ShadowsHue", 42), p.SplitTone->ShadowsHue == 42),
      KEY(Int("SplitTone.ShadowsSaturation", 43), p.SplitTone->ShadowsSaturation == 43),
      KEY(Int("SplitTone.Balance", -44), p.SplitTone->Balance == -44),
      KEY(Int("SplitTone.Version", 1), p.SplitTone->Version == 9),
      KEY(Int("Sharpening.Active", 1), p.Sharpening->Active == 1),
      KEY(Int("Sharpening.Amount", 60), p.Sharpening->Amount == 60),
      KEY(Int("Sharpening.Radius", 3), p.Sharpening->Radius == 3),
      KEY(Int("Sharpening.Threshold", 4), p.Sharpening->Threshold == 4),
      KEY(Int("Sharpening.MaskAmount", 5), p.Sharpening->MaskAmount == 5),
      KEY(Int("Sharpening.Detail", 6), p.Sharpening->Detail == 6),
      KEY(Int("Sharpening.Version", 1), p.Sharpening->Version == 9),
      KEY(Int("NoiseReduction.Active", 1), p.NoiseReduction->Active == 1),
      KEY(Float("NoiseReduction.Luma", "0.3"), p.NoiseReduction->Luma == 0.3),
      KEY(Float("NoiseReduction.LumaStrength", "0.7"), p.NoiseReduction->LumaStrength == 0.7),
      KEY(Float("NoiseReduction.Color", "0.4"), p.NoiseReduction->Color == 0.4),
      KEY(Float("NoiseReduction.PreserveDetail", "0.2"), p.NoiseReduction->PreserveDetail == 0.2),
      KEY(Float("NoiseReduction.PreserveDetailThreshold", "0.9"), p.NoiseReduction->PreserveDetailThreshold == 0.9),
      KEY(Int("NoiseReduction.Version", 8), p.NoiseReduction->Version == 9),
      KEY(Int("SkinTune.Active", 1), p.SkinTune->Active == 1),
      KEY(Int("SkinTune.Smoothing", 30), p.SkinTune->Smoothing == 30),
      KEY(Int("SkinTune.Glow", 10), p.SkinTune->Glow == 10),
      KEY(Int("SkinTune.Radius", 40), p.SkinTune->Radius == 40),
      KEY(Int("SkinTune.Version", 4), p.SkinTune->Version == 4),
      KEY(Int("ChromaticAberration.bActive", 1), p.ChromaticAberration->bActive == 1),
      KEY(Int("ChromaticAberration.nRedCyan", -5), p.ChromaticAberration->nRedCyan == -5),
      KEY(Int("ChromaticAberration.nBlueYellow", 6), p.ChromaticAberration->nBlueYellow == 6),
      KEY(Int("ChromaticAberration.nDefringeStrength", 7), p.ChromaticAberration->nDefringeStrength == 7),
      KEY(Int("ChromaticAberration.nDefringeRadius", 8), p.ChromaticAberration->nDefringeRadius == 8),
      KEY(Int("ChromaticAberration.nDefringeColor", 9), p.ChromaticAberration->nDefringeColor == 9),
      KEY(Int("ChromaticAberration.Version", 1), p.ChromaticAberration->Version == 9),
      KEY(Int("LensDistortion.bActive", 1), p.LensDistortion->bActive == 1),
      KEY(Int("LensDistortion.nCorrection", 15), p.LensDistortion->nCorrection == 15),
      KEY(Int("LensDistortion.bIsAutoCorrectionEnabled", 1), p.LensDistortion->bIsAutoCorrectionEnabled == 1),
      KEY(String("LensDistortion.AutoLensCorrectionParams.strCameraMaker", "Maker"),
          p.LensDistortion->AutoLensCorrectionParams->strCameraMaker == u"Maker"),
      KEY(String("LensDistortion.AutoLensCorrectionParams.m_strCameraModel", "Body"),
          p.LensDistortion->AutoLensCorrectionParams->m_strCameraModel == u"Body"),
      KEY(String("LensDistortion.AutoLensCorrectionParams.m_strLensMaker", "Glass"),
          p.LensDistortion->AutoLensCorrectionParams->m_strLensMaker == u"Glass"),
      KEY(String("LensDistortion.AutoLensCorrectionParams.m_strLensModel", "35mm f/2"),
          p.LensDistortion->AutoLensCorrectionParams->m_strLensModel == u"35mm f/2"),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dFocalLength", "35"),
          p.LensDistortion->AutoLensCorrectionParams->m_dFocalLength == 35.0),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dAperture", "2"),
          p.LensDistortion->AutoLensCorrectionParams->m_dAperture == 2.0),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dFocalDistance", "3.5"),
          p.LensDistortion->AutoLensCorrectionParams->m_dFocalDistance == 3.5),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dScale", "1.02"),
          p.LensDistortion->AutoLensCorrectionParams->m_dScale == 1.02),
      KEY(Int("LensDistortion.AutoLensCorrectionParams.m_eDistModel", 2),
          p.LensDistortion->AutoLensCorrectionParams->m_eDistModel == 2),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dDistortionTerms[0]", "0.01"),
          p.LensDistortion->AutoLensCorrectionParams->m_dDistortionTerms[0] == 0.01),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dDistortionTerms[1]", "0.02"),
          p.LensDistortion->AutoLensCorrectionParams->m_dDistortionTerms[1] == 0.02),
      KEY(Float("LensDistortion.AutoLensCorrectionParams.m_dDistortionTerms[2]", "0.03"),
          p.LensDistortion->AutoLensCorrectionParams->m_dDistortionTerms[2] == 0.03),
      KEY(Int("LensDistortion.AutoLensCorrectionParams.m_bDoTCA", 1),
          p.LensDistortion->AutoLensCorrectionParams->m_bDoTCA == 1),
      KEY(Int("LensDistortion.AutoLensCorrectionParams.m_eTCAModel", 1),
          p.LensDistortion->AutoLensCorrectionParams->m_eTCAModel == 1),
      KEY(Int("LensDistortion.Version", 2), p.LensDistortion->Version == 9),
      KEY(Int("LensDistortion.bLegacyScaleCalculation", 1), p.LensDistortion->bLegacyScaleCalculation == 1),
      KEY(Int("Rotation.Active", 1), p.Rotation->Active == 1),
      KEY(Int("Rotation.Rotate90", -1), p.Rotation->Rotate90 == -1),
      KEY(Float("Rotation.StraightenAngle", "2.5"), p.Rotation->StraightenAngle == 2.5),
      KEY(Int("Rotation.Version", 1), p.Rotation->Version == 9),
      KEY(Int("Perspective.Active", 1), p.Perspective->Active == 1),
      KEY(Int("Perspective.Vertical", 11), p.Perspective->Vertical == 11),
      KEY(Int("Perspective.Horizontal", -12), p.Perspective->Horizontal == -12),
      KEY(Int("Perspective.TrapezoidH", 13), p.Perspective->TrapezoidH == 13),
      KEY(Int("Perspective.TrapezoidV", 14), p.Perspective->TrapezoidV == 14),
      KEY(Int("Perspective.Version", 1), p.Perspective->Version == 9),
      KEY(Int("Vignette.Active", 1), p.Vignette->Active == 1),
      KEY(Int("Vignette.Radius", 70), p.Vignette->Radius == 70),
      KEY(Int("Vignette.Strength", -30), p.Vignette->Strength == -30),
      KEY(Int("Vignette.Version", 1), p.Vignette->Version == 9),
      KEY(Int("PostCropVignette.Active", 1), p.PostCropVignette->Active == 1),
      KEY(Float("PostCropVignette.Strength", "-0.5"), p.PostCropVignette->Strength == -0.5),
      KEY(Float("PostCropVignette.Radius", "0.6"), p.PostCropVignette->Radius == 0.6),
      KEY(Float("PostCropVignette.Feathering", "0.7"), p.PostCropVignette->Feathering == 0.7),
      KEY(Float("PostCropVignette.Roundness", "0.8"), p.PostCropVignette->Roundness == 0.8),
      KEY(Int("PostCropVignette.Version", 1), p.PostCropVignette->Version == 9),
      KEY(Int("SoftFocus.Active", 1), p.SoftFocus->Active == 1),
      KEY(Float("SoftFocus.Strength", "0.1"), p.SoftFocus->Strength == 0.1),
      KEY(Float("SoftFocus.Brightness", "0.2"), p.SoftFocus->Brightness == 0.2),
      KEY(Float("SoftFocus.Contrast", "0.3"), p.SoftFocus->Contrast == 0.3),
      KEY(Float("SoftFocus.TonalWidth", "0.4"), p.SoftFocus->TonalWidth == 0.4),
      KEY(Int("SoftFocus.Version", 1), p.SoftFocus->Version == 9),
      KEY(Int("Style.Active", 1), p.Style->Active == 1),
      KEY(Float("Style.CrossProcessStrength", "0.4"), p.Style->CrossProcessStrength == 0.4),
      KEY(Int("Style.EnablePhotoEffect", 1), p.Style->EnablePhotoEffect == 1),
      KEY(Int("Style.PhotoEffectOpacity", 80), p.Style->PhotoEffectOpacity == 80),
      KEY(Int("Style.PhotoEffectBlendMode", 3), p.Style->PhotoEffectBlendMode == 3),
      KEY(Int("Style.PhotoEffect", 5), p.Style->PhotoEffect == 5),
      KEY(Int("Style.EnableAddColor", 1), p.Style->EnableAddColor == 1),
      KEY(Int("Style.AddColorOpacity", 60), p.Style->AddColorOpacity == 60),
      KEY(Int("Style.AddColorBlendMode", 2), p.Style->AddColorBlendMode == 2),
      KEY(Int("Style.AddColorColor", 0x123456), p.Style->AddColorColor == 0x123456),
      KEY(Int("Style.EnableGradientMap", 1), p.Style->EnableGradientMap == 1),
      KEY(Int("Style.GradientMapOpacity", 40), p.Style->GradientMapOpacity == 40),
      KEY(Int("Style.GradientMapBlendMode", 4), p.Style->GradientMapBlendMode == 4),
      KEY(Int("Style.GradientMapColorDark", 0x010203), p.Style->GradientMapColorDark == 0x010203),
      KEY(Int("Style.GradientMapColorLight", 0x040506), p.Style->GradientMapColorLight == 0x040506),
      KEY(Int("CrossProcess.Version", 2), p.Style->Version == 9),
      KEY(Int("Crop.Active", 1), p.Crop->Active == 1),
      KEY(Int("Crop.Automatic", 0), p.Crop->Automatic == 0),
      KEY(Float("Crop.Left", "0.1"), p.Crop->Left == 0.1),
      KEY(Float("Crop.Top", "0.2"), p.Crop->Top == 0.2),
      KEY(Float("Crop.Right", "0.8"), p.Crop->Right == 0.8),
      KEY(Float("Crop.Bottom", "0.9"), p.Crop->Bottom == 0.9),
      KEY(Int("Crop.ProportionConstrained", 0), p.Crop->ProportionConstrained == 0),
      KEY(Int("Crop.ProportionConstrainedOriginal", 0), p.Crop->ProportionConstrainedOriginal == 0),
      KEY(Int("Crop.ProportionNum", 3), p.Crop->ProportionNum == 3),
      KEY(Int("Crop.ProportionDen", 2), p.Crop->ProportionDen == 2),
      KEY(Int("Crop.ProportionOrientation", 1), p.Crop->ProportionOrientation == 1),
      KEY(Int("Crop.Version", 1), p.Crop->Version == 9),
      KEY(Int("RedEye.Active", 1), p.RedEye->Active == 1),
      KEY(Int("RedEye.EyeCount", 2), p.RedEye->EyePositions.size() == 2),
      KEY(Array("float-array", "RedEye.EyePositionsX", {"0.1", "0.6"}), p.RedEye->EyePositions[1].x == 0.6),
      KEY(Array("float-array", "RedEye.EyePositionsY", {"0.2", "0.7"}), p.RedEye->EyePositions[1].y == 0.7),
      KEY(Array("float-array", "RedEye.EyeSizes", {"0.05", "0.06"}), p.RedEye->EyeSizes == std::vector<double>({0.05, 0.06})),
      KEY(Array("float-array", "RedEye.EyeDarkeningAmounts", {"0.5", "0.8"}),
          p.RedEye->EyeDarkeningAmounts == std::vector<double>({0.5, 0.8})),
      KEY(Int("RedEye.Version", 1), p.RedEye->Version == 9),
      KEY(Int("CloneHeal.Active", 1), p.CloneHeal->Active == 1),
      KEY(Int("CloneHeal.Version", 1), p.CloneHeal->Version == 9),
      KEY(Int("CloneHealBrushes.NumStrokes", 2), p.CloneHeal->Strokes.size() == 2),
      KEY(String("CloneHealBrushes.[0]", "first"), p.CloneHeal->Strokes[0] == u"first"),
      KEY(String("CloneHealBrushes.[1]", "second"), p.CloneHeal->Strokes[1] == u"second"),
  };
  // Six terms from 0.5 to 5.5, each different, so a value stored under the wrong index is caught.
  for (int i = 0; i < 6; ++i) {
    // The index is part of the key and follows the name without a dot, as in m_dTCATerms[3].
    const std::string key = "LensDistortion.AutoLensCorrectionParams.m_dTCATerms[" + std::to_string(i) + "]";
    // Written out because the check needs its own copy of i, which the KEY macro cannot capture.
    c.push_back({Float(key, std::to_string(0.5 + i)),
                 [i](const CDevelopParams& p) { return p.LensDistortion->AutoLensCorrectionParams->m_dTCATerms[i] == 0.5 + i; },
                 "m_dTCATerms"});
  }
  // The lambda has no captures and so converts to the function pointer that CurveKeys takes. The
  // return type has to be spelled out: a deduced one would be a copy of the group and would not
  // match the pointer's type.
  CurveKeys(c, "ToneCurves.", [](const CDevelopParams& p) -> const CurveSetGroup& { return *p.ToneCurves; });
  CurveKeys(c, "BrightnessContrastCurves.",
            [](const CDevelopParams& p) -> const CurveSetGroup& { return *p.BrightnessContrastCurves; });
  // The two flags choose the keys: the first is tuning (tone fields) or detail (Sharpness), the
  // second adds Feathering. They must agree with the list named by the member pointer, or the text
  // would hold keys that the list does not expect.
  ListKeys(c, "TuningBrushes", &CDevelopParams::TuningBrushes, true, false);
  ListKeys(c, "TuningGradients", &CDevelopParams::TuningGradients, true, false);
  ListKeys(c, "TuningRadialGradients", &CDevelopParams::TuningRadialGradients, true, true);
  ListKeys(c, "DetailBrushes", &CDevelopParams::DetailBrushes, false, false);
  ListKeys(c, "DetailGradients", &CDevelopParams::DetailGradients, false, false);
  ListKeys(c, "DetailRadialGradients", &CDevelopParams::DetailRadialGradients, false, true);
  return c;
}

// Joins all elements into one text in the order of the cases, those without a check included,
// since other checks rely on them.
std::u16string TextOf(const std::vector<KeyCase>& cases) {
  std::vector<std::u16string> elements;
  for (const KeyCase& c : cases)
    elements.push_back(c.element);
  return Settings(elements);
}

// Passes on the reader's result: 1 when the text could be parsed, even if it named no known key,
// and 0 when it could not.
int Read(const std::u16string& text, CDevelopParams& params, DevelopGroupMask& mask) {
  return ReadDevelopSettings(CString(text.c_str()), params, mask);
}

// Every key goes into one text and is read once. The checks therefore also show that groups do not
// disturb each other, which reading the keys one at a time would miss.
TEST_F(DevelopSettingsTest, EveryKeyReachesItsField) {
  const std::vector<KeyCase> cases = EveryKey();
  CDevelopParams params;
  DevelopGroupMask mask;
  DevelopFuzzSeed("every-key", TextOf(cases));
  ASSERT_EQ(Read(TextOf(cases), params, mask), 1);
  for (const KeyCase& c : cases) {
    // Cases without a check only contribute their element to the text. Calling an empty
    // std::function would throw, so they are skipped.
    if (c.check) {
      EXPECT_TRUE(c.check(params)) << c.what << " (" << std::string(c.element.begin(), c.element.end()) << ")";
    }
  }
  // Every group was carried: every flag is set.
  EXPECT_EQ(mask.Pack(), DevelopGroupMask().Pack());
}

// Camera curve keys have no group of their own: they fill BrightnessContrastCurves and take the
// place of that group's own keys.
TEST_F(DevelopSettingsTest, EveryCameraCurveKeyReachesTheBrightnessContrastCurves) {
  // These rows set the two key families against each other. CameraCurves.Active is 0 and the group
  // still ends up active, and the white point 9 given under the group's own name loses to the 250
  // that CurveKeys adds below under the camera name.
  std::vector<KeyCase> cases = {
      KEY(Int("CameraCurves.Active", 0), p.BrightnessContrastCurves->Active == 1),
      KEY(Int("BrightnessContrastCurves.RGBWhitePoint", 9), p.BrightnessContrastCurves->Channels[0].WhitePoint == 250),
      KEY(Int("BrightnessContrastCurves.Version", 3), p.BrightnessContrastCurves->Version == 9),
  };
  // Uses the same keys and expected values as the other curve sets with a different prefix, while
  // the checks look into BrightnessContrastCurves.
  CurveKeys(cases, "CameraCurves.",
            [](const CDevelopParams& p) -> const CurveSetGroup& { return *p.BrightnessContrastCurves; });
  CDevelopParams params;
  DevelopGroupMask mask;
  DevelopFuzzSeed("camera-curves", TextOf(cases));
  ASSERT_EQ(Read(TextOf(cases), params, mask), 1);
  for (const KeyCase& c : cases) {
    if (c.check) {
      EXPECT_TRUE(c.check(params)) << c.what << " (" << std::string(c.element.begin(), c.element.end()) << ")";
    }
  }
  // No key in this text names the flag, so the reader itself has to set it when it takes the
  // camera curves.
  EXPECT_EQ(params.BrightnessContrastCurves->UseLegacyCameraCurve, 1);
  EXPECT_TRUE(mask.BrightnessContrastCurves);
  // Tone curve keys have the same endings after their prefix, so a reader that mixed up the
  // prefixes would have changed this group.
  EXPECT_TRUE(params.ToneCurves->IsEqual(CurveSetGroup(CurveSetGroup::KindTone)));
}

TEST_F(DevelopSettingsTest, MissingValuesLeaveTheirFieldsAlone) {
  // Values nothing in the text names, other than the defaults.
  CDevelopParams params;
  // The values set from here on differ from the defaults, so a reader that reset a field instead
  // of leaving it alone would be noticed. They cover plain groups, a curve channel, a nested
  // lighting field, a list entry and the platform.
  params.Exposure->Exposure = 1.25;
  params.WhiteBalance->Temperature = 3000;
  params.ToneCurves->Channels[2].Gamma = 0.5;
  params.Lighting->Simple.Shadows = 0.75;
  params.Crop->ProportionOrientation = 1;
  params.SkinTune->Version = 3;
  params.TuningBrushes.Entries[0].Exposure = 0.5;
  params.TuningBrushes.Active = 1;
  params.Platform = 0;
  // A copy taken before reading, so that the whole record can be compared and not just the fields
  // set above.
  const CDevelopParams before(params);
  DevelopGroupMask mask;
  // The text is well formed and has one key that belongs to no group: reading succeeds, yet no
  // flag may remain in the mask.
  ASSERT_EQ(Read(Settings({Int("Unrelated.Key", 1)}), params, mask), 1);
  EXPECT_EQ(mask.Pack(), 0u);
  // The only writes of an empty text are the fixed ones: curves flag, style values, colour
  // profile, red eyes (all at their defaults here).
  EXPECT_EQ(params.Lighting->HasCurves, 0);
  // Reading cleared this flag, so it is put back by hand before the comparison. Every other
  // difference that IsEqual can see then counts as a failure.
  params.Lighting->HasCurves = 1;
  EXPECT_TRUE(params.IsEqual(before));
  // The version and the orientation are also checked directly, so the test does not depend on
  // IsEqual looking at them.
  EXPECT_EQ(params.SkinTune->Version, 3);
  EXPECT_EQ(params.Crop->ProportionOrientation, 1);
}

// A text that cannot be parsed must fail before anything is written, so the caller keeps the
// settings and the mask it had.
TEST_F(DevelopSettingsTest, UnparsableTextChangesNothing) {
  CDevelopParams params;
  params.Exposure->Exposure = 2.0;
  DevelopGroupMask mask;
  // Sets every flag, so a reader that cleared the mask before parsing would be caught by the last
  // check.
  mask.SetAll(1);
  EXPECT_EQ(Read(u"<command", params, mask), 0);
  // A text of no characters is a failure too. Settings({}) is different: it is a valid text
  // without elements, and FixedValuesWhenMissing reads it with result 1.
  EXPECT_EQ(Read(u"", params, mask), 0);
  EXPECT_EQ(params.Exposure->Exposure, 2.0);
  EXPECT_EQ(mask.Pack(), DevelopGroupMask().Pack());
}

// Each rule is a small text of its own, read into fresh settings, so its outcome depends on the
// keys listed with it and on the defaults.
TEST_F(DevelopSettingsTest, GroupRules) {
  // The check sees both results of a read, because many rules are about a value that is stored
  // while the group's flag stays clear, or the reverse.
  struct Rule {
    const char* name;
    std::vector<std::u16string> text;
    std::function<bool(const CDevelopParams&, const DevelopGroupMask&)> check;
  };
  const Rule rules[] = {
      {"Exposure.Active alone sets no flag and stamps no version",
       {Int("Exposure.Active", 1), Int("Exposure.Version", 3)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // Active is stored although the mask stays empty, so a caller going by the mask does not
         // see this group as carried. The text's version 3 does not reach the field.
         return m.Pack() == 0 && p.Exposure->Active == 1 && p.Exposure->Version == 9;
       }},
      {"one Exposure field sets its own flag",
       {Int("Exposure.Vibrance", 5)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // The exposure group has a flag for each field instead of one for all, so a text can
         // carry vibrance without claiming the exposure value.
         return m.ExposureVibrance && !m.ExposureExposure && p.Exposure->Version == 9;
       }},
      {"known profile, active",
       {String("ColorProfile.ProfileName", "AdobeRGB1998.icc"), Int("ColorProfile.Active", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // A known name and an active group are both needed. The next three rules each break one
         // of these conditions.
         return m.ColorProfile && p.ColorProfile->Active == 1 &&
                std::u16string(p.ColorProfile->ProfileName) == u"AdobeRGB1998.icc";
       }},
      {"known profile, inactive",
       {String("ColorProfile.ProfileName", "AdobeRGB1998.icc"), Int("ColorProfile.Active", 0)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // An inactive profile is not just switched off: its name is dropped as well, so no unused
         // name stays behind in the settings.
         return !m.ColorProfile && p.ColorProfile->Active == 0 && p.ColorProfile->ProfileName[0] == 0;
       }},
      {"a camera profile outside the four",
       {String("ColorProfile.ProfileName", "Camera Standard.dcp"), Int("ColorProfile.Active", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // The text says active, but the name is not one of the four that IsKnownColorSpaceProfile
         // accepts, so the group is reset and flagged as not carried.
         return !m.ColorProfile && p.ColorProfile->Active == 0 && p.ColorProfile->ProfileName[0] == 0;
       }},
      {"profile names compare case-sensitively",
       {String("ColorProfile.ProfileName", "prophoto.icm"), Int("ColorProfile.Active", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) { return !m.ColorProfile && p.ColorProfile->Active == 0; }},
      {"camera curves selected by their Active key, whatever its value",
       {Int("CameraCurves.Active", 0), Int("CameraCurves.RGBNodeCount", 2),
        Array("float-array", "CameraCurves.RGBNodesX", {"0", "1"}), Int("BrightnessContrastCurves.Active", 0),
        Int("CameraCurves.GWhitePoint", 200), Int("LensDistortion.bActive", 1),
        Int("LensDistortion.bLegacyScaleCalculation", 0)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // Both Active keys say 0, and still the camera curves are taken and made active: the
         // presence of CameraCurves.Active decides, not its value.
         const CurveSetGroup& c = *p.BrightnessContrastCurves;
         // Channel 2 is green, where GWhitePoint belongs. The last condition reaches into another
         // group: the text gives bLegacyScaleCalculation as 0 and it has to come back as 1, so the
         // camera curves also bring in the legacy lens scaling.
         return m.BrightnessContrastCurves && c.Active == 1 && c.UseLegacyCameraCurve == 1 && c.Channels[0].NodeCount == 2 &&
                c.Channels[2].WhitePoint == 200 && p.LensDistortion->bLegacyScaleCalculation == 1;
       }},
      {"old noise settings are converted",
       {Float("NoiseReduction.Luma", "0.4"), Float("NoiseReduction.Color", "0.4")},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // With neither a luma strength nor a version the settings count as old: luma is halved,
         // 0.4 to 0.2, colour is multiplied by 0.75, and the missing strength becomes 0.5. The
         // colour check repeats the product because it compares exactly, and 0.4 * 0.75 need not
         // be the same double as 0.3.
         return p.NoiseReduction->Luma == 0.2 && p.NoiseReduction->Color == 0.4 * 0.75 &&
                p.NoiseReduction->LumaStrength == 0.5 && p.NoiseReduction->Version == 9;
       }},
      {"a luma strength marks new noise settings",
       {Float("NoiseReduction.Luma", "0.4"), Float("NoiseReduction.LumaStrength", "0.9"), Int("NoiseReduction.Version", 2)},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // Version 2 does not matter once LumaStrength is present: luma stays 0.4 instead of being
         // halved. In the next rule version 6 has the same effect without a strength.
         return p.NoiseReduction->Luma == 0.4 && p.NoiseReduction->LumaStrength == 0.9;
       }},
      {"new noise settings by version",
       {Float("NoiseReduction.Color", "0.4"), Int("NoiseReduction.Version", 6)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.NoiseReduction->Color == 0.4; }},
      {"EQ point count above 16",
       {Int("Lighting.TonalLift.NumEQPoints", 20), Array("float-array", "Lighting.TonalLift.BrighteningEQPoints", Numbers(16, 1)),
        Array("float-array", "Lighting.TonalLift.DarkeningEQPoints", Numbers(16, 1))},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // The count 20 is cut to 16, the size of the arrays, whose values run from 0 to 15. The
         // count and both arrays are present, so the group is carried.
         return p.Lighting->TonalLift.NumEQPoints == 16 && p.Lighting->TonalLift.DarkeningEQPoints[15] == 15.0 && m.Lighting;
       }},
      {"EQ points count only together",
       {Int("Lighting.TonalLift.NumEQPoints", 3), Array("float-array", "Lighting.TonalLift.BrighteningEQPoints", Numbers(3, 1))},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // The darkening points are missing. The count is stored all the same, but the flag stays
         // clear, because the count and the two arrays make one unit.
         return p.Lighting->TonalLift.NumEQPoints == 3 && !m.Lighting && p.Lighting->Version == 9;
       }},
      {"a lighting key without curves",
       {Float("Lighting.Simple.Shadows", "0.5")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) { return p.Lighting->HasCurves == 0 && m.Lighting; }},
      {"curves of 255 values are not curves",
       {Array("float-array", "Lighting.BrighteningCurve", Numbers(255, 0, 2)),
        Array("float-array", "Lighting.DarkeningCurve", Numbers(256, 0, 2))},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // One value short of 256 is enough to refuse the curves as a pair, even though the
         // darkening curve is complete. The 255 values that did arrive are still stored, which
         // index 254 shows, but neither HasCurves nor the group's flag is set.
         return p.Lighting->HasCurves == 0 && p.Lighting->BrighteningCurve[254] == 2.0 && !m.Lighting;
       }},
      {"old HSL settings get mode 0",
       {Int("AdvancedHSL.Active", 1), Int("AdvancedHSL.Version", 5)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.AdvancedHSL->Mode == 0 && p.AdvancedHSL->Version == 9; }},
      {"old HSL settings keep a mode they carry",
       {Int("AdvancedHSL.Mode", 3)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.AdvancedHSL->Mode == 3; }},
      {"a crop without orientation",
       {Float("Crop.Left", "0.2")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) { return p.Crop->ProportionOrientation == -1 && m.Crop; }},
      {"the style's reading-only flags",
       {Int("Style.EnableGradientMap", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // Style parts have separate flags, so a gradient map does not claim that cross-processing
         // was carried.
         return m.StyleGradientMap && !m.StyleCrossProcess && p.Style->Version == 9 && p.Style->EnableGradientMap == 1;
       }},
      {"style version only with cross-processing",
       {Float("Style.CrossProcessStrength", "0.5"), Int("CrossProcess.Version", 1)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // The strength sets the cross-processing flag and no other. The version comes from a key
         // with the prefix CrossProcess instead of Style and still ends as 9.
         return m.StyleCrossProcess && !m.StylePhotoEffect && p.Style->Version == 9;
       }},
      {"skin tune keeps the version it read",
       {Int("SkinTune.Glow", 5), Int("SkinTune.Version", 4)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) { return m.SkinTune && p.SkinTune->Version == 4; }},
      {"skin tune without version",
       {Int("SkinTune.Glow", 5)},
       [](const CDevelopParams& p, const DevelopGroupMask&) { return p.SkinTune->Version == -1; }},
      {"lens record only with the group's flag",
       {String("LensDistortion.AutoLensCorrectionParams.m_strLensModel", "x")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // A key inside the lens record does not make the group count as carried, and without that
         // flag the record is not read, so the model in the text is dropped.
         return !m.LensDistortion && p.LensDistortion->AutoLensCorrectionParams->m_strLensModel == u"";
       }},
      {"a list without its Active key reads no entry",
       {Int("DetailBrushes.[1].Enabled", 1), Int("DetailBrushes.[1].Sharpness", 5)},
       [](const CDevelopParams& p, const DevelopGroupMask& m) {
         // Enabling an entry is not enough: without the list's own Active key the reader does not
         // look at the entries, so even Enabled stays 0.
         return !m.DetailBrushes && p.DetailBrushes.Entries[1].Enabled == 0 && p.DetailBrushes.Entries[1].Sharpness == 0;
       }},
      {"missing strokes are skipped",
       {Int("DetailGradients.Active", 1), Int("DetailGradients.[6].Enabled", 1), Int("DetailGradients.[6].NumStrokes", 3),
        String("DetailGradients.[6][2]", "third"), String("DetailGradients.[6][3]", "past the count")},
       [](const CDevelopParams& p, const DevelopGroupMask&) {
         // With a count of 3 the indexes 0 to 2 are tried. Only 2 is there, and it becomes the
         // first stroke instead of leaving two empty ones before it. Index 3 lies past the count
         // and is not read.
         return p.DetailGradients.Entries[6].Strokes == std::vector<CString>{u"third"};
       }},
      {"clone and heal strokes only with its Active key",
       {Int("CloneHealBrushes.NumStrokes", 1), String("CloneHealBrushes.[0]", "x")},
       [](const CDevelopParams& p, const DevelopGroupMask& m) { return !m.CloneHeal && p.CloneHeal->Strokes.empty(); }},
  };
  // Numbers the seeds rule-0, rule-1 and so on, which gives each rule's text a name of its own.
  int seed = 0;
  for (const Rule& rule : rules) {
    // Settings and mask are new for each rule, so nothing that an earlier text wrote can make a
    // later rule pass.
    CDevelopParams params;
    DevelopGroupMask mask;
    DevelopFuzzSeed(("rule-" + std::to_string(seed++)).c_str(), Settings(rule.text));
    ASSERT_EQ(Read(Settings(rule.text), params, mask), 1) << rule.name;
    EXPECT_TRUE(rule.check(params, mask)) << rule.name;
  }
}

// Some fields do not keep their old value when the text lacks them but are set to a fixed one.
// This is the counterpart of MissingValuesLeaveTheirFieldsAlone, where those fields were at their
// defaults already.
TEST_F(DevelopSettingsTest, FixedValuesWhenMissing) {
  CDevelopParams params;
  // 5 is none of the expected results, so each check below can pass only if the reader wrote the
  // field.
  params.Style->PhotoEffectBlendMode = 5;
  params.Style->AddColorColor = 5;
  params.Style->GradientMapColorDark = 5;
  params.Style->GradientMapColorLight = 5;
  params.RedEye->EyePositions = {{0.5, 0.5}};
  params.RedEye->EyeSizes = {0.1};
  params.ColorProfile->Active = 1;
  params.ColorProfile->SetProfileName(u"ProPhoto.icm");
  DevelopGroupMask mask;
  // Reading nothing is still a success, so a caller cannot take the result 1 as a promise that its
  // settings are unchanged.
  ASSERT_EQ(Read(Settings({}), params, mask), 1);
  EXPECT_EQ(params.Style->PhotoEffectBlendMode, 0);
  EXPECT_EQ(params.Style->AddColorColor, 0);
  // The two gradient colours fall back to values other than zero, so clearing the style fields to
  // 0 would not be a correct replacement.
  EXPECT_EQ(params.Style->GradientMapColorDark, 0xFF0000);
  EXPECT_EQ(params.Style->GradientMapColorLight, 0x7CFF);
  // Positions and sizes describe the same eyes by index and have to be emptied together.
  EXPECT_TRUE(params.RedEye->EyePositions.empty());
  EXPECT_TRUE(params.RedEye->EyeSizes.empty());
  // The profile set above was active and known, and is still removed: a text without a profile
  // means none, not the earlier one.
  EXPECT_EQ(params.ColorProfile->Active, 0);
  EXPECT_EQ(params.ColorProfile->ProfileName[0], 0);
}

// Counts in a text are just numbers and can exceed both the values present and the room in the
// field. Each must be held to the field's size, without writing into the neighbouring fields.
TEST_F(DevelopSettingsTest, OversizedCountsStayInTheirFields) {
  // 400 values, more than the longest field here takes. Each value equals its index, so the last
  // one kept shows where the reader stopped: 255 at index 255.
  const std::vector<std::string> many = Numbers(400, 1);
  CDevelopParams params;
  // Guard values in the fields after each array.
  params.AdvancedHSL->BrightnessSliders[0] = 77;
  // No key in the text below names this count or the slider above, so a changed guard can come
  // only from a write that ran past its own array.
  params.AdvancedHSL->NumSaturationNodes = 2;
  DevelopGroupMask mask;
  // The limits are tried in several ways: counts without matching arrays, arrays longer than their
  // fields, two arrays that also state a count far above their 400 values, a negative count,
  // strings of more than 300 characters, and stroke counts of 2147483647 with one stroke or none
  // behind them.
  const std::u16string text = Settings({
      Int("ToneCurves.RGBNodeCount", 100000),
      Array("float-array", "ToneCurves.RNodesX", many),
      Array("float-array", "ToneCurves.RNodesY", many, 1 << 30),
      Array("int-array", "AdvancedHSL.SaturationSliders", many),
      Array("int-array", "AdvancedHSL.HueCurve", many),
      Array("float-array", "AdvancedHSL.HueNodesX", many),
      Int("AdvancedHSL.iNumBrightnessNodes", -4),
      Array("int-array", "AdvancedBlackAndWhite.BrightnessBandValues", many),
      Array("float-array", "Lighting.BrighteningCurve", many),
      Array("float-array", "Lighting.DarkeningCurve", many),
      Int("Lighting.TonalLift.NumEQPoints", 1000),
      Array("float-array", "Lighting.TonalLift.BrighteningEQPoints", many),
      Array("float-array", "Lighting.TonalLift.DarkeningEQPoints", many),
      Int("RedEye.EyeCount", 100000000),
      Array("float-array", "RedEye.EyePositionsX", many, 100000000),
      Array("float-array", "RedEye.EyePositionsY", many),
      String("ColorProfile.ProfileName", "AdobeRGB1998.icc" + std::string(300, 'x')),
      String("Platform", std::string(300, 'W')),
      Int("TuningBrushes.Active", 1),
      Int("TuningBrushes.[0].Enabled", 1),
      Int("TuningBrushes.[0].NumStrokes", 2147483647),
      String("TuningBrushes.[0][0]", "Invert"),
      Int("CloneHeal.Active", 1),
      Int("CloneHealBrushes.NumStrokes", 2147483647),
  });
  ASSERT_EQ(Read(text, params, mask), 1);
  // The RGB channel has a count and no arrays, so the key's 100000 is used but held to 256. The
  // red channel's 256 comes from its arrays of 400.
  EXPECT_EQ(params.ToneCurves->Channels[0].NodeCount, 256);
  EXPECT_EQ(params.ToneCurves->Channels[1].NodeCount, 256);
  EXPECT_EQ(params.ToneCurves->Channels[1].NodesX[255], 255.0);
  EXPECT_EQ(params.ToneCurves->Channels[1].NodesY[255], 255.0);
  EXPECT_EQ(params.ToneCurves->Channels[2].NodeCount, 2);  // the next channel is untouched
  // The eight sliders take the values 0 to 7 and the other 392 are dropped.
  EXPECT_EQ(params.AdvancedHSL->SaturationSliders[7], 7);
  EXPECT_EQ(params.AdvancedHSL->BrightnessSliders[0], 77);
  EXPECT_EQ(params.AdvancedHSL->HueCurve[255], 255);
  // The count follows the values that were stored, 256, and not the 400 that the text holds.
  EXPECT_EQ(params.AdvancedHSL->iNumHueNodes, 256);
  // A negative count is raised to 0, so that loops and sizes built on it stay valid.
  EXPECT_EQ(params.AdvancedHSL->iNumBrightnessNodes, 0);
  EXPECT_EQ(params.AdvancedHSL->NumSaturationNodes, 2);
  // The text has no tint key, so 0 shows that the 400 band values stopped at the end of their own
  // array.
  EXPECT_EQ(params.AdvancedBlackAndWhite->TintAmount, 0);
  EXPECT_EQ(params.Lighting->HasCurves, 1);  // the rest past 256 is ignored
  EXPECT_EQ(params.Lighting->TonalLift.NumEQPoints, 16);
  EXPECT_EQ(params.Lighting->TonalLift.DarkeningEQPoints[15], 15.0);
  // Still 1 with no key for it in the text, so the 400 EQ points did not run into this flag
  // either.
  EXPECT_EQ(params.Lighting->TonalLift.IsAutoBrightenCurve, 1);
  // The eye lists grow with the count, so the limit MaxEyes is also what keeps a count of
  // 100000000 from asking for a huge allocation.
  EXPECT_EQ(params.RedEye->EyePositions.size(), size_t(RedEyeGroup::MaxEyes));
  EXPECT_EQ(params.RedEye->EyePositions[255].x, 255.0);
  EXPECT_EQ(params.RedEye->EyePositions[255].y, 255.0);
  // The text has no sizes, yet the list is as long as the positions, so an index that is valid for
  // one list is valid for the other.
  EXPECT_EQ(params.RedEye->EyeSizes.size(), size_t(RedEyeGroup::MaxEyes));
  // Cut to the field and terminated, then refused as no known profile.
  EXPECT_EQ(params.ColorProfile->ProfileName[0], 0);
  // The long name begins with a known one. It is refused all the same, since the whole name has to
  // match and not just its start.
  EXPECT_EQ(params.ColorProfile->Active, 0);
  // A text of 300 letters is neither of the two platform names, so the value stays at 1.
  EXPECT_EQ(params.Platform, 1);
  // A count of 2147483647 with a single stroke present gives a list of one: the list grows with
  // the strokes found and not with the number claimed.
  EXPECT_EQ(params.TuningBrushes.Entries[0].Strokes.size(), 1u);
  EXPECT_TRUE(params.CloneHeal->Strokes.empty());
}

// Just the exact texts "Mac" and "Windows" change the platform, to 0 and 1. Anything else, other
// spellings of the case included, leaves the old value.
TEST_F(DevelopSettingsTest, PlatformTexts) {
  // Where a text should work, before is the opposite of the expected value, so the change is
  // visible. For "mac" and "WINDOWS" it is the opposite of what a comparison that ignores case
  // would store.
  struct {
    const char* text;
    int32_t before, after;
  } cases[] = {{"Mac", 1, 0}, {"Windows", 0, 1}, {"mac", 1, 1}, {"Linux", 0, 0}, {"WINDOWS", 0, 0}};
  for (const auto& c : cases) {
    CDevelopParams params;
    params.Platform = c.before;
    DevelopGroupMask mask;
    ASSERT_EQ(Read(Settings({String("Platform", c.text)}), params, mask), 1);
    EXPECT_EQ(params.Platform, c.after) << c.text;
    // The platform is not a group with a flag, so even an accepted text leaves the mask empty.
    EXPECT_EQ(mask.Pack(), 0u);
  }
}

TEST_F(DevelopSettingsTest, KnownColorSpaceProfiles) {
  for (const char16_t* name : {u"sRGB Color Space Profile.icm", u"ProPhoto.icm", u"ColorMatchRGB.icc", u"AdobeRGB1998.icc"})
    EXPECT_TRUE(IsKnownColorSpaceProfile(name));
  // Near misses of the accepted names: a shortened name, one with a space at the end and one in
  // lower case. The comparison neither trims nor folds case, and an empty name is not known
  // either.
  for (const char16_t* name : {u"", u"sRGB.icm", u"ProPhoto.icm ", u"adobergb1998.icc"})
    EXPECT_FALSE(IsKnownColorSpaceProfile(name));
  // A null name is answered with false, so callers need not check for it first.
  EXPECT_FALSE(IsKnownColorSpaceProfile(nullptr));
}

}  // namespace
