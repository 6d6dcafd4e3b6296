/*
 * Tints dark and light tones with two separate hues, blending between them according to each
 * pixel's lightness. Run first builds tables with one entry per lightness level: a balance curve
 * and the tint colours for both hues. The rows are then processed in parallel, with the tone
 * lambda looking up these tables, which nothing modifies after the loop starts. The output is
 * handed over only if progress is still running at the end.
 */
#include "SplitTone.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "BlendModes.h"
#include "FilterSupport.h"
#include "LCELightCurve.h"

// dynamic_cast yields null for a parameter object of another type, which therefore compares as
// unequal.
bool CSplitToneParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CSplitToneParams*>(&other);
  return o && ShadowHue == o->ShadowHue && ShadowAmount == o->ShadowAmount && HighlightHue == o->HighlightHue &&
         HighlightAmount == o->HighlightAmount && Balance == o->Balance;
}

CSplitTone::CSplitTone() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGR24}; }

CDIBHandle& CSplitTone::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CSplitToneParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  // With both amounts at zero there is nothing to tint, so out refers to the source itself and no
  // new image is made. This precedes the bit depth check, so it applies to any depth.
  if (p->ShadowAmount == 0 && p->HighlightAmount == 0) {
    out = source;
    return out;
  }
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const bool wide = bits == 64;
  const int M = wide ? 65535 : 255;

  // The balance curve: 1 on the shadow side of the crossover, falling off beyond it.
  const float b = float(p->Balance + 50), c = std::fabs(b - 50.0f);
  const float centre = 0.25f + (c * 0.02f) * 0.75f;
  std::vector<double> curve(size_t(M) + 1);
  CLCELightCurve::FillGaussianCurveClamped(centre, 0.0, 1.0, 0.216, true, false, curve.data(), M + 1);
  if (b >= 50.0f) {
    std::vector<double> mirrored(curve.size());
    // Reversing the curve and subtracting it from 1 moves its crossover from x to 1 - x while
    // keeping the high end on the shadow side. A second buffer is needed because entry i reads
    // entry M - i, which an in-place pass would already have overwritten.
    for (int i = 0; i <= M; ++i) mirrored[size_t(i)] = 1.0 - curve[size_t(M - i)];
    curve.swap(mirrored);
  }
  // Tint colours of every lightness, in storage order (B, G, R bytes or R, G, B words).
  std::vector<int32_t> shadow(size_t(M + 1) * 3), highlight(size_t(M + 1) * 3);
  // The factor is 1/360, turning degrees into a fraction of a full turn: 180 becomes 0.5.
  const float shadowHue = float(p->ShadowHue) * 0.0027777778f, highlightHue = float(p->HighlightHue) * 0.0027777778f;
  for (int i = 0; i <= M; ++i) {
    const float L = float(i) / float(M);
    int32_t* sh = &shadow[size_t(i) * 3];
    int32_t* hi = &highlight[size_t(i) * 3];
    if (wide) {
      WORD r, g, bl;
      HSLToRGB16(shadowHue, 1.0f, L, &r, &g, &bl);
      sh[0] = r, sh[1] = g, sh[2] = bl;
      HSLToRGB16(highlightHue, 1.0f, L, &r, &g, &bl);
      hi[0] = r, hi[1] = g, hi[2] = bl;
    } else {
      BYTE r, g, bl;
      HSLToRGB8(shadowHue, 1.0f, L, &r, &g, &bl);
      sh[0] = bl, sh[1] = g, sh[2] = r;
      HSLToRGB8(highlightHue, 1.0f, L, &r, &g, &bl);
      hi[0] = bl, hi[1] = g, hi[2] = r;
    }
  }
  // An amount of 100 gives a mix of 0.75, so a quarter of the original channel still shows
  // through.
  const float aS = float(p->ShadowAmount) * 0.0075f, aH = float(p->HighlightAmount) * 0.0075f;
  const int w = source->GetWidth(), h = source->GetHeight();
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
  filters::CLoopProgress progress(p->Progress, p->ProgressData);
  std::atomic<int> done{0};
  // Converts a pixel to its lightness level, mixes each channel with both tints, then weights the
  // two mixes by k for shadows and 1 - k for highlights. With k = 1, aS = 0.75, a channel of 40
  // and a tint of 80, the result is 60 + 10 = 70. It writes only to result, so threads can call it
  // at the same time.
  auto tone = [&](const int* v, int* result) {
    float hue, saturation, lightness;
    if (wide)
      RGBToHSL16(v[0], v[1], v[2], &hue, &saturation, &lightness);
    else
      RGBToHSL8(v[2], v[1], v[0], &hue, &saturation, &lightness);
    const int i = std::clamp(int(std::nearbyint(float(M) * lightness)), 0, M);
    const double k = curve[size_t(i)];
    for (int ch = 0; ch < 3; ++ch) {
      const float shadowMix = float(shadow[size_t(i) * 3 + ch]) * aS + float(v[ch]) * (1.0f - aS);
      const float highlightMix = float(highlight[size_t(i) * 3 + ch]) * aH + float(v[ch]) * (1.0f - aH);
      const float blended = float(double(highlightMix) * (1.0 - k) + double(shadowMix) * k);
      result[ch] = std::clamp(int(std::nearbyint(blended)), 0, M);
    }
  };
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    // An OpenMP loop cannot be left with break, so after a cancellation the remaining rows are
    // skipped one by one.
    if (!progress.Running()) continue;
    if (wide) {
      const WORD* in = reinterpret_cast<const WORD*>(s->GetScanLine(y));
      WORD* o = reinterpret_cast<WORD*>(d->GetScanLine(y));
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        const int v[3] = {in[0], in[1], in[2]};
        int r[3];
        tone(v, r);
        o[0] = WORD(r[0]), o[1] = WORD(r[1]), o[2] = WORD(r[2]), o[3] = in[3];
      }
    } else {
      const BYTE* in = s->GetScanLine(y);
      BYTE* o = d->GetScanLine(y);
      for (int x = 0; x < w; ++x, in += 3, o += 3) {
        const int v[3] = {in[0], in[1], in[2]};
        int r[3];
        tone(v, r);
        o[0] = BYTE(r[0]), o[1] = BYTE(r[1]), o[2] = BYTE(r[2]);
      }
    }
    // Threads finish rows out of order, so progress counts completed rows atomically instead of
    // reporting y. fetch_add returns the old count, hence the + 1.
    progress.Report(done.fetch_add(1) + 1, h);
  }
  if (progress.Running()) out = output;
  return out;
}
