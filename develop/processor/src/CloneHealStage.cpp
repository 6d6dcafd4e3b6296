// The clone and heal stage: the strokes of the CloneHeal group replayed on the cache's image, each
// stroke mapped from fractions of the source through the develop geometry, painted into a mask
// with the soft brush tip, then healed (CRepairBrush) or cloned (a patch moved by source - target
// blended in through the mask). Strokes the cache already holds are not replayed.
#include <algorithm>
#include <string>

#include "BlendModes.h"
#include "BrushTipCache.h"
#include "Crop.h"
#include "DevelopGeometry.h"
#include "DevelopGeometryQueries.h"
#include "DevelopProcessor.h"
#include "DevelopStageHelpers.h"
#include "DibFactory.h"
#include "RepairBrush.h"
#include "RepairToolInstructions.h"

namespace {

// Used for RAW images only; the way back takes the reciprocal, so the two conversions must share
// this constant.
constexpr double kRepairPower = 0.5555555555555556;  // 1 / 1.8

// A grey image of the bit depth (8 or 16) filled with one level.
CDIBHandle GreyImage(int width, int height, int bits, int level) {
  CDIBHandle image;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory || width <= 0 || height <= 0) return image;
  if (bits == 16)
    factory->GetDIB(image, width, height, 16, 0, nullptr, nullptr, TRUE);
  else
    factory->CreateGrey8(image, width, height);
  if (image.IsNull()) return image;
  for (int y = 0; y < height; ++y) {
    BYTE* row = image->GetScanLine(y);
    if (bits == 16) {
      WORD* w = reinterpret_cast<WORD*>(row);
      std::fill(w, w + width, WORD(level));
    } else {
      std::fill(row, row + width, BYTE(level));
    }
  }
  return image;
}

std::u16string Text(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

}  // namespace

