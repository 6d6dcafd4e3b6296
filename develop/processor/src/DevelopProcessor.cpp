/*
 * Creates the develop processor, keeps its source record and caches in step, and runs one develop.
 * SetSource comes before Run: it compares the new record with the old one, releases the cache
 * slots that no longer fit and then adopts the record. Run picks the working image and one of five
 * develop paths from the record's RenderMode, then adds the finishing effects and sets the alpha.
 * The parameters of each run are kept in m_keptParams after the image is done.
 */
#include "DevelopProcessor.h"

#include <new>

#include "AdvancedColorProcessor.h"
#include "Demosaik.h"
#include "DevelopSettingsChecks.h"
#include "DibOps.h"

// If there is no memory for the object, out ends up null, so callers must test it. Allocations
// made inside the constructor can still throw.
void CDevelopProcessor::Create(std::unique_ptr<CDevelopProcessor>& out) {
  out.reset(new (std::nothrow) CDevelopProcessor());
}

// The two count tables are allocated without being cleared, so their entries have no defined value
// until they are written.
CDevelopProcessor::CDevelopProcessor()
    : m_keptParams(std::make_unique<CDevelopParams>(0)),
      m_darkeningCounts(new int32_t[256 * 256]),
      m_brighteningCounts(new int32_t[256 * 256]) {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64, DIB_FORMAT_GREY8, DIB_FORMAT_GREY16};
  m_keptRect = RECT{0, 0, 0, 0};
  m_advancedColor = std::make_unique<CAdvancedColorProcessor>();
  m_lightCurve.SetPerceptualMode(1);
  m_demosaic = std::make_unique<CDemosaik>();
  SetCloneHealCacheRef(m_cloneHealCache, new CCloneHealCacheMgr());
  m_lightAnalysisParams = std::make_unique<CDevelopParams>(0);
  m_keptDemosaicedBit = 0;
  AlphaMode = 3;
}

CDevelopProcessor::~CDevelopProcessor() {
  // The big tables first; the filters, the caches, the kept parameters and the source record
  // follow in the reverse order of their declaration.
  m_toneCurveTable.reset();
  m_darkeningCounts.reset();
  m_brighteningCounts.reset();
  m_demosaic.reset();
  m_advancedColor.reset();
  m_localExposureTable.reset();
}

void CDevelopProcessor::ReleaseSource() {
  Source.Release();
  m_localContrast.ReleaseSource();
}

// Slots 2 and 3 survive only a switch to mode 2, slots 0 and 1 only mode 3, slot 4 only mode 4,
// and slot 5 modes 1, 2 and 4. Entering mode 2, for example, releases 0, 1 and 4. Every comparison
// needs the old record, so the assignment must stay last.
void CDevelopProcessor::SetSource(const RAWDevelopSource& record) {
  const int32_t mode = record.RenderMode, current = m_source.RenderMode;
  if (mode != 2) {
    m_cache[2].Release();
    m_cache[3].Release();
    m_unsharpMask.ClearCaches();
  }
  if (mode != 3) {
    m_cache[0].Release();
    m_cache[1].Release();
  }
  if (mode != 4) m_cache[4].Release();
  if (mode < 1 || mode > 4 || mode == 3) m_cache[5].Release();
  // Local contrast drops its caches on entering or leaving mode 3, but not on a repeated call in
  // the same mode.
  if ((mode == 3 || current == 3) && mode != current) m_localContrast.ClearCaches();
  const SIZE third = m_source.ThirdImage.IsNull() ? SIZE{0, 0} : m_source.ThirdImage->GetSize();
  if (third.cx != m_secondKeptSize.cx || third.cy != m_secondKeptSize.cy) {
    m_localContrast.ClearCaches();
    m_secondKeptSize = third;
  }
  const RECT& a = record.SourceRect;
  const RECT& b = m_source.SourceRect;
  if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) {
    m_cache[2].Release();
    m_cache[5].Release();
    m_cache[4].Release();
    m_unsharpMask.ClearCaches();
  }
  // Going from reduced 8-bit work to a high bit depth image resets the caches, so that results
  // kept from the reduced develop are not reused.
  if (!record.ReduceTo8Bits && m_source.ReduceTo8Bits && !record.FirstImage.IsNull() &&
      record.FirstImage->IsHighBitDepth())
    ResetCaches();
  m_source = record;
}

// Parameters of another type give an empty result and leave the kept ones alone. A develop that
// yields no image still replaces them.
CDIBHandle& CDevelopProcessor::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* filterParams) {
  out.Release();
  CDevelopParams* params = dynamic_cast<CDevelopParams*>(filterParams);
  if (!params) return out;
  const int32_t mode = m_source.RenderMode;
  const bool finalWithCA = m_source.FinalRender && NeedsChromaticAberration(*params);
  // Mode 4, and a final mode 2 with both colour fringes and lighting, work on an image from the
  // record. The passed source must still be non-empty, or no develop runs.
  CDIBHandle working = source;
  if (mode == 4)
    working = m_source.ThirdImage;
  else if (mode == 2 && finalWithCA && IsLightingActive(*params))
    working = m_source.FirstImage;

  DetectParameterChanges(*params, working);
  // An inactive exposure group counts as 0.0. Switching on a group set to 1.5 therefore
  // invalidates the light analysis, while switching on one set to 0.0 does not.
  auto exposureOf = [](const CDevelopParams& p) { return p.Exposure->Active ? p.Exposure->Exposure : 0.0; };
  if (exposureOf(*m_lightAnalysisParams) != exposureOf(*params)) m_lightAnalysisValid = 0;

  if (!source.IsNull()) {
    CDIBHandle result;
    // Modes 2 and 3 move to the full develop when a final render needs steps tested here, and
    // SecondImage is released first. A mode outside 0 to 4 matches no branch and leaves the result
    // empty.
    bool full = mode == 0;
    if (mode == 2 && finalWithCA && IsLightingActive(*params)) {
      m_source.SecondImage.Release();
      full = true;
    } else if (mode == 3 && m_source.FinalRender &&
               (NeedsChromaticAberration(*params) ||
                (params->PostCropVignette->Active && params->PostCropVignette->Strength != 0.0) ||
                (params->CloneHeal->Active && !params->CloneHeal->Strokes.empty()))) {
      m_source.SecondImage.Release();
      full = true;
    }
    if (full)
      RunFullDevelop(result, working, *params);
    else if (mode == 1)
      RunRetone(result, working, *params);
    else if (mode == 2)
      RunCachedTone(result, working, *params);
    else if (mode == 3)
      RunToneFirst(result, working, *params);
    else if (mode == 4)
      RunBrushArea(result, working, *params);
    out = result;
  }
  if (!out.IsNull()) {
    CDIBHandle finished;
    ApplyFinishingEffects(finished, out, params, out->GetSize());
    out = finished;
  }
  // These two formats carry alpha, which is set to fully opaque after the finishing effects.
  if (!out.IsNull() && (out->GetFormat() == DIB_FORMAT_RGBA64 || out->GetFormat() == DIB_FORMAT_BGRA32))
    SetDIBAlpha(out, 1.0f);
  *m_keptParams = *params;
  return out;
}
