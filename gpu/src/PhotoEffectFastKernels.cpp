// The photo shaders' kernels as whole rows: the inputs' rows turned into straight colour planes
// once, then eight pixels at a time through the same sums as the one-pixel forms they replace
// (PhotoEffectShaderKernels.cpp; the colour filter mixes its texels along red in integers, within
// one level of them), textures read in place. Each body is compiled for AVX2 and for any x86-64
// (the hybrid smooths' for AVX-512 too) without fused multiply-add, so every copy gives the same
// bits.
#include "PhotoEffectFastKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "PhotoEffectLooks.h"
#include "PhotoEffectRows.h"

namespace {

#define PHOTO_BODY static inline __attribute__((always_inline))
#define PHOTO_WIDE __attribute__((target("avx2,fma")))
// The kernel `name` from its body `name##Body`, with its AVX2 copy chosen at run time.
#define PHOTO_ROW_KERNEL(name)                                                  \
  void name##Plain(const OrvaneShaderRow& row) { name##Body(row); }           \
  PHOTO_WIDE void name##Wide(const OrvaneShaderRow& row) { name##Body(row); } \
  bool name(const OrvaneShaderRow& row) {                                       \
    if (PhotoRowsWide()) name##Wide(row);                                       \
    else name##Plain(row);                                                      \
    return true;                                                                \
  }

float RowConstant(const OrvaneShaderRow& row, int slot) {
  float v;
  memcpy(&v, row.constants + 4 * slot, 4);
  return v;
}

// The straight colour of the row's own pixels (input 0 where it writes) and their alphas.
struct RowPixels {
  float *r, *g, *b, *a;
  RowPixels(const OrvaneShaderRow& row, int firstSlot) {
    const size_t size = PhotoPlaneSize(row.count);
    r = PhotoScratch(firstSlot, size);
    g = PhotoScratch(firstSlot + 1, size);
    b = PhotoScratch(firstSlot + 2, size);
    a = PhotoScratch(firstSlot + 3, size);
    PhotoStraightPlanes(row.in, row.count, r, g, b, a);
  }
  // The colour planes in `planes` (r, g, b) when given, else in scratch slots 0 .. 2; alpha in slot 3.
  RowPixels(const OrvaneShaderRow& row, float* const* planes) {
    const size_t size = PhotoPlaneSize(row.count);
    r = planes ? planes[0] : PhotoScratch(0, size);
    g = planes ? planes[1] : PhotoScratch(1, size);
    b = planes ? planes[2] : PhotoScratch(2, size);
    a = PhotoScratch(3, size);
    PhotoStraightPlanes(row.in, row.count, r, g, b, a);
  }
};

// ---- hybrid smooth ----

// The hybrid smooths' AVX-512 copies run two of the vectors above at once, in one register of
// sixteen lanes, lane by lane through the same operations: the same bits as the AVX2 and the
// baseline copies.
#define PHOTO_WIDEST __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma")))
typedef float PhotoV16 __attribute__((vector_size(64)));
typedef unsigned PhotoVu16 __attribute__((vector_size(64)));
typedef unsigned PhotoVu __attribute__((vector_size(32)));

// The unsigned lanes of a vector of floats of the same width.
template <class V>
struct HybridLanes;
template <>
struct HybridLanes<PhotoV> {
  typedef PhotoVu Bits;
};
template <>
struct HybridLanes<PhotoV16> {
  typedef PhotoVu16 Bits;
};

template <class V>
PHOTO_BODY V HybridLoad(const float* p) {
  V v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
PHOTO_BODY void HybridStore(float* p, V v) {
  memcpy(p, &v, sizeof v);
}
// As PhotoMin and PhotoClamp01.
template <class V>
PHOTO_BODY V HybridMin(V a, V b) {
  return a < b ? a : b;
}
// Written as a minimum and a maximum with the bound first (each gives v unless the bound wins), so
// that the compiler gives them as the processor's own: NaN and -0 stay, as in PhotoClamp01.
template <class V>
PHOTO_BODY V HybridClamp01(V v) {
  const V zero = V{}, one = V{} + 1.0f;
  const V below = one < v ? one : v;
  return zero > below ? zero : below;
}
// The same in sixteen lanes as the processor's minimum and maximum themselves (the compiler gives
// the lines above as compares and masked moves): written as assembly for the reason HybridWeight's
// sixteen-lane form is.
PHOTO_BODY PhotoV16 HybridClamp01(PhotoV16 v) {
  const PhotoV16 zero = PhotoV16{}, one = PhotoV16{} + 1.0f;
  PhotoV16 below, clamped;
  asm("vminps %2, %1, %0" : "=v"(below) : "v"(one), "v"(v));  // one < v ? one : v
  asm("vmaxps %2, %1, %0" : "=v"(clamped) : "v"(zero), "v"(below));  // zero > below ? zero : below
  return clamped;
}

// 2^f for f within [-1/2, 1/2]: a degree-3 polynomial, within 7.5e-5 of it relative to the
// result. The weights' ratios need no more: a weighted mean of values within [0, 1] moves by at
// most that much of their spread, a fiftieth of an 8-bit level.
template <class V>
PHOTO_BODY V HybridExp2Fraction(V f) {
  V p = V{} + 5.517155201599686e-2f;
  p = p * f + 2.426113571211718e-1f;
  p = p * f + 6.932610191953955e-1f;
  return p * f + 9.999280601625175e-1f;
}

// 2^t for t at most 0 (limited below at -100, as PhotoExpOfNonPositive is), one conversion and one
// multiply fewer than it and its fraction's polynomial a degree lower: the sum that rounds
// t to the integer n (t within [-100, 0]) holds n in its low bits, so n shifted into the exponent
// comes from those bits (the rest shift out). p lies within [0.7, 1.5], so p 2^n (n within
// [-100, 0]) is a normal float: multiplying by 2^n only adds n to p's exponent, which adding
// n << 23 to p's bits does exactly.
template <class V>
PHOTO_BODY V HybridWeight(V xLog2e) {
  typedef typename HybridLanes<V>::Bits Bits;
  const V t = xLog2e > -100.0f ? xLog2e : V{} - 100.0f;
  const V rounding = t + 12582912.0f;  // 1.5 x 2^23
  const V n = rounding - 12582912.0f;
  const V f = t - n;
  const V p = HybridExp2Fraction(f);
  Bits bits, weight;
  memcpy(&bits, &rounding, sizeof bits);
  memcpy(&weight, &p, sizeof weight);
  weight += bits << 23;
  V w;
  memcpy(&w, &weight, sizeof w);
  return w;
}
// The same in sixteen lanes, the limit taken, n rounded and 2^n applied by the instructions
// AVX-512 has for them: the same values (the maximum gives its second operand for NaN, as the
// select above does; 2^n p is a normal float for n within [-100, 0]), so the same bits. Written
// as assembly, for the body around it is shared with the other copies and compiled without the
// AVX-512 target (intrinsics would not inline into it); only the AVX-512 copy reaches it.
PHOTO_BODY PhotoV16 HybridWeight(PhotoV16 xLog2e) {
  const PhotoV16 limit = PhotoV16{} - 100.0f;
  PhotoV16 t, n;
  asm("vmaxps %2, %1, %0" : "=v"(t) : "v"(xLog2e), "v"(limit));
  asm("vrndscaleps $0, %1, %0" : "=v"(n) : "v"(t));  // to the nearest, ties to even
  const PhotoV16 f = t - n;
  const PhotoV16 p = HybridExp2Fraction(f);
  PhotoV16 weight;
  asm("vscalefps %2, %1, %0" : "=v"(weight) : "v"(p), "v"(n));
  return weight;
}

// The nine luminance samples of pixels i .. i + lanes - 1 (their row k at rows[k] + at + r + dx r,
// dx = -1, 0, 1), weighted by their closeness to the pixels' own luminance, into the output
// planes.
template <class V>
PHOTO_BODY void HybridLumaVector(const float* const* rows, int r, int i, int at, const float* pr, const float* pg,
                                 const float* pb, float* outR, float* outG, float* outB) {
  const V vr = HybridLoad<V>(pr + i), vg = HybridLoad<V>(pg + i), vb = HybridLoad<V>(pb + i);
  const V py = 0.299f * vr + 0.587f * vg + 0.114f * vb;
  // Weights against the closest sample, as the one-pixel form.
  V q[9], d2[9];
  for (int k = 0, j = 0; k < 3; ++k)
    for (int dx = -1; dx <= 1; ++dx, ++j) {
      q[j] = HybridLoad<V>(rows[k] + at + r + dx * r);
      const V d = q[j] - py;
      d2[j] = d * d;
    }
  V closest = d2[0];
  for (int j = 1; j < 9; ++j) closest = HybridMin(closest, d2[j]);
  V sum = V{}, total = V{};
  for (int j = 0; j < 9; ++j) {
    const V w = HybridWeight((-200.0f * 1.44269504f) * (d2[j] - closest));
    sum += w * q[j];
    total += w;
  }
  const V shift = sum / total - py;
  HybridStore(outR + i, HybridClamp01(vr + shift));
  HybridStore(outG + i, HybridClamp01(vg + shift));
  HybridStore(outB + i, HybridClamp01(vb + shift));
}

// Pixels i .. i + lanes - 1 of `ahead` (the next row's input, may be null) fetched into the cache:
// a row's weights take long enough for the next row's pixels to arrive before they are converted
// to straight colour, which otherwise waits on memory. (A fetch past the row's end is harmless.)
PHOTO_BODY void HybridFetchAhead(const float* ahead, int i, int lanes) {
  if (ahead)
    for (int k = 0; k < lanes; k += 4) __builtin_prefetch(ahead + 4 * (i + k));
}
// The vectors of pixels i = from, from + 8, ... below `to` (a vector's samples at at = i - shift),
// two at a time in the AVX-512 copy: the same vectors, so the same pixels read and written.
template <bool kWidest>
PHOTO_BODY void HybridLumaRun(const float* const* rows, int r, int from, int to, int shift, const float* pr,
                              const float* pg, const float* pb, float* outR, float* outG, float* outB,
                              const float* ahead) {
  int i = from;
  if constexpr (kWidest)
    for (; i + kPhotoLanes < to; i += 2 * kPhotoLanes) {
      HybridFetchAhead(ahead, i, 2 * kPhotoLanes);
      // The three sample rows lie r rows apart and each is read again only r rows later, by then
      // out of the nearer caches at the wide levels: fetched a kilobyte past the rightmost sample.
      for (int k = 0; k < 3; ++k) __builtin_prefetch(rows[k] + (i - shift) + 2 * r + 256);
      HybridLumaVector<PhotoV16>(rows, r, i, i - shift, pr, pg, pb, outR, outG, outB);
    }
  for (; i < to; i += kPhotoLanes) {
    HybridFetchAhead(ahead, i, kPhotoLanes);
    HybridLumaVector<PhotoV>(rows, r, i, i - shift, pr, pg, pb, outR, outG, outB);
  }
}

// How a hybrid smooth row of n pixels reading converted rows in place splits: vectors before
// leftEnd and from rightFrom on read the copies, the ones between read the converted rows (columns
// lo .. hi - 1) as they lie. The copies need positions 0 .. leftCopyEnd - 1 and, when rightFrom < n,
// copyRight .. span - 1 (pixel i's samples lie at i .. i + 2r).
struct HybridInPlaceSplit {
  int leftEnd, rightFrom, leftCopyEnd, copyRight;
};
PHOTO_BODY HybridInPlaceSplit SplitHybridRow(int lo, int hi, int r, int x, int n, int span) {
  const int inside = std::max(0, lo + r - x), insideEnd = hi - r - x;
  int i = 0;
  for (; i < n && i < inside; i += kPhotoLanes) {}
  const int leftEnd = i;
  int rightFrom = i;
  for (; i + kPhotoLanes <= insideEnd; i += kPhotoLanes) rightFrom = i + kPhotoLanes;
  return {leftEnd, rightFrom, std::min(span, leftEnd + 2 * r), std::min(span, rightFrom)};
}

// Positions j0 .. j1 - 1 of `plane` (column x0 + j at j) from a converted luminance row that starts
// at column lo and ends before hi, edge values repeated beyond it, as PhotoCopyConverted has them.
PHOTO_BODY void HybridFillLuma(const float* converted, int lo, int hi, int x0, int j0, int j1, float* plane) {
  if (j1 <= j0) return;
  const int left = std::clamp(lo - x0, j0, j1), right = std::clamp(hi - x0, left, j1);
  std::fill(plane + j0, plane + left, converted[0]);
  memcpy(plane + left, converted + (x0 + left - lo), static_cast<size_t>(right - left) * sizeof(float));
  std::fill(plane + right, plane + j1, converted[hi - 1 - lo]);
}

// What PhotoStorePlanes writes of straight planes, given as the luminance of each premultiplied
// pixel (the same sums the renderer's luminance hand-over takes of it) and its alpha, two floats
// a pixel.
PHOTO_BODY void HybridStoreLumaAlpha(const float* r, const float* g, const float* b, const float* alpha, int n,
                                     float* out) {
  int i = 0;
  for (; i + kPhotoLanes <= n; i += kPhotoLanes) {
    const PhotoV a = PhotoLoad(alpha + i);
    const PhotoV pr = PhotoClamp01(PhotoLoad(r + i)) * a, pg = PhotoClamp01(PhotoLoad(g + i)) * a,
                 pb = PhotoClamp01(PhotoLoad(b + i)) * a;
    const PhotoV y = 0.299f * pr + 0.587f * pg + 0.114f * pb;
    PhotoStore(out + 2 * i, __builtin_shufflevector(y, a, 0, 8, 1, 9, 2, 10, 3, 11));
    PhotoStore(out + 2 * i + kPhotoLanes, __builtin_shufflevector(y, a, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  for (; i < n; ++i) {
    const float a = alpha[i];
    const float pr = std::clamp(r[i], 0.0f, 1.0f) * a, pg = std::clamp(g[i], 0.0f, 1.0f) * a,
                pb = std::clamp(b[i], 0.0f, 1.0f) * a;
    out[2 * i] = 0.299f * pr + 0.587f * pg + 0.114f * pb;
    out[2 * i + 1] = a;
  }
}

// Nine samples of the blurred input, `r` apart, weighted by their closeness to the pixel: in
// luminance only the samples' luminance matters, so their rows are read as luminance. Rows the
// renderer converted once per drawing (the kernel's registration) are read where they lie, and
// copied out, edges repeated, only for the pixels whose samples reach past them. kLumaAlpha: the
// output as its luminance and alpha (OrvaneShaderKernel::shadeLumaAlpha).
template <bool kWidest, bool kLumaAlpha = false>
PHOTO_BODY void HybridLumaBody(const OrvaneShaderRow& row) {
  const float radius = RowConstant(row, 0);
  const int r = static_cast<int>(std::lround(radius >= 1.0f ? radius : 1.0f));
  const int n = row.count, span = n + 2 * r, x0 = row.x - r;
  const RowPixels p(row, 0);
  const size_t size = PhotoPlaneSize(n);
  float *outR = PhotoScratch(7, size), *outG = PhotoScratch(8, size), *outB = PhotoScratch(9, size);
  float* scratch[3];
  const float* converted[3] = {nullptr, nullptr, nullptr};
  int lo = 0, hi = 0;  // the same columns for the three rows
  bool inPlace = true;
  for (int k = 0; k < 3; ++k) {
    scratch[k] = PhotoScratch(4 + k, PhotoPlaneSize(span));
    const PhotoClampedSpan s = PhotoClampSpan(row, 1, x0, row.y + (k - 1) * r, span);
    lo = s.lo, hi = s.hi;
    size_t stride = 0;
    converted[k] = hi > lo ? row.ConvertedInput(1, lo, s.y, hi - lo, &stride) : nullptr;
    if (!converted[k]) inPlace = false;
  }
  const float* const rows[3] = {scratch[0], scratch[1], scratch[2]};
  const float* ahead = row.InputSpan(0, row.x, row.y + 1, n);
  if (!inPlace) {
    for (int k = 0; k < 3; ++k) {
      float* planes[1] = {scratch[k]};
      const int y = row.y + (k - 1) * r;
      if (!PhotoCopyConverted(row, 1, PhotoClampSpan(row, 1, x0, y, span), x0, span, planes, 1))
        PhotoClampedLuma(row, 1, x0, y, span, scratch[k]);
    }
    HybridLumaRun<kWidest>(rows, r, 0, n, 0, p.r, p.g, p.b, outR, outG, outB, ahead);
  } else {
    const HybridInPlaceSplit split = SplitHybridRow(lo, hi, r, row.x, n, span);
    const int leftEnd = split.leftEnd, rightFrom = split.rightFrom;
    for (int k = 0; k < 3; ++k) {
      HybridFillLuma(converted[k], lo, hi, x0, 0, split.leftCopyEnd, scratch[k]);
      if (rightFrom < n) HybridFillLuma(converted[k], lo, hi, x0, split.copyRight, span, scratch[k]);
    }
    HybridLumaRun<kWidest>(rows, r, 0, leftEnd, 0, p.r, p.g, p.b, outR, outG, outB, ahead);
    if (rightFrom > leftEnd) {
      // Pixel leftEnd's leftmost sample, column row.x + leftEnd - r (at least lo), at offset 0.
      const float* direct[3];
      for (int k = 0; k < 3; ++k) direct[k] = converted[k] + (x0 + leftEnd - lo);
      HybridLumaRun<kWidest>(direct, r, leftEnd, rightFrom, leftEnd, p.r, p.g, p.b, outR, outG, outB, ahead);
    }
    HybridLumaRun<kWidest>(rows, r, std::max(leftEnd, rightFrom), n, 0, p.r, p.g, p.b, outR, outG, outB, ahead);
  }
  if constexpr (kLumaAlpha) HybridStoreLumaAlpha(outR, outG, outB, p.a, n, row.out);
  else PhotoStoreClampedPlanes(outR, outG, outB, p.a, n, row.out);
}

// The nine samples of the RGB hybrid smooth for pixels i .. i + lanes - 1 of the pixel planes,
// whose samples' row k, plane c lies at rows[k][c] + at + r + dx r (dx = -1, 0, 1), into the
// output planes (which may be the pixel planes: each vector is read before it is written). The
// samples are read again for the sums rather than kept: 27 vectors do not fit the registers.
template <class V>
PHOTO_BODY void HybridRGBVector(const float* const (*rows)[3], int r, int i, int at, const float* pr, const float* pg,
                                const float* pb, float* const* out) {
  const V pc[3] = {HybridLoad<V>(pr + i), HybridLoad<V>(pg + i), HybridLoad<V>(pb + i)};
  V d2[9];
  for (int k = 0, j = 0; k < 3; ++k)
    for (int dx = -1; dx <= 1; ++dx, ++j) {
      const int o = at + r + dx * r;
      const V d0 = HybridLoad<V>(rows[k][0] + o) - pc[0], d1 = HybridLoad<V>(rows[k][1] + o) - pc[1],
              d2c = HybridLoad<V>(rows[k][2] + o) - pc[2];
      // Three times the mean square difference: the third goes into the weight's factor.
      d2[j] = d0 * d0 + d1 * d1 + d2c * d2c;
    }
  V closest = d2[0];
  for (int j = 1; j < 9; ++j) closest = HybridMin(closest, d2[j]);
  V sum[3] = {V{}, V{}, V{}}, total = V{};
  for (int k = 0, j = 0; k < 3; ++k)
    for (int dx = -1; dx <= 1; ++dx, ++j) {
      const int o = at + r + dx * r;
      const V w = HybridWeight((-200.0f / 3.0f * 1.44269504f) * (d2[j] - closest));
      for (int c = 0; c < 3; ++c) sum[c] += w * HybridLoad<V>(rows[k][c] + o);
      total += w;
    }
  HybridStore(out[0] + i, HybridClamp01(sum[0] / total));
  HybridStore(out[1] + i, HybridClamp01(sum[1] / total));
  HybridStore(out[2] + i, HybridClamp01(sum[2] / total));
}

// As HybridLumaRun.
template <bool kWidest>
PHOTO_BODY void HybridRGBRun(const float* const (*rows)[3], int r, int from, int to, int shift, const float* pr,
                             const float* pg, const float* pb, float* const* out) {
  int i = from;
  if constexpr (kWidest)
    for (; i + kPhotoLanes < to; i += 2 * kPhotoLanes) HybridRGBVector<PhotoV16>(rows, r, i, i - shift, pr, pg, pb, out);
  for (; i < to; i += kPhotoLanes) HybridRGBVector<PhotoV>(rows, r, i, i - shift, pr, pg, pb, out);
}

// Positions j0 .. j1 - 1 of `planes` (column x0 + j at j) from a converted row that starts at
// column lo and ends before hi, edge values repeated beyond it, as PhotoCopyConverted has them.
PHOTO_BODY void HybridFillConverted(const float* converted, size_t stride, int lo, int hi, int x0, int j0, int j1,
                                    float* const* planes) {
  if (j1 <= j0) return;
  const int left = std::clamp(lo - x0, j0, j1), right = std::clamp(hi - x0, left, j1);
  for (int c = 0; c < 3; ++c) {
    const float* from = converted + c * stride;
    float* to = planes[c];
    std::fill(to + j0, to + left, from[0]);
    memcpy(to + left, from + (x0 + left - lo), static_cast<size_t>(right - left) * sizeof(float));
    std::fill(to + right, to + j1, from[hi - 1 - lo]);
  }
}

// The RGB hybrid smooth of the row's pixels (straight planes pr, pg, pb) against input 1, sampled
// `radius` apart, into `out` (three planes, which may be the pixel planes). Scratch slots 4 .. 12.
template <bool kWidest>
PHOTO_BODY void HybridRGBPlanes(const OrvaneShaderRow& row, float radius, const float* pr, const float* pg,
                                const float* pb, float* const* out) {
  const int r = static_cast<int>(std::lround(radius >= 1.0f ? radius : 1.0f));
  const int n = row.count, span = n + 2 * r, x0 = row.x - r;
  float* scratch[3][3];
  const float* rows[3][3];
  // The rows converted once per drawing (the kernel's registration) are read where they lie,
  // and copied out, edges repeated, only for the pixels whose samples reach past them.
  const float* converted[3] = {nullptr, nullptr, nullptr};
  size_t stride[3] = {0, 0, 0};
  int lo = 0, hi = 0;  // the same columns for the three rows
  bool inPlace = true;
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) rows[k][c] = scratch[k][c] = PhotoScratch(4 + 3 * k + c, PhotoPlaneSize(span));
    const PhotoClampedSpan s = PhotoClampSpan(row, 1, x0, row.y + (k - 1) * r, span);
    lo = s.lo, hi = s.hi;
    converted[k] = hi > lo ? row.ConvertedInput(1, lo, s.y, hi - lo, &stride[k]) : nullptr;
    if (!converted[k]) inPlace = false;
  }
  if (!inPlace) {
    for (int k = 0; k < 3; ++k)
      PhotoClampedPlanes(row, 1, x0, row.y + (k - 1) * r, span, scratch[k][0], scratch[k][1], scratch[k][2]);
    HybridRGBRun<kWidest>(rows, r, 0, n, 0, pr, pg, pb, out);
  } else {
    const HybridInPlaceSplit split = SplitHybridRow(lo, hi, r, row.x, n, span);
    const int leftEnd = split.leftEnd, rightFrom = split.rightFrom;
    for (int k = 0; k < 3; ++k) {
      HybridFillConverted(converted[k], stride[k], lo, hi, x0, 0, split.leftCopyEnd, scratch[k]);
      if (rightFrom < n) HybridFillConverted(converted[k], stride[k], lo, hi, x0, split.copyRight, span, scratch[k]);
    }
    HybridRGBRun<kWidest>(rows, r, 0, leftEnd, 0, pr, pg, pb, out);
    if (rightFrom > leftEnd) {
      // Pixel leftEnd's leftmost sample, column row.x + leftEnd - r (at least lo), at offset 0.
      const float* direct[3][3];
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) direct[k][c] = converted[k] + c * stride[k] + (x0 + leftEnd - lo);
      HybridRGBRun<kWidest>(direct, r, leftEnd, rightFrom, leftEnd, pr, pg, pb, out);
    }
    HybridRGBRun<kWidest>(rows, r, std::max(leftEnd, rightFrom), n, 0, pr, pg, pb, out);
  }
}

template <bool kWidest>
PHOTO_BODY void HybridRGBBody(const OrvaneShaderRow& row) {
  const RowPixels p(row, 0);
  // The results overwrite the pixel planes, which are read no further.
  float* const planes[3] = {p.r, p.g, p.b};
  HybridRGBPlanes<kWidest>(row, RowConstant(row, 0), p.r, p.g, p.b, planes);
  PhotoStoreClampedPlanes(p.r, p.g, p.b, p.a, row.count, row.out);
}

// A hybrid smooth kernel from its body, with its AVX2 and AVX-512 copies chosen at run time.
#define PHOTO_HYBRID_KERNEL(name)                                                               \
  void name##Plain(const OrvaneShaderRow& row) { name##Body<false>(row); }                     \
  PHOTO_WIDE void name##Wide(const OrvaneShaderRow& row) { name##Body<false>(row); }           \
  PHOTO_WIDEST void name##Widest(const OrvaneShaderRow& row) { name##Body<true>(row); }        \
  bool name(const OrvaneShaderRow& row) {                                                       \
    if (PhotoRowsWidest()) name##Widest(row);                                                   \
    else if (PhotoRowsWide()) name##Wide(row);                                                  \
    else name##Plain(row);                                                                      \
    return true;                                                                                \
  }
PHOTO_HYBRID_KERNEL(HybridLuma)
PHOTO_HYBRID_KERNEL(HybridRGB)
template <bool kWidest>
PHOTO_BODY void HybridLumaAlphaBody(const OrvaneShaderRow& row) {
  HybridLumaBody<kWidest, true>(row);
}
PHOTO_HYBRID_KERNEL(HybridLumaAlpha)

// ---- LCE ----

// Where the tone curve (256 x 16 floats) is sampled bilinearly for eight bases (each within
// [0, 1]): the four texels' indices at the texel centres nearest (base, base), as the renderer's
// linear filter has them, and the weights between them. Every index is clamped into the curve.
struct LCECurveTaps {
  PhotoVi i00, i10, i01, i11;
  PhotoV ax, ay;
};
// The helpers the AVX2 loop below calls take and give their vectors through memory: a vector
// passed by value between code of two targets would change the calling convention.
PHOTO_BODY void LCECurveAt(const float* bases, LCECurveTaps& taps) {
  const PhotoV base = PhotoLoad(bases);
  const PhotoV fx = ((base * 255.0f + 0.5f) / 256.0f) * 256.0f, fy = ((base * 15.0f + 0.5f) / 16.0f) * 16.0f;
  const PhotoV tx = fx - 0.5f, ty = fy - 0.5f;
  // Not below 0 for a base within [0, 1]: truncation is the floor.
  const PhotoVi x0 = PhotoTrunc(tx), y0 = PhotoTrunc(ty);
  const PhotoVi ix = PhotoClampInt(x0, 0, 255), iy = PhotoClampInt(y0, 0, 15);
  const PhotoVi ix1 = PhotoClampInt(ix + 1, 0, 255), iy1 = PhotoClampInt(iy + 1, 0, 15);
  const PhotoVi row0 = iy * 256, row1 = iy1 * 256;
  taps = LCECurveTaps{row0 + ix, row0 + ix1, row1 + ix, row1 + ix1, tx - PhotoFloat(x0), ty - PhotoFloat(y0)};
}
PHOTO_BODY void LCECurveMix(const LCECurveTaps& t, const PhotoV& p00, const PhotoV& p10, const PhotoV& p01,
                            const PhotoV& p11, float* out) {
  const PhotoV top = p00 + (p10 - p00) * t.ax, bottom = p01 + (p11 - p01) * t.ax;
  PhotoStore(out, top + (bottom - top) * t.ay);
}

// The tone curve sampled for eight bases, the four texels fetched lane by lane.
PHOTO_BODY void LCECurve8(const float* curve, const float* bases, float* out) {
  LCECurveTaps t;
  LCECurveAt(bases, t);
  PhotoV p00, p10, p01, p11;
  for (int l = 0; l < kPhotoLanes; ++l) {
    p00[l] = curve[t.i00[l]];
    p10[l] = curve[t.i10[l]];
    p01[l] = curve[t.i01[l]];
    p11[l] = curve[t.i11[l]];
  }
  LCECurveMix(t, p00, p10, p01, p11, out);
}

// Texels index and index + 1 of the curve for eight lanes, as two gathers of pairs (eight bytes a
// lane) instead of two of single texels: `first` and `second` in lane order; where `last` is set
// (-1) `first` takes the second texel too.
PHOTO_WIDE static inline __attribute__((always_inline)) void LCEGatherPairs(const float* curve, PhotoVi index,
                                                                            PhotoVi last, PhotoV& first,
                                                                            PhotoV& second) {
  __m256i at;
  memcpy(&at, &index, sizeof at);
  // (The masked form with every lane gathered: GCC 12 takes the plain form's undefined source for
  // an uninitialised read.)
  const double* pairs = reinterpret_cast<const double*>(curve);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256 low = _mm256_castpd_ps(
      _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_castsi256_si128(at), all, 4));
  const __m256 high = _mm256_castpd_ps(
      _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_extracti128_si256(at, 1), all, 4));
  // Lanes 0 1 4 5 | 2 3 6 7 of each, then put in order.
  const __m256 f = _mm256_shuffle_ps(low, high, 0x88), s = _mm256_shuffle_ps(low, high, 0xdd);
  const __m256 inOrderF = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(f), 0xd8));
  const __m256 inOrderS = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(s), 0xd8));
  __m256 lastMask;
  memcpy(&lastMask, &last, sizeof lastMask);
  const __m256 chosenF = _mm256_blendv_ps(inOrderF, inOrderS, lastMask);
  memcpy(&first, &chosenF, sizeof first);
  memcpy(&second, &inOrderS, sizeof second);
}
// LCECurve8 over the bases of a row (whole vectors), the four texels fetched by AVX2 gathers
// instead of lane by lane: the same positions, weights and texels, so the same bits. A texel and
// the one after it along the row are fetched as a pair; where the column is the last (the second
// tap clamped onto the first) the pair is the two before, and both taps take its second texel.
PHOTO_WIDE void LCECurveGathered(const float* curve, const float* bases, int n, float* out) {
  for (int i = 0; i < n; i += kPhotoLanes) {
    LCECurveTaps t;
    LCECurveAt(bases + i, t);
    const PhotoVi last = t.i10 == t.i00;  // -1 where the column is the last
    PhotoV p00, p10, p01, p11;
    LCEGatherPairs(curve, t.i00 + last, last, p00, p10);
    LCEGatherPairs(curve, t.i01 + last, last, p01, p11);
    LCECurveMix(t, p00, p10, p01, p11, out + i);
  }
}

