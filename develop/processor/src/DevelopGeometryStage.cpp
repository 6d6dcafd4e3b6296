// The geometry stage: vignette, the RAW flip and camera orientation, quarter turns, lens
// distortion with lateral colour, perspective, straightening, clone and heal and the crop, with
// the crop folded into the perspective or straightening filter when nothing comes between; the
// same stage on the masks of a local-adjustment list; the vignette correction.
#include <algorithm>
#include <cmath>

#include "CloneHealCacheMgr.h"
#include "Crop.h"
#include "DevelopGeometryQueries.h"
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "DevelopStageHelpers.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "FreeAngleRotate.h"
#include "LensFunWrapper.h"
#include "PerspectiveCorrection.h"
#include "RawToneTables.h"

using namespace develop;

// Passes one handle, w, through the steps that are switched on. A null source or a failed step
// returns with out empty. With inPlace set, *source follows w, so on return the caller's handle
// also refers to the newest step's image, even after a failure further on.
CDIBHandle& CDevelopProcessor::ApplyGeometry(CDIBHandle& out, CDIBHandle* source, CDevelopParams& params,
                                             int32_t inPlace, int32_t maskMode, int32_t noColourCorrection,
                                             int32_t noOrientation, int32_t repairMode, CloneHealCacheRef repairCache,
                                             int32_t maskQuality) {
  out.Release();
  if (!source || source->IsNull()) return out;
  const RAWDevelopSource& s = m_source;
  // Render mode 3 leaves out the camera orientation, the flip and the crop unless this is the
  // final render.
  const bool full = s.RenderMode != 3 || s.FinalRender;
  // q1 is the interpolation of the lens step, q2 of the straightening and q3 of the perspective.
  // In mode 3 a render quality of 1 is raised to 2 and other values pass through; maskQuality
  // overrides them all with 1.
  int32_t q1 = 2, q2 = 2, q3 = 2;
  if (s.RenderMode == 3) q1 = q2 = q3 = s.RenderQuality == 1 ? 2 : s.RenderQuality;
  if (s.RenderMode == 2) q1 = s.RenderQuality;
  if (maskQuality) q1 = q2 = q3 = 1;
  const bool orientation = s.IsRAW && !noOrientation && full;
  // The remainder keeps its sign in C++, so a turn is added before the second one: -90 becomes 270
  // and 450 becomes 90.
  const int32_t angle90 = ((DevelopQuarterTurn(params, s, orientation) % 360) + 360) % 360;
  const bool flip = orientation && s.RAWInput.Flip != 0;
  const bool vignette = IsVignetteActive(params) && !maskMode;
  const bool lens = IsLensDistortionActive(params) && m_cache[1].IsNull();
  const bool crop = full && IsCropActive(params);
  const bool straighten = IsStraightenActive(params) != 0;
  const bool perspective = IsPerspectiveActive(params) != 0;
  const bool repair = repairMode != 0 && params.CloneHeal->Active && !params.CloneHeal->Strokes.empty();
  const bool rotateOnly = straighten && !perspective;
  // The crop can be folded into the warp only if nothing needs the uncropped result. Repair works
  // on the full frame, so it forces a separate crop.
  const bool cropInPerspective = crop && perspective && !rotateOnly && !repair;
  const bool cropInRotation = crop && rotateOnly && !repair;
  const bool cropFolded = cropInPerspective || cropInRotation;
  const ChromaticAberrationGroup& ca = *params.ChromaticAberration;
  const LensDistortionGroup& ld = *params.LensDistortion;
  const bool caValues = ca.bActive && (ca.nRedCyan != 0 || ca.nBlueYellow != 0 || ca.nDefringeStrength != 0);
  const bool profileColour = ld.bActive && ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrectionParams->m_bDoTCA;
  // The lens filter also corrects colour, so it runs for lateral colour or defringe values even
  // with no distortion to remove.
  const bool lensStep = lens || (!noColourCorrection && (caValues || profileColour));

  // Progress: each step's share of the caller's range by fixed weights.
  const double wTurn = angle90 ? 1.0 : 0.0, wFlip = flip ? 0.2 : 0.0, wLens = lensStep ? 5.0 : 0.0;
  const double wShape = straighten || perspective ? 1.0 : 0.0, wCrop = crop && !cropFolded ? 0.1 : 0.0;
  const double X = wTurn + wFlip + wLens + wShape + wCrop;
  const double P = params.ProgressStart, Q = params.ProgressEnd;
  double done = 0.0;
  // Maps a sum of weights onto the caller's range. With a lens weight of 5 and a shape weight of
  // 1, the lens step ends at five sixths of it. With no weights the start is returned, which
  // avoids dividing by zero.
  auto at = [&](double weight) { return X > 0.0 ? P + (Q - P) * weight / X : P; };
  // Also moves done forward, so it must be called once per step and in the order the steps run.
  auto range = [&](CFilterParams& f, double weight) {
    f.Progress = params.Progress;
    f.ProgressData = params.ProgressData;
    f.ProgressStart = at(done);
    f.ProgressEnd = at(done + weight);
    done += weight;
  };

  CDIBHandle w = *source;
  // Each step's result carries the stage marks of its input.
  auto step = [&](CDIBHandle next) -> bool {
    if (next.IsNull()) return false;
    next->AddAttributes(w->GetAttributes());
    w = next;
    if (inPlace) *source = w;
    return true;
  };

  if (s.RenderMode != 3) m_cache[1].Release();
  // The cached image already contains the steps up to and including the lens step, so they are
  // skipped. It is used only at the same bit depth as the current image.
  const bool cached = !m_cache[1].IsNull() && m_cache[1]->GetBitCount() == w->GetBitCount();
  if (cached) {
    w = m_cache[1];
  } else {
    // Runs before the flip and the turns, while the image is still in the orientation it came in.
    // The mark prevents a second correction.
    if (vignette && !(w->GetAttributes() & DevelopMarkVignette)) {
      CDIBHandle corrected;
      ApplyVignetteCorrection(corrected, inPlace, w, params, nullptr, nullptr);
      if (!step(corrected)) return out;
    }
    if (flip) {
      const double from = at(done), to = at(done + wFlip);
      done += wFlip;
      if (!step(FlipDIB(w, FALSE, TRUE, params.Progress, params.ProgressData, from, to))) return out;
    }
    if (angle90) {
      const double from = at(done), to = at(done + 0.3);
      done += wTurn;
      if (!step(RotateDIB90(w, angle90, params.Progress, params.ProgressData, from, to))) return out;
    }
    if (lensStep) {
      CDistortionCorrectionParams d;
      range(d, wLens);
      d.PixelScale = float(s.Scale);
      d.CenterX = d.CenterY = 500;
      // The filter takes the size and the direction of the correction separately: -30 becomes
      // amount 30 with model 1.
      d.Amount = std::abs(ld.nCorrection);
      d.Model = ld.nCorrection < 0 ? 1 : 0;
      int32_t quality = q1;
      // In render mode 2 the lowest quality is raised by one when colour values or the automatic
      // lens correction are in use.
      if (s.RenderMode == 2 && quality == 0 && (caValues || ld.bIsAutoCorrectionEnabled)) quality = 1;
      d.Interpolation = quality;
      d.Scale = DevelopLensScale(ld, w->GetSize(), false);
      // When the image is a part of a larger one, the filter needs its place and the full size to
      // bend it as the whole would be bent. In modes 2 and 3 an image as large as the first image
      // counts as the whole.
      const bool region = s.UseRegion && !IsRectEmpty(&s.SourceRect) && !s.FirstImage.IsNull() &&
                          !((s.RenderMode == 2 || s.RenderMode == 3) && s.FirstImage->GetSize().cx == w->GetWidth() &&
                            s.FirstImage->GetSize().cy == w->GetHeight());
      if (region) {
        d.Tile = 1;
        d.TileRect = s.SourceRect;
        d.FullSize = IntPair(s.FirstImage->GetWidth(), s.FirstImage->GetHeight());
      }
      d.LensGeometry = ld.bIsAutoCorrectionEnabled;
      d.LensPerChannel = ld.AutoLensCorrectionParams->m_bDoTCA && !noColourCorrection;
      const bool colour = caValues && !noColourCorrection;
      if (colour) {
        d.RedValue = ca.nRedCyan;
        d.BlueValue = ca.nBlueYellow;
        // For RAW sources the fringes are left to the mask that RunFullDevelop builds between its
        // tone passes.
        if (!s.IsRAW && ca.nDefringeStrength != 0) {
          d.DefringeAmount = ca.nDefringeStrength;
          d.EdgeBlurRadius = ca.nDefringeRadius;
          d.FringeHue = ca.nDefringeColor;
        }
      }
      if (ld.bActive && ld.bIsAutoCorrectionEnabled) {
        d.Modifier = MakeDevelopLensModifier(*ld.AutoLensCorrectionParams, false);
        // Masks carry no colour to realign, so the profile's channel correction is turned off for
        // them, while its geometry still applies.
        if (d.Modifier && noColourCorrection) d.Modifier->SetChannelCorrection(false);
      }
      CDIBHandle corrected;
      m_distortion.Apply(corrected, w, &d);
      if (!step(corrected)) return out;
      // Added after step, because w refers to the new image only from then on.
      if (colour && (ca.nRedCyan != 0 || ca.nBlueYellow != 0)) w->AddAttributes(DevelopMarkLateralColour);
      if (colour && d.DefringeAmount != 0) w->AddAttributes(DevelopMarkDefringe);
      // Only the best quality in mode 3 is kept, for later calls to start from.
      if (q1 == 2 && s.RenderMode == 3) m_cache[1] = w;
    }
  }

  const SIZE entrySize = (*source)->GetSize();
  if (perspective) {
    POINT corners[4];
    SIZE size{0, 0};
    GetPerspectiveQuad(w->GetSize(), params, corners, size);
    CPerspectiveCorrectionParams pp;
    range(pp, wShape);
    pp.interpolation = q3;
    pp.referenceRect = w->GetRect();
    for (const POINT& c : corners) pp.corners.emplace_back(c.x, c.y);
    pp.outputWidth = size.cx;
    pp.outputHeight = size.cy;
    pp.alwaysApply = 1;
    if (cropInPerspective) {
      pp.useOutputRect = 1;
      pp.sourceRect = w->GetRect();
      // The crop is measured in the warped output, not in the input, so it uses the size that came
      // with the quad. The filter then renders only that part.
      pp.outputRect = DevelopCropRect(*params.Crop, size);
    }
    CPerspectiveCorrection filter;
    CDIBHandle warped;
    filter.Apply(warped, w, &pp);
    if (!step(warped)) return out;
  } else if (rotateOnly) {
    double angle = params.Rotation->StraightenAngle;
    // Brings a negative angle into the positive turn: -2 becomes 358. The bounding size below uses
    // the same value as the filter.
    if (angle < 0) angle += 360;
    CFreeAngleRotateParams rp;
    range(rp, wShape);
    rp.Angle = angle;
    rp.Interpolation = q2;
    if (cropInRotation) {
      rp.OutputTile = 1;
      rp.OutputTileRect = DevelopCropRect(*params.Crop, GetRotatedBoundingSize(w->GetSize(), angle));
    }
    CFreeAngleRotate filter;
    CDIBHandle rotated;
    filter.Apply(rotated, w, &rp);
    if (!step(rotated)) return out;
  }
  // Comes after the warps and before the crop. The substitute crop group is inactive, so the
  // strokes are applied to the uncropped frame. In mode 1 the repaired image continues down the
  // chain. In other modes w stays unrepaired and the result goes into the caller's cache; an empty
  // cache means no repair.
  if (repair) {
    CropGroup noCrop;
    noCrop.Active = 0;
    CloneHealCacheRef cache;
    if (repairMode == 1) {
      SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
    } else {
      cache = repairCache;
    }
    if (!cache.IsNull()) {
      cache->SetImage(w);
      CDIBHandle repaired;
      ApplyCloneHeal(repaired, params, cache, entrySize, &noCrop);
      if (repaired.IsNull()) return out;
      if (repairMode == 1) {
        if (!step(repaired)) return out;
      } else {
        // The cached result needs its own crop, to match the frame that w receives further down.
        if (crop && !cropFolded) {
          RECT r = DevelopCropRect(*params.Crop, repaired->GetSize());
          r.right = std::min(r.right, LONG(w->GetWidth()));
          r.bottom = std::min(r.bottom, LONG(w->GetHeight()));
          CCropParams cp;
          cp.Crop = r;
          CCrop filter;
          CDIBHandle cut;
          filter.Apply(cut, repaired, &cp);
          if (cut.IsNull()) return out;
          repaired = cut;
        }
        // Replaces the unrepaired image set above, so the cache leaves this method holding the
        // repaired frame.
        cache->SetImage(repaired);
      }
    }
  }
  if (crop && !cropFolded) {
    RECT r = DevelopCropRect(*params.Crop, w->GetSize());
    // A crop that covers the whole image is skipped, which saves a copy.
    if (!SameRect(r, w->GetRect())) {
      CCropParams cp;
      range(cp, wCrop);
      cp.Crop = r;
      CCrop filter;
      CDIBHandle cut;
      filter.Apply(cut, w, &cp);
      if (!step(cut)) return out;
    }
  }
  // If no step made a new image, out would share the caller's pixels; without inPlace it must be a
  // separate copy.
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

// Replaces each usable mask with its transformed version and releases the masks of inactive lists
// and of disabled entries. MaskRotationPending is read but not changed here, so a second call on
// the same list would transform its masks twice.
void CDevelopProcessor::TransformLocalAdjustmentMasks(LocalAdjustmentList& list, CDevelopParams& params,
                                                      const RAWDevelopSource& source, int32_t followPending) {
  if (!list.IsActive()) {
    for (LocalAdjustmentEntry& e : list.Entries) e.Mask.Release();
    return;
  }
  int32_t noOrientation = 0;
  // With followPending, a pending value of 1 leaves the camera orientation out for this list, and
  // values other than 0 and 1 leave the list untouched. Without it, only lists with nothing
  // pending are handled.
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
    // A processor of its own runs the mask, so this one's cached lens result and source stay as
    // they are.
    std::unique_ptr<CDevelopProcessor> nested;
    Create(nested);
    CDIBHandle transformed;
    if (nested) {
      nested->SetSource(source);
      CDIBHandle mask = e.Mask;
      // Mask mode and the colour switch leave out vignette and colour work, repair mode 0 leaves
      // out the strokes, and the last argument selects the mask quality.
      nested->ApplyGeometry(transformed, &mask, params, 0, 1, 1, noOrientation, 0, CloneHealCacheRef(), 1);
    }
    // If the processor could not be created or its geometry failed, the mask ends up empty.
    e.Mask = transformed;
  }
}

