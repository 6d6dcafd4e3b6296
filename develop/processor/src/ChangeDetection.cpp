// What a new parameter set makes stale of the processor's caches, and the reset of all of them.
#include "AutoLensCorrectionParams.h"
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"

namespace {

bool SameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

// A lens group without a record counts as 0, so adding a record whose flag is off is no change
// here.
int32_t DoTCA(const CDevelopParams& p) {
  return p.LensDistortion->AutoLensCorrectionParams ? p.LensDistortion->AutoLensCorrectionParams->m_bDoTCA : 0;
}

}  // namespace

int32_t CDevelopProcessor::GeometryEqual(const CDevelopParams& a, const CDevelopParams& b) {
  return a.Rotation->IsEqual(*b.Rotation) && a.LensDistortion->IsEqual(*b.LensDistortion) &&
                 a.Perspective->IsEqual(*b.Perspective) && a.Crop->IsEqual(*b.Crop) && a.Vignette->IsEqual(*b.Vignette)
             ? 1
             : 0;
}

int32_t CDevelopProcessor::GeometryAndCAEqual(const CDevelopParams& a, const CDevelopParams& b) {
  return a.ChromaticAberration->IsEqual(*b.ChromaticAberration) && GeometryEqual(a, b) ? 1 : 0;
}

