// The develop of one region of the output: which source rectangle a developed rectangle needs
// (the geometry undone step by step, widened for clone sources), the geometry of a cut-out that
// follows its place in the full image through every step, and the region develop itself; and the
// defringe mask of the RAW tone stage.
#include <algorithm>
#include <cmath>

#include "Crop.h"
#include "DeltaTimer.h"
#include "DNGLensCorrection.h"
#include "DevelopGeometry.h"
#include "DevelopGeometryQueries.h"
#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "DevelopStageHelpers.h"
#include "DibConvert.h"
#include "DibResize.h"
#include "DibRotate.h"
#include "DistortionCorrection.h"
#include "EdgeDetect.h"
#include "FreeAngleRotate.h"
#include "GaussianBlur.h"
#include "LensFunWrapper.h"
#include "PerspectiveCorrection.h"
#include "RepairToolInstructions.h"

using namespace develop;

namespace {

// The bounding box of points, right and bottom exclusive.
RECT BoundsOf(const POINT* p, int n) {
  // At least one point is needed, as the first one seeds the box. Points (0,0) and (9,4) give
  // {0,0,10,5}; the final increments turn the last pixel into an exclusive edge.
  RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    r.left = std::min(r.left, p[i].x);
    r.top = std::min(r.top, p[i].y);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::max(r.bottom, p[i].y);
  }
  ++r.right;
  ++r.bottom;
  return r;
}

// The four corners of a rectangle taken inclusively.
void CornersOf(const RECT& r, POINT p[4]) {
  // The corners run clockwise from the top left. Taking the last pixel rather than the exclusive
  // edge makes this the counterpart of BoundsOf: {0,0,10,5} gives (9,4) as its far corner, and
  // BoundsOf restores the rectangle.
  p[0] = POINT{r.left, r.top};
  p[1] = POINT{r.right - 1, r.top};
  p[2] = POINT{r.right - 1, r.bottom - 1};
  p[3] = POINT{r.left, r.bottom - 1};
}

void Inflate(RECT& r, LONG d) {
  r.left -= d;
  r.top -= d;
  r.right += d;
  r.bottom += d;
}

// A vertical flip of rows [top, bottom) of an image `height` rows high.
void FlipRows(RECT& r, LONG height) {
  // The old top is saved because the next line overwrites it. In 100 rows, 10 to 30 becomes 70 to
  // 90, and a second call restores it, so one function serves both directions.
  const LONG top = r.top;
  r.top = height - r.bottom;
  r.bottom = height - top;
}

}  // namespace

