/*
 * Recolours a picture by brightness: each pixel's weighted luma picks a point on the straight line
 * between the dark and the light colour, channel by channel. Alpha is carried over. Rows are
 * shared among threads, and a stopped run returns null.
 */
#include "GradientMap.h"

#include <atomic>

#include "FilterSupport.h"

CGradientMap::CGradientMap() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}; }

CDIBHandle& CGradientMap::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CGradientMapParams>(params);
  if (source.IsNull() || !p) return out;
  const int format = source->GetFormat();
  if (format != DIB_FORMAT_BGR24 && format != DIB_FORMAT_BGRA32 && format != DIB_FORMAT_RGBA64) return out;
  filters::CHeldSource held(*this, source);
  // A given Target is written to directly, so it has to match the source's size and format.
  CDIBHandle output = p->Target.IsNull() ? filters::NewDIBLike(source) : p->Target;
  if (output.IsNull()) return out;
  const double scale = format == DIB_FORMAT_RGBA64 ? 255.0 : 1.0;
  double c1[3], c2[3];  // R, G, B
  for (int c = 0; c < 3; ++c) {
    // Red sits in the low byte: 0x0080FF gives red 255, green 128, blue 0 before scaling.
    c1[c] = double((uint32_t(p->DarkColor) >> (8 * c)) & 0xFF) * scale;
    c2[c] = double((uint32_t(p->LightColor) >> (8 * c)) & 0xFF) * scale;
  }
  // The weights are applied before the division: with the divided weights white came to
  // 0.9999999999999999 and truncated to one level below the light colour.
  const int w = source->GetWidth(), h = source->GetHeight();
  filters::CLoopProgress loop(p->Progress, p->ProgressData);
  std::atomic<int> done{0};
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    // An OpenMP loop can't be left early, so after a stop the remaining rows are passed over one
    // by one.
    if (!loop.Running()) continue;
    const BYTE* src = s->GetScanLine(y);
    BYTE* dst = d->GetScanLine(y);
    if (format == DIB_FORMAT_RGBA64) {
      const WORD* a = reinterpret_cast<const WORD*>(src);
      WORD* b = reinterpret_cast<WORD*>(dst);
      for (int x = 0; x < w; ++x, a += 4, b += 4) {
        const double L = (a[0] * 0.3 + a[1] * 0.59 + a[2] * 0.11) / 65535.0;
        for (int c = 0; c < 3; ++c) b[c] = WORD(int(c1[c] * (1.0 - L) + c2[c] * L));
        b[3] = a[3];
      }
    } else {
      const int step = format == DIB_FORMAT_BGRA32 ? 4 : 3;
      const BYTE* a = src;
      BYTE* b = dst;
      for (int x = 0; x < w; ++x, a += step, b += step) {
        const double L = (a[1] * 0.59 + a[2] * 0.3 + a[0] * 0.11) / 255.0;
        // The colours are in R, G, B order but the pixels in B, G, R, hence 2 - c. Dark 20 and
        // light 220 at L 0.5 give 120.
        for (int c = 0; c < 3; ++c) b[2 - c] = BYTE(int(c1[c] * (1.0 - L) + c2[c] * L));
        if (step == 4) b[3] = a[3];
      }
    }
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (loop.HasCallback()) loop.Report(finished, h);
  }
  if (!loop.Running()) return out;
  out = output;
  return out;
}
