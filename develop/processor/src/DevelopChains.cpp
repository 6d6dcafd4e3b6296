// The chains of interactive develops (render modes 1 to 4), which keep intermediate images in the
// processor's slots between runs so that a change of one group re-runs only the stages after it:
// re-tone (1), cached tone with the image before the detail stage in slot 2 (2), tone first with
// the geometry last and the image before it in slot 0 (3), and the brush area over a complete
// develop in slot 4 (4), with its develop body. The develop entry asks for none of them.
#include <algorithm>
#include <cmath>

#include "BlendModes.h"
#include "Crop.h"
#include "DevelopGeometryQueries.h"
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "DevelopTuningPartIII.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "DistortionCorrection.h"
#include "LensFunWrapper.h"
#include "DevelopStageHelpers.h"
#include "LocalMaskSet.h"

using namespace develop;

namespace {

// For RAW input this decides in RunRetone whether tone runs in two passes, and in ChainTone
// whether a mask is built between them.
bool NeedsDefringe(const CDevelopParams& p) {
  return p.ChromaticAberration->bActive && p.ChromaticAberration->nDefringeStrength != 0;
}

}  // namespace

// Runs tone and colour over the region by one of three routes: a single call for non-RAW input, a
// single RAW call, or two RAW calls with the defringe mask made between them. twoPasses has no
// effect on non-RAW input. False comes back together with a null out.
bool CDevelopProcessor::ChainTone(CDIBHandle& out, CDIBHandle image, CDevelopParams& params, const RECT& region,
                                  SIZE full, bool twoPasses, int32_t noPostCropVignette, int32_t maskOffsetX,
                                  int32_t maskOffsetY) {
  out.Release();
  if (image.IsNull()) return false;
  const RAWDevelopSource& s = m_source;
  // Only the call that fills out gets this value; the first of two passes is given 1 in its place.
  const int32_t keep = s.ComputeHistograms == 0 ? 1 : 0;
  // An image smaller than the full size holds only the region.
  auto differs = [&](const CDIBHandle& i) { return SameSize(i, full) ? 0 : 1; };
  RECT r = region;
  if (!s.IsRAW) {
    ApplyToneAndColor(out, image, r, params, 0, keep, CDIBHandle(), CDIBHandle(), 1, 1, differs(image), full.cx, full.cy,
                      noPostCropVignette, maskOffsetX, maskOffsetY);
    return !out.IsNull();
  }
  // The flag pair 1, 1 after keep becomes 1, 0 and then 0, 1 when the work is split, so the two
  // calls share out what one call does here.
  if (!twoPasses) {
    ApplyRawToneAndColor(out, image, r, params, 0, keep, 1, 1, differs(image), full.cx, full.cy, CDIBHandle(),
                         CDIBHandle(), CDIBHandle(), CDIBHandle(), noPostCropVignette, maskOffsetX, maskOffsetY);
    return !out.IsNull();
  }
  CDIBHandle first;
  ApplyRawToneAndColor(first, image, r, params, 0, 1, 1, 0, differs(image), full.cx, full.cy, CDIBHandle(),
                       CDIBHandle(), CDIBHandle(), CDIBHandle(), noPostCropVignette, maskOffsetX, maskOffsetY);
  if (first.IsNull()) return false;
  CDIBHandle mask;
  // The mask is drawn from the result of the first pass, so it cannot be made earlier. Callers may
  // ask for two passes without defringe; the second pass then gets a null mask.
  if (NeedsDefringe(params)) MakeDefringeMask(mask, first, params, float(s.Scale), 1);
  // The rectangle is loaded again so that the second pass starts from the caller's region whatever
  // became of r in the first.
  r = region;
  ApplyRawToneAndColor(out, first, r, params, 1, keep, 0, 1, differs(first), full.cx, full.cy, CDIBHandle(),
                       CDIBHandle(), first, mask, noPostCropVignette, maskOffsetX, maskOffsetY);
  return !out.IsNull();
}

