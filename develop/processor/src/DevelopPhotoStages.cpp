// The stages of the rendered-photo road as far as a RAW develop needs them: the geometry stage
// runs the RAW flip, the camera orientation and the quarter turns of the rotation settings, and
// the tone and colour stage hands RAW images to the RAW stage. Every other need of these stages
// (vignette, lens distortion and colour fringes, perspective, straightening, crop, clone and heal,
// the tone stage of rendered images, the defringe mask) fails the develop with a trace, so that no
// setting is silently passed over.
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "DibFactory.h"
#include "DibResize.h"

namespace {

// Gives every unavailable stage the same way to fail: it records the stage name, writes the trace
// and hands back an empty handle. Returning out lets a caller fail with a single return statement.
CDIBHandle& Missing(CDIBHandle& out, const char*& missing, const char* stage, LPCWSTR trace) {
  missing = stage;
  OutputDebugStringW(trace);
  out.Release();
  return out;
}

}  // namespace

// Builds the new frame in one fixed order, flip first and quarter turn second. An empty result
// means that there was no source, a step failed or an unavailable step was asked for; only the
// last of these sets m_missingStage here.
CDIBHandle& CDevelopProcessor::ApplyGeometry(CDIBHandle& out, CDIBHandle* source, CDevelopParams& params,
                                             int32_t inPlace, int32_t maskMode, int32_t noColourCorrection,
                                             int32_t noOrientation, int32_t repairMode, CloneHealCacheRef,
                                             int32_t) {
  out.Release();
  if (!source || source->IsNull()) return out;
  const RAWDevelopSource& s = m_source;
  // In render mode 3 the camera orientation and the flip wait for the final render, while the
  // quarter turn from the settings applies in every mode.
  const bool orientation = s.IsRAW && !noOrientation && (s.RenderMode != 3 || s.FinalRender);
  int angle90 = 0;
  if (params.Rotation->Active) {
    const int32_t r = params.Rotation->Rotate90;
    angle90 = r == -1 ? -90 : r == 1 ? 90 : r == 2 ? 180 : 0;
  }
  if (orientation) angle90 += s.RAWInput.Orientation;
  // The remainder of a negative number stays negative in C++, hence the added 360. A setting of
  // -90 with orientation 0 becomes 270, and -90 with orientation 90 becomes 0, which skips the
  // rotation.
  angle90 = ((angle90 % 360) + 360) % 360;
  const bool flip = orientation && s.RAWInput.Flip != 0;
  const bool lensOrColour = IsLensDistortionActive(params) || (!noColourCorrection && NeedsChromaticAberration(params));
  const bool repair = repairMode != 0 && params.CloneHeal->Active && !params.CloneHeal->Strokes.empty();
  // This test comes before any pixel work, so a refused develop leaves the caller's image
  // untouched even when inPlace is set. A mask does not fail because of vignette, and a draft in
  // mode 3 does not fail because of crop.
  if ((!maskMode && IsVignetteActive(params)) || lensOrColour || IsPerspectiveActive(params) ||
      IsStraightenActive(params) || repair || ((s.RenderMode != 3 || s.FinalRender) && IsCropActive(params)))
    return Missing(out, m_missingStage, "ApplyGeometry",
                   u"CDevelopProcessor::ApplyGeometry: vignette, lens, perspective, straighten, repair and crop "
                   u"steps are not available\n");

  CDIBHandle w = *source;
  const double P = params.ProgressStart, Q = params.ProgressEnd;
  // The flip has a weight of 0.2 beside 1.0 for the rotation. With both steps and a range of 0 to
  // 60, the flip reports 0 to 10. The test in at() avoids a division by zero when neither step
  // runs.
  const double total = (angle90 ? 1.0 : 0.0) + (flip ? 0.2 : 0.0);
  auto at = [&](double done) { return total > 0.0 ? P + (Q - P) * done / total : P; };
  // Takes over the result of one step. The attributes are carried across because they belong to
  // the image being replaced, and with inPlace the caller's handle follows each step.
  auto step = [&](CDIBHandle next) -> bool {
    if (next.IsNull()) return false;
    next->AddAttributes(w->GetAttributes());
    w = next;
    if (inPlace) *source = w;
    return true;
  };
  // A vertical flip and a quarter turn do not commute, so changing this order would mirror the
  // image along the other axis.
  if (flip && !step(FlipDIB(w, FALSE, TRUE, params.Progress, params.ProgressData, at(0.0), at(0.2)))) return out;
  const double before = flip ? 0.2 : 0.0;
  if (angle90 && !step(RotateDIB90(w, angle90, params.Progress, params.ProgressData, at(before), at(before + 0.3))))
    return out;
  // If no step ran, w is still the caller's image. Without inPlace the caller gets a copy, so that
  // writing to the result cannot change the source.
  if (!inPlace && w == *source) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (!factory) return out;
    CDIBHandle copy;
    factory->CopyDIB(copy, w);
    if (copy.IsNull()) return out;
    w = copy;
  }
  out = w;
  return out;
}