PHOTO_BODY void LCEBody(const OrvaneShaderRow& row, const float* curve, bool gathered) {
  const int n = row.count;
  const float dark = 1.0f / 255.0f, light = 254.0f / 255.0f, spread = dark - dark * dark;
  const float brightening = std::clamp((curve[1] - dark) / (4.0f * spread), 0.0f, 1.0f);
  const float darkening = std::clamp((light - curve[15 * 256 + 254]) / (3.0f * spread), 0.0f, 1.0f);
  const float gain = 1.0f + brightening + darkening;
  const RowPixels p(row, 0);
  const size_t size = PhotoPlaneSize(n);
  // Only the smoothed picture's luminance counts.
  float* base = PhotoScratch(7, size);
  float* toned = PhotoScratch(8, size);
  size_t stride = 0;
  const float* converted = row.ConvertedInput(1, row.x, row.y, n, &stride);
  if (!converted) {
    if (const float* span = row.InputSpan(1, row.x, row.y, n))
      PhotoStraightLuma(span, n, base);
    else
      for (int i = 0; i < n; ++i) PhotoStraightLuma(row.Input(1, row.x + i, row.y), 1, base + i);
  }
  // Clamped as it is copied out of the conversion (whose row ends at n: the last part vector
  // by lanes).
  const float* from = converted ? converted : base;
  int whole = converted ? n / kPhotoLanes * kPhotoLanes : n;
  for (int i = 0; i < whole; i += kPhotoLanes) PhotoStore(base + i, PhotoClamp01(PhotoLoad(from + i)));
  if (whole < n) {
    for (int i = whole; i < n; ++i) base[i] = from[i];
    PhotoStore(base + whole, PhotoClamp01(PhotoLoad(base + whole)));
  }
  if (gathered) LCECurveGathered(curve, base, n, toned);
  else
    for (int i = 0; i < n; i += kPhotoLanes) LCECurve8(curve, base + i, toned + i);
  for (int i = 0; i < n; i += kPhotoLanes) {
    const PhotoV pr = PhotoLoad(p.r + i), pg = PhotoLoad(p.g + i), pb = PhotoLoad(p.b + i);
    const PhotoV luma = PhotoLuma(pr, pg, pb), b = PhotoLoad(base + i);
    const PhotoV detail = (luma - b) * gain;
    const PhotoV shift = PhotoLoad(toned + i) + detail - luma;
    PhotoStore(p.r + i, PhotoClamp01(pr + shift));
    PhotoStore(p.g + i, PhotoClamp01(pg + shift));
    PhotoStore(p.b + i, PhotoClamp01(pb + shift));
  }
  PhotoStoreClampedPlanes(p.r, p.g, p.b, p.a, n, row.out);
}
void LCEPlain(const OrvaneShaderRow& row, const float* curve) { LCEBody(row, curve, false); }
PHOTO_WIDE void LCEWide(const OrvaneShaderRow& row, const float* curve) { LCEBody(row, curve, true); }