// Walks back from the output to the source: crop, then perspective or straightening, lens
// distortion, quarter turn and flip. This is the reverse of the order in ApplyGeometryROI, and a
// step added or moved there needs its inverse in the matching place here.
void CDevelopProcessor::GeometryReverseTransformROI(RECT& out, const CDevelopParams& params, SIZE sourceSize,
                                                    const RECT& outputRect) {
  const RAWDevelopSource& s = m_source;
  RECT rect = outputRect;
  const int32_t R = DevelopQuarterTurn(params, s, true);
  // Lens, perspective and straightening work on the turned image, so their frame has its sides
  // swapped for an odd quarter turn: 6000 x 4000 becomes 4000 x 6000.
  const SIZE working = R % 180 != 0 ? SIZE{sourceSize.cy, sourceSize.cx} : sourceSize;
  // Crop fractions refer to the frame that perspective or straightening produces, not to the
  // working size. Perspective takes precedence when both are active.
  SIZE beforeCrop = working;
  POINT quad[4] = {};
  const bool perspective = IsPerspectiveActive(params), straighten = IsStraightenActive(params);
  if (perspective)
    GetPerspectiveQuad(working, params, quad, beforeCrop);
  else if (straighten)
    beforeCrop = GetRotatedBoundingSize(working, params.Rotation->StraightenAngle);
  if (IsCropActive(params)) {
    // With a frame 4000 wide and Left at 0.1, output column 0 lies at column 400. The rounding
    // must match applyCrop in ApplyGeometryROI, or the two directions would drift apart by a
    // pixel.
    const LONG dx = LONG(std::lround(beforeCrop.cx * params.Crop->Left));
    const LONG dy = LONG(std::lround(beforeCrop.cy * params.Crop->Top));
    rect = RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  }
  POINT p[8];
  // Perspective keeps straight lines straight, so the four corners bound the whole area. The extra
  // pixel on each side gives room for rounding to whole coordinates.
  if (perspective) {
    CornersOf(rect, p);
    UntransformPointsPerspective(working, quad, p, 4);
    rect = BoundsOf(p, 4);
    Inflate(rect, 1);
  } else if (straighten) {
    // The opposite angle is brought into the range from 0 to 360: a straightening of 2.5 is undone
    // with 357.5.
    double a = -params.Rotation->StraightenAngle;
    if (a < 0) a += 360;
    CornersOf(rect, p);
    MapPointsToRotatedImage(beforeCrop, a, p, 4);
    // Turning the already enlarged frame back enlarges it once more, so the points must be shifted
    // into the working frame. With a working width of 1000 and a rotated width of 1100, the shift
    // is 500 - 550 = -50.
    const SIZE rotated = GetRotatedBoundingSize(beforeCrop, a);
    // The rotation's frame has its centre at ((w + 1) / 2, (h + 1) / 2); the offset is the
    // difference of the two centres, so that it does not round the other way for negative sizes.
    const LONG ox = (working.cx + 1) / 2 - (rotated.cx + 1) / 2, oy = (working.cy + 1) / 2 - (rotated.cy + 1) / 2;
    for (int i = 0; i < 4; ++i) p[i].x += ox, p[i].y += oy;
    rect = BoundsOf(p, 4);
    Inflate(rect, 1);
  }
  const LensDistortionGroup& lens = *params.LensDistortion;
  if (IsLensDistortionActive(params)) {
    const LONG l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    // Lens distortion bends straight edges, so the furthest point may lie in the middle of a side.
    // The four midpoints are therefore mapped along with the corners.
    const LONG mx = (l + r) / 2, my = (t + b) / 2;
    POINT q[8] = {{l, t}, {r, t}, {r, b}, {l, b}, {mx, t}, {r, my}, {mx, b}, {l, my}};
    std::shared_ptr<CLensFunModWrapper> modifier;
    if (lens.bIsAutoCorrectionEnabled) {
      CDeltaTimer timer(u"CDevelopProcessor::GeometryReverseTransformROI");
      modifier = MakeDevelopLensModifier(*lens.AutoLensCorrectionParams, false);
      if (modifier) modifier->Initialize(sourceSize.cy, sourceSize.cx);
    }
    // The sign of nCorrection selects the direction and its magnitude the strength: -30 is passed
    // as 30 with the flag 1. ApplyGeometryROI splits it the same way.
    MapPointsToSourceImage(working, std::abs(lens.nCorrection), lens.nCorrection < 0 ? 1 : 0,
                           DevelopLensScale(lens, working, true), q, 8, modifier);
    rect = BoundsOf(q, 8);
    Inflate(rect, 1);
  }
  if (R != 0) {
    // A quarter turn keeps the rectangle parallel to the axes, so two opposite corners are enough;
    // BoundsOf sorts them again. No margin is added, since whole pixels map to whole pixels.
    POINT c[2] = {{rect.left, rect.top}, {rect.right - 1, rect.bottom - 1}};
    int back = -R;
    if (back < 0) back += 360;
    RotatePoints(working, back, c, 2);
    rect = BoundsOf(c, 2);
  }
  // The flip is undone last because it is applied before the quarter turn; by now the rectangle is
  // in source coordinates, so the source height applies.
  if (s.IsRAW && s.RAWInput.Flip) FlipRows(rect, sourceSize.cy);
  // The margins and widened clone areas may reach past the image. Clamping does not restore order:
  // columns 120 to 130 of an image 100 wide come out with left 120 and right 100.
  rect.left = std::max<LONG>(rect.left, 0);
  rect.top = std::max<LONG>(rect.top, 0);
  rect.right = std::min<LONG>(rect.right, sourceSize.cx);
  rect.bottom = std::min<LONG>(rect.bottom, sourceSize.cy);
  out = rect;
}