// Brings each mask into the frame of the developed image. Nothing here records that the masks were
// turned, so a second call with the same list would turn them again.
void CDevelopProcessor::TransformLocalAdjustmentMasks(LocalAdjustmentList& list, CDevelopParams& params,
                                                      const RAWDevelopSource& source, int32_t followPending) {
  if (!list.IsActive()) {
    for (LocalAdjustmentEntry& e : list.Entries) e.Mask.Release();
    return;
  }
  int32_t noOrientation = 0;
  // With followPending, a pending value of 1 becomes noOrientation: the mask gets the quarter turn
  // of the settings but not the camera orientation or flip. Other values, or any non-zero value
  // without followPending, leave the list as it is.
  if (followPending) {
    if (list.MaskRotationPending != 0 && list.MaskRotationPending != 1) return;
    noOrientation = list.MaskRotationPending;
  } else if (list.MaskRotationPending != 0) {
    return;
  }
  for (LocalAdjustmentEntry& e : list.Entries) {
    if (!e.Active || !e.Enabled || e.Mask.IsNull()) {
      e.Mask.Release();
      continue;
    }
    // A separate processor does the work, so SetSource does not release this one's caches or
    // replace its source.
    std::unique_ptr<CDevelopProcessor> nested;
    Create(nested);
    CDIBHandle transformed;
    if (nested) {
      nested->SetSource(source);
      CDIBHandle mask = e.Mask;
      // Mask mode, no colour correction and no repair keep those settings from refusing the mask.
      // Lens distortion, perspective, straightening and an applicable crop still do, and the stage
      // name is then copied to this processor.
      nested->ApplyGeometry(transformed, &mask, params, 0, 1, 1, noOrientation, 0, CloneHealCacheRef(), 1);
      if (nested->m_missingStage) m_missingStage = nested->m_missingStage;
    }
    e.Mask = transformed;
  }
}

CDIBHandle& CDevelopProcessor::ApplyCloneHeal(CDIBHandle& out, CDIBHandle, CDevelopParams&, CloneHealCacheRef, SIZE) {
  return Missing(out, m_missingStage, "ApplyCloneHeal",
                 u"CDevelopProcessor::ApplyCloneHeal: clone and heal strokes are not available\n");
}

CDIBHandle& CDevelopProcessor::ApplyToneAndColor(CDIBHandle& result, CDIBHandle source, RECT& region,
                                                 CDevelopParams& params, int32_t argument5, int32_t skipHistograms,
                                                 CDIBHandle baseA, CDIBHandle baseB, int32_t argument9,
                                                 int32_t argument10, int32_t sourceIsRegion, int32_t fullWidth,
                                                 int32_t fullHeight, int32_t noPostCropVignette, int32_t maskOffsetX,
                                                 int32_t maskOffsetY) {
  // The RAW stage takes baseA and baseB after the full size, followed by two empty handles, so the
  // arguments must not be passed on in the order they arrive.
  if (m_source.IsRAW)
    return ApplyRawToneAndColor(result, source, region, params, argument5, skipHistograms, argument9, argument10,
                                sourceIsRegion, fullWidth, fullHeight, baseA, baseB, CDIBHandle(), CDIBHandle(),
                                noPostCropVignette, maskOffsetX, maskOffsetY);
  return Missing(result, m_missingStage, "ApplyToneAndColor",
                 u"CDevelopProcessor::ApplyToneAndColor: the tone stage of rendered images is not available\n");
}

CDIBHandle& CDevelopProcessor::MakeDefringeMask(CDIBHandle& out, const CDIBHandle&, const CDevelopParams&, float,
                                                int32_t) {
  return Missing(out, m_missingStage, "MakeDefringeMask",
                 u"CDevelopProcessor::MakeDefringeMask: the defringe mask is not available\n");
}
