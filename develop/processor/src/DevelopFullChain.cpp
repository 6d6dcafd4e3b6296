// The full develop chain (render mode 0) and the share of the progress range each stage gets.
#include <algorithm>
#include <cmath>

#include "DevelopProcessor.h"
#include "DevelopRedEye.h"
#include "DevelopSettingsChecks.h"
#include "DevelopStageContext.h"
#include "DibConvert.h"

namespace {

// Sets params' progress range to the slice [done, done + weight] of total over [start, end].
struct ProgressShare {
  CDevelopParams& params;
  double start, end, total;
  double done = 0.0;
  void Slice(double weight) {
    // With no weighted stage the total is zero, so dividing by it is avoided and the stage gets
    // the caller's whole range.
    if (total == 0.0) {
      params.ProgressStart = start;
      params.ProgressEnd = end;
      return;
    }
    // With a range of 0 to 1, a total of 10, 3 already done and a weight of 6, the stage reports
    // from 0.3 to 0.9. Slice leaves done alone; the caller adds the weight once the stage has
    // succeeded.
    params.ProgressStart = start + (end - start) * done / total;
    params.ProgressEnd = start + (end - start) * (done + weight) / total;
  }
};

// The lens warp and the red-eye filter report rows done out of rows: their reports are put on the
// caller's scale, the stage's share of its range.
struct RowProgress {
  // Report calls this without a null check, so Report may be installed only when the caller
  // supplied a callback.
  FilterProgressCallback progress;
  void* data;
  double start, end;
  static int32_t Report(void* self, int32_t done, int32_t total) {
    const RowProgress* p = static_cast<const RowProgress*>(self);
    // A filter with no rows counts as finished, which also avoids dividing by zero.
    const double fraction = total > 0 ? std::clamp(double(done) / total, 0.0, 1.0) : 1.0;
    // For a share of 0.2 to 0.6, 50 rows of 200 give 0.2 + 0.4 * 0.25 = 0.3, reported as 30 of
    // 100. The callback's answer goes back to the filter unchanged.
    return p->progress(p->data, int32_t(std::lround((p->start + (p->end - p->start) * fraction) * 100.0)), 100);
  }
};

}  // namespace