// Works in output coordinates, before the geometry is undone, and only ever grows the rectangle.
// Each point is tested against the original rectangle, so growth caused by one stroke does not
// draw in others. The result is not clamped here; GeometryReverseTransformROI does that.
void CDevelopProcessor::ExtendROIForCloneHeal(const RECT& sourceRect, RECT& rect, const CDevelopParams& params,
                                              SIZE sourceSize) {
  rect = sourceRect;
  const CloneHealGroup& group = *params.CloneHeal;
  if (!group.Active || group.Strokes.empty()) return;
  const RAWDevelopSource& s = m_source;
  // In a draft of mode 3 the geometry gets no settings, only the source size and, for RAW, the
  // orientation and flip.
  const bool draft = s.RenderMode == 3 && !s.FinalRender;
  CDevelopGeometry geometry(draft ? nullptr : &params, sourceSize, s.IsRAW ? s.RAWInput.Orientation : 0,
                            s.IsRAW ? s.RAWInput.Flip : 0, 0, nullptr);
  geometry.Compute();
  const RECT image{0, 0, sourceSize.cx, sourceSize.cy};
  for (const CString& text : group.Strokes) {
    CRepairToolInstructions stroke;
    // A stroke whose text cannot be read is passed over, and the remaining strokes still count.
    if (!stroke.Deserialize(text)) continue;
    // Size is a fraction of width plus height, and Feather a fraction of the resulting r. For 6000
    // x 4000, Size 0.01 and Feather 0.5, r is 100 and the reach g is 50 + 50 = 100.
    const LONG r = LONG((sourceSize.cx + sourceSize.cy) * stroke.Size + 0.5);
    const LONG g = LONG(r * stroke.Feather + 0.5) + r / 2;
    // The anchors are mapped first and subtracted afterwards, so the offset already follows turns
    // and flips. If the source anchor lands at x 300 and the target at 500, dx is -200 and a point
    // at 600 takes its pixels from around 400.
    const POINT from = geometry.MapPoint(ScalePointToRect(stroke.sourceAnchor.x, stroke.sourceAnchor.y, image));
    const POINT to = geometry.MapPoint(ScalePointToRect(stroke.targetAnchor.x, stroke.targetAnchor.y, image));
    const LONG dx = from.x - to.x, dy = from.y - to.y;
    for (const POINTF& f : stroke.Points) {
      const POINT p = geometry.MapPoint(ScalePointToRect(f.x, f.y, image));
      // The distance to the rectangle is zero along an axis where the point lies within its span.
      // With g at 100, a point 60 away across and 80 down is exactly 100 away and is skipped,
      // since touching does not count.
      const double ex = std::max({double(sourceRect.left - p.x), 0.0, double(p.x - sourceRect.right)});
      const double ey = std::max({double(sourceRect.top - p.y), 0.0, double(p.y - sourceRect.bottom)});
      if (ex * ex + ey * ey >= double(g) * g) continue;
      // Both the painted disc and the disc it copies from must be inside, hence the two candidates
      // for each side.
      rect.left = std::min({rect.left, p.x + dx - g, p.x - g});
      rect.right = std::max({rect.right, p.x + dx + g, p.x + g});
      rect.top = std::min({rect.top, p.y + dy - g, p.y - g});
      rect.bottom = std::max({rect.bottom, p.y + dy + g, p.y + g});
    }
  }
}