CDIBHandle& CDevelopProcessor::ApplyCloneHeal(CDIBHandle& out, CDevelopParams& params, CloneHealCacheRef cache,
                                              SIZE sourceSize, const CropGroup* cropOverride) {
  out.Release();
  if (cache.IsNull()) return out;
  const CDIBHandle base = cache->GetImage();
  if (base.IsNull()) return out;
  // Tested before the group's switch: an image the cache reports as current is returned without
  // looking at the strokes.
  if (IsCloneHealCacheCurrent(cache, &params)) {
    out = base;
    return out;
  }
  const CloneHealGroup& group = *params.CloneHeal;
  // Here out stays empty just as on a failure, so a caller has to check the group itself to tell
  // the two apart.
  if (!group.Active || group.Strokes.empty()) {
    cache->SetImage(CDIBHandle());
    return out;
  }
  const RAWDevelopSource& s = m_source;
  // A draft maps the strokes without the develop settings or the crop override, leaving only the
  // source size and the camera's orientation and flip.
  const bool draft = s.RenderMode == 3 && !s.FinalRender;
  CDevelopGeometry geometry(draft ? nullptr : &params, sourceSize, s.IsRAW ? s.RAWInput.Orientation : 0,
                            s.IsRAW ? s.RAWInput.Flip : 0, 0, draft ? nullptr : cropOverride);
  geometry.Compute();
  SIZE R = geometry.finalSize;
  // The cached image's own size wins over the computed one, since masks, bounds tests and clipping
  // must match its pixels.
  if (R.cx != base->GetWidth() || R.cy != base->GetHeight()) R = base->GetSize();

  double toRepair[4] = {1, 1, 1, 1}, fromRepair[4] = {1, 1, 1, 1};
  CDIBHandle working;
  if (s.IsRAW) {
    const double* m = s.AsShotMultipliers;
    const double top = std::max({m[0], m[1], m[2]});
    // Scales each channel against the largest of the first three multipliers, and keeps the
    // inverse for the way back. With 2, 1, 1.5, 1 toRepair is 1, 0.5, 0.75, 0.5 and fromRepair 1,
    // 2, 1.33, 2. A multiplier of zero or less leaves both factors at 1.
    for (int k = 0; k < 4; ++k)
      if (top > 0.0 && m[k] > 0.0) toRepair[k] = m[k] / top, fromRepair[k] = top / m[k];
    ConvertToRepairSpace(working, base, toRepair, kRepairPower);
  } else {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    // The strokes paint into this copy, so the image held by the cache is not altered while they
    // run.
    if (factory) factory->CopyDIB(working, base);
  }
  if (working.IsNull()) return out;

  const int maskBits = working->IsHighBitDepth() ? 16 : 8;
  const int white = maskBits == 16 ? 65535 : 255;
  const RECT sourceRect{0, 0, sourceSize.cx, sourceSize.cy};
  auto map = [&](POINTF f) { return geometry.MapPoint(ScalePointToRect(f.x, f.y, sourceRect)); };
  CBrushTipCache tips;
  // The cache's texts are walked in step with the strokes: a stroke skipped earlier takes no
  // place of its own, so the strokes after it are not replayed twice.
  int cached = 0;
  // Read once before the loop, because AddStroke grows the cache while the strokes are walked.
  const int cachedCount = cache->GetStrokeCount();
  for (const CString& text : group.Strokes) {
    // With A and C in the cache and A, B, C in the group, A matches, B is tried again, and C still
    // matches the second place.
    if (cached < cachedCount && CString(cache->GetStroke(cached).c_str()).CompareNoCase(text) == 0) {
      ++cached;
      continue;
    }
    CRepairToolInstructions stroke;
    if (!stroke.Deserialize(text)) continue;
    const POINT from = map(stroke.sourceAnchor), to = map(stroke.targetAnchor);
    // The brush scales with width plus height: 4000 x 3000 with Size 0.01 gives 70 pixels, and
    // Feather 0.5 then gives 35.
    const int b0 = int(float(sourceSize.cx + sourceSize.cy) * stroke.Size + 0.5f);
    const int f0 = int(float(b0) * stroke.Feather + 0.5f);
    // A brush below one pixel (a small decode of the photo) paints nothing: the stroke is passed
    // over like one outside the picture instead of failing the develop.
    if (b0 < 1) continue;
    CDIBHandle mask = GreyImage(R.cx, R.cy, maskBits, 0);
    if (mask.IsNull()) return out;
    std::vector<IntPair> kept;
    RECT area{0, 0, 0, 0};
    for (const POINTF& f : stroke.Points) {
      const POINT p = map(f);
      // Points outside the picture are dropped, not moved to its edge; a stroke that loses all of
      // them is skipped and not recorded in the cache.
      if (p.x < 0 || p.x >= R.cx || p.y < 0 || p.y >= R.cy) continue;
      if (kept.empty()) {
        area = RECT{p.x, p.y, p.x, p.y};
      } else {
        area.left = std::min(area.left, p.x);
        area.top = std::min(area.top, p.y);
        area.right = std::max(area.right, p.x);
        area.bottom = std::max(area.bottom, p.y);
      }
      kept.emplace_back(p.x, p.y);
    }
    if (kept.empty()) continue;
    // The tip reaches about half the brush plus the feather from a point, so growing by brush plus
    // feather covers all it can paint.
    const LONG grow = b0 + f0;
    area = RECT{std::max<LONG>(area.left - grow, 0), std::max<LONG>(area.top - grow, 0),
                std::min<LONG>(area.right + grow, R.cx), std::min<LONG>(area.bottom + grow, R.cy)};
    // Only the tip is held to the picture's short side; the heal parameters below get the
    // unlimited b0 and f0.
    const int d = std::min(R.cx, R.cy), b = std::min(d, b0), f = std::min(d, f0);
    CDIBHandle tip;
    tips.GetTip(tip, b, f, maskBits);
    const CDIBHandle square = GreyImage(b + 2 * f, b + 2 * f, maskBits, white);
    if (tip.IsNull() || square.IsNull()) return out;
    // The tip's centre, counted from its corner: brush 70 and feather 35 make a 140 pixel square
    // with its centre at 70.
    const int c = f + int((b + 1) * 0.5);
    for (const IntPair& p : kept) {
      BlendSettings paint;
      paint.x = p.first - c;
      paint.y = p.second - c;
      BlendDIBIntoWithMask(mask, CDIBHandle(), square, tip, &paint);
    }
    // Source minus target: copying from (100, 50) to (300, 80) gives (-200, -30).
    const POINT offset{from.x - to.x, from.y - to.y};
    if (stroke.BrushValue3 == CRepairToolInstructions::HealMode) {
      CRepairBrushParams heal;
      heal.strokeMask = mask;
      heal.strokePixels = kept;
      heal.sourceOffset = IntPair(offset.x, offset.y);
      heal.targetRect = area;
      heal.diameterPixels = b0;
      heal.featherPixels = f0;
      heal.Progress = params.Progress;
      heal.ProgressData = params.ProgressData;
      heal.AllowConversion = 1;
      heal.InPlace = 1;
      RECT target, origin;
      int32_t valid = 0;
      CRepairBrush::ComputeRegions(target, origin, working, heal, valid);
      // A heal without a valid region is passed over like a stroke outside the picture, and the
      // develop goes on.
      if (!valid) continue;
      CRepairBrush brush;
      CDIBHandle healed;
      brush.Apply(healed, working, &heal);
      if (healed.IsNull()) return out;
      working = healed;
    } else {
      // The patch starts as the target's own pixels, so where the clipped source does not reach,
      // blending it back changes nothing. Both patches are cut before working is written, so a
      // source overlapping its target is read as it was before this stroke.
      const CDIBHandle patch = develop::CropTo(working, area);
      if (patch.IsNull()) return out;
      POINT cut{0, 0};
      RECT moved;
      if (!ClipRectToImage(area, from, to, working->GetSize(), cut, moved)) continue;
      const CDIBHandle sourcePatch = develop::CropTo(working, moved);
      if (sourcePatch.IsNull()) return out;
      BlendSettings paste;
      paste.x = cut.x;
      paste.y = cut.y;
      BlendDIBIntoWithMask(patch, CDIBHandle(), sourcePatch, CDIBHandle(), &paste);
      BlendSettings back;
      back.x = area.left;
      back.y = area.top;
      // The stroke mask limits the paste to the painted brush shape; outside it the rectangle of
      // the patch leaves no trace.
      BlendDIBIntoWithMask(working, mask, patch, CDIBHandle(), &back);
    }
    // Reached only by strokes that were painted; skipped ones stay out of the cache and are tried
    // again on the next replay.
    cache->AddStroke(Text(text));
  }
  // Must come before the image is cached, as the next replay starts from the cache's image and
  // converts it again.
  if (s.IsRAW && !ConvertFromRepairSpace(working, fromRepair, 1.0 / kRepairPower)) return out;
  working->AddAttributes(DevelopMarkCloneHeal);
  cache->SetImage(working);
  out = working;
  return out;
}