// ---- dehaze and its clarity ----

// The low-frequency map (input 2) at full size, or (`mapped`) as its small map stretched here by
// the scale in constants `scaleSlot` and the next.
PHOTO_BODY void DehazeMapPlanes(const OrvaneShaderRow& row, bool mapped, int scaleSlot, float* r, float* g, float* b) {
  if (mapped)
    PhotoStretchedPlanes(row, 2, RowConstant(row, scaleSlot), RowConstant(row, scaleSlot + 1), row.x, row.y, row.count, r,
                         g, b);
  else
    PhotoClampedPlanes(row, 2, row.x, row.y, row.count, r, g, b);
}

// `light`: the low-frequency map's planes at the row's pixels, made by the caller (else made here).
// `kept`: where the result's straight planes (r, g, b; whole vectors) are left for the caller
// (else in scratch); `opaque` then says whether every pixel's alpha is exactly 1.
PHOTO_BODY void DehazeAny(const OrvaneShaderRow& row, bool mapped, const float* const* light = nullptr,
                          float* const* kept = nullptr, bool* opaque = nullptr) {
  const float amount = std::clamp(RowConstant(row, 0), 0.0f, 1.0f);
  const int n = row.count;
  RowPixels p(row, kept);
  const size_t size = PhotoPlaneSize(n);
  float *sr = PhotoScratch(4, size), *sg = PhotoScratch(5, size), *sb = PhotoScratch(6, size);
  const float *lr = light ? light[0] : nullptr, *lg = light ? light[1] : nullptr, *lb = light ? light[2] : nullptr;
  PhotoClampedPlanes(row, 1, row.x, row.y, n, sr, sg, sb);
  if (!light) {
    float *mr = PhotoScratch(7, size), *mg = PhotoScratch(8, size), *mb = PhotoScratch(9, size);
    DehazeMapPlanes(row, mapped, 1, mr, mg, mb);
    lr = mr, lg = mg, lb = mb;
  }
  const PhotoV floor = PhotoSplat(1e-3f);
  for (int i = 0; i < n; i += kPhotoLanes) {
    const PhotoV s[3] = {PhotoLoad(sr + i), PhotoLoad(sg + i), PhotoLoad(sb + i)};
    const PhotoV l[3] = {PhotoLoad(lr + i), PhotoLoad(lg + i), PhotoLoad(lb + i)};
    const PhotoV lightMax = PhotoMax(floor, PhotoMax(l[0], PhotoMax(l[1], l[2])));
    const PhotoV smoothMax = PhotoMax(floor, PhotoMax(s[0], PhotoMax(s[1], s[2])));
    const PhotoV density = PhotoClamp01(PhotoMin(s[0], PhotoMin(s[1], s[2])) / smoothMax);
    PhotoV transmission = 1.0f - (0.6f * amount) * density;
    // Divisions by the light's brightest channel and by the transmission as multiplications by
    // their reciprocals: within a few units in the last place of the one-pixel form.
    const PhotoV perLight = 1.0f / lightMax;
    PhotoV hue[3], darkest = PhotoSplat(1.0f);
    for (int c = 0; c < 3; ++c) {
      hue[c] = l[c] * perLight;
      darkest = PhotoMin(darkest, s[c] / PhotoMax(floor, hue[c]));
    }
    transmission = PhotoMax(transmission, 1.0f - 0.75f * PhotoClamp01(darkest));
    transmission = PhotoMax(transmission, PhotoSplat(0.1f));
    const PhotoV perTransmission = 1.0f / transmission;
    float* planes[3] = {p.r + i, p.g + i, p.b + i};
    for (int c = 0; c < 3; ++c) {
      const PhotoV veil = PhotoClamp01(hue[c]);
      PhotoStore(planes[c], PhotoClamp01((PhotoLoad(planes[c]) - veil * (1.0f - transmission)) * perTransmission));
    }
  }
  PhotoStorePlanes(p.r, p.g, p.b, p.a, n, row.out);
  if (opaque) {
    PhotoVi all = PhotoVi{} - 1;
    int i = 0;
    for (; i + kPhotoLanes <= n; i += kPhotoLanes) all &= PhotoLoad(p.a + i) == 1.0f;
    bool full = true;
    for (int j = 0; j < kPhotoLanes; ++j) full = full && all[j] != 0;
    for (; i < n; ++i) full = full && p.a[i] == 1.0f;
    *opaque = full;
  }
}
PHOTO_BODY void DehazeBody(const OrvaneShaderRow& row) { DehazeAny(row, false); }
PHOTO_BODY void DehazeMappedBody(const OrvaneShaderRow& row) { DehazeAny(row, true); }
PHOTO_ROW_KERNEL(Dehaze)
PHOTO_ROW_KERNEL(DehazeMapped)
void DehazeLitPlain(const OrvaneShaderRow& row, const float* const* light, float* const* kept, bool* opaque) {
  DehazeAny(row, true, light, kept, opaque);
}
PHOTO_WIDE void DehazeLitWide(const OrvaneShaderRow& row, const float* const* light, float* const* kept, bool* opaque) {
  DehazeAny(row, true, light, kept, opaque);
}