// Compares the new set with m_keptParams, so it has to run before the new set is stored there. It
// replaces only the kept sizes and the demosaiced bit; the kept parameters stay as they are.
void CDevelopProcessor::DetectParameterChanges(const CDevelopParams& P, const CDIBHandle& working) {
  const CDevelopParams& K = *m_keptParams;
  const SIZE size = working.IsNull() ? SIZE{0, 0} : working->GetSize();
  // Without a second image the working image's size stands for the source, so a changed working
  // size then counts as a changed source too.
  const SIZE sourceSize = m_source.SecondImage.IsNull() ? size : m_source.SecondImage->GetSize();
  const bool sizeChanged = !SameSize(size, m_keptWorkingSize);
  const bool sourceChanged = !SameSize(sourceSize, m_keptSourceSize);
  const bool toneChanged = !AreToneSettingsEqual(K, P);
  const bool detailChanged = !K.Sharpening->IsEqual(*P.Sharpening) || !K.NoiseReduction->IsEqual(*P.NoiseReduction);
  const bool geometryCAChanged = !GeometryAndCAEqual(K, P);
  const bool redEyeChanged = !K.RedEye->IsEqual(*P.RedEye);
  const bool geometryChanged = !GeometryEqual(K, P);
  const ChromaticAberrationGroup &kc = *K.ChromaticAberration, &pc = *P.ChromaticAberration;
  const bool caChanged = kc.bActive != pc.bActive || kc.nDefringeStrength != pc.nDefringeStrength ||
                         kc.nDefringeRadius != pc.nDefringeRadius || kc.nDefringeColor != pc.nDefringeColor;
  const bool noiseChanged = !K.NoiseReduction->IsEqual(*P.NoiseReduction);
  const bool cloneHealChanged = !K.CloneHeal->IsEqual(*P.CloneHeal);
  const int32_t demosaiced = working.IsNull() ? 0 : int32_t(working->GetAttributes() & DevelopMarkDemosaiced);
  const bool detailEntries = P.HasActiveDetailEntries();
  const bool detailEntriesChanged = detailEntries != K.HasActiveDetailEntries();
  const int32_t tcaOld = DoTCA(K), tcaNew = DoTCA(P);
  // Counts only while the new record asks for TCA; switching TCA itself on or off is caught by
  // comparing tcaOld with tcaNew.
  const bool lensChanged = (K.LensDistortion->bActive != P.LensDistortion->bActive ||
                            K.LensDistortion->bIsAutoCorrectionEnabled != P.LensDistortion->bIsAutoCorrectionEnabled) &&
                           tcaNew;
  // Includes toneChanged, so a change of tone alone drops slots 0 to 4 through the tests below.
  const bool listsChanged = K.TuningBrushes.Active != P.TuningBrushes.Active ||
                            K.TuningGradients.Active != P.TuningGradients.Active ||
                            K.TuningRadialGradients.Active != P.TuningRadialGradients.Active || toneChanged;
  const bool vignetteChanged = K.Vignette->Active != P.Vignette->Active || K.Vignette->Radius != P.Vignette->Radius ||
                               K.Vignette->Strength != P.Vignette->Strength;

  // Slot 5 holds the defringe mask. A new strength or colour reaches it only through the
  // comparison of the whole aberration group; the radius is also tested by itself.
  if (sizeChanged || kc.nDefringeRadius != pc.nDefringeRadius || geometryCAChanged || sourceChanged)
    m_cache[5].Release();
  // Clearing comes before Validate, so after a size, geometry or aberration change Validate meets
  // a cache already emptied. The record's shared buffer is validated but not cleared here.
  if ((sizeChanged || geometryCAChanged || sourceChanged) && !m_cloneHealCache.IsNull()) m_cloneHealCache->Clear();
  if (!m_cloneHealCache.IsNull()) m_cloneHealCache->Validate(&P);
  if (!m_source.SharedBuffer.IsNull()) m_source.SharedBuffer->Validate(&P);
  const ExposureGroup &ke = *K.Exposure, &pe = *P.Exposure;
  // The defringe mask also depends on exposure, white balance and the curves, so a change there
  // drops slot 5 even when size and geometry are the same.
  if (ke.Active != pe.Active || ke.Exposure != pe.Exposure || ke.FillLight != pe.FillLight ||
      ke.HighlightRecovery != pe.HighlightRecovery || !K.WhiteBalance->IsEqual(*P.WhiteBalance) ||
      !K.BrightnessContrastCurves->IsEqual(*P.BrightnessContrastCurves))
    m_cache[5].Release();
  if (listsChanged || geometryCAChanged || redEyeChanged || cloneHealChanged) {
    m_cache[2].Release();
    m_cache[3].Release();
    m_unsharpMask.ClearCaches();
  }
  // With active detail entries in the new set the sharpening caches go on every run, even when
  // nothing differs from the kept set.
  if (noiseChanged || detailEntriesChanged || detailEntries) m_unsharpMask.ClearCaches();
  if (sizeChanged || demosaiced != m_keptDemosaicedBit || sourceChanged) {
    m_cache[2].Release();
    m_unsharpMask.ClearCaches();
  }
  // A defringe change drops slots 0 and 1 for RAW sources only.
  if (sizeChanged || listsChanged || detailChanged || (caChanged && m_source.IsRAW) || vignetteChanged ||
      cloneHealChanged || tcaOld != tcaNew || lensChanged) {
    m_cache[0].Release();
    m_cache[1].Release();
  }
  // Narrower than the geometry test: a new quarter turn drops slot 1, while a new StraightenAngle
  // alone does not pass this condition.
  if (!K.LensDistortion->IsEqual(*P.LensDistortion) || K.Rotation->Active != P.Rotation->Active ||
      K.Rotation->Rotate90 != P.Rotation->Rotate90)
    m_cache[1].Release();
  if (sizeChanged || listsChanged || geometryCAChanged || cloneHealChanged || sourceChanged) m_cache[4].Release();
  // The local-contrast base and the lighting analysis follow the picture's geometry and repairs,
  // so a pure tone change keeps both.
  if (sourceChanged || geometryChanged || cloneHealChanged) {
    m_localContrast.ClearCaches();
    m_lightAnalysisValid = 0;
  }
  // Stored last, because the tests above need the values of the previous run.
  m_keptDemosaicedBit = demosaiced;
  m_keptWorkingSize = size;
  m_keptSourceSize = sourceSize;
}

// The zeroed sizes make the next run with an image count as a size change. The clone and heal
// cache is not touched here.
void CDevelopProcessor::ResetCaches() {
  for (CDIBHandle& slot : m_cache) slot.Release();
  m_localContrast.ClearCaches();
  m_unsharpMask.ClearCaches();
  m_keptWorkingSize = m_secondKeptSize = m_keptSourceSize = SIZE{0, 0};
  m_keptParams->ResetToDefaults(m_source.IsRAW);
  m_lightAnalysisValid = 0;
  m_toneCurveTable.reset();
}
