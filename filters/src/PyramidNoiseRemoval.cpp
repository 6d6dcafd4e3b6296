/*
 * Removes noise by splitting a plane into a pyramid, coring its detail levels and collapsing it
 * again from the coarsest level, with median and bilateral smoothing of each rebuilt level. Run
 * turns the user's factors and image scale into per-level settings. Grey planes go straight to
 * DenoisePlanePyramid; colour images are first split into luma and chroma planes, denoised one by
 * one and merged. Each stage gets its own slice of the lo to hi progress range, and an empty
 * handle passes failure or cancellation up.
 */
#include "PyramidNoiseRemoval.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "DibFactory.h"
#include "FilterSupport.h"
#include "ImagePyramid.h"
#include "PlaneSmoothing.h"
#include "UnsharpMask.h"
#include "YCbCr.h"

namespace {

// The bilateral step multiplies nothing in unless both its range scale and its amount are
// positive, so one alone doesn't count as work.
bool HasWork(const PyramidLevelSettings& s) {
  return s.CoringThreshold > 0 || s.MedianStrength > 0 || (s.RangeScale > 0 && s.Amount > 0);
}

CDIBHandle NewPlane(int width, int height, int bits) {
  return filters::NewDIB(width, height, bits, 0, nullptr, bits == 16);
}

SIZE SizeOf(const CDIBHandle& h) { return SIZE{h->GetWidth(), h->GetHeight()}; }

bool MedianSmooth(const CDIBHandle& from, const CDIBHandle& to, double strength, FilterProgressCallback progress,
                  void* data, double at) {
  // The plane functions step through rows by stride and so need all the bits in one block.
  if (!from->GetBits() || !to->GetBits()) return false;
  if (from->GetBitCount() == 8)
    return MedianSmoothPlane8(SizeOf(from), from->GetBits(), to->GetBits(), strength, progress, data, at, at);
  return MedianSmoothPlane16(SizeOf(from), reinterpret_cast<const WORD*>(from->GetBits()),
                             reinterpret_cast<WORD*>(to->GetBits()), strength, progress, data, at, at);
}

// The spatial scale of 0 selects the table that weighs by value difference alone; distance counts
// only through the disc of s.Radius. The 1 keeps the centre pixel in its own mean.
bool Bilateral(const CDIBHandle& from, const CDIBHandle& to, const PyramidLevelSettings& s,
               FilterProgressCallback progress, void* data, double at) {
  if (!from->GetBits() || !to->GetBits()) return false;
  if (from->GetBitCount() == 8)
    return BilateralSmoothPlane(SizeOf(from), from->GetBits(), to->GetBits(), s.Amount, s.RangeScale, 0, s.Radius, 1,
                                progress, data, at, at);
  return BilateralSmoothPlane(SizeOf(from), reinterpret_cast<const WORD*>(from->GetBits()),
                              reinterpret_cast<WORD*>(to->GetBits()), s.Amount, s.RangeScale, 0, s.Radius, 1,
                              progress, data, at, at);
}

// Splits rows of the image into the three planes (forward) or merges them back.
template <class T>
bool Convert(const CDIBHandle& image, const CDIBHandle planes[3], bool forward, FilterProgressCallback progress,
             void* data, double lo, double hi) {
  const bool wide = sizeof(T) == 2;
  // Channels from one pixel to the next: three bytes, or four words with the fourth outside the
  // three planes.
  const int w = image->GetWidth(), step = wide ? 4 : 3;
  std::unique_ptr<RGBToYCbCrTables8> toYCbCr;
  std::unique_ptr<YCbCrToRGBTables8> toRgb;
  if (!wide) toYCbCr = std::make_unique<RGBToYCbCrTables8>(), toRgb = std::make_unique<YCbCrToRGBTables8>();
  return filters::ForRows(w, image->GetHeight(), progress, data, lo, hi, [&](int y) {
    T* p[3];
    for (int c = 0; c < 3; ++c) p[c] = reinterpret_cast<T*>(planes[c]->GetScanLine(y));
    // A compile-time branch, so that the byte and word row functions are each instantiated only
    // with planes of their own pixel type.
    if constexpr (sizeof(T) == 2) {
      WORD* row = reinterpret_cast<WORD*>(image->GetScanLine(y));
      if (forward)
        RGBToYCbCr16(row, p[0], p[1], p[2], w, step);
      else
        YCbCrToRGB16(p[0], p[1], p[2], row, w, step);
    } else {
      if (forward)
        RGBToYCbCr8(*toYCbCr, image->GetScanLine(y), p[0], p[1], p[2], w, step);
      else
        YCbCrToRGB8(*toRgb, p[0], p[1], p[2], image->GetScanLine(y), w, step);
    }
  });
}

}  // namespace

bool CPyramidNoiseRemovalParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CPyramidNoiseRemovalParams*>(&other);
  if (!o || Scale != o->Scale || LumaFactor != o->LumaFactor || ChromaFactor != o->ChromaFactor ||
      AmountFactor != o->AmountFactor)
    return false;
  auto same = [](const PyramidLevelSettings& a, const PyramidLevelSettings& b) {
    return a.Amount == b.Amount && a.CoringThreshold == b.CoringThreshold && a.MedianStrength == b.MedianStrength &&
           a.Reserved == b.Reserved && a.RangeScale == b.RangeScale && a.Radius == b.Radius && a.Passes == b.Passes;
  };
  for (int k = 0; k < 4; ++k)
    if (!same(LumaLevels[k], o->LumaLevels[k]) || !same(ChromaLevels[k], o->ChromaLevels[k])) return false;
  return true;
}

// Entry s[0] belongs to the finest level, and s must hold n entries. When there is nothing to do
// the caller gets the same handle back, not a copy. With inPlace set, the pixels of plane itself
// may be overwritten.
CDIBHandle DenoisePlanePyramid(const CDIBHandle& plane, const PyramidLevelSettings* s, int n, int sharpenRadius,
                               FilterProgressCallback progress, void* data, double lo, double hi, int inPlace) {
  if (plane.IsNull() || (plane->GetBitCount() != 8 && plane->GetBitCount() != 16) || !plane->GetBits()) return {};
  // An n of zero or less gives an empty range and returns here too, so the code below can rely on
  // n >= 1 for s[0] and for the divisions by n.
  if (std::none_of(s, s + std::max(n, 0), HasWork)) return plane;
  const int bits = plane->GetBitCount(), w = plane->GetWidth(), h = plane->GetHeight();
  CDIBHandle g = plane;
  // The finest level's median runs on the whole plane before it is split, which is why the loop
  // below skips it for k == 0.
  if (s[0].MedianStrength > 0) {
    g = NewPlane(w, h, bits);
    if (g.IsNull() || !MedianSmooth(plane, g, s[0].MedianStrength, progress, data, lo)) return {};
  }
  if (sharpenRadius > 0) {
    // The sharpening follows the finest range scale: 0.1 gives 16, and from 0.25 on the limit of
    // 40 holds. For 16-bit planes 16 becomes 4096.
    int amount = std::min(int(std::round(s[0].RangeScale * 160)), 40);
    if (bits == 16) amount <<= 8;
    if (amount > 0) {
      CUnsharpMask sharpen;
      CUnsharpMaskParams sp;
      sp.amount = amount;
      sp.radius = float(sharpenRadius);
      sp.threshold = 5;
      // Only a plane of our own is sharpened where it lies: the caller's plane stays as it was.
      sp.InPlace = inPlace || g != plane ? 1 : 0;
      sp.Progress = progress;
      sp.ProgressData = data;
      sp.ProgressStart = lo;
      sp.ProgressEnd = lo + (hi - lo) * 0.125;
      CDIBHandle sharpened;
      sharpen.Apply(sharpened, g, &sp);
      if (sharpened.IsNull()) return {};
      g = sharpened;
    }
    // The first eighth of the progress range belongs to sharpening, even if the amount came out as
    // 0.
    lo += (hi - lo) * 0.125;
  }
  // The collapse writes into the pyramid's base: a plane the caller keeps gets a copy.
  if (g == plane && !inPlace) {
    CDIBFactory::GetInstance()->CopyDIB(g, plane);
    if (g.IsNull()) return {};
  }
  // Building takes 1/n of the remaining range, and the n levels share the rest. From 0 to 1 with n
  // = 4, v is 0.25 and each level adds 0.1875, ending at 1.
  const double v = lo + (hi - lo) / n;
  CImagePyramid pyramid;
  // One level more than there are settings: n levels to be cored, plus the coarse remainder on
  // top.
  if (!pyramid.Build(g, n + 1, progress, data, lo, v)) return {};
  CDIBHandle result;
  double at = v;
  // Works downwards, with k the level just under the top. Coring has to come before the collapse,
  // while level k still holds detail; smoothing comes after it, when level k holds the rebuilt
  // image. Each collapse shortens the pyramid, which ends the loop.
  while (pyramid.GetCount() >= 2) {
    const int k = pyramid.GetCount() - 2;
    CorePlaneDetail(pyramid.GetLevel(k), s[k].CoringThreshold, s[k].Amount, 2);
    if (pyramid.CollapseTop(progress, data, at, at).IsNull()) return {};
    CDIBHandle cur = pyramid.GetLevel(k);
    // Neither filter can work in place, so they write to spare and the handles are swapped: cur is
    // the newest result after each step.
    CDIBHandle spare = NewPlane(cur->GetWidth(), cur->GetHeight(), bits);
    if (spare.IsNull()) return {};
    for (int i = 0; i < s[k].Passes; ++i) {
      // The median runs in the first pass only, while the bilateral filter repeats in every pass.
      // With Passes at 0, neither runs.
      if (i == 0 && k != 0 && s[k].MedianStrength > 0) {
        if (!MedianSmooth(cur, spare, s[k].MedianStrength, progress, data, at)) return {};
        std::swap(cur, spare);
      }
      if (s[k].Amount > 0 && s[k].RangeScale > 0) {
        if (!Bilateral(cur, spare, s[k], progress, data, at)) return {};
        std::swap(cur, spare);
      }
    }
    // After an odd number of swaps the result lies in the spare buffer, so it is put back for the
    // next collapse to build on.
    pyramid.SetLevel(k, cur);
    result = cur;
    at += (hi - v) / n;
  }
  return result;
}