PHOTO_BODY void DehazeClarityAny(const OrvaneShaderRow& row, bool mapped) {
  const float amount = RowConstant(row, 1);
  const int n = row.count;
  const RowPixels p(row, 0);
  const size_t size = PhotoPlaneSize(n);
  float *br = PhotoScratch(4, size), *bg = PhotoScratch(5, size), *bb = PhotoScratch(6, size);
  float *mr = PhotoScratch(7, size), *mg = PhotoScratch(8, size), *mb = PhotoScratch(9, size);
  PhotoClampedPlanes(row, 1, row.x, row.y, n, br, bg, bb);
  DehazeMapPlanes(row, mapped, 2, mr, mg, mb);
  for (int i = 0; i < n; i += kPhotoLanes) {
    const PhotoV mask = PhotoMin(PhotoLoad(mr + i), PhotoMin(PhotoLoad(mg + i), PhotoLoad(mb + i)));
    const PhotoV weight = 2.0f * (0.5f + PhotoClamp01(mask));
    float* planes[3] = {p.r + i, p.g + i, p.b + i};
    const float* blur[3] = {br + i, bg + i, bb + i};
    for (int c = 0; c < 3; ++c) {
      const PhotoV v = PhotoLoad(planes[c]);
      PhotoStore(planes[c], PhotoClamp01(v + amount * weight * (v - PhotoLoad(blur[c]))));
    }
  }
  PhotoStorePlanes(p.r, p.g, p.b, p.a, n, row.out);
}
PHOTO_BODY void DehazeClarityBody(const OrvaneShaderRow& row) { DehazeClarityAny(row, false); }
PHOTO_BODY void DehazeClarityMappedBody(const OrvaneShaderRow& row) { DehazeClarityAny(row, true); }
PHOTO_ROW_KERNEL(DehazeClarity)
PHOTO_ROW_KERNEL(DehazeClarityMapped)

// ---- skin tune ----

