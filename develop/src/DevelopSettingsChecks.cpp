/*
 * Answers, for one set of develop settings, which processing stages have work to do and whether
 * two sets would give the same tone result. A typical check tests a group's Active flag first and
 * then looks for a value that differs from neutral, returning 1 or 0. The small helpers in the
 * unnamed namespace hold conditions that several public checks share, so a change there moves more
 * than one answer. Nothing is cached, and the group pointers are dereferenced without a test, so
 * they must be set. The last function copies chosen settings into a parameter block for a later
 * tuning step.
 */
#include "DevelopSettingsChecks.h"

#include "DevelopParams.h"
#include "FilterParams.h"
#include "RAWDevelopSource.h"

namespace {

// True only for the straight line from (0,0) to (1,1) with gamma exactly 1. A third node makes the
// curve count as changed even when it lies on the diagonal. Nodes 0 and 1 are read even if
// NodeCount is below 2, so they must hold the end points for an identity curve.
bool CurveIsIdentity(const CurveChannel& c) {
  return c.Gamma == 1.0 && c.NodeCount <= 2 && c.NodesX[0] == 0.0 && c.NodesY[0] == 0.0 && c.NodesX[1] == 1.0 &&
         c.NodesY[1] == 1.0;
}

bool AnyNonZero(const int32_t* values, int n) {
  for (int i = 0; i < n; ++i)
    if (values[i] != 0) return true;
  return false;
}

bool AnyNonZero(const double* values, int n) {
  for (int i = 0; i < n; ++i)
    if (values[i] != 0.0) return true;
  return false;
}

// Flip counts for a RAW source in both modes, Orientation only when orientationCounts is set. A
// source that is not RAW gives false whatever its other fields hold.
bool RawOrientationChanges(const CDevelopParams&, const RAWDevelopSource& s, bool orientationCounts) {
  return s.IsRAW && (s.RAWInput.Flip != 0 || (orientationCounts && s.RAWInput.Orientation != 0));
}

// The settings that move, bend or cut the picture. Vignette and chromatic aberration are left out
// because they leave the frame as it is; NeedsGeometryStage adds them itself.
bool FrameTerms(const CDevelopParams& p) {
  return (p.Rotation->Active && (p.Rotation->Rotate90 != 0 || p.Rotation->StraightenAngle != 0.0)) ||
         IsPerspectiveActive(p) || IsLensDistortionActive(p) || IsCropActive(p);
}

// Sharpening active or a detail list active, and then a sharpening amount or a detail entry
// with the sharpness kind asked for.
bool SharpensWith(const CDevelopParams& p, int kind) {
  const bool lists = p.DetailBrushes.Active || p.DetailGradients.Active || p.DetailRadialGradients.Active;
  if (!p.Sharpening->Active && !lists) return false;
  // Amount counts even while the sharpening group is off, as long as one detail list is active:
  // Amount 25 with only DetailBrushes active gives true.
  return p.Sharpening->Amount != 0 || p.DetailBrushes.HasSetting(kind) || p.DetailGradients.HasSetting(kind) ||
         p.DetailRadialGradients.HasSetting(kind);
}

}  // namespace

int32_t NeedsChromaticAberration(const CDevelopParams& p) {
  const ChromaticAberrationGroup& ca = *p.ChromaticAberration;
  // Manual correction is tested first; if it is off or all zero, the automatic lens correction
  // below can still ask for the stage.
  if (ca.bActive && (ca.nRedCyan != 0 || ca.nBlueYellow != 0 || ca.nDefringeStrength != 0)) return 1;
  const LensDistortionGroup& lens = *p.LensDistortion;
  // The parameter pointer may be null with auto correction enabled, so it has to be tested before
  // m_bDoTCA is read.
  return lens.bActive && lens.bIsAutoCorrectionEnabled && lens.AutoLensCorrectionParams &&
                 lens.AutoLensCorrectionParams->m_bDoTCA
             ? 1
             : 0;
}

// The uncropped frame is exactly Left 0, Top 0, Right 1, Bottom 1. Right = 0.9 with the other
// three at these values is a crop.
int32_t IsCropActive(const CDevelopParams& p) {
  const CropGroup& c = *p.Crop;
  return c.Active && (c.Left != 0.0 || c.Top != 0.0 || c.Right != 1.0 || c.Bottom != 1.0) ? 1 : 0;
}

