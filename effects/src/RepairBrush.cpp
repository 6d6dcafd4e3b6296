/*
 * Heals a brush stroke by adding the texture of an offset source area to a blurred fill of the
 * target area, then blending the result into the image through the stroke mask. Run picks the
 * working image, ComputeRegions clips the two rectangles, and Heal builds the patch from them.
 * Heal finishes reading the source before its single write to the working image, which matters
 * because both are the same image when InPlace is set.
 */
#include "RepairBrush.h"

#include <algorithm>

#include "BlendModes.h"
#include "Crop.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "ExtractTexture.h"
#include "FilterSupport.h"
#include "GaussianBlur.h"
#include "OutsideIn.h"
#include "Repair.h"

namespace {

CDIBHandle Blur(const CDIBHandle& image, float radius, const CFilterParams* progress) {
  CGaussianBlur blur;
  CGaussianBlurParams p;
  p.Radius = radius;
  p.Mode = 1;
  if (progress) {
    p.Progress = progress->Progress;
    p.ProgressData = progress->ProgressData;
  }
  CDIBHandle out;
  blur.Apply(out, image, &p);
  return out;
}

CDIBHandle Crop(const CDIBHandle& image, const RECT& r) {
  CCrop crop;
  CCropParams p;
  p.Crop = r;
  CDIBHandle out;
  crop.Run(out, image, &p);
  return out;
}

// A false return means that work has not been written, since the blend is the last step.
bool Heal(const CDIBHandle& work, const CDIBHandle& S, const CRepairBrushParams& P) {
  const int bits = S->GetBitCount();
  if (bits != 24 && bits != 64) return false;
  RECT target, sourceRect;
  int32_t valid = 0;
  CRepairBrush::ComputeRegions(target, sourceRect, S, P, valid);
  if (!valid || P.strokeMask.IsNull()) return false;
  CDIBHandle maskPatch = Crop(P.strokeMask, target), sourcePatch = Crop(S, sourceRect);
  if (maskPatch.IsNull() || sourcePatch.IsNull()) return false;

  COutsideIn outsideIn;
  COutsideInParams op;
  op.diameter = P.diameterPixels;
  op.strokeMode = 1;
  op.points = P.strokePixels;
  op.area = target;
  CDIBHandle fill;
  outsideIn.Run(fill, S, &op);
  if (fill.IsNull()) return false;

  CDIBHandle featherMask;
  // Without a feather the mask is copied as it is. If there is no factory the handle stays null,
  // and the check below ends the heal.
  if (P.featherPixels <= 0) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory) factory->CopyDIB(featherMask, maskPatch);
  } else {
    featherMask = Blur(maskPatch, float(P.featherPixels), &P);
  }
  if (featherMask.IsNull()) return false;
  // This grey is used twice: as the reference for extracting the texture, and as the level that
  // each local mean is compared with below.
  const int32_t g = bits == 64 ? GetMeanLuminance64(sourcePatch, maskPatch) : GetMeanLuminance24(sourcePatch, maskPatch);
  if (g < 0) return false;
  maskPatch.Release();

  CExtractTexture extract;
  CExtractTextureParams ep;
  ep.referenceGrey = g;
  CDIBHandle texture;
  extract.Run(texture, sourcePatch, &ep);
  if (texture.IsNull()) return false;
  // The texture keeps the source's detail around its local mean, centred at mid-grey.
  CDIBHandle localMean = Blur(sourcePatch, 0.6f * float(P.diameterPixels), nullptr);
  if (localMean.IsNull()) return false;
  const int maximum = bits == 64 ? 65535 : 255;
  for (int y = 0; y < texture->GetHeight(); ++y) {
    BYTE* t = texture->GetScanLine(y);
    const BYTE* m = localMean->GetScanLine(y);
    for (int x = 0; x < texture->GetWidth(); ++x) {
      if (bits == 64) {
        const WORD* mp = reinterpret_cast<const WORD*>(m) + 4 * x;
        WORD* tp = reinterpret_cast<WORD*>(t) + 4 * x;
        const int d = g - (mp[0] + mp[1] + mp[2]) / 3;
        for (int c = 0; c < 3; ++c) tp[c] = WORD(d <= 0 ? std::max(0, tp[c] + d) : std::min(maximum, tp[c] + d));
      } else {
        const BYTE* mp = m + 3 * x;
        BYTE* tp = t + 3 * x;
        // With g at 120 and a local mean of 100, d is 20 and a texture sample of 130 becomes 150.
        // Slow shading across the source patch is evened out this way, so that it is not carried
        // into the target.
        const int d = g - (mp[0] + mp[1] + mp[2]) / 3;
        for (int c = 0; c < 3; ++c) tp[c] = BYTE(d <= 0 ? std::max(0, tp[c] + d) : std::min(maximum, tp[c] + d));
      }
    }
  }
  // Repair returns nothing unless this base and the texture match the source patch in size and bit
  // depth, so the fill must have the target's size.
  CDIBHandle base = Blur(fill, 0.2f * float(P.diameterPixels), &P);
  if (base.IsNull()) return false;
  CRepair repair;
  CRepairParams rp;
  rp.option = 1;
  rp.textureImage = texture;
  rp.baseImage = base;
  CDIBHandle healed;
  repair.Run(healed, sourcePatch, &rp);
  rp.textureImage.Release();
  texture.Release();
  if (healed.IsNull()) return false;
  CDIBHandle mask = ConvertDIBFormat(featherMask, bits == 64 ? DIB_FORMAT_GREY16 : DIB_FORMAT_GREY8);
  if (mask.IsNull()) return false;
  BlendSettings settings;
  settings.alphaMode = 0;
  settings.blendMode = 0;
  // The healed patch starts at the clipped target's corner, not at that of the rectangle in the
  // parameters.
  settings.x = target.left;
  settings.y = target.top;
  settings.opacity = 100;
  BlendDIBIntoWithMask(work, CDIBHandle(), healed, mask, &settings);
  return true;
}

}  // namespace