// Channels 0 .. 2 of the eight texels `index` (four floats each, at lut + 4 index) as three
// vectors: each texel read whole, then the eight turned into planes by shuffles.
typedef float PhotoQuad __attribute__((vector_size(16)));
PHOTO_BODY void SkinTuneTexels(const float* lut, const PhotoVi& index, PhotoV* rgb) {
  // Byte offsets as unsigned 32-bit lanes: each lane's address is the table plus the lane as it
  // is, no widening or scaling of its own.
  const PhotoVu offsets = PhotoVu(index) << 4;
  const char* base = reinterpret_cast<const char*>(lut);
  PhotoQuad q[kPhotoLanes];
  for (int l = 0; l < kPhotoLanes; ++l) memcpy(&q[l], base + offsets[l], sizeof q[l]);
  // Texels l and l + 4 side by side, then pairs of channels, then whole channels.
  PhotoV a[4];
  for (int l = 0; l < 4; ++l) a[l] = __builtin_shufflevector(q[l], q[l + 4], 0, 1, 2, 3, 4, 5, 6, 7);
  const PhotoV rg01 = __builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const PhotoV rg23 = __builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const PhotoV b01 = __builtin_shufflevector(a[0], a[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const PhotoV b23 = __builtin_shufflevector(a[2], a[3], 2, 10, 3, 11, 6, 14, 7, 15);
  rgb[0] = __builtin_shufflevector(rg01, rg23, 0, 1, 8, 9, 4, 5, 12, 13);
  rgb[1] = __builtin_shufflevector(rg01, rg23, 2, 3, 10, 11, 6, 7, 14, 15);
  rgb[2] = __builtin_shufflevector(b01, b23, 0, 1, 8, 9, 4, 5, 12, 13);
}

// The row's pixels (straight planes and alphas in p) against their smoothed colour (planes
// smooth[0 .. 2]) through the table, written to row.out. Scratch slots 7 and 8.
PHOTO_BODY void SkinTuneApply(const OrvaneShaderRow& row, const RowPixels& p, const float* const* smooth,
                              const float* lut) {
  const int n = row.count;
  const size_t size = PhotoPlaneSize(n);
  const float *sr = smooth[0], *sg = smooth[1], *sb = smooth[2];
  float *smoothing = PhotoScratch(7, size), *glow = PhotoScratch(8, size);
  // The table trilinearly at each colour: a linear sample (edges clamped) in the two nearest blue
  // tiles, then linear between them. Eight pixels a step; the lanes past the row's end are clamped
  // into the table.
  for (int i = 0; i < n; i += kPhotoLanes) {
    const PhotoV r = PhotoLoad(p.r + i) * 15.0f, g = PhotoLoad(p.g + i) * 15.0f, b = PhotoLoad(p.b + i) * 15.0f;
    const PhotoVi b0 = PhotoTrunc(b);
    const PhotoVi b1 = b0 < 15 ? b0 + 1 : b0;
    const PhotoV tb = b - PhotoFloat(b0);
    const PhotoV ty = ((g + 0.5f) / 16.0f) * 16.0f - 0.5f;
    const PhotoV y0 = PhotoFloor(ty), ay = ty - y0;
    const PhotoVi iy = PhotoTrunc(y0);
    const PhotoVi rowA = PhotoClampInt(iy, 0, 15) * 256, rowB = PhotoClampInt(iy + 1, 0, 15) * 256;
    PhotoV sample[2][3];
    for (int k = 0; k < 2; ++k) {
      const PhotoV tx = ((16.0f * PhotoFloat(k ? b1 : b0) + r + 0.5f) / 256.0f) * 256.0f - 0.5f;
      const PhotoV x0 = PhotoFloor(tx), ax = tx - x0;
      const PhotoVi ix = PhotoTrunc(x0);
      const PhotoVi xa = PhotoClampInt(ix, 0, 255), xb = PhotoClampInt(ix + 1, 0, 255);
      PhotoV q[4][3];
      SkinTuneTexels(lut, rowA + xa, q[0]);
      SkinTuneTexels(lut, rowA + xb, q[1]);
      SkinTuneTexels(lut, rowB + xa, q[2]);
      SkinTuneTexels(lut, rowB + xb, q[3]);
      for (int c = 0; c < 3; ++c) {
        const PhotoV q0 = q[0][c], q1 = q[1][c], q2 = q[2][c], q3 = q[3][c];
        const PhotoV top = q0 + (q1 - q0) * ax, bottom = q2 + (q3 - q2) * ax;
        sample[k][c] = top + (bottom - top) * ay;
      }
    }
    PhotoV texel[3];
    for (int c = 0; c < 3; ++c) texel[c] = sample[0][c] + tb * (sample[1][c] - sample[0][c]);
    PhotoStore(smoothing + i, texel[0]);
    PhotoStore(glow + i, 0.25f * texel[1] * texel[2]);
  }
  for (int i = 0; i < n; i += kPhotoLanes) {
    const PhotoV s = PhotoLoad(smoothing + i), lift = PhotoLoad(glow + i);
    float* planes[3] = {p.r + i, p.g + i, p.b + i};
    const float* smoothed[3] = {sr + i, sg + i, sb + i};
    for (int c = 0; c < 3; ++c) {
      const PhotoV v0 = PhotoLoad(planes[c]);
      const PhotoV v = v0 + s * (PhotoLoad(smoothed[c]) - v0);
      PhotoStore(planes[c], PhotoClamp01(v + lift * (1.0f - v)));
    }
  }
  PhotoStorePlanes(p.r, p.g, p.b, p.a, n, row.out);
}

// Input 1 is the smoothed colour.
PHOTO_BODY void SkinTuneBody(const OrvaneShaderRow& row, const float* lut) {
  const int n = row.count;
  const RowPixels p(row, 0);
  const size_t size = PhotoPlaneSize(n);
  float* const smooth[3] = {PhotoScratch(4, size), PhotoScratch(5, size), PhotoScratch(6, size)};
  PhotoClampedPlanes(row, 1, row.x, row.y, n, smooth[0], smooth[1], smooth[2]);
  SkinTuneApply(row, p, smooth, lut);
}
void SkinTunePlain(const OrvaneShaderRow& row, const float* lut) { SkinTuneBody(row, lut); }
PHOTO_WIDE void SkinTuneWide(const OrvaneShaderRow& row, const float* lut) { SkinTuneBody(row, lut); }

// Input 1 is the blur the smoothing reads (the RGB hybrid smooth at the radius of constant 0),
// the smoothed colour made here for the row's pixels: the same planes the hybrid smooth's own
// kernel would write and the skin tune read back (alpha multiplied in and divided out again
// gives an opaque pixel's colour bit for bit), without the image between them.
template <bool kWidest>
PHOTO_BODY void SkinTuneSmoothedBody(const OrvaneShaderRow& row, const float* lut) {
  const RowPixels p(row, 0);
  const size_t size = PhotoPlaneSize(row.count);
  float* const smooth[3] = {PhotoScratch(13, size), PhotoScratch(14, size), PhotoScratch(15, size)};
  HybridRGBPlanes<kWidest>(row, RowConstant(row, 0), p.r, p.g, p.b, smooth);
  SkinTuneApply(row, p, smooth, lut);
}
void SkinTuneSmoothedPlain(const OrvaneShaderRow& row, const float* lut) { SkinTuneSmoothedBody<false>(row, lut); }
PHOTO_WIDE void SkinTuneSmoothedWide(const OrvaneShaderRow& row, const float* lut) {
  SkinTuneSmoothedBody<false>(row, lut);
}
PHOTO_WIDEST void SkinTuneSmoothedWidest(const OrvaneShaderRow& row, const float* lut) {
  SkinTuneSmoothedBody<true>(row, lut);
}

// ---- add solid colour and the colour filter ----

PHOTO_BODY void AddSolidColorBody(const OrvaneShaderRow& row) {
  float colour[4];
  memcpy(colour, row.constants, sizeof colour);
  const float add[3] = {colour[0] * colour[3], colour[1] * colour[3], colour[2] * colour[3]};
  const RowPixels p(row, 0);
  float* planes[3] = {p.r, p.g, p.b};
  for (int i = 0; i < row.count; i += kPhotoLanes)
    for (int c = 0; c < 3; ++c) PhotoStore(planes[c] + i, PhotoClamp01(PhotoLoad(planes[c] + i) + add[c]));
  PhotoStorePlanes(p.r, p.g, p.b, p.a, row.count, row.out);
}
PHOTO_ROW_KERNEL(AddSolidColor)

// The look (512 x 512 texels, 8 x 8 tiles of 64 levels) at each pixel's colour: bilinear in red
// and green within the two nearest blue tiles, then linear between them. Eight pixels a step,
// positions and weights in vector lanes, the texels fetched lane by lane.
// A lane's red and green stay inside one cell of its tiles (a full level is the cell below it at
// its far edge, weight 1), so both texel pairs of a tile sit one texture row apart at one offset
// and no read is clamped. Along red the texels' bytes are mixed in 16-bit integers, two channels
// to a lane, with the weight in 1/256 steps: within 1/512 of the weight times the two texels'
// difference (a few hundredths of a level on the looks), exact where the weight is 0 or 1.
// Green and blue mix those sums in float with their own weights.
typedef unsigned short PhotoVw __attribute__((vector_size(32)));
typedef unsigned PhotoVu __attribute__((vector_size(32)));
PHOTO_BODY PhotoVw PhotoWords(const PhotoVi& v) {
  PhotoVw w;
  memcpy(&w, &v, sizeof w);
  return w;
}
PHOTO_BODY PhotoVi PhotoInts(const PhotoVw& w) {
  PhotoVi v;
  memcpy(&v, &w, sizeof v);
  return v;
}
// The texel pairs at `index` (texel numbers, the pair's left texel) and one texture row below,
// each lane's pair in one 8-byte read: the left texels' words in `left`, the right ones' in
// `right`, the upper row first.
PHOTO_BODY void PhotoFetchPairs(const uint8_t* texels, const PhotoVi& index, PhotoVi* left, PhotoVi* right) {
  alignas(32) int at[kPhotoLanes];
  memcpy(at, &index, sizeof at);
  // Lanes 0, 1, 4, 5 in `a` and 2, 3, 6, 7 in `b`, so that the words part without crossing the
  // halves of a register.
  constexpr int kSlot[kPhotoLanes] = {0, 2, 8, 10, 4, 6, 12, 14};
  alignas(32) int pairs[2][2 * kPhotoLanes];
  for (int l = 0; l < kPhotoLanes; ++l) {
    const uint8_t* p = texels + static_cast<size_t>(at[l]) * 4;
    memcpy(&pairs[0][kSlot[l]], p, 8);
    memcpy(&pairs[1][kSlot[l]], p + 4 * kPhotoEffectLUTSize, 8);
  }
  for (int k = 0; k < 2; ++k) {
    // As floats, so that each half is one two-source shuffle.
    PhotoV a, b;
    memcpy(&a, pairs[k], sizeof a);
    memcpy(&b, pairs[k] + kPhotoLanes, sizeof b);
    const PhotoV l = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
    const PhotoV r = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    memcpy(&left[k], &l, sizeof l);
    memcpy(&right[k], &r, sizeof r);
  }
}
// The red, green and blue of texel words `left` + (`right` - `left`) x weight / 256, times 256
// (`weights`: the weight in both halves of each lane, 0 .. 256). The sums never leave 0 .. 65280,
// so the 16-bit lanes' wrapping products give them exactly.
PHOTO_BODY void PhotoMixTexels(const PhotoVi& left, const PhotoVi& right, const PhotoVw& weights, PhotoV* rgb) {
  const PhotoVi mask = PhotoVi{} + 0x00FF00FF;
  const PhotoVi rbLeft = left & mask, rbRight = right & mask;
  const PhotoVi gaLeft = (left >> 8) & mask, gaRight = (right >> 8) & mask;
  const PhotoVw rb = (PhotoWords(rbLeft) << 8) + (PhotoWords(rbRight) - PhotoWords(rbLeft)) * weights;
  const PhotoVw ga = (PhotoWords(gaLeft) << 8) + (PhotoWords(gaRight) - PhotoWords(gaLeft)) * weights;
  const PhotoVi rbInts = PhotoInts(rb), gaInts = PhotoInts(ga);
  rgb[0] = PhotoFloat(rbInts & 0xFFFF);
  rgb[1] = PhotoFloat(gaInts & 0xFFFF);
  rgb[2] = PhotoFloat(PhotoVi(PhotoVu(rbInts) >> 16));
}

PHOTO_BODY void PhotoEffectBody(const OrvaneShaderRow& row, const uint8_t* lut) {
  const float top = kPhotoEffectLUTTile - 1;
  const RowPixels p(row, 0);
  for (int i = 0; i < row.count; i += kPhotoLanes) {
    // The lanes past the row's end hold whatever the planes held: kept inside the look.
    const PhotoV one = PhotoSplat(1.0f), zero = PhotoSplat(0.0f);
    const PhotoV r = PhotoMax(PhotoMin(PhotoLoad(p.r + i), one), zero) * top;
    const PhotoV g = PhotoMax(PhotoMin(PhotoLoad(p.g + i), one), zero) * top;
    const PhotoV b = PhotoMax(PhotoMin(PhotoLoad(p.b + i), one), zero) * top;
    // The cell of each level (0 .. 62) and the weight of its far side (0 .. 1).
    const PhotoV lastCell = PhotoSplat(kPhotoEffectLUTTile - 2);
    const PhotoVi ir = PhotoTrunc(PhotoMin(r, lastCell)), ig = PhotoTrunc(PhotoMin(g, lastCell));
    const PhotoVi ib = PhotoTrunc(PhotoMin(b, lastCell));
    const PhotoV ar = r - PhotoFloat(ir), ag = g - PhotoFloat(ig), ab = b - PhotoFloat(ib);
    const PhotoVi wr = PhotoTrunc(ar * 256.0f + 0.5f);
    const PhotoVw weights = PhotoWords(wr | (wr << 16));
    const PhotoVi cell = (ig << 9) + ir;  // texture rows are kPhotoEffectLUTSize texels
    PhotoV plane[2][3];
    for (int k = 0; k < 2; ++k) {
      const PhotoVi tile = ib + k;
      const PhotoVi corner = ((tile >> 3) << 15) + ((tile & 7) << 6);  // 64 x 64 texels a tile
      PhotoVi left[2], right[2];
      PhotoFetchPairs(lut, corner + cell, left, right);
      PhotoV upper[3], lower[3];
      PhotoMixTexels(left[0], right[0], weights, upper);
      PhotoMixTexels(left[1], right[1], weights, lower);
      for (int c = 0; c < 3; ++c) plane[k][c] = upper[c] + (lower[c] - upper[c]) * ag;
    }
    float* planes[3] = {p.r + i, p.g + i, p.b + i};
    for (int c = 0; c < 3; ++c)
      PhotoStore(planes[c], (plane[0][c] + (plane[1][c] - plane[0][c]) * ab) * (1.0f / 256.0f) * (1.0f / 255.0f));
  }
  PhotoStorePlanes(p.r, p.g, p.b, p.a, row.count, row.out);
}
void PhotoEffectPlain(const OrvaneShaderRow& row, const uint8_t* lut) { PhotoEffectBody(row, lut); }
PHOTO_WIDE void PhotoEffectWide(const OrvaneShaderRow& row, const uint8_t* lut) { PhotoEffectBody(row, lut); }

// ---- denoise ----

// Luma and chroma of n straight colours: y = 0.299 r + 0.587 g + 0.114 b, cb = (b - y) 0.564,
// cr = (r - y) 0.713; eight at a time and the rest one by one, through the same sums.
PHOTO_BODY void YCbCrFromPlanes(const float* r, const float* g, const float* b, int n, float* y, float* cb, float* cr) {
  int i = 0;
  for (; i + kPhotoLanes <= n; i += kPhotoLanes) {
    const PhotoV rv = PhotoLoad(r + i), bv = PhotoLoad(b + i);
    const PhotoV l = PhotoLuma(rv, PhotoLoad(g + i), bv);
    PhotoStore(y + i, l);
    PhotoStore(cb + i, (bv - l) * 0.564f);
    PhotoStore(cr + i, (rv - l) * 0.713f);
  }
  for (; i < n; ++i) {
    const float l = 0.299f * r[i] + 0.587f * g[i] + 0.114f * b[i];
    y[i] = l;
    cb[i] = (b[i] - l) * 0.564f;
    cr[i] = (r[i] - l) * 0.713f;
  }
}

PHOTO_BODY void ConvertYCbCrBody(const float* bgra, int n, float* out, size_t stride) {
  const size_t size = PhotoPlaneSize(n);
  float *r = PhotoScratch(13, size), *g = PhotoScratch(14, size), *b = PhotoScratch(15, size);
  PhotoStraightPlanes(bgra, n, r, g, b, nullptr);
  YCbCrFromPlanes(r, g, b, n, out, out + stride, out + 2 * stride);
}
void ConvertYCbCrPlain(const float* bgra, int n, float* out, size_t stride) { ConvertYCbCrBody(bgra, n, out, stride); }
PHOTO_WIDE void ConvertYCbCrWide(const float* bgra, int n, float* out, size_t stride) {
  ConvertYCbCrBody(bgra, n, out, stride);
}

// Luma and chroma planes of `rows` rows of input 0 from row y0 and column x0 on, `span` wide,
// edges clamped; plane k of row j at planes[k] + j * stride. Rows converted once per drawing are
// copied; others are converted here.
PHOTO_BODY void YCbCrRows(const OrvaneShaderRow& row, int x0, int y0, int rows, int span, size_t stride, float* y,
                          float* cb, float* cr) {
  const size_t size = PhotoPlaneSize(span);
  float *r = PhotoScratch(13, size), *g = PhotoScratch(14, size), *b = PhotoScratch(15, size);
  for (int j = 0; j < rows; ++j) {
    float *yj = y + j * stride, *cbj = cb + j * stride, *crj = cr + j * stride;
    float* const planes[3] = {yj, cbj, crj};
    // Converted once per drawing as luma and chroma (the denoisers' registration).
    if (PhotoCopyConverted(row, 0, PhotoClampSpan(row, 0, x0, y0 + j, span), x0, span, planes, 3)) continue;
    PhotoClampedPlanes(row, 0, x0, y0 + j, span, r, g, b);
    YCbCrFromPlanes(r, g, b, span, yj, cbj, crj);
  }
}

PHOTO_BODY void FromYCbCrPlanes(PhotoV y, PhotoV cb, PhotoV cr, float* r, float* g, float* b) {
  PhotoStore(r, PhotoClamp01(y + 1.402f * cr));
  PhotoStore(g, PhotoClamp01(y - 0.344f * cb - 0.714f * cr));
  PhotoStore(b, PhotoClamp01(y + 1.772f * cb));
}

// Non-local means: for each of the 25 offsets, the 3 x 3 patch differences of a whole row from
// column sums that neighbouring pixels share.
// The seven rows around the row being shaded as luma and chroma planes, kept in a ring by row so
// that the next row brings in only its new one.
struct NLMWindowRows {
  float* planes[3];  // luma, blue and red chroma: seven rows each, `stride` apart
  size_t stride;
  float* rows[3][7];  // each plane's rows from 3 above the row being shaded to 3 below
  enum { kY = 0, kCb = 1, kCr = 2 };
  static int Slot(int y) { return (y % 7 + 7) % 7; }
  void Centre(int y) {
    for (int k = 0; k < 3; ++k)
      for (int j = -3; j <= 3; ++j) rows[k][j + 3] = planes[k] + static_cast<size_t>(Slot(y + j)) * stride;
  }
  // Plane value at patch row j (-3 .. 3) and column c (-3 .. n + 2).
  float* At(int plane, int j, int c) const { return rows[plane][j + 3] + (c + 3); }
};

// The weights of offset (sx, sy) for columns x0 .. x1 - 1 of the row (x0 a multiple of the
// vector width; whole vectors are written): luma weights to wY, chroma weights to wC. Each lane
// is the same sums wherever its vector starts.
PHOTO_BODY void NLMOffsetWeights(const NLMWindowRows& w, int sx, int sy, int x0, int x1, float lumaFactor,
                                 float colorFactor, float* colY, float* colC, float* wY, float* wC) {
  // Column sums for columns x0 - 1 .. x1, at colY[c - x0 + 1].
  for (int c = x0 - 1; c <= x1; c += kPhotoLanes) {
    PhotoV dY = PhotoSplat(0.0f), dC = PhotoSplat(0.0f);
    for (int py = -1; py <= 1; ++py) {
      const PhotoV d = PhotoLoad(w.At(NLMWindowRows::kY, py, c)) - PhotoLoad(w.At(NLMWindowRows::kY, py + sy, c + sx));
      const PhotoV db = PhotoLoad(w.At(NLMWindowRows::kCb, py, c)) - PhotoLoad(w.At(NLMWindowRows::kCb, py + sy, c + sx));
      const PhotoV dr = PhotoLoad(w.At(NLMWindowRows::kCr, py, c)) - PhotoLoad(w.At(NLMWindowRows::kCr, py + sy, c + sx));
      dY += d * d;
      dC += db * db + dr * dr;
    }
    PhotoStore(colY + (c - x0 + 1), dY);
    PhotoStore(colC + (c - x0 + 1), dC);
  }
  for (int x = x0; x < x1; x += kPhotoLanes) {
    const int k = x - x0;
    const PhotoV dY = PhotoLoad(colY + k) + PhotoLoad(colY + k + 1) + PhotoLoad(colY + k + 2);
    const PhotoV dC = PhotoLoad(colC + k) + PhotoLoad(colC + k + 1) + PhotoLoad(colC + k + 2);
    PhotoStore(wY + x, HybridWeight(dY * lumaFactor));
    PhotoStore(wC + x, HybridWeight(dC * colorFactor));
  }
}

// The squared differences of one patch row (py, -1 .. 1 from the row being shaded) at offset
// (sx, sy), for columns -1 .. n as NLMOffsetWeights sums them: luma to dY, the two chroma ones
// added to dC, at [c + 1]. Each is the term NLMOffsetWeights adds for that patch row.
PHOTO_BODY void NLMDiffRow(const NLMWindowRows& w, int sx, int sy, int py, int n, float* dY, float* dC) {
  for (int c = -1; c <= n; c += kPhotoLanes) {
    const PhotoV d = PhotoLoad(w.At(NLMWindowRows::kY, py, c)) - PhotoLoad(w.At(NLMWindowRows::kY, py + sy, c + sx));
    const PhotoV db = PhotoLoad(w.At(NLMWindowRows::kCb, py, c)) - PhotoLoad(w.At(NLMWindowRows::kCb, py + sy, c + sx));
    const PhotoV dr = PhotoLoad(w.At(NLMWindowRows::kCr, py, c)) - PhotoLoad(w.At(NLMWindowRows::kCr, py + sy, c + sx));
    PhotoStore(dY + (c + 1), d * d);
    PhotoStore(dC + (c + 1), db * db + dr * dr);
  }
}

// NLMOffsetWeights for columns 0 .. n from the three patch rows' differences (top first): the
// same sums in the same order, so the same bits.
PHOTO_BODY void NLMWeightsFromDiffs(const float* const* dY, const float* const* dC, int n, float lumaFactor,
                                    float colorFactor, float* colY, float* colC, float* wY, float* wC) {
  for (int c = -1; c <= n; c += kPhotoLanes) {
    const int at = c + 1;
    PhotoStore(colY + at, (PhotoLoad(dY[0] + at) + PhotoLoad(dY[1] + at)) + PhotoLoad(dY[2] + at));
    PhotoStore(colC + at, (PhotoLoad(dC[0] + at) + PhotoLoad(dC[1] + at)) + PhotoLoad(dC[2] + at));
  }
  for (int x = 0; x < n; x += kPhotoLanes) {
    const PhotoV sumY = PhotoLoad(colY + x) + PhotoLoad(colY + x + 1) + PhotoLoad(colY + x + 2);
    const PhotoV sumC = PhotoLoad(colC + x) + PhotoLoad(colC + x + 1) + PhotoLoad(colC + x + 2);
    PhotoStore(wY + x, HybridWeight(sumY * lumaFactor));
    PhotoStore(wC + x, HybridWeight(sumC * colorFactor));
  }
}

// A band of rows. A patch compared at offset s from pixel p is the patch at -s compared from
// p + s: the same squared differences in the same order, so the weight of offset -s at p is
// the weight of s at p + s, bit for bit. The weights of the twelve offsets below and to the
// right are kept for the band's last three rows; the twelve above and to the left take them from
// there, except in a band's first rows and at the row's ends, where they are worked out.
PHOTO_BODY void DenoiseNLMRowsBody(const OrvaneShaderRow* rows, int count) {
  const OrvaneShaderRow& first = rows[0];
  float constants[4];
  memcpy(constants, first.constants, sizeof constants);
  const float factorA = constants[0], factorB = constants[1];
  const float lumaWeight = constants[2] * 10.0f * factorA, colorWeight = constants[3] * 10.0f * factorA;
  // The patches' means (9 luma values, 9 pairs of chroma) and log2(e) folded into the weights'
  // factors: one multiply in the loop over the offsets, and the weights as powers of two of
  // differences that are never positive (HybridWeight).
  const float lumaFactor = -lumaWeight / 9.0f * 1.44269504f, colorFactor = -colorWeight / 18.0f * 1.44269504f;
  const int n = first.count, span = n + 6;
  NLMWindowRows w;
  w.stride = PhotoPlaneSize(span);
  for (int k = 0; k < 3; ++k) w.planes[k] = PhotoScratch(k, 7 * w.stride);
  int windowEnd = INT32_MIN;  // the rows before it are in the window
  const size_t size = PhotoPlaneSize(n + 2);
  float *colY = PhotoScratch(3, size), *colC = PhotoScratch(4, size);
  // Weights: the forward offsets' for three rows (ring by row), then the backward offsets' of
  // the row being shaded; luma and chroma each.
  constexpr int kForward = 12;
  static thread_local std::vector<float> block;
  block.resize(static_cast<size_t>(2 * (3 * kForward + kForward)) * size);
  auto forward = [&](int slot, int k, int chroma) {
    return block.data() + (static_cast<size_t>((slot * kForward + k) * 2 + chroma)) * size;
  };
  auto backward = [&](int k, int chroma) {
    return block.data() + (static_cast<size_t>(((3 * kForward) + k) * 2 + chroma)) * size;
  };
  int ringRow[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  // The forward offsets' squared differences of three patch rows (ring by row), luma and chroma.
  static thread_local std::vector<float> diffs;
  diffs.resize(static_cast<size_t>(2 * 3 * kForward) * size);
  auto diff = [&](int at, int k, int chroma) {
    return diffs.data() + (static_cast<size_t>((at * kForward + k) * 2 + chroma)) * size;
  };
  int diffRow[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  // Offset index (0 .. 24, row by row from (-2, -2)) to its forward offset's number.
  auto forwardNumber = [](int sx, int sy) { return sy == 0 ? sx - 1 : 2 + (sy - 1) * 5 + (sx + 2); };
  // A pixel's patch against itself differs by nothing: its weight is the same everywhere.
  float* selfWeights = PhotoScratch(5, size);
  for (size_t x = 0; x < size; x += kPhotoLanes) PhotoStore(selfWeights + x, HybridWeight(PhotoSplat(0.0f)));
  for (int r = 0; r < count; ++r) {
    const OrvaneShaderRow& row = rows[r];
    w.Centre(row.y);
    // The window's rows not there yet (all seven at a band's first row).
    for (int y = std::max(windowEnd, row.y - 3); y <= row.y + 3; ++y) {
      const size_t at = static_cast<size_t>(NLMWindowRows::Slot(y)) * w.stride;
      YCbCrRows(row, row.x - 3, y, 1, span, w.stride, w.planes[0] + at, w.planes[1] + at, w.planes[2] + at);
    }
    windowEnd = row.y + 4;
    const int slot = ((row.y % 3) + 3) % 3;
    ringRow[slot] = row.y;
    // The forward offsets' squared differences of the patch rows y - 1 .. y + 1: each row's are
    // worked out once (all three at a band's first row) and kept while the patches reach it.
    for (int py = -1; py <= 1; ++py) {
      const int at = ((row.y + py) % 3 + 3) % 3;
      if (diffRow[at] == row.y + py) continue;
      diffRow[at] = row.y + py;
      for (int sy = 0; sy <= 2; ++sy)
        for (int sx = sy == 0 ? 1 : -2; sx <= 2; ++sx) {
          const int k = forwardNumber(sx, sy);
          NLMDiffRow(w, sx, sy, py, n, diff(at, k, 0), diff(at, k, 1));
        }
    }
    for (int sy = 0; sy <= 2; ++sy)
      for (int sx = sy == 0 ? 1 : -2; sx <= 2; ++sx) {
        const int k = forwardNumber(sx, sy);
        const float* dY[3];
        const float* dC[3];
        for (int py = -1; py <= 1; ++py) {
          const int at = ((row.y + py) % 3 + 3) % 3;
          dY[py + 1] = diff(at, k, 0), dC[py + 1] = diff(at, k, 1);
        }
        NLMWeightsFromDiffs(dY, dC, n, lumaFactor, colorFactor, colY, colC, forward(slot, k, 0), forward(slot, k, 1));
      }
    // Each offset's weights (the self offset's are all the same) and values, in the order their
    // terms are summed.
    const float* weightY[25];
    const float* weightC[25];
    const float* value[25][3];
    for (int sy = -2, j = 0; sy <= 2; ++sy)
      for (int sx = -2; sx <= 2; ++sx, ++j) {
        for (int c = 0; c < 3; ++c) value[j][c] = w.At(c, sy, sx);
        if (sx == 0 && sy == 0) {
          weightY[j] = weightC[j] = selfWeights;
        } else if (sy > 0 || (sy == 0 && sx > 0)) {
          const int k = forwardNumber(sx, sy);
          weightY[j] = forward(slot, k, 0), weightC[j] = forward(slot, k, 1);
        } else {
          // The weight of (sx, sy) at x is the forward offset's at x + sx of row y + sy.
          const int k = forwardNumber(-sx, -sy);
          float *bY = backward(k, 0), *bC = backward(k, 1);
          const int from = ((row.y + sy) % 3 + 3) % 3;
          const int lo = std::max(0, -sx), hi = std::min(n, n - sx);  // x + sx within 0 .. n - 1
          if (ringRow[from] != row.y + sy || hi - lo < 2 * kPhotoLanes) {
            NLMOffsetWeights(w, sx, sy, 0, n, lumaFactor, colorFactor, colY, colC, bY, bC);
          } else {
            if (lo > 0) NLMOffsetWeights(w, sx, sy, 0, lo, lumaFactor, colorFactor, colY, colC, bY, bC);
            if (hi < n) {
              const int at = hi / kPhotoLanes * kPhotoLanes;
              NLMOffsetWeights(w, sx, sy, at, n, lumaFactor, colorFactor, colY, colC, bY, bC);
            }
            memcpy(bY + lo, forward(from, k, 0) + lo + sx, static_cast<size_t>(hi - lo) * sizeof(float));
            memcpy(bC + lo, forward(from, k, 1) + lo + sx, static_cast<size_t>(hi - lo) * sizeof(float));
          }
          weightY[j] = bY, weightC[j] = bC;
        }
      }
    // The sums of two vectors of pixels over all offsets held in registers, the first offset's
    // terms starting them (the same values as added to zeros); then each pixel moved towards its
    // mean. Two vectors a step share the offsets' pointers; lane by lane the sums are the same.
    const RowPixels p(row, 10);
    auto finish = [&](int x, PhotoV sY, PhotoV tY, PhotoV sCb, PhotoV sCr, PhotoV tC) {
      const PhotoV yp = PhotoLoad(w.At(NLMWindowRows::kY, 0, x)), cbp = PhotoLoad(w.At(NLMWindowRows::kCb, 0, x)),
                   crp = PhotoLoad(w.At(NLMWindowRows::kCr, 0, x));
      const PhotoV yd = yp + factorB * (sY / tY - yp);
      const PhotoV cbd = cbp + factorB * (sCb / tC - cbp);
      const PhotoV crd = crp + factorB * (sCr / tC - crp);
      FromYCbCrPlanes(yd, cbd, crd, p.r + x, p.g + x, p.b + x);
    };
    int x = 0;
    for (; x + 2 * kPhotoLanes <= n; x += 2 * kPhotoLanes) {
      const int x1 = x + kPhotoLanes;
      PhotoV wy0 = PhotoLoad(weightY[0] + x), wc0 = PhotoLoad(weightC[0] + x);
      PhotoV wy1 = PhotoLoad(weightY[0] + x1), wc1 = PhotoLoad(weightC[0] + x1);
      PhotoV sY0 = wy0 * PhotoLoad(value[0][0] + x), tY0 = wy0, sY1 = wy1 * PhotoLoad(value[0][0] + x1), tY1 = wy1;
      PhotoV sCb0 = wc0 * PhotoLoad(value[0][1] + x), sCr0 = wc0 * PhotoLoad(value[0][2] + x), tC0 = wc0;
      PhotoV sCb1 = wc1 * PhotoLoad(value[0][1] + x1), sCr1 = wc1 * PhotoLoad(value[0][2] + x1), tC1 = wc1;
      for (int j = 1; j < 25; ++j) {
        const float *wyj = weightY[j], *wcj = weightC[j], *vy = value[j][0], *vb = value[j][1], *vr = value[j][2];
        wy0 = PhotoLoad(wyj + x), wc0 = PhotoLoad(wcj + x);
        wy1 = PhotoLoad(wyj + x1), wc1 = PhotoLoad(wcj + x1);
        sY0 = sY0 + wy0 * PhotoLoad(vy + x), tY0 = tY0 + wy0;
        sY1 = sY1 + wy1 * PhotoLoad(vy + x1), tY1 = tY1 + wy1;
        sCb0 = sCb0 + wc0 * PhotoLoad(vb + x), sCr0 = sCr0 + wc0 * PhotoLoad(vr + x), tC0 = tC0 + wc0;
        sCb1 = sCb1 + wc1 * PhotoLoad(vb + x1), sCr1 = sCr1 + wc1 * PhotoLoad(vr + x1), tC1 = tC1 + wc1;
      }
      finish(x, sY0, tY0, sCb0, sCr0, tC0);
      finish(x1, sY1, tY1, sCb1, sCr1, tC1);
    }
    for (; x < n; x += kPhotoLanes) {
      PhotoV wy = PhotoLoad(weightY[0] + x), wc = PhotoLoad(weightC[0] + x);
      PhotoV sY = wy * PhotoLoad(value[0][0] + x), tY = wy;
      PhotoV sCb = wc * PhotoLoad(value[0][1] + x), sCr = wc * PhotoLoad(value[0][2] + x), tC = wc;
      for (int j = 1; j < 25; ++j) {
        wy = PhotoLoad(weightY[j] + x), wc = PhotoLoad(weightC[j] + x);
        sY = sY + wy * PhotoLoad(value[j][0] + x);
        tY = tY + wy;
        sCb = sCb + wc * PhotoLoad(value[j][1] + x);
        sCr = sCr + wc * PhotoLoad(value[j][2] + x);
        tC = tC + wc;
      }
      finish(x, sY, tY, sCb, sCr, tC);
    }
    PhotoStorePlanes(p.r, p.g, p.b, p.a, n, row.out);
  }
}
void DenoiseNLMRowsPlain(const OrvaneShaderRow* rows, int count) { DenoiseNLMRowsBody(rows, count); }
PHOTO_WIDE void DenoiseNLMRowsWide(const OrvaneShaderRow* rows, int count) { DenoiseNLMRowsBody(rows, count); }
void DenoiseNLMRows(const OrvaneShaderRow* rows, int count) {
  if (PhotoRowsWide()) DenoiseNLMRowsWide(rows, count);
  else DenoiseNLMRowsPlain(rows, count);
}
bool DenoiseNLM(const OrvaneShaderRow& row) {
  DenoiseNLMRows(&row, 1);
  return true;
}

// Similarity-weighted average over the square of the radius.
PHOTO_BODY void DenoiseSWABody(const OrvaneShaderRow& row) {
  float constants[6];
  memcpy(constants, row.constants, sizeof constants);
  const int radius = static_cast<int>(std::ceil(constants[0]));
  const float factorA = constants[1], factorB = constants[2];
  const float lumaScale = 1.0f / (constants[3] * 0.25f + 1e-12f), colorScale = 1.0f / (constants[4] * 0.25f + 1e-12f);
  const float spatial = constants[0] * constants[5];
  const float spatialScale = 1.0f / (2.0f * spatial * spatial);
  const int n = row.count, side = 2 * radius + 1, span = n + 2 * radius;
  const size_t stride = PhotoPlaneSize(span);
  float *y = PhotoScratch(0, side * stride), *cb = PhotoScratch(1, side * stride), *cr = PhotoScratch(2, side * stride);
  YCbCrRows(row, row.x - radius, row.y - radius, side, span, stride, y, cb, cr);
  const size_t size = PhotoPlaneSize(n);
  float *sumY = PhotoScratch(5, size), *totalY = PhotoScratch(6, size);
  float *sumCb = PhotoScratch(7, size), *sumCr = PhotoScratch(8, size), *totalC = PhotoScratch(9, size);
  std::fill(sumY, sumY + size, 0.0f);
  std::fill(totalY, totalY + size, 0.0f);
  std::fill(sumCb, sumCb + size, 0.0f);
  std::fill(sumCr, sumCr + size, 0.0f);
  std::fill(totalC, totalC + size, 0.0f);
  auto at = [&](float* plane, int j, int c) {
    return plane + static_cast<size_t>(j + radius) * stride + (c + radius);
  };
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const float s = std::exp(-(dx * dx + dy * dy) * spatialScale);
      for (int x = 0; x < n; x += kPhotoLanes) {
        const PhotoV yp = PhotoLoad(at(y, 0, x)), cbp = PhotoLoad(at(cb, 0, x)), crp = PhotoLoad(at(cr, 0, x));
        const PhotoV yq = PhotoLoad(at(y, dy, x + dx)), cbq = PhotoLoad(at(cb, dy, x + dx)),
                     crq = PhotoLoad(at(cr, dy, x + dx));
        const PhotoV dY = (yq - yp) * (yq - yp) * factorA;
        const PhotoV dC = ((cbq - cbp) * (cbq - cbp) + (crq - crp) * (crq - crp)) * factorA;
        const PhotoV wY = s * PhotoExp(-dY * lumaScale), wC = s * PhotoExp(-dC * colorScale);
        PhotoStore(sumY + x, PhotoLoad(sumY + x) + wY * yq);
        PhotoStore(totalY + x, PhotoLoad(totalY + x) + wY);
        PhotoStore(sumCb + x, PhotoLoad(sumCb + x) + wC * cbq);
        PhotoStore(sumCr + x, PhotoLoad(sumCr + x) + wC * crq);
        PhotoStore(totalC + x, PhotoLoad(totalC + x) + wC);
      }
    }
  const RowPixels p(row, 10);
  for (int x = 0; x < n; x += kPhotoLanes) {
    const PhotoV yp = PhotoLoad(at(y, 0, x)), cbp = PhotoLoad(at(cb, 0, x)), crp = PhotoLoad(at(cr, 0, x));
    const PhotoV yd = yp + factorB * (PhotoLoad(sumY + x) / PhotoLoad(totalY + x) - yp);
    const PhotoV cbd = cbp + factorB * (PhotoLoad(sumCb + x) / PhotoLoad(totalC + x) - cbp);
    const PhotoV crd = crp + factorB * (PhotoLoad(sumCr + x) / PhotoLoad(totalC + x) - crp);
    FromYCbCrPlanes(yd, cbd, crd, p.r + x, p.g + x, p.b + x);
  }
  PhotoStorePlanes(p.r, p.g, p.b, p.a, n, row.out);
}
PHOTO_ROW_KERNEL(DenoiseSWA)

}  // namespace

bool FastShadeHybridSmooth(const OrvaneShaderRow& row, bool luminance) {
  return luminance ? HybridLuma(row) : HybridRGB(row);
}
bool FastShadeHybridLumaAlpha(const OrvaneShaderRow& row) { return HybridLumaAlpha(row); }
bool FastShadeLCE(const OrvaneShaderRow& row) {
  UINT32 w = 0, h = 0, channels = 0;
  const float* curve = row.Texels(2, &w, &h, &channels);
  if (!curve || w != 256 || h != 16 || channels != 1) return false;
  if (PhotoRowsWide()) LCEWide(row, curve);
  else LCEPlain(row, curve);
  return true;
}
bool FastShadeDehaze(const OrvaneShaderRow& row) { return Dehaze(row); }
bool FastShadeDehazeClarity(const OrvaneShaderRow& row) { return DehazeClarity(row); }
bool FastShadeDehazeMapped(const OrvaneShaderRow& row) { return DehazeMapped(row); }
bool FastShadeDehazeMappedLit(const OrvaneShaderRow& row, const float* const* light, float* const* kept) {
  bool opaque = false;
  if (PhotoRowsWide()) DehazeLitWide(row, light, kept, kept ? &opaque : nullptr);
  else DehazeLitPlain(row, light, kept, kept ? &opaque : nullptr);
  return opaque;
}
bool FastShadeDehazeClarityMapped(const OrvaneShaderRow& row) { return DehazeClarityMapped(row); }
bool FastShadeSkinTune(const OrvaneShaderRow& row) {
  UINT32 w = 0, h = 0, channels = 0;
  const float* lut = row.Texels(2, &w, &h, &channels);
  if (!lut || w != 256 || h != 16 || channels != 4) return false;
  if (PhotoRowsWide()) SkinTuneWide(row, lut);
  else SkinTunePlain(row, lut);
  return true;
}
bool FastShadeSkinTuneSmoothed(const OrvaneShaderRow& row) {
  UINT32 w = 0, h = 0, channels = 0;
  const float* lut = row.Texels(2, &w, &h, &channels);
  if (!lut || w != 256 || h != 16 || channels != 4) return false;
  if (PhotoRowsWidest()) SkinTuneSmoothedWidest(row, lut);
  else if (PhotoRowsWide()) SkinTuneSmoothedWide(row, lut);
  else SkinTuneSmoothedPlain(row, lut);
  return true;
}
bool FastShadeAddSolidColor(const OrvaneShaderRow& row) { return AddSolidColor(row); }
bool FastShadePhotoEffect(const OrvaneShaderRow& row) {
  UINT32 w = 0, h = 0, channels = 0;
  const uint8_t* lut = row.TexelBytes(1, &w, &h, &channels);
  if (!lut || w != kPhotoEffectLUTSize || h != kPhotoEffectLUTSize || channels != 4) return false;
  if (PhotoRowsWide()) PhotoEffectWide(row, lut);
  else PhotoEffectPlain(row, lut);
  return true;
}
void PhotoConvertYCbCrRow(const float* bgra, int n, float* out, size_t planeStride) {
  if (PhotoRowsWide()) ConvertYCbCrWide(bgra, n, out, planeStride);
  else ConvertYCbCrPlain(bgra, n, out, planeStride);
}
bool FastShadeDenoiseNLM(const OrvaneShaderRow& row) { return DenoiseNLM(row); }
void FastShadeDenoiseNLMRows(const OrvaneShaderRow* rows, int count) { DenoiseNLMRows(rows, count); }
bool FastShadeDenoiseSWA(const OrvaneShaderRow& row) { return DenoiseSWA(row); }