// One channel that is not the identity is enough; an active group with only straight curves gives
// 0.
int32_t AreToneCurvesActive(const CDevelopParams& p) {
  if (!p.ToneCurves->Active) return 0;
  for (const CurveChannel& c : p.ToneCurves->Channels)
    if (!CurveIsIdentity(c)) return 1;
  return 0;
}

// Goes through NeedsSharpnessChange, not NeedsSharpening, so it looks for detail entries of kind
// SettingSharpness instead of the positive kind.
int32_t NeedsDetailStage(const CDevelopParams& p) {
  const NoiseReductionGroup& n = *p.NoiseReduction;
  return NeedsSharpnessChange(p) || (n.Active && (n.Luma != 0.0 || n.Color != 0.0)) ? 1 : 0;
}

// Wider than ChangesImageFrame: a vignette or a colour fringe correction needs this stage although
// the frame stays the same.
int32_t NeedsGeometryStage(const CDevelopParams& p, const RAWDevelopSource& s) {
  return RawOrientationChanges(p, s, true) || FrameTerms(p) || IsVignetteActive(p) || NeedsChromaticAberration(p)
             ? 1
             : 0;
}

int32_t ChangesImageFrame(const CDevelopParams& p, const RAWDevelopSource& s) {
  return RawOrientationChanges(p, s, true) || FrameTerms(p) ? 1 : 0;
}

// Differs from ChangesImageFrame only for RAW sources. With Orientation nonzero, Flip 0 and no
// frame settings, that function gives 1 and this one 0.
int32_t ChangesImageFrameIgnoringOrientation(const CDevelopParams& p, const RAWDevelopSource& s) {
  return RawOrientationChanges(p, s, false) || FrameTerms(p) ? 1 : 0;
}

int32_t AreColorAdjustmentsActive(const CDevelopParams& p) {
  const ExposureGroup& e = *p.Exposure;
  // Treatment 1 is a colour change by itself, with vibrance and saturation both at 0. If nothing
  // here applies, the HSL group still decides.
  if (e.Active && (e.Treatment == 1 || e.Vibrance != 0 || e.Saturation != 0)) return 1;
  const AdvancedHSLGroup& h = *p.AdvancedHSL;
  if (!h.Active) return 0;
  return AnyNonZero(h.SaturationCurve, AdvancedHSLGroup::CurveLength) ||
                 AnyNonZero(h.BrightnessCurve, AdvancedHSLGroup::CurveLength) ||
                 AnyNonZero(h.HueCurve, AdvancedHSLGroup::CurveLength) ||
                 AnyNonZero(h.SaturationSliders, AdvancedHSLGroup::SliderCount) ||
                 AnyNonZero(h.BrightnessSliders, AdvancedHSLGroup::SliderCount) ||
                 AnyNonZero(h.HueSliders, AdvancedHSLGroup::SliderCount)
             ? 1
             : 0;
}

// Auto correction is enough even when nCorrection is 0. Unlike NeedsChromaticAberration, this does
// not look at the automatic parameters.
int32_t IsLensDistortionActive(const CDevelopParams& p) {
  const LensDistortionGroup& l = *p.LensDistortion;
  return l.bActive && (l.bIsAutoCorrectionEnabled || l.nCorrection != 0) ? 1 : 0;
}

int32_t IsLightingActive(const CDevelopParams& p) {
  const LightingGroup& l = *p.Lighting;
  if (!l.Active) return 0;
  switch (l.Mode) {
    case 0:
      return l.Simple.Shadows != 0.0 || l.Simple.Midtones != 0.0 || l.Simple.Highlights != 0.0 ? 1 : 0;
    case 1:
      return AnyNonZero(l.TonalLift.BrighteningEQPoints, LightingGroup::MaxEQPoints) ||
                     AnyNonZero(l.TonalLift.DarkeningEQPoints, LightingGroup::MaxEQPoints)
                 ? 1
                 : 0;
    // Mode 2 has no values to compare with neutral, so being active is enough. A mode outside 0 to
    // 2 counts as off.
    case 2:
      return 1;
    default:
      return 0;
  }
}

int32_t IsPerspectiveActive(const CDevelopParams& p) {
  const PerspectiveGroup& g = *p.Perspective;
  return g.Active && (g.Vertical != 0 || g.Horizontal != 0 || g.TrapezoidH != 0 || g.TrapezoidV != 0) ? 1 : 0;
}