// Starts from the source's ThirdImage and ignores the handle passed in. Tone, red eye and detail
// follow one another, and nothing is stored in the slots, so each call repeats all of them.
CDIBHandle& CDevelopProcessor::RunRetone(CDIBHandle& out, CDIBHandle, const CDevelopParams& given) {
  out.Release();
  CDevelopParams params(given);
  const RAWDevelopSource& s = m_source;
  // When all four conditions hold, the call ends with a null result before any stage has run.
  if (s.RenderQuality == 1 && !NeedsDetailStage(params) && !s.FinalRender && m_lightAnalysisValid) return out;
  const CDIBHandle base = s.ThirdImage;
  if (base.IsNull()) return out;
  // The lighting base has to exist before the tone stage. It is also prepared when only the
  // analysis is wanted and lighting itself is off.
  if ((IsLightingActive(params) || s.AnalyzeLighting) && !PrepareLocalContrastBase(base, params, nullptr)) return out;
  const SIZE third = base->GetSize();
  // An empty source rectangle stands for the whole image.
  const RECT region = EmptyRect(s.SourceRect) ? base->GetRect() : s.SourceRect;
  CDIBHandle image;
  if (!ChainTone(image, base, params, region, third, s.IsRAW && NeedsDefringe(params), 0)) return out;
  if (s.ReduceTo8Bits && !ReduceKeepingMarks(image)) return out;
  if (params.RedEye->Active && !s.NoHistogramsWithBrushes && !(s.ShowMaskOverlay && params.HasTuningMask())) {
    CDIBHandle fixed;
    ApplyRedEyeStage(fixed, image, params, params.ProgressStart, params.ProgressEnd, 1, region,
                     SizeOf(s.FirstImage, third), third);
    if (fixed.IsNull()) return out;
    image = fixed;
  }
  if (s.RenderQuality != 0 && NeedsDetailStage(params)) {
    CDIBHandle detailed;
    // The detail stage may overwrite an intermediate image. ThirdImage and FirstImage belong to
    // the source and are needed by later runs, so they are never declared as such.
    const int32_t intermediate = image != s.ThirdImage && image != s.FirstImage ? 1 : 0;
    ApplyDetail(detailed, image, image->GetRect(), params, 1, intermediate, 1, SameSize(image, third) ? 0 : 1, third, 0);
    if (detailed.IsNull()) return out;
    image = detailed;
  }
  out = image;
  return out;
}

// Slot 2 holds the image after tone and red eye. While it is filled, a run goes straight to the
// detail stage and changed tone settings have no effect, so the slot must be released elsewhere
// when they change.
CDIBHandle& CDevelopProcessor::RunCachedTone(CDIBHandle& out, CDIBHandle working, const CDevelopParams& given) {
  out.Release();
  CDevelopParams params(given);
  const RAWDevelopSource& s = m_source;
  // This is the only reason for which the method itself drops the slot: chromatic aberration is in
  // use and the geometry differs from that of the kept parameters.
  if (NeedsChromaticAberration(params) && !GeometryEqual(*m_keptParams, params)) m_cache[2].Release();
  // The check comes after the release above, so an outdated slot is gone even when the run ends
  // here.
  if (s.RenderQuality == 1 && !s.FinalRender) return out;
  const SIZE third = SizeOf(s.ThirdImage, SizeOf(working, SIZE{0, 0}));
  if (m_cache[2].IsNull()) {
    CDIBHandle image;
    RECT region;
    // Settings that change the image frame need a fresh start from FirstImage through the region
    // geometry. Otherwise the working image serves, with the geometry stage only if it is needed.
    if (ChangesImageFrame(params, s)) {
      if (s.FirstImage.IsNull()) return out;
      if (IsLightingActive(params) && !PrepareLocalContrastBase(s.ThirdImage, params, nullptr)) return out;
      ApplyRegionGeometry(image, params);
      region = EmptyRect(s.SourceRect) ? RECT{0, 0, third.cx, third.cy} : s.SourceRect;
    } else {
      if (working.IsNull()) return out;
      if (IsLightingActive(params) && !PrepareLocalContrastBase(s.ThirdImage, params, nullptr)) return out;
      image = working;
      if (NeedsGeometryStage(params, s)) {
        CDIBHandle geometry;
        ApplyGeometry(geometry, &image, params, 0, 1, 0, 0, 0, CloneHealCacheRef(), 0);
        image = geometry;
      }
      region = EmptyRect(s.SourceRect) ? RECT{0, 0, third.cx, third.cy} : s.SourceRect;
    }
    if (image.IsNull()) return out;
    CDIBHandle toned;
    // Two passes are asked for in every case; ChainTone adds the mask only when defringe is on.
    if (!ChainTone(toned, image, params, region, third, true, 0)) return out;
    if (s.ReduceTo8Bits && !ReduceKeepingMarks(toned)) return out;
    if (params.RedEye->Active) {
      CDIBHandle fixed;
      ApplyRedEyeStage(fixed, toned, params, params.ProgressStart, params.ProgressEnd, 1, region,
                       SizeOf(s.FirstImage, third), third);
      if (fixed.IsNull()) return out;
      toned = fixed;
    }
    // The slot is filled after the last stage before detail has succeeded, so a failed run leaves
    // it empty and the next run computes the image again.
    m_cache[2] = toned;
  }
  const CDIBHandle kept = m_cache[2];
  CDIBHandle detailed;
  // The 0 for an intermediate source keeps the detail stage from sharpening or denoising the
  // slot's image in place, which would apply the effect again on each run.
  ApplyDetail(detailed, kept, kept->GetRect(), params, 1, 0, 1, SameSize(kept, third) ? 0 : 1, third, 0);
  if (detailed.IsNull()) return out;
  // With nothing to do, ApplyDetail hands back its source. A deep copy then keeps the caller's
  // later changes out of the slot.
  out = detailed == kept ? DeepCopy(kept) : detailed;
  return out;
}