CRepairBrush::CRepairBrush() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

// Clips both rectangles to the image while keeping them equal in size and the same offset apart.
// With a null image they come back unclipped and valid stays 0, so callers must test valid before
// using them.
void CRepairBrush::ComputeRegions(RECT& target, RECT& source, const CDIBHandle& image, const CRepairBrushParams& p,
                                  int32_t& valid) {
  valid = 0;
  target = p.targetRect;
  source = RECT{target.left + p.sourceOffset.first, target.top + p.sourceOffset.second,
                target.right + p.sourceOffset.first, target.bottom + p.sourceOffset.second};
  if (image.IsNull()) return;
  const LONG W = image->GetWidth(), H = image->GetHeight();
  // The target has to move before source.left is zeroed, as it moves by that value. A target of 10
  // to 30 with an offset of -15 gives a source of -5 to 15; they become 15 to 30 and 0 to 15.
  if (source.left < 0) target.left -= source.left, source.left = 0;
  if (source.top < 0) target.top -= source.top, source.top = 0;
  source.right = std::min(source.right, W);
  source.bottom = std::min(source.bottom, H);
  // A target raised into the image takes the source along, so the copy stays aligned.
  if (target.left < 0) source.left -= target.left, target.left = 0;
  if (target.top < 0) source.top -= target.top, target.top = 0;
  target.right = std::min(target.right, W);
  target.bottom = std::min(target.bottom, H);
  // The shorter width wins. In an image 100 wide, a target of 70 to 95 with an offset of 15 has
  // its source cut to 85 to 100, so the target shrinks to 70 to 85. A negative width passes to
  // both and fails the final test.
  const LONG tw = target.right - target.left, sw = source.right - source.left;
  if (tw < sw) source.right = source.left + tw;
  else target.right = target.left + sw;
  const LONG th = target.bottom - target.top, sh = source.bottom - source.top;
  if (th < sh) source.bottom = source.top + th;
  else target.bottom = target.top + sh;
  valid = target.left < target.right && target.top < target.bottom ? 1 : 0;
}

CDIBHandle& CRepairBrush::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CRepairBrushParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  CDIBHandle work;
  if (p->InPlace) {
    // Here the blend changes the caller's own image, and out refers to that same image afterwards.
    work = source;
  } else {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory) factory->CopyDIB(work, source);
  }
  if (work.IsNull()) return out;
  // A stored stroke without a diameter has nothing to heal (its rays would never end).
  if (p->diameterPixels <= 0) {
    out = work;
    return out;
  }
  if (Heal(work, source, *p)) out = work;
  return out;
}
