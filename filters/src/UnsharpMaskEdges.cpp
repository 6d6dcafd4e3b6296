// The edge masking of the unsharp mask: a Sobel edge mask of a slightly blurred grey version of
// the image, kept for later runs, fitted to the output and used to mix the unsharpened source
// back where edges are weak (or shown as the grey mixing weight).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Crop.h"
#include "DevelopParams.h"
#include "DibConvert.h"
#include "DibResize.h"
#include "FilterSupport.h"
#include "GaussianBlur.h"
#include "UnsharpMask.h"

namespace {

// Writes the gradient strength of each inner pixel into `mask`. The outermost rows and columns are
// not written, so the caller must have zeroed the mask; an image under 3 pixels either way has no
// inner pixels and returns true at once. False means cancelled.
template <class T>
bool SobelRows(const CDIBHandle& blurred, const CDIBHandle& mask, const CFilterParams& p, double lo, double hi) {
  const int w = blurred->GetWidth(), h = blurred->GetHeight();
  const float top = sizeof(T) == 1 ? 255.0f : 65535.0f;
  if (w < 3 || h < 3) return true;
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 1; y < h - 1; ++y) {
    // An OpenMP loop can't be left with a break, so after a cancel the remaining rows are skipped
    // one by one.
    if (!loop.Running()) continue;
    const T* a = reinterpret_cast<const T*>(blurred->GetScanLine(y - 1));
    const T* m = reinterpret_cast<const T*>(blurred->GetScanLine(y));
    const T* b = reinterpret_cast<const T*>(blurred->GetScanLine(y + 1));
    T* o = reinterpret_cast<T*>(mask->GetScanLine(y));
    for (int x = 1; x < w - 1; ++x) {
      const int gx = 2 * (m[x - 1] - m[x + 1]) + a[x - 1] + b[x - 1] - a[x + 1] - b[x + 1];
      const int gy = 2 * (a[x] - b[x]) + a[x - 1] + a[x + 1] - b[x - 1] - b[x + 1];
      // The squares are taken in float because gx reaches 4 * 65535 = 262140 for 16-bit samples,
      // whose square overflows an int. An upright 8-bit step from 0 to 255 gives gx = -1020, held
      // to 255 below; a step of 10 gives 40.
      const float magnitude = std::nearbyint(std::sqrt(float(gx) * float(gx) + float(gy) * float(gy)));
      o[x] = T(std::min(magnitude, top));
    }
    if (loop.HasCallback() && y % 10 == 0) loop.Report(int((double(y) / h * (hi - lo) + lo) * 100), 100);
  }
  return loop.Running();
}

// Mixes `s` into `d` in place, so the two must be different images; Run allocates a new output
// whenever edge masking or the mask display is on. All three images must share one size, and the
// mask has one T per pixel.
template <class T>
bool BlendRows(const CDIBHandle& s, const CDIBHandle& d, const CDIBHandle& m, const CUnsharpMaskParams& p,
               double lo, double hi) {
  const int w = d->GetWidth(), h = d->GetHeight();
  // `step` counts samples per pixel and `colours` those that are mixed: the fourth sample of 32-
  // and 64-bit pixels keeps what the sharpening left there.
  const int step = d->GetBitCount() / (8 * int(sizeof(T))), colours = step == 1 ? 1 : 3;
  const double k = p.edgeMasking * 0.01, top = sizeof(T) == 1 ? 255.0 : 65535.0;
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    if (!loop.Running()) continue;
    const T* sr = reinterpret_cast<const T*>(s->GetScanLine(y));
    const T* mr = reinterpret_cast<const T*>(m->GetScanLine(y));
    T* dr = reinterpret_cast<T*>(d->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      double weight = 1.0;
      // Weight 0 gives the source, 1 the sharpened pixel. With edgeMasking 50 (k = 0.5), 8-bit
      // mask values up to 18 clamp to 0 and those from 206 to 1. With 100, even a full edge
      // reaches only 1.3 - 1.5 / e, about 0.75. Without masking k is 0, which would divide by
      // zero, so the weight stays 1.
      if (k > 0) weight = std::clamp(1.3 - 1.5 * std::exp(mr[x] * (1.0 / top) * (-1.0 / k)), 0.0, 1.0);
      for (int c = 0; c < colours; ++c) {
        const size_t i = size_t(x) * step + c;
        const double v = p.showEdgeMask ? weight * top : sr[i] * (1 - weight) + dr[i] * weight;
        dr[i] = T(std::clamp(std::nearbyint(float(v)), 0.0f, float(top)));
      }
    }
    if (loop.HasCallback() && y % 10 == 0) loop.Report(int((double(y) / h * (hi - lo) + lo) * 100), 100);
  }
  return loop.Running();
}

}  // namespace