// Runs the stages in order, each reading working and writing result, which becomes the next
// working. A null result ends the run with out empty, and out is set only after the last stage. P
// is the copy whose progress range Slice rewrites before a stage, while params keeps the caller's
// range.
CDIBHandle& CDevelopProcessor::RunFullDevelop(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params) {
  out.Release();
  CDevelopParams P(params);
  const RAWDevelopSource& s = m_source;
  // Kept so that the RAW branch can later tell whether a stage has replaced the caller's image.
  const CDIBHandle input = working;
  if (working.IsNull()) return out;

  const int raw = s.IsRAW ? 1 : 0;
  const int render = s.DemosaicEnabled && s.RAWInput.MosaicPattern != 0 ? 1 : 0;
  const int geometry = NeedsGeometryStage(P, s);
  const int lens = IsLensDistortionActive(P);
  const int shape = IsPerspectiveActive(P) || IsStraightenActive(P) ? 1 : 0;
  const int lighting = IsLightingActive(P);
  const int tone = NeedsToneStage(P, s);
  const int noise = P.NoiseReduction->Active && (P.NoiseReduction->Luma != 0.0 || P.NoiseReduction->Color != 0.0);
  const int sharpen = NeedsSharpening(P);
  const int detail = NeedsSharpnessChange(P) || noise ? 1 : 0;
  const int redeye = P.RedEye->Active ? 1 : 0;
  const int defringe = P.ChromaticAberration->bActive && P.ChromaticAberration->nDefringeStrength != 0 ? 1 : 0;
  const int dngwarp = raw && IsDNGWarpActive(s.RAWInput.RenderParams.LensWarp) ? 1 : 0;
  const int cloneheal = P.CloneHeal->Active && !P.CloneHeal->Strokes.empty() ? 1 : 0;

  // Weights are relative costs, zero for a stage that is off. Geometry with both lens and shape
  // work weighs 5 + 1 + 2 = 8.
  const double wDemosaic = 3.0 * render, wDng = 5.0 * dngwarp, wGeometry = (5.0 * lens + 1 + 2.0 * shape) * geometry;
  // On RAW images tone runs as two passes of wTone each; other images take one pass of 2 * wTone.
  // With lighting on, a RAW base costs one more than the geometry, so a geometry weight of 6 gives
  // 7.
  const double wClone = 3.0 * cloneheal, wBase = (raw * wGeometry + 1.0) * lighting, wTone = 0.5 * tone;
  const double wRedEye = redeye, wDetail = 5.0 * noise + sharpen;
  const double total = wDemosaic + wDng + wGeometry + lighting + wBase + 2.0 * wTone + wDetail + wRedEye + wClone;
  ProgressShare share{P, params.ProgressStart, params.ProgressEnd, total};

  // The size before geometry is needed later: clone and heal and the red-eye stage receive it
  // after the image may have been turned, warped or cropped.
  const SIZE inputSize = working->GetSize();
  SIZE currentSize = inputSize;
  // Handed to the red-eye filter as its InPlace value, so it must stay 0 while working may still
  // be the caller's image.
  int toneDone = 0;
  CDIBHandle result;
  auto fail = [&]() -> CDIBHandle& {
    out.Release();
    return out;
  };
  LocalAdjustmentList* lists[6] = {&P.TuningBrushes,  &P.TuningGradients,  &P.TuningRadialGradients,
                                   &P.DetailBrushes, &P.DetailGradients, &P.DetailRadialGradients};
  // Applies the strokes with a cache made for this run, which must hold the image before
  // ApplyCloneHeal is called. An image already carrying the clone-and-heal mark passes through, so
  // the strokes are not applied twice. False means the stage failed.
  auto cloneAndHeal = [&]() -> bool {
    if (!cloneheal || (working->GetAttributes() & DevelopMarkCloneHeal)) return true;
    CloneHealCacheRef cache;
    SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
    cache->SetImage(working);
    share.Slice(wClone);
    ApplyCloneHeal(result, P, cache, inputSize);
    if (result.IsNull()) return false;
    working = result;
    share.done += wClone;
    return true;
  };

  if (raw) {
    int inPlace = lens;
    if (render) {
      share.Slice(wDemosaic);
      DemosaicRegion(result, working, working->GetRect(), P, 1, lens);
      if (result.IsNull()) return fail();
      working = result;
      share.done = 3.0;
      // From here working is an image made by this run, so the geometry stage may replace it
      // through the pointer it is given.
      inPlace = 1;
    }
    // The mark shows that the warp is already in the pixels; a second pass would bend them again.
    if (dngwarp && !(working->GetAttributes() & DevelopMarkLensWarp)) {
      share.Slice(wDng);
      ApplyDngWarp(result, working, params, P.ProgressStart, P.ProgressEnd);
      if (result.IsNull()) return fail();
      working = result;
      share.done += wDng;
    }
    int moved = inPlace;
    if (geometry) {
      // The masks must go through the same geometry as the picture, or the local adjustments would
      // land in the wrong place.
      for (LocalAdjustmentList* list : lists) TransformLocalAdjustmentMasks(*list, P, s, 1);
      share.Slice(wGeometry);
      // Repair mode 1 makes this stage clone and heal between its warps and its crop, which is why
      // the clone weight is counted along with the geometry weight.
      ApplyGeometry(result, &working, P, inPlace, 0, 0, 0, 1, CloneHealCacheRef(), 0);
      if (result.IsNull()) return fail();
      working = result;
      share.done += wGeometry + wClone;
      currentSize = working->GetSize();
      moved = 1;
    }
    if (!cloneAndHeal()) return fail();
    if (lighting) {
      share.Slice(wBase);
      // The lighting base comes from the second image when the source has one, otherwise from the
      // working image. It has to be ready before the tone passes.
      if (!PrepareLocalContrastBase(s.SecondImage.IsNull() ? working : s.SecondImage, P, nullptr)) return fail();
      share.done += wBase;
    }
    // The first tone pass gets this handle only when the image is the run's own; while working is
    // still the caller's input, the handle stays empty.
    const CDIBHandle kept = moved || working != input ? working : CDIBHandle();
    RECT region = working->GetRect();
    share.Slice(wTone);
    ApplyRawToneAndColor(result, working, region, P, 0, 1, 1, 0, 0, 0, 0, CDIBHandle(), CDIBHandle(), kept,
                         CDIBHandle(), 0, 0, 0);
    if (result.IsNull()) return fail();
    working = result;
    share.done += wTone;
    CDIBHandle mask;
    // The mask is made from the first pass's result and used by the second, so this step has to
    // sit between them. Without defringing the second pass gets an empty mask.
    if (defringe) {
      MakeDefringeMask(mask, working, params, float(s.Scale), 1);
    }
    region = working->GetRect();
    share.Slice(wTone);
    ApplyRawToneAndColor(result, working, region, P, 1, s.ComputeHistograms == 0 ? 1 : 0, 0, 1, 0, 0, 0,
                         CDIBHandle(), CDIBHandle(), working, mask, 0, 0, 0);
    if (result.IsNull()) return fail();
    working = result;
    share.done += wTone;
    toneDone = 1;
    // Cleared only now, because both passes come after the base was prepared.
    m_localContrast.ClearCaches();
  } else {
    if (geometry) {
      for (LocalAdjustmentList* list : lists) TransformLocalAdjustmentMasks(*list, P, s, 0);
      share.Slice(wGeometry);
      ApplyGeometry(result, &working, P, lens, 0, 0, 0, 1, CloneHealCacheRef(), 0);
      if (result.IsNull()) return fail();
      working = result;
      share.done = wClone + wGeometry;
      currentSize = working->GetSize();
    }
    if (!cloneAndHeal()) return fail();
    if (lighting) {
      share.Slice(wBase);
      if (!PrepareLocalContrastBase(working, P, nullptr)) return fail();
      share.done += wBase;
    }
    // A request for histograms runs the stage even when no tone setting needs it; its weight is
    // then zero.
    if (tone || s.ComputeHistograms) {
      RECT region = working->GetRect();
      share.Slice(2.0 * wTone);
      ApplyToneAndColor(result, working, region, P, 0, s.ComputeHistograms == 0 ? 1 : 0, CDIBHandle(), CDIBHandle(),
                        1, 1, 0, 0, 0, 0, 0, 0);
      if (result.IsNull()) return fail();
      working = result;
      share.done += 2.0 * wTone;
      toneDone = 1;
    } else {
      // Without a tone pass, working is a new image only if geometry ran or the lens correction is
      // active.
      toneDone = geometry ? 1 : lens;
    }
    m_localContrast.ClearCaches();
  }

  // Comes after tone, so that the tone stage works at full depth and only red-eye and detail see
  // the 8-bit image.
  if (s.ReduceTo8Bits && !ReduceKeepingMarks(working)) return fail();
  if (redeye) {
    share.Slice(wRedEye);
    ApplyRedEyeStage(result, working, params, P.ProgressStart, P.ProgressEnd, toneDone, working->GetRect(), inputSize,
                     currentSize);
    if (result.IsNull()) return fail();
    working = result;
    share.done += wRedEye;
  }
  if (detail) {
    share.Slice(wDetail);
    ApplyDetail(result, working, working->GetRect(), P, s.Scale != 1.0 ? 1 : 0, toneDone, 1, 0, SIZE{0, 0}, 0);
    if (result.IsNull()) return fail();
    working = result;
  }
  out = working;
  return out;
}