// Throughout the steps, region is the place of w within a full image of fullSize, and each step
// that changes the frame must update both. The order is vignette, flip, quarter turn, lens,
// perspective or straightening, repair, crop. region belongs to the caller and has already moved
// if a later step fails.
CDIBHandle& CDevelopProcessor::ApplyGeometryROI(CDIBHandle& out, CDIBHandle* image, CDevelopParams& params,
                                                SIZE fullSize, RECT& region, const RECT& target, int32_t inPlace,
                                                int32_t noVignette) {
  out.Release();
  if (!image || image->IsNull()) return out;
  const RAWDevelopSource& s = m_source;
  const int32_t angle90 = ((DevelopQuarterTurn(params, s, true) % 360) + 360) % 360;
  const bool flip = s.IsRAW && s.RAWInput.Flip != 0;
  const bool crop = IsCropActive(params) != 0;
  const bool straighten = IsStraightenActive(params) != 0, perspective = IsPerspectiveActive(params) != 0;
  const bool repair = params.CloneHeal->Active && !params.CloneHeal->Strokes.empty();
  const bool rotateOnly = straighten && !perspective;
  // Without repair strokes the crop is folded into the resampling step, which then renders just
  // the wanted rectangle. With strokes it has to wait, because the repair runs on the uncropped
  // frame.
  const bool cropInPerspective = crop && perspective && !rotateOnly && !repair;
  const bool cropInRotation = crop && rotateOnly && !repair;
  const ChromaticAberrationGroup& ca = *params.ChromaticAberration;
  const LensDistortionGroup& ld = *params.LensDistortion;
  const bool caValues = ca.bActive && (ca.nRedCyan != 0 || ca.nBlueYellow != 0 || ca.nDefringeStrength != 0);
  const bool profileColour = ld.bActive && ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrectionParams->m_bDoTCA;

  CDIBHandle w = *image;
  auto step = [&](CDIBHandle next) -> bool {
    if (next.IsNull()) return false;
    next->AddAttributes(w->GetAttributes());
    w = next;
    if (inPlace) *image = w;
    return true;
  };
  auto progress = [&](CFilterParams& f) {
    f.Progress = params.Progress;
    f.ProgressData = params.ProgressData;
  };
  // The crop offset taken off the region and the full size cut to the crop; then, when the
  // caller wants another rectangle, `moved` follows the difference and the region becomes it.
  auto applyCrop = [&](RECT* moved) {
    // The offsets are taken before fullSize is overwritten. Example with width 1000, Left 0.1 and
    // Right 0.9: region 50 to 450 becomes -50 to 350 and the width 800. For a target of 0 to 300,
    // moved goes from 50..450 to 100..400, the target as seen before the crop.
    const CropGroup& c = *params.Crop;
    const LONG dx = LONG(std::lround(fullSize.cx * c.Left)), dy = LONG(std::lround(fullSize.cy * c.Top));
    region = RECT{region.left - dx, region.top - dy, region.right - dx, region.bottom - dy};
    fullSize = SIZE{LONG(std::lround((c.Right - c.Left) * fullSize.cx)), LONG(std::lround((c.Bottom - c.Top) * fullSize.cy))};
    if (moved && !SameRect(region, target)) {
      moved->left += target.left - region.left;
      moved->top += target.top - region.top;
      moved->right += target.right - region.right;
      moved->bottom += target.bottom - region.bottom;
      region = target;
    }
  };

  // Vignette is corrected before any turn or flip, while region and fullSize still describe the
  // untouched source frame.
  if (!noVignette && IsVignetteActive(params)) {
    CDIBHandle corrected;
    ApplyVignetteCorrection(corrected, inPlace, w, params, &region, &fullSize);
    if (!step(corrected)) return out;
  }
  if (flip) {
    if (!step(FlipDIB(w, FALSE, TRUE, params.Progress, params.ProgressData))) return out;
    FlipRows(region, fullSize.cy);
  }
  if (angle90) {
    if (!step(RotateDIB90(w, angle90, params.Progress, params.ProgressData))) return out;
    // The corners are turned within the old full size, so fullSize may only be replaced after
    // RotatePoints.
    POINT c[2] = {{region.left, region.top}, {region.right - 1, region.bottom - 1}};
    RotatePoints(fullSize, angle90, c, 2);
    region = BoundsOf(c, 2);
    fullSize = GetRotatedSize(fullSize, angle90);
  }
  // This step renders the same rectangle it reads, so region and fullSize stay as they are. It
  // also runs for colour values or a colour profile alone, without any geometric distortion.
  if (IsLensDistortionActive(params) || caValues || profileColour) {
    CDistortionCorrectionParams d;
    progress(d);
    d.PixelScale = float(s.Scale);
    d.Amount = std::abs(ld.nCorrection);
    d.Model = ld.nCorrection < 0 ? 1 : 0;
    d.Scale = DevelopLensScale(ld, fullSize, true);
    d.Tile = 1;
    d.TileRect = region;
    d.FullSize = IntPair(fullSize.cx, fullSize.cy);
    d.LensGeometry = ld.bIsAutoCorrectionEnabled;
    d.LensPerChannel = ld.AutoLensCorrectionParams->m_bDoTCA;
    if (caValues) {
      d.RedValue = ca.nRedCyan;
      d.BlueValue = ca.nBlueYellow;
      // RAW images do not get their defringing here; that belongs to the RAW tone stage and its
      // defringe mask.
      if (!s.IsRAW && ca.nDefringeStrength != 0) {
        d.DefringeAmount = ca.nDefringeStrength;
        d.EdgeBlurRadius = ca.nDefringeRadius;
        d.FringeHue = ca.nDefringeColor;
      }
    }
    if (ld.bActive && ld.bIsAutoCorrectionEnabled) d.Modifier = MakeDevelopLensModifier(*ld.AutoLensCorrectionParams, false);
    CDIBHandle corrected;
    m_distortion.Apply(corrected, w, &d);
    if (!step(corrected)) return out;
    // The marks are set after step because only then is w the corrected image; set earlier, they
    // would land on the input.
    if (caValues && (ca.nRedCyan != 0 || ca.nBlueYellow != 0)) w->AddAttributes(DevelopMarkLateralColour);
    if (caValues && d.DefringeAmount != 0) w->AddAttributes(DevelopMarkDefringe);
  }
  if (perspective) {
    POINT quad[4];
    SIZE M{0, 0};
    GetPerspectiveQuad(fullSize, params, quad, M);
    POINT c[4];
    // The corners are carried forward with the old frame, and sourceRect takes the old region
    // before both are replaced. Moving these assignments would tell the filter the wrong place for
    // its input.
    CornersOf(region, c);
    TransformPointsPerspective(fullSize, quad, c, 4);
    CPerspectiveCorrectionParams pp;
    progress(pp);
    pp.interpolation = 2;
    pp.referenceRect = RECT{0, 0, fullSize.cx, fullSize.cy};
    for (const POINT& q : quad) pp.corners.emplace_back(q.x, q.y);
    pp.outputWidth = M.cx;
    pp.outputHeight = M.cy;
    pp.useOutputRect = 1;
    pp.sourceRect = region;
    pp.alwaysApply = 1;
    region = BoundsOf(c, 4);
    fullSize = M;
    pp.outputRect = region;
    // Only the rectangle to be rendered moves. Afterwards region equals target, so the final cut
    // has nothing left to do.
    if (cropInPerspective) applyCrop(&pp.outputRect);
    CPerspectiveCorrection filter;
    CDIBHandle warped;
    filter.Apply(warped, w, &pp);
    if (!step(warped)) return out;
  } else if (straighten) {
    double angle = params.Rotation->StraightenAngle;
    // Negative angles are brought into the range from 0 to 360, so -2.5 becomes 357.5. The same
    // value drives the point mapping, the bounding size and the filter, which keeps the region
    // aligned with the pixels.
    if (angle < 0) angle += 360;
    CFreeAngleRotateParams rp;
    progress(rp);
    rp.Angle = angle;
    rp.Interpolation = 2;
    rp.SourceTile = 1;
    rp.FullSize = IntPair(fullSize.cx, fullSize.cy);
    // The source tile must be stored before region is replaced by the rotated bounds a few steps
    // below.
    rp.SourceTileRect = region;
    POINT c[4];
    CornersOf(region, c);
    MapPointsToRotatedImage(fullSize, angle, c, 4);
    region = BoundsOf(c, 4);
    fullSize = GetRotatedBoundingSize(fullSize, angle);
    rp.OutputTile = 1;
    rp.OutputTileRect = region;
    if (cropInRotation) applyCrop(&rp.OutputTileRect);
    CFreeAngleRotate filter;
    CDIBHandle rotated;
    filter.Apply(rotated, w, &rp);
    if (!step(rotated)) return out;
  }
  // The repair sees the cut-out as a crop of the full frame: region 100 to 400 in a width of 1000
  // becomes Left 0.1 and Right 0.4. The lower limit of 1 on the frame size prevents a division by
  // zero.
  if (repair) {
    const SIZE first = s.FirstImage.IsNull() ? fullSize : s.FirstImage->GetSize();
    CDevelopGeometry geometry(&params, first, s.IsRAW ? s.RAWInput.Orientation : 0, s.IsRAW ? s.RAWInput.Flip : 0, 1,
                              nullptr);
    geometry.Compute();
    const double W = std::max<LONG>(geometry.finalSize.cx, 1), H = std::max<LONG>(geometry.finalSize.cy, 1);
    CropGroup local;
    local.Active = 1;
    local.Left = region.left / W;
    local.Right = region.right / W;
    local.Top = region.top / H;
    local.Bottom = region.bottom / H;
    // A cache made for this call holds the cut-out, so the processor's own clone and heal cache
    // keeps its contents.
    CloneHealCacheRef cache;
    SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
    cache->SetImage(w);
    CDIBHandle repaired;
    ApplyCloneHeal(repaired, params, cache, first, &local);
    if (!step(repaired)) return out;
  }
  // Here the crop changes only the numbers; the pixels are cut by the step below.
  if (crop && !cropInPerspective && !cropInRotation) applyCrop(nullptr);
  if (!SameRect(region, target)) {
    // The target is expressed relative to the cut-out and limited to its size. With region 95 to
    // 405 and target 100 to 400, columns 5 to 305 are kept, which removes the margins added for
    // the reverse mapping.
    RECT r{std::max<LONG>(0, target.left - region.left), std::max<LONG>(0, target.top - region.top),
           std::min<LONG>(target.right - region.left, w->GetWidth()),
           std::min<LONG>(target.bottom - region.top, w->GetHeight())};
    if (r.left < 1) r.left = 0;
    if (r.top < 1) r.top = 0;
    if (!step(CropTo(w, r))) return out;
  }
  out = w;
  return out;
}