void CUnsharpMask::BuildEdgeMask(const CDIBHandle& input, const CUnsharpMaskParams& p) {
  // The kept mask is matched by input size plus either crop mode and source rectangle, or,
  // uncropped, the base size. Pixels are not compared, so other content under the same key needs
  // ClearCaches first. A base size of 0 forces a rebuild.
  const bool cropKey = p.cropEdgeMask != 0 && m_edgeCrop == p.cropEdgeMask && std::memcmp(&m_edgeRect, &p.sourceRect, sizeof(RECT)) == 0;
  const bool sizeKey = p.cropEdgeMask == 0 && m_edgeCrop == 0 && m_edgeBaseWidth == p.edgeMaskBaseSize.first &&
                       m_edgeBaseHeight == p.edgeMaskBaseSize.second;
  if (!m_edgeMask.IsNull() && m_edgeMask->GetWidth() == input->GetWidth() &&
      m_edgeMask->GetHeight() == input->GetHeight() && m_edgeBaseWidth != 0 && m_edgeBaseHeight != 0 &&
      (cropKey || sizeKey))
    return;
  // Released before the rebuild, so that each early return below leaves a null mask, which
  // MaskEdges takes as "no masking".
  m_edgeMask.Release();
  const int bits = input->GetBitCount();
  // The mask inherits the depth of this grey image, 8 or 16 bits, which is the depth MaskEdges
  // later demands for the output's format.
  CDIBHandle grey = bits == 24 || bits == 32 ? ConvertDIBFormat(input, DIB_FORMAT_GREY8)
                    : bits == 64             ? ConvertRGBA64ToGrey16(input)
                                             : input;
  if (grey.IsNull()) return;
  CDIBHandle mask = filters::NewDIBLike(grey);
  if (mask.IsNull()) return;
  const size_t rowBytes = (size_t(mask->GetWidth()) * mask->GetBitCount() + 7) / 8;
  for (int y = 0; y < mask->GetHeight(); ++y) std::memset(mask->GetScanLine(y), 0, rowBytes);
  CGaussianBlur blur;
  CGaussianBlurParams blurParams;
  blurParams.Radius = 1.0f;
  blurParams.Mode = 0;
  CDIBHandle blurred;
  blur.Apply(blurred, grey, &blurParams);
  if (blurred.IsNull()) return;
  const bool ok = grey->GetBitCount() == 16 ? SobelRows<WORD>(blurred, mask, p, m_marks[4], m_marks[5])
                                            : SobelRows<BYTE>(blurred, mask, p, m_marks[4], m_marks[5]);
  if (!ok) return;
  // Mask and key are stored together, and only after a complete Sobel pass, so a cancelled run
  // can't leave a partial mask for reuse.
  m_edgeMask = mask;
  m_edgeBaseWidth = p.edgeMaskBaseSize.first, m_edgeBaseHeight = p.edgeMaskBaseSize.second;
  m_edgeRect = p.sourceRect;
  m_edgeCrop = p.cropEdgeMask;
}

// Returns true both after blending and where the sharpened output is to stand unblended; false
// makes Run return an empty result.
bool CUnsharpMask::MaskEdges(const CDIBHandle& source, const CDIBHandle& output, const CUnsharpMaskParams& p) {
  const CDIBHandle input = !p.edgeMaskSource.IsNull() && p.showEdgeMask == 0 ? p.edgeMaskSource : source;
  if (input.IsNull()) return true;
  BuildEdgeMask(input, p);
  if (m_edgeMask.IsNull()) return true;  // the sharpened output stands
  // The fitting below replaces only this local handle; the member keeps the unfitted mask for the
  // next run.
  CDIBHandle mask = m_edgeMask;
  const SIZE full{p.fullImageSize.first, p.fullImageSize.second};
  // A mask made at another base size is first scaled to the full image, because the crop that
  // follows uses `sourceRect` in full-image pixels.
  if (p.edgeMaskBaseSize.first != 0 && p.edgeMaskBaseSize.second != 0 &&
      (p.edgeMaskBaseSize.first != full.cx || p.edgeMaskBaseSize.second != full.cy))
    mask = ResizeDIB(mask, full, 2);
  if (!mask.IsNull() && (mask->GetHeight() != source->GetHeight() ||
                         (p.cropEdgeMask != 0 && mask->GetWidth() != source->GetWidth()))) {
    CCrop crop;
    CCropParams cropParams;
    cropParams.Crop = p.sourceRect;
    CDIBHandle cropped;
    crop.Apply(cropped, mask, &cropParams);
    mask = cropped;
  }
  // With a develop region the output is that region of the source: the source and the mask are
  // cut to it where their size is not the output's.
  CDIBHandle unsharpened = source;
  if (const CDevelopParams* dp = p.developParams) {
    RECT q = dp->DetailBrushes.MaskTargetRect;
    if (q.right > q.left && q.bottom > q.top) {
      // Moves the region from full-image into source coordinates: with sourceRect.left at 100,
      // columns 150 to 350 become 50 to 250.
      OffsetRect(&q, -p.sourceRect.left, -p.sourceRect.top);
      auto cut = [&](CDIBHandle& image) {
        // An image that already has the output's size is left alone; cutting it again would take a
        // region of the region.
        if (image.IsNull() || (image->GetWidth() == output->GetWidth() && image->GetHeight() == output->GetHeight()))
          return;
        CCrop crop;
        CCropParams cropParams;
        cropParams.Crop = q;
        CDIBHandle cropped;
        crop.Apply(cropped, image, &cropParams);
        image = cropped;
      };
      cut(unsharpened);
      cut(mask);
      if (unsharpened.IsNull()) return true;  // no blending
    }
  }
  const int bits = output->GetBitCount();
  const bool wide = bits == 16 || bits == 64;
  if (unsharpened->GetBitCount() != bits || unsharpened->GetWidth() != output->GetWidth() ||
      unsharpened->GetHeight() != output->GetHeight())
    return true;  // no blending
  // A mask that does not cover the output would be read beyond its rows.
  if (mask.IsNull() || mask->GetWidth() != output->GetWidth() || mask->GetHeight() != output->GetHeight() ||
      mask->GetBitCount() != (wide ? 16 : 8))
    return false;
  return wide ? BlendRows<WORD>(unsharpened, output, mask, p, m_marks[5], m_marks[6])
              : BlendRows<BYTE>(unsharpened, output, mask, p, m_marks[5], m_marks[6]);
}