// Works in two halves. The first fills slot 0 with the image after lens corrections, clone and
// heal, tone and detail, and is skipped while the slot is filled. The second always runs geometry,
// post-crop vignette and red eye on top of it. Nothing here releases the slot, so a change to the
// first half's settings needs that done beforehand.
CDIBHandle& CDevelopProcessor::RunToneFirst(CDIBHandle& out, CDIBHandle input, const CDevelopParams& given) {
  out.Release();
  CDevelopParams params(given);
  const RAWDevelopSource& s = m_source;
  if (m_cache[0].IsNull()) {
    if (input.IsNull()) return out;
    CDIBHandle w = input;
    // The mark tells whether the warp is already in the pixels; without this test such an image
    // would be warped twice.
    if (s.IsRAW && IsDNGWarpActive(s.RAWInput.RenderParams.LensWarp) && !(w->GetAttributes() & DevelopMarkLensWarp)) {
      CDIBHandle warped;
      ApplyDngWarp(warped, w, params, params.ProgressStart, params.ProgressEnd);
      if (warped.IsNull()) return out;
      w = warped;
    }
    if (IsVignetteActive(params)) {
      CDIBHandle corrected;
      // The flag is 1 once w is an image made by this run and no longer the caller's input.
      ApplyVignetteCorrection(corrected, w != input ? 1 : 0, w, params, nullptr, nullptr);
      if (corrected.IsNull()) return out;
      w = corrected;
    }
    if (NeedsChromaticAberration(params)) {
      // Lateral colour only: no distortion and no geometry of the lens profile.
      const LensDistortionGroup& ld = *params.LensDistortion;
      const ChromaticAberrationGroup& ca = *params.ChromaticAberration;
      CDistortionCorrectionParams d;
      d.Progress = params.Progress;
      d.ProgressData = params.ProgressData;
      d.PixelScale = float(s.Scale);
      d.LensGeometry = 0;
      d.LensPerChannel = ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrectionParams->m_bDoTCA;
      if (ld.bActive && ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrectionParams->m_bDoTCA) {
        d.Modifier = MakeDevelopLensModifier(*ld.AutoLensCorrectionParams, false);
        if (d.Modifier) d.Modifier->SetGeometryCorrection(false);
      }
      // RAW input is left out because ChainTone handles its defringe through the mask between the
      // two tone passes.
      const bool defringe = !s.IsRAW && ca.bActive && ca.nDefringeStrength != 0;
      if (ca.bActive) {
        d.RedValue = ca.nRedCyan;
        d.BlueValue = ca.nBlueYellow;
      }
      if (defringe) {
        d.DefringeAmount = ca.nDefringeStrength;
        d.EdgeBlurRadius = ca.nDefringeRadius;
        d.FringeHue = ca.nDefringeColor;
      }
      CDIBHandle corrected;
      m_distortion.Apply(corrected, w, &d);
      if (corrected.IsNull()) return out;
      // The marks of earlier stages are carried over to the new image before those of this stage
      // are added.
      corrected->AddAttributes(w->GetAttributes());
      if (d.RedValue != 0 || d.BlueValue != 0) corrected->AddAttributes(DevelopMarkLateralColour);
      if (defringe) corrected->AddAttributes(DevelopMarkDefringe);
      w = corrected;
    }
    if (params.CloneHeal->Active && !params.CloneHeal->Strokes.empty() && !s.FirstImage.IsNull()) {
      CloneHealCacheRef cache;
      // A local cache is used because the strokes must repair the image as corrected so far. The
      // processor's own clone and heal cache keeps its image.
      SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
      cache->SetImage(w);
      const SIZE first = s.FirstImage->GetSize();
      CDIBHandle repaired;
      ApplyCloneHeal(repaired, params, cache,
                     SIZE{LONG(std::lround(first.cx * s.Factor)), LONG(std::lround(first.cy * s.Factor))});
      if (repaired.IsNull()) return out;
      w = repaired;
    }
    if (IsLightingActive(params) && !PrepareLocalContrastBase(w, params, nullptr)) return out;
    // Tone and detail run before the geometry in this chain, so for a final RAW render the masks
    // of all six lists are turned first. One list that fails ends the run.
    if (s.IsRAW && s.FinalRender && (s.RAWInput.Flip || s.RAWInput.Orientation == 90 || s.RAWInput.Orientation == 270)) {
      LocalAdjustmentList* lists[6] = {&params.TuningBrushes,  &params.TuningGradients,  &params.TuningRadialGradients,
                                       &params.DetailBrushes, &params.DetailGradients, &params.DetailRadialGradients};
      for (LocalAdjustmentList* list : lists)
        if (!list->RotateMasks(s.RAWInput.Orientation)) return out;
    }
    CDIBHandle toned;
    // The 1 at the end holds back the post-crop vignette. It depends on the crop, so it is applied
    // below, once the geometry is done.
    if (!ChainTone(toned, w, params, w->GetRect(), w->GetSize(), true, 1)) return out;
    w = toned;
    if (s.ReduceTo8Bits && !ReduceKeepingMarks(w)) return out;
    if (NeedsDetailStage(params)) {
      CDIBHandle detailed;
      ApplyDetail(detailed, w, w->GetRect(), params, 1, w != input ? 1 : 0, 1, 0, SIZE{0, 0}, 0);
      if (detailed.IsNull()) return out;
      w = detailed;
    }
    m_cache[0] = w;
  }
  CDIBHandle slot = m_cache[0];
  CDIBHandle image;
  // The stage gets the address of a local handle, so replacing that handle cannot replace slot 0.
  ApplyGeometry(image, &slot, params, 0, 1, 1, 0, 0, CloneHealCacheRef(), 0);
  if (image.IsNull()) return out;
  const PostCropVignetteGroup& pcv = *params.PostCropVignette;
  if (pcv.Active && pcv.Strength != 0.0) {
    const SIZE size = image->GetSize();
    RECT crop = DevelopCropRect(*params.Crop, size);
    // A crop that starts outside the image is pulled to its edge: a left of -20 becomes 0.
    crop.left = std::clamp<LONG>(crop.left, 0, size.cx);
    crop.top = std::clamp<LONG>(crop.top, 0, size.cy);
    CDevelopTuningPartIIIParams tuning;
    FillTuningPartIIIParams(tuning, params, 1, 0, 0);
    tuning.m_fullSize = IntPair(size.cx, size.cy);
    tuning.m_rcPiece = image->GetRect();
    if (!s.FinalRender) tuning.m_rcCrop = crop;
    // Neither the caller's input nor the image in slot 0 may be overwritten; if the geometry
    // changed nothing, image can still be one of them.
    tuning.InPlace = image != input && image != m_cache[0] ? 1 : 0;
    CDevelopTuningPartIII filter;
    CDIBHandle vignetted;
    filter.Apply(vignetted, image, &tuning);
    if (vignetted.IsNull()) return out;
    image = vignetted;
  }
  if (params.RedEye->Active) {
    // Red eye gets its own parameter set, since outside a final render the crop is switched off
    // for this stage alone.
    CDevelopParams eyes(params);
    if (!s.FinalRender) eyes.Crop->Active = 0;
    CDIBHandle fixed;
    ApplyRedEyeStage(fixed, image, eyes, params.ProgressStart, params.ProgressEnd, 1, image->GetRect(),
                     SizeOf(s.FirstImage, image->GetSize()), image->GetSize());
    if (fixed.IsNull()) return out;
    image = fixed;
  }
  out = image;
  return out;
}