CDIBHandle& CDevelopProcessor::ApplyDngWarp(CDIBHandle& out, CDIBHandle image, const CDevelopParams& params,
                                            double start, double end) {
  CDNGLensCorrectionParams warp;
  warp.warp = m_source.RAWInput.RenderParams.LensWarp;
  // This lives on the stack and the filter holds a pointer to it, so it is valid only until Apply
  // returns.
  RowProgress rows{params.Progress, params.ProgressData, start, end};
  warp.Progress = params.Progress ? &RowProgress::Report : nullptr;
  warp.ProgressData = &rows;
  warp.ProgressStart = start;
  warp.ProgressEnd = end;
  m_dngLens.Apply(out, image, &warp);
  // Records the warp on the image, which is what RunFullDevelop tests before warping.
  if (!out.IsNull()) out->AddAttributes(DevelopMarkLensWarp);
  return out;
}

// Copies the eye lists into the filter's parameters and gives it the sizes before and after
// geometry, with the camera's orientation and flip for RAW sources only. The context is set before
// Apply runs.
CDIBHandle& CDevelopProcessor::ApplyRedEyeStage(CDIBHandle& out, CDIBHandle image, const CDevelopParams& params,
                                                double start, double end, int32_t toneDone, const RECT& rect,
                                                SIZE inputSize, SIZE currentSize) {
  const RAWDevelopSource& s = m_source;
  CDevelopRedEye filter;
  CRedEyeParams eyes;
  eyes.Eyes = params.RedEye->EyePositions;
  eyes.Sizes = params.RedEye->EyeSizes;
  eyes.Amounts = params.RedEye->EyeDarkeningAmounts;
  RowProgress rows{params.Progress, params.ProgressData, start, end};
  eyes.Progress = params.Progress ? &RowProgress::Report : nullptr;
  eyes.ProgressData = &rows;
  eyes.ProgressStart = start;
  eyes.ProgressEnd = end;
  eyes.InPlace = toneDone;
  DevelopStageContext context;
  context.extraRotation = s.IsRAW ? s.RAWInput.Orientation : 0;
  context.geometryMode = s.IsRAW ? s.RAWInput.Flip : 0;
  filter.SetContext(rect, inputSize, currentSize, &context, &params);
  filter.Apply(out, image, &eyes);
  return out;
}

// Reads the stage marks before the conversion and adds them back afterwards, so the reduced image
// still tells which stages it has been through. On failure it returns false and adds nothing.
bool CDevelopProcessor::ReduceKeepingMarks(CDIBHandle& image) {
  const DWORD attributes = image->GetAttributes();
  if (!ReduceDIBTo8BitsPerChannel(image)) return false;
  image->AddAttributes(attributes);
  return true;
}