int32_t IsRotate90Active(const CDevelopParams& p) { return p.Rotation->Active && p.Rotation->Rotate90 != 0 ? 1 : 0; }

int32_t NeedsSharpening(const CDevelopParams& p) {
  return SharpensWith(p, LocalAdjustmentList::SettingSharpnessPositive) ? 1 : 0;
}

int32_t NeedsSharpnessChange(const CDevelopParams& p) {
  return SharpensWith(p, LocalAdjustmentList::SettingSharpness) ? 1 : 0;
}

int32_t IsStraightenActive(const CDevelopParams& p) {
  return p.Rotation->Active && p.Rotation->StraightenAngle != 0.0 ? 1 : 0;
}

// Coarser than the checks above: an active group asks for the stage even if its values are all
// neutral, and a RAW source asks for it regardless of settings.
int32_t NeedsToneStage(const CDevelopParams& p, const RAWDevelopSource& s) {
  if (s.IsRAW) return 1;
  if (p.Exposure->Active || p.WhiteBalance->Active || p.ColorProfile->Active || p.Lighting->Active ||
      p.ToneCurves->Active || p.AdvancedHSL->Active || p.AdvancedBlackAndWhite->Active || p.SplitTone->Active ||
      p.PostCropVignette->Active || p.SoftFocus->Active || p.Style->Active)
    return 1;
  // The tuning lists are reached only when no group is active; here an entry with any setting is
  // enough.
  return p.TuningBrushes.HasSetting(LocalAdjustmentList::SettingAny) ||
                 p.TuningGradients.HasSetting(LocalAdjustmentList::SettingAny) ||
                 p.TuningRadialGradients.HasSetting(LocalAdjustmentList::SettingAny)
             ? 1
             : 0;
}

int32_t IsVignetteActive(const CDevelopParams& p) { return p.Vignette->Active && p.Vignette->Strength != 0 ? 1 : 0; }

// Compares the same groups whose Active flags NeedsToneStage tests. The tuning brush and gradient
// lists take no part, so a result of 1 says nothing about them.
int32_t AreToneSettingsEqual(const CDevelopParams& a, const CDevelopParams& b) {
  return a.Exposure->IsEqual(*b.Exposure) && a.ColorProfile->IsEqual(*b.ColorProfile) &&
                 a.WhiteBalance->IsEqual(*b.WhiteBalance) && a.ToneCurves->IsEqual(*b.ToneCurves) &&
                 a.Lighting->IsEqual(*b.Lighting) && a.AdvancedHSL->IsEqual(*b.AdvancedHSL) &&
                 a.AdvancedBlackAndWhite->IsEqual(*b.AdvancedBlackAndWhite) && a.SplitTone->IsEqual(*b.SplitTone) &&
                 a.PostCropVignette->IsEqual(*b.PostCropVignette) && a.Style->IsEqual(*b.Style) &&
                 a.SoftFocus->IsEqual(*b.SoftFocus)
             ? 1
             : 0;
}

// Copies only the parts whose flag is nonzero; the fields of the others keep what t held before
// the call.
void FillTuningPartIIIParams(CDevelopTuningPartIIIParams& t, const CDevelopParams& p, int32_t postCropVignette,
                             int32_t clarity, int32_t softFocus) {
  if (clarity) t.m_dClarityStrength = p.Exposure->ClarityStrength;
  if (softFocus) {
    t.m_dSoftFocusStrength = p.SoftFocus->Strength;
    t.m_dSoftFocusBrightness = p.SoftFocus->Brightness;
    t.m_dSoftFocusContrast = p.SoftFocus->Contrast;
    t.m_dSoftFocusTonalWidth = p.SoftFocus->TonalWidth;
  }
  if (postCropVignette) {
    t.m_dVignetteStrength = p.PostCropVignette->Strength;
    t.m_dVignetteRadius = p.PostCropVignette->Radius;
    t.m_dVignetteFeathering = p.PostCropVignette->Feathering;
    t.m_dVignetteRoundness = p.PostCropVignette->Roundness;
  }
  // Only the address is stored, so p must outlive the use of t.
  t.m_pDevelopParams = &p;
  t.Progress = p.Progress;
  t.ProgressData = p.ProgressData;
}
