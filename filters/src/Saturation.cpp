/*
 * Strengthens or weakens colour by moving each channel away from or towards a weighted grey of its
 * own pixel. One integer grey per pixel is combined with the scaled channels, for 24-bit and
 * 64-bit images alike. The result is built in a separate image and handed over after the last row,
 * so a failure or a cancelled run leaves out empty.
 */
#include "Saturation.h"

#include "FilterSupport.h"

bool CSaturationParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CSaturationParams*>(&other);
  return o && Amount == o->Amount;
}

CSaturation::CSaturation() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& CSaturation::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CSaturationParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const double s = 1.0 + p->Amount * 0.01, k = 1.0 - s;
  // The weights 79, 156 and 21 add up to 256, which the later shift by 8 divides out. Amount 0
  // gives s = 1 and k = 0, leaving pixels unchanged; Amount -100 gives s = 0, leaving only the
  // grey. With Amount 50 (s = 1.5, k = -0.5) the factors are -39, -78 and -10, so 200, 100, 50 has
  // lum -63 and becomes 237, 87, 12.
  const int32_t c0 = int32_t(k * 79), c1 = int32_t(k * 156), c2 = int32_t(k * 21);
  const bool wide = bits == 64;
  const double maximum = wide ? 65535.0 : 255.0;
  const int w = source->GetWidth(), h = source->GetHeight();
  // Clamping happens before the narrowing casts, because a boosted channel can fall below zero or
  // exceed the maximum and would otherwise wrap around.
  auto value = [&](int v, int32_t lum) {
    const double x = v * s + lum;
    return x <= 0.0 ? 0 : x >= maximum ? int(maximum) : int(x);
  };
  for (int y = 0; y < h; ++y) {
    if (wide) {
      const WORD* in = reinterpret_cast<const WORD*>(source->GetScanLine(y));
      WORD* o = reinterpret_cast<WORD*>(output->GetScanLine(y));
      if (!in || !o) return out;
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        const int32_t lum = int32_t(int64_t(in[0]) * c0 + int64_t(in[1]) * c1 + int64_t(in[2]) * c2) >> 8;
        for (int c = 0; c < 3; ++c) o[c] = WORD(value(in[c], lum));
        o[3] = in[3];  // Apply puts the source's alpha back as well; a direct run keeps it too
      }
    } else {
      const BYTE* in = source->GetScanLine(y);
      BYTE* o = output->GetScanLine(y);
      if (!in || !o) return out;
      for (int x = 0; x < w; ++x, in += 3, o += 3) {
        const int32_t lum = (in[0] * c0 + in[1] * c1 + in[2] * c2) >> 8;
        for (int c = 0; c < 3; ++c) o[c] = BYTE(value(in[c], lum));
      }
    }
    if (p->Progress && p->Progress(p->ProgressData, y, h) == 0) return out;
  }
  out = output;
  return out;
}