// Needs FirstImage for the pixels and ThirdImage for the size of the reference frame. It finds the
// source rectangle, cuts it out, applies the DNG warp and the geometry, and scales to the
// requested size. If none of these steps is needed, the result is FirstImage itself, so callers
// must not write into it unchecked.
CDIBHandle& CDevelopProcessor::ApplyRegionGeometry(CDIBHandle& out, CDevelopParams& params) {
  out.Release();
  const RAWDevelopSource& s = m_source;
  if (s.FirstImage.IsNull() || s.ThirdImage.IsNull()) return out;
  const CDIBHandle source = s.FirstImage;
  const SIZE sourceSize = source->GetSize(), reference = s.ThirdImage->GetSize();
  const bool geometry = ChangesImageFrame(params, s) != 0;
  const SIZE developed = geometry ? GetDevelopOutputSize(sourceSize, 0, params, s) : sourceSize;
  if (developed.cx <= 0 || developed.cy <= 0 || reference.cx <= 0 || reference.cy <= 0) return out;
  RECT G, O;
  // G is the region in the developed frame and O the same region in the reference frame. An empty
  // SourceRect asks for the whole image. With 6000 developed and 1500 reference columns, O from
  // 100 to 400 gives G from 400 to 1600.
  if (EmptyRect(s.SourceRect)) {
    G = RECT{0, 0, developed.cx, developed.cy};
    O = RECT{MulDiv(G.left, reference.cx, developed.cx), MulDiv(G.top, reference.cy, developed.cy),
             MulDiv(G.right, reference.cx, developed.cx), MulDiv(G.bottom, reference.cy, developed.cy)};
  } else {
    O = s.SourceRect;
    G = RECT{MulDiv(O.left, developed.cx, reference.cx), MulDiv(O.top, developed.cy, reference.cy),
             MulDiv(O.right, developed.cx, reference.cx), MulDiv(O.bottom, developed.cy, reference.cy)};
  }
  const bool whole = SameRect(O, RECT{0, 0, reference.cx, reference.cy});
  const bool strokes = params.CloneHeal->Active && !params.CloneHeal->Strokes.empty();
  // E is G widened for clone sources and S is the source rectangle that E needs. The widening must
  // come first because strokes are measured in the developed frame.
  RECT E = G, S;
  if (strokes) ExtendROIForCloneHeal(G, E, params, sourceSize);
  GeometryReverseTransformROI(S, params, sourceSize, E);
  const RECT S0 = S;
  // The mark on the image keeps a source that was already warped from being warped a second time.
  const bool warp = s.IsRAW && IsDNGWarpActive(s.RAWInput.RenderParams.LensWarp) &&
                    !(source->GetAttributes() & DevelopMarkLensWarp);
  CDNGLensCorrectionParams warpParams;
  if (warp) {
    warpParams.warp = s.RAWInput.RenderParams.LensWarp;
    warpParams.fullWidth = sourceSize.cx;
    warpParams.fullHeight = sourceSize.cy;
    // The warp reads from outside the rectangle it fills, so S grows to what it needs, while S0
    // keeps the rectangle wanted afterwards.
    RECT needed;
    CDNGLensCorrection::CalcSourceRect(S, needed, warpParams);
    S = needed;
  }
  CDIBHandle image = source;
  if (!SameRect(S, source->GetRect())) {
    image = CropTo(source, S);
    if (image.IsNull()) return out;
  }
  if (warp) {
    warpParams.sourceRect = S;
    warpParams.Progress = params.Progress;
    warpParams.ProgressData = params.ProgressData;
    CDIBHandle warped;
    m_dngLens.Apply(warped, image, &warpParams);
    if (warped.IsNull()) return out;
    warped->AddAttributes(DevelopMarkLensWarp);
    image = warped;
    if (!SameRect(S, S0)) {
      // The warped cut-out starts at S, so S0 is shifted by its origin before the surplus is
      // removed. S then has to become S0, since the geometry takes it as the place of the image.
      image = CropTo(image, RECT{S0.left - S.left, S0.top - S.top, S0.right - S.left, S0.bottom - S.top});
      if (image.IsNull()) return out;
      S = S0;
    }
  }
  if (geometry || strokes) {
    CDIBHandle developedRegion;
    // G rather than E is the target, which drops the area added for clone sources once the strokes
    // are done. In-place work is allowed only on a cut-out or warped image, not on the source
    // itself.
    ApplyGeometryROI(developedRegion, &image, params, sourceSize, S, G, image == source ? 0 : 1, 0);
    if (developedRegion.IsNull()) return out;
    image = developedRegion;
  }
  if (whole && !SameRect(G, image->GetRect())) {
    image = CropTo(image, G);
    if (image.IsNull()) return out;
  }
  // The result always has the size of O. Resizing yields a new image, so the attributes are read
  // beforehand and added again.
  const SIZE size{O.right - O.left, O.bottom - O.top};
  if (image->GetWidth() != size.cx || image->GetHeight() != size.cy) {
    const DWORD attributes = image->GetAttributes();
    CDIBHandle resized = ResizeDIB(image, size, 2, params.Progress, params.ProgressData, 5, 1);
    if (resized.IsNull()) return out;
    resized->AddAttributes(attributes);
    image = resized;
  }
  out = image;
  return out;
}

