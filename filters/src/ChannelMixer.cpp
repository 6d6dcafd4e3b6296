/*
 * Turns a picture grey by a weighted sum of its red, green and blue plus an offset, written to all
 * three colour channels. A single lambda does the arithmetic for both 8-bit and 16-bit channels,
 * and alpha is carried over where the pixel has it. Rows may run in parallel and share only the
 * progress object, which also decides whether the finished picture is handed out.
 */
#include "ChannelMixer.h"

#include "FilterSupport.h"

bool CChannelMixerParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CChannelMixerParams*>(&other);
  return o && RedPercent == o->RedPercent && BluePercent == o->BluePercent && GreenPercent == o->GreenPercent &&
         Offset == o->Offset;
}

CChannelMixer::CChannelMixer() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}; }

CDIBHandle& CChannelMixer::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CChannelMixerParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 32 && bits != 64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const bool wide = bits == 64;
  const int64_t maximum = wide ? 65535 : 255;
  // Offset is given on the 8-bit scale, so 10 becomes 2560 for 16-bit channels.
  const int64_t offset = wide ? int64_t(p->Offset) * 256 : p->Offset;
  const double wR = p->RedPercent * 0.01, wB = p->BluePercent * 0.01, wG = p->GreenPercent * 0.01;
  const int w = source->GetWidth(), h = source->GetHeight(), step = bits / 8;
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
  filters::CLoopProgress progress(p->Progress, p->ProgressData);
  auto mix = [&](int R, int G, int B) {
    const double v = wR * R + wB * B + wG * G + 0.5;
    // The sum is bounded before the cast because converting a double beyond the int64_t range is
    // undefined. With weights 30, 59 and 11 per cent, red 200, green 100 and blue 40 give 123.4,
    // rounded to 123; an offset of 10 makes 133.
    const int64_t i = (v >= 9.0e15 ? int64_t(9.0e15) : v <= -9.0e15 ? int64_t(-9.0e15) : int64_t(v)) + offset;
    return i < 0 ? 0 : i > maximum ? maximum : i;
  };
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    // An OpenMP loop cannot be left with break, so after a cancel the remaining rows are skipped
    // one by one.
    if (!progress.Running()) continue;
    if (wide) {
      const WORD* in = reinterpret_cast<const WORD*>(s->GetScanLine(y));
      WORD* o = reinterpret_cast<WORD*>(d->GetScanLine(y));
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        o[0] = o[1] = o[2] = WORD(mix(in[0], in[1], in[2]));
        o[3] = in[3];
      }
    } else {
      const BYTE* in = s->GetScanLine(y);
      BYTE* o = d->GetScanLine(y);
      for (int x = 0; x < w; ++x, in += step, o += step) {
        // Here the bytes lie blue first, unlike the 64-bit words above, hence the reversed
        // indices.
        o[0] = o[1] = o[2] = BYTE(mix(in[2], in[1], in[0]));
        if (step == 4) o[3] = in[3];
      }
    }
    progress.Report(y, h);
  }
  if (progress.Running()) out = output;
  return out;
}
