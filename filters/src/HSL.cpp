/*
 * Shifts the hue, saturation and lightness of an image into a new one. A table with one entry per
 * pixel is cached together with its source, so with KeepCaches set, later runs on the same image
 * can reuse it. Each run applies the shifts to that table, never to earlier output, and converts
 * back to RGB.
 */
#include "HSL.h"

#include "BlendModes.h"
#include "FilterSupport.h"

namespace {

// NaN fails both comparisons and becomes 0.
float ClampUnit(float v) { return v >= 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f; }

}  // namespace

bool CHSLParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CHSLParams*>(&other);
  return o && HueShift == o->HueShift && SaturationShift == o->SaturationShift && LightnessShift == o->LightnessShift;
}

CHSL::CHSL() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& CHSL::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CHSLParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int format = source->GetFormat();
  if (format != DIB_FORMAT_BGR24 && format != DIB_FORMAT_RGBA64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  // The cached values belong to one image; another image needs its own.
  if (m_cacheSource != source) {
    ClearCaches();
    m_cacheSource = source;
  }
  const HslEntry* hsl = GetHslTable(p->Progress, p->ProgressData);
  if (!hsl) {
    // Forgetting the source makes the next run clear the caches rather than match what a failed
    // fill left.
    m_cacheSource.Release();
    return out;
  }
  const float dh = float(p->HueShift) * 0.01f, ds = float(p->SaturationShift) * 0.01f,
              dl = float(p->LightnessShift) * 0.01f;
  const int w = source->GetWidth(), h = source->GetHeight();
  for (int i = 0; i < h; ++i) {
    const HslEntry* e = hsl + size_t(i) * size_t(w);
    BYTE* d = output->GetScanLine(i);
    const WORD* s16 = reinterpret_cast<const WORD*>(source->GetScanLine(i));
    for (int j = 0; j < w; ++j) {
      float H = e[j].hue;
      // A hue of exactly -1 passes through unshifted. Otherwise one wrap is enough for shifts
      // within 100 either way: hue 0.9 with HueShift 30 gives 1.2, then 0.2.
      if (H != -1.0f) {
        H += dh;
        if (!(H >= 0.0f))
          H += 1.0f;
        else if (H > 1.0f)
          H -= 1.0f;
      }
      const float S = ClampUnit(e[j].saturation + ds), L = ClampUnit(e[j].lightness + dl);
      if (format == DIB_FORMAT_BGR24) {
        BYTE r, g, b;
        HSLToRGB8(H, S, L, &r, &g, &b);
        d[j * 3] = b, d[j * 3 + 1] = g, d[j * 3 + 2] = r;
      } else {
        WORD* o = reinterpret_cast<WORD*>(d) + j * 4;
        HSLToRGB16(H, S, L, &o[0], &o[1], &o[2]);
        o[3] = s16[j * 4 + 3];
      }
    }
    if (p->Progress && p->Progress(p->ProgressData, i, h) == 0) {
      // Cancelling returns a null handle, but the cache handling below still runs.
      output.Release();
      break;
    }
  }
  if (!KeepCaches) {
    ClearCaches();
    m_cacheSource.Release();
  }
  out = output;
  return out;
}