// Builds the mask from detected edges, reduced to 8-bit grey and blurred so that it reaches beyond
// the edge itself. A failed step gives an empty handle and stores nothing.
CDIBHandle& CDevelopProcessor::MakeDefringeMask(CDIBHandle& out, const CDIBHandle& image, const CDevelopParams& params,
                                                float scale, int32_t keep) {
  out.Release();
  if (image.IsNull()) return out;
  const CDIBHandle& kept = m_cache[DefringeMaskSlot];
  // Only the size is compared. Other image content, another scale or another nDefringeRadius does
  // not cause a rebuild, so the slot must be released when one of these changes.
  if (!kept.IsNull() && kept->GetWidth() == image->GetWidth() && kept->GetHeight() == image->GetHeight()) {
    out = kept;
    return out;
  }
  CEdgeDetectParams e;
  e.Progress = params.Progress;
  e.ProgressData = params.ProgressData;
  CEdgeDetect detect;
  CDIBHandle edges;
  detect.Apply(edges, image, &e);
  if (edges.IsNull()) return out;
  const CDIBHandle grey = ConvertDIBFormat(edges, DIB_FORMAT_GREY8);
  if (grey.IsNull()) return out;
  CGaussianBlurParams b;
  // The radius follows the scale of the image: 3 at scale 0.5 gives 2.0. The lower limit of 1
  // keeps a blur even for a setting of 0.
  b.Radius = std::max(1.0f, float(params.ChromaticAberration->nDefringeRadius) * scale + 0.5f);
  b.Mode = 0;
  b.Progress = params.Progress;
  b.ProgressData = params.ProgressData;
  CGaussianBlur blur;
  blur.Apply(out, grey, &b);
  if (!out.IsNull() && keep) m_cache[DefringeMaskSlot] = out;
  return out;
}