// The develop body of the brush area chain: clone and heal, a resize if needed, the lighting base,
// then tone. RunBrushArea calls it for the full region and, where the brush source cannot be cut
// from that, for the moved rectangle. Red eye and detail are left to the caller, which adds them
// once the pieces are joined.
CDIBHandle& CDevelopProcessor::DevelopScaled(CDIBHandle& out, CDIBHandle source, CDevelopParams& params,
                                             const RECT& region, int32_t maskOffsetX, int32_t maskOffsetY) {
  out.Release();
  if (source.IsNull()) return out;
  const RAWDevelopSource& s = m_source;
  const SIZE third = SizeOf(s.ThirdImage, source->GetSize());
  if (params.CloneHeal->Active && !params.CloneHeal->Strokes.empty()) {
    if (m_cloneHealCache.IsNull()) SetCloneHealCacheRef(m_cloneHealCache, new CCloneHealCacheMgr());
    if (m_cloneHealCache.IsNull()) return out;
    // The cache is filled only while it holds no image. The source's SharedBuffer is preferred if
    // it has one; otherwise the image passed in becomes the cache image, and later calls keep
    // repairing from it.
    if (m_cloneHealCache->GetImage().IsNull()) {
      const CloneHealCacheRef& shared = s.SharedBuffer;
      if (!shared.IsNull() && !shared->GetImage().IsNull()) {
        if (shared.Get() != m_cloneHealCache.Get()) m_cloneHealCache = shared;
      } else {
        m_cloneHealCache->SetImage(source);
      }
    }
    const SIZE first = SizeOf(s.FirstImage, source->GetSize());
    const SIZE strokes{LONG(std::lround(first.cx * s.Factor)), LONG(std::lround(first.cy * s.Factor))};
    CDIBHandle repaired;
    ApplyCloneHeal(repaired, params, m_cloneHealCache, strokes);
    if (repaired.IsNull()) return out;
    source = repaired;
    if (!SameSize(source, third)) {
      // The attributes are read before the resize and added again after it, so the marks on the
      // repaired image do not depend on what ResizeDIB keeps.
      const DWORD attributes = source->GetAttributes();
      CDIBHandle resized = ResizeDIB(source, third, 2, params.Progress, params.ProgressData, 5, 1);
      if (resized.IsNull()) return out;
      resized->AddAttributes(attributes);
      source = resized;
    }
  }
  // The base is prepared after the repair, so that it describes the pixels that tone will work on.
  if (IsLightingActive(params) && !PrepareLocalContrastBase(source, params, nullptr)) return out;
  CDIBHandle image;
  if (!ChainTone(image, source, params, region, third, true, 0, maskOffsetX, maskOffsetY)) return out;
  if (image.IsNull()) return out;
  if (s.ReduceTo8Bits && !ReduceKeepingMarks(image)) return out;
  out = image;
  return out;
}

