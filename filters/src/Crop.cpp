/*
 * Copies a rectangle out of a picture of 1 to 64 bits per pixel, into a new picture or a target
 * supplied by the caller. The rectangle counts rows from the top while scan lines are numbered
 * from the bottom, so row indices are flipped on both sides. Packed formats are moved pixel by
 * pixel, the others as whole byte runs.
 */
#include "Crop.h"

#include <cmath>
#include <cstring>

#include "FilterSupport.h"

CCrop::CCrop() {
  SupportedFormats = {DIB_FORMAT_GREY1, DIB_FORMAT_PAL1,  DIB_FORMAT_GREY4, DIB_FORMAT_PAL4,
                      DIB_FORMAT_GREY8, DIB_FORMAT_PAL8,  DIB_FORMAT_RGB555, DIB_FORMAT_BGR24,
                      DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64, DIB_FORMAT_GREY16};
  AlphaMode = 2;
}

CDIBHandle& CCrop::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CCropParams>(params);
  if (source.IsNull() || !p || !source->GetHeader()) return out;
  filters::CHeldSource held(*this, source);
  const RECT r = p->Crop;
  const int sw = source->GetWidth(), sh = source->GetHeight();
  // Empty rectangles are refused as well, so w and h are at least 1 and percent can divide by h.
  if (r.left < 0 || r.top < 0 || r.right > sw || r.bottom > sh || r.left >= r.right || r.top >= r.bottom) return out;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int bits = source->GetBitCount();

  CDIBHandle output;
  if (!p->Target.IsNull()) {
    if (p->Target->GetBitCount() != bits || p->Target->GetWidth() < w || p->Target->GetHeight() < h) return out;
    // The target is written in place, so after a cancel it holds the rows copied so far although
    // out stays empty.
    output = p->Target;
  } else {
    output = filters::NewDIB(w, h, bits, source->GetColorCount(), source->GetColorTable(),
                             source->GetFormat() == DIB_FORMAT_GREY16);
  }
  if (output.IsNull()) return out;

  const double lo = p->ProgressStart, hi = p->ProgressEnd;
  auto percent = [&](int i) { return int32_t(std::round((double(i) / h * (hi - lo) + lo) * 100.0)); };
  for (int i = 0; i < h; ++i) {
    const BYTE* s = source->GetScanLine(sh - 1 - r.top - i);
    BYTE* d = output->GetScanLine(h - 1 - i);
    if (!s || !d) return out;
    switch (bits) {
      case 1:
        // Pixels are ORed in below, so the line must start at zero.
        std::memset(d, 0, size_t(output->GetStride()));
        for (int j = 0; j < w; ++j) {
          const int k = r.left + j;
          // The highest bit is the leftmost pixel. With left 3, pixel j = 6 is k = 9: bit 6 of
          // byte 1, written as 0x02 into byte 0.
          if ((s[k >> 3] >> (7 - (k & 7))) & 1) d[j >> 3] |= BYTE(0x80 >> (j & 7));
        }
        break;
      case 4:
        std::memset(d, 0, size_t(output->GetStride()));
        for (int j = 0; j < w; ++j) {
          const int k = r.left + j;
          // Even pixels sit in the high half of the byte, so an odd left edge swaps halves.
          const int v = (k & 1) ? s[k >> 1] & 15 : s[k >> 1] >> 4;
          d[j >> 1] |= BYTE((j & 1) ? v : v << 4);
        }
        break;
      case 8:
      case 16:
      case 24:
      case 32:
      case 64: {
        const size_t bytes = size_t(bits / 8);
        std::memcpy(d, s + size_t(r.left) * bytes, size_t(w) * bytes);
        break;
      }
      default: break;
    }
    if (p->Progress) {
      const int32_t p0 = percent(i), p1 = percent(i + 1);
      // Reports only when the rounded percentage rises: 200 rows over a range of 0 to 0.5 make 50
      // calls.
      if (p1 > p0 && p->Progress(p->ProgressData, p1, 100) == 0) return out;
    }
  }
  out = output;
  return out;
}