CDIBHandle& CDevelopProcessor::ApplyVignetteCorrection(CDIBHandle& out, int32_t inPlace, CDIBHandle source,
                                                       const CDevelopParams& params, const RECT* rect,
                                                       const SIZE* size) {
  out.Release();
  if (source.IsNull()) return out;
  CVignetteCorrectionParams v;
  v.radius = params.Vignette->Radius;
  v.strength = params.Vignette->Strength;
  // RAW data at 64 bits gets its maximum from the white level and is corrected by gain; other
  // images keep the filter's defaults.
  if (m_source.IsRAW && source->GetBitCount() == 64) {
    v.maxValue = int32_t(GetRawWhiteLevel(m_source.RAWInput.RenderParams, params, m_source));
    v.useGain = 1;
  }
  v.Progress = params.Progress;
  v.ProgressData = params.ProgressData;
  v.ProgressStart = params.ProgressStart;
  v.ProgressEnd = params.ProgressEnd;
  v.InPlace = inPlace;
  // For a part of an image, the rectangle and the full size place it within the whole. Both are
  // needed, so one alone is ignored.
  if (rect && size) {
    v.sourceRect = *rect;
    v.fullWidth = size->cx;
    v.fullHeight = size->cy;
  }
  m_vignette.Apply(out, source, &v);
  if (!out.IsNull()) out->AddAttributes(DevelopMarkVignette);
  return out;
}