// Without a cache image this returns the developed region. With one it returns only the part under
// the cache rectangle: pixels from the moved rectangle are pasted into a crop of the develop, and
// the result is blended in through the cache image. Slot 4 keeps the complete develop between
// brush moves.
CDIBHandle& CDevelopProcessor::RunBrushArea(CDIBHandle& out, CDIBHandle working, const CDevelopParams& given) {
  out.Release();
  if (working.IsNull()) return out;
  CDevelopParams params(given);
  const RAWDevelopSource& s = m_source;
  const RECT region = EmptyRect(s.SourceRect) ? working->GetRect() : s.SourceRect;
  const CloneHealGroup& group = *params.CloneHeal;
  const CDIBHandle cacheImage = group.CacheImage;
  RECT moved{0, 0, 0, 0};
  POINT cut{0, 0};
  POINT shift{0, 0};
  bool outside = false;
  if (!cacheImage.IsNull()) {
    if (EmptyRect(group.CacheRect) || cacheImage->GetWidth() <= 0) return out;
    // The two points are in cache image pixels while CacheRect is already in working pixels. With
    // a cache image 500 wide and a working image 1000 wide, k is 2 and an x of 120 becomes 240.
    const double k = double(working->GetWidth()) / cacheImage->GetWidth();
    const POINT a{LONG(std::lround(group.CachePoint1.x * k)), LONG(std::lround(group.CachePoint1.y * k))};
    const POINT b{LONG(std::lround(group.CachePoint2.x * k)), LONG(std::lround(group.CachePoint2.y * k))};
    if (!ClipRectToImage(group.CacheRect, a, b, working->GetSize(), cut, moved)) return out;
    shift = POINT{b.x - a.x, b.y - a.y};
    // The develop covers only the region, so a moved rectangle that reaches past it cannot be
    // cropped from there.
    outside = moved.left < region.left || moved.top < region.top || moved.right > region.right ||
              moved.bottom > region.bottom;
  }
  CDIBHandle full = m_cache[4];
  if (full.IsNull()) {
    DevelopScaled(full, working, params, region, 0, 0);
    if (full.IsNull()) return out;
    // A final render does not leave its develop in the slot.
    if (!s.FinalRender) m_cache[4] = full;
  }
  CDIBHandle area;
  if (!cacheImage.IsNull()) {
    CDIBHandle redeveloped;
    const bool tuning = params.HasActiveTuningList();
    // The moved rectangle is developed on its own when it leaves the region, when local
    // adjustments must be shifted with it, or when there are strokes but the group is off. In the
    // other cases a crop of the finished develop is enough and much cheaper.
    if (outside || tuning || (!group.Active && !group.Strokes.empty())) {
      CDevelopParams copy(params);
      copy.CloneHeal->Active = 1;
      if (IsLightingActive(copy)) {
        // A white map without the clone and heal mark does not belong to a repaired image, so the
        // caches are cleared and the base is prepared anew.
        const CDIBHandle base = m_localContrast.GetWhiteMap();
        if (base.IsNull() || !(base->GetAttributes() & DevelopMarkCloneHeal)) m_localContrast.ClearCaches();
      }
      int32_t offsetX = 0, offsetY = 0;
      SIZE maskSize{0, 0};
      if (tuning && GetLocalAdjustmentMaskSize(2, &copy, &maskSize) && working->GetWidth() > 0) {
        // The shift is converted from working pixels to mask pixels: a shift of 100 at a working
        // width of 2000 and a mask width of 500 gives 25.
        offsetX = int32_t(std::lround(double(shift.x) * maskSize.cx / working->GetWidth()));
        offsetY = int32_t(std::lround(double(shift.y) * maskSize.cy / working->GetHeight()));
      }
      DevelopScaled(redeveloped, working, copy, moved, offsetX, offsetY);
    } else {
      RECT relative;
      RectRelativeTo(region, moved, relative);
      redeveloped = CropTo(full, relative);
    }
    if (redeveloped.IsNull()) return out;
    RECT relative;
    RectRelativeTo(region, group.CacheRect, relative);
    // The crop at the cache rectangle is the ground for the paste, so pixels that the moved piece
    // does not cover keep their developed content.
    area = CropTo(full, relative);
    if (area.IsNull()) return out;
    BlendSettings paste;
    paste.x = cut.x;
    paste.y = cut.y;
    if (!BlendDIBIntoWithMask(area, CDIBHandle(), redeveloped, CDIBHandle(), &paste)) return out;
  }
  CDIBHandle image = full;
  if (!SameSize(image, SIZE{region.right - region.left, region.bottom - region.top})) {
    RECT relative{0, 0, region.right - region.left, region.bottom - region.top};
    image = CropTo(image, relative);
    if (image.IsNull()) return out;
  }
  if (params.RedEye->Active) {
    CDIBHandle fixed;
    // Images still held by slot 4, the source or the caller are not declared intermediate.
    const int32_t intermediate = image != m_cache[4] && image != s.ThirdImage && image != working ? 1 : 0;
    ApplyRedEyeStage(fixed, image, params, params.ProgressStart, params.ProgressEnd, intermediate, region,
                     SizeOf(s.FirstImage, working->GetSize()), working->GetSize());
    if (fixed.IsNull()) return out;
    image = fixed;
  }
  if (!area.IsNull()) {
    // The brush area joins the part of the region the cache rectangle covers, through the cache
    // image as the mask, and is all the chain hands back.
    const double k = double(cacheImage->GetWidth()) / working->GetWidth();
    const RECT& c = group.CacheRect;
    const RECT scaled{LONG(c.left * k), LONG(c.top * k), LONG(std::ceil(c.right * k)), LONG(std::ceil(c.bottom * k))};
    // The cache rectangle is clipped to the region and made relative to it. With a region from 100
    // to 500 and a rectangle from 60 to 200, the part runs from 0 to 100.
    const RECT part{std::max(c.left, region.left) - region.left, std::max(c.top, region.top) - region.top,
                    std::min(c.right, region.right) - region.left, std::min(c.bottom, region.bottom) - region.top};
    if (EmptyRect(part)) return out;
    CDIBHandle piece = CropTo(image, part);
    CDIBHandle mask = CropTo(cacheImage, scaled);
    if (piece.IsNull() || mask.IsNull()) return out;
    mask = ResizeDIB(mask, piece->GetSize(), 2, params.Progress, params.ProgressData, 5, 1);
    if (mask.IsNull()) return out;
    // The mask is brought to the bit depth of the piece before the blend.
    const int maskFormat = piece->IsHighBitDepth() ? DIB_FORMAT_GREY16 : DIB_FORMAT_GREY8;
    if (mask->GetFormat() != maskFormat) mask = ConvertDIBFormat(mask, maskFormat);
    if (mask.IsNull()) return out;
    BlendSettings join;
    // The offset is zero unless the rectangle was clipped at the left or top. In the example above
    // it is 60 - 100 - 0 = -40, so the area starts 40 pixels before the piece.
    join.x = c.left - region.left - part.left;
    join.y = c.top - region.top - part.top;
    if (!BlendDIBIntoWithMask(piece, mask, area, CDIBHandle(), &join)) return out;
    image = piece;
  }
  if (s.RenderQuality != 0 && NeedsDetailStage(params)) {
    const CDIBHandle cached = m_cloneHealCache.IsNull() ? CDIBHandle() : m_cloneHealCache->GetImage();
    // The image in the clone and heal cache is excluded as well, because later brush moves repair
    // from it.
    const int32_t intermediate =
        image != m_cache[4] && image != s.ThirdImage && image != working && image != cached ? 1 : 0;
    CDIBHandle detailed;
    ApplyDetail(detailed, image, image->GetRect(), params, 1, intermediate, 1,
                SameSize(image, working->GetSize()) ? 0 : 1, working->GetSize(), 0);
    if (detailed.IsNull()) return out;
    image = detailed;
  }
  // If no later stage replaced the develop, the caller gets a copy and slot 4 keeps its own image.
  out = image == m_cache[4] ? DeepCopy(image) : image;
  return out;
}