CDIBHandle DenoiseColorPyramid(const CDIBHandle& image, const PyramidLevelSettings* luma,
                               const PyramidLevelSettings* chroma, int n, int sharpenRadius,
                               FilterProgressCallback progress, void* data, double lo, double hi, int inPlace) {
  if (image.IsNull() || (image->GetBitCount() != 24 && image->GetBitCount() != 64)) return {};
  const bool wide = image->GetBitCount() == 64;
  const int bits = wide ? 16 : 8, w = image->GetWidth(), h = image->GetHeight();
  // Five equal slices: splitting, three planes and merging. From 0 to 1 the planes start at 0.2,
  // 0.4 and 0.6, and merging starts at 0.8.
  const double step = (hi - lo) * 0.2;
  CDIBHandle planes[3];
  for (CDIBHandle& p : planes)
    if ((p = NewPlane(w, h, bits)).IsNull()) return {};
  if (!(wide ? Convert<WORD>(image, planes, true, progress, data, lo, lo + step)
             : Convert<BYTE>(image, planes, true, progress, data, lo, lo + step)))
    return {};
  for (int c = 0; c < 3; ++c) {
    const double from = lo + (c + 1) * step;
    // The planes were allocated here, so they may be overwritten freely. Only plane 0, the luma,
    // is sharpened.
    planes[c] = DenoisePlanePyramid(planes[c], c == 0 ? luma : chroma, n, c == 0 ? sharpenRadius : 0, progress, data,
                                    from, from + step, 1);
    if (planes[c].IsNull()) return {};
  }
  // The caller's image is written to only now, so a plane that fails earlier leaves its pixels as
  // they were.
  CDIBHandle output = inPlace ? image : filters::NewDIBLike(image);
  if (output.IsNull()) return {};
  if (!(wide ? Convert<WORD>(output, planes, false, progress, data, lo + 4 * step, hi)
             : Convert<BYTE>(output, planes, false, progress, data, lo + 4 * step, hi)))
    return {};
  return output;
}

CDIBHandle& CPyramidNoiseRemoval::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CPyramidNoiseRemovalParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  PyramidLevelSettings luma[5], chroma[5];
  std::copy(p->LumaLevels, p->LumaLevels + 4, luma);
  std::copy(p->ChromaLevels, p->ChromaLevels + 4, chroma);
  for (int k = 0; k < 4; ++k) {
    // Median strength is a blend share, so scaling must not take it above 1.
    luma[k].MedianStrength = std::min(luma[k].MedianStrength * p->AmountFactor, 1.0);
    luma[k].CoringThreshold *= p->LumaFactor;
    luma[k].RangeScale *= p->LumaFactor;
    luma[k].Amount *= p->AmountFactor;
    chroma[k].CoringThreshold *= p->ChromaFactor;
    chroma[k].RangeScale *= p->ChromaFactor;
    // The product is truncated and one pass added: 2 passes with factor 1.5 become 4, and factor 0
    // still leaves 1. A level with no passes stays off.
    if (chroma[k].Passes != 0) chroma[k].Passes = int32_t(chroma[k].Passes * p->ChromaFactor) + 1;
  }
  double s = p->Scale;
  // Below an eighth of full size the source handle is returned unfiltered.
  if (s < 0.125) {
    out = source;
    return out;
  }
  // A reduced image has no detail at the finest scales: its levels take the coarser settings.
  const int shift = s < 0.375 ? 2 : s < 0.75 ? 1 : 0;
  if (shift) {
    for (PyramidLevelSettings* a : {luma, chroma}) {
      // Ascending k reads each entry before it is overwritten. With shift 1, level 0 takes the
      // settings of level 1 and the last level falls back to defaults.
      for (int k = 0; k < 4; ++k) a[k] = k + shift < 4 ? a[k + shift] : PyramidLevelSettings();
    }
    // Makes up for the shift before the settings are multiplied by s: scales of 0.5 and 0.25 both
    // end up as 2.
    s *= shift == 2 ? 8 : 4;
  }
  for (PyramidLevelSettings* a : {luma, chroma})
    for (int k = 0; k < 4; ++k) {
      a[k].CoringThreshold *= s;
      a[k].MedianStrength = std::min(a[k].MedianStrength * s, 1.0);
      a[k].RangeScale *= s;
    }
  switch (source->GetBitCount()) {
    case 8:
    case 16:
      out = DenoisePlanePyramid(source, luma, 4, 0, p->Progress, p->ProgressData, p->ProgressStart, p->ProgressEnd,
                                p->InPlace);
      break;
    case 24:
    case 64:
      out = DenoiseColorPyramid(source, luma, chroma, 4, 0, p->Progress, p->ProgressData, p->ProgressStart,
                                p->ProgressEnd, p->InPlace);
      break;
    default: out = source; break;
  }
  return out;
}
