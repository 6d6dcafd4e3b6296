#include "PhotoEffectRows.h"

#include <D2DSoftware.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "PhotoEffectKernels.h"

namespace {

// One pixel as the photo shaders read it: alpha at most 0 gives black; a pixel is divided by
// its alpha below 1 and the channels clamped to [0, 1].
inline void StraightPixel(const float* bgra, float* r, float* g, float* b, float* alpha) {
  const float a = bgra[3];
  const float k = a >= 1.0f ? 1.0f : 1.0f / a;
  float c[3] = {bgra[2] * k, bgra[1] * k, bgra[0] * k};
  for (float& v : c) v = a <= 0.0f ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
  *r = c[0], *g = c[1], *b = c[2];
  if (alpha) *alpha = a;
}
inline float StoreClamp(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// kClamp false: the planes are known to lie within [0, 1] (or be NaN) already, where the clamp
// changes nothing.
template <bool kClamp = true>
inline void StorePixel(float r, float g, float b, float a, float* bgra) {
  bgra[0] = (kClamp ? StoreClamp(b) : b) * a;
  bgra[1] = (kClamp ? StoreClamp(g) : g) * a;
  bgra[2] = (kClamp ? StoreClamp(r) : r) * a;
  bgra[3] = a;
}

// The same four pixels at a time: the same operations lane by lane (the scale is 1 / a, or 1 at
// and above full alpha; the clamp keeps NaN as the scalar one does).
// The clamp as the processor's maximum and minimum with the bound first: each gives its second
// operand unless the bound wins (0 > v, 1 < v), so NaN, -0 and everything within stay as they are.
inline __m128 Clamp4(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v)); }
inline void Straight4(const float* s, float* r, float* g, float* b, float* alpha) {
  __m128 p0 = _mm_loadu_ps(s), p1 = _mm_loadu_ps(s + 4), p2 = _mm_loadu_ps(s + 8), p3 = _mm_loadu_ps(s + 12);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 full = _mm_cmpge_ps(p3, one);
  if (_mm_movemask_ps(full) == 0xf) {
    // Opaque: the scale is 1 and nothing is black, so the clamp is all that is left.
    _mm_storeu_ps(r, Clamp4(p2));
    _mm_storeu_ps(g, Clamp4(p1));
    _mm_storeu_ps(b, Clamp4(p0));
    if (alpha) _mm_storeu_ps(alpha, p3);
    return;
  }
  const __m128 k = _mm_or_ps(_mm_and_ps(full, one), _mm_andnot_ps(full, _mm_div_ps(one, p3)));
  const __m128 none = _mm_cmple_ps(p3, _mm_setzero_ps());
  auto channel = [&](__m128 c) { return _mm_andnot_ps(none, Clamp4(_mm_mul_ps(c, k))); };
  _mm_storeu_ps(r, channel(p2));
  _mm_storeu_ps(g, channel(p1));
  _mm_storeu_ps(b, channel(p0));
  if (alpha) _mm_storeu_ps(alpha, p3);
}
template <bool kClamp = true>
inline __m128 StoreClamp4(__m128 v) {
  return kClamp ? Clamp4(v) : v;
}
template <bool kClamp = true>
inline void Store4(const float* r, const float* g, const float* b, const float* alpha, float* d) {
  const __m128 a = _mm_loadu_ps(alpha);
  __m128 p0 = _mm_mul_ps(StoreClamp4<kClamp>(_mm_loadu_ps(b)), a), p1 = _mm_mul_ps(StoreClamp4<kClamp>(_mm_loadu_ps(g)), a),
         p2 = _mm_mul_ps(StoreClamp4<kClamp>(_mm_loadu_ps(r)), a), p3 = a;
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  _mm_storeu_ps(d, p0);
  _mm_storeu_ps(d + 4, p1);
  _mm_storeu_ps(d + 8, p2);
  _mm_storeu_ps(d + 12, p3);
}

#define PHOTO_AVX2 __attribute__((target("avx2")))

PHOTO_AVX2 inline __m256 Clamp8(__m256 v) {
  return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), v));
}
// Eight pixels as two groups of four in the register's halves (pixels 0-3 and 4-7).
PHOTO_AVX2 inline void Transpose8(__m256& p0, __m256& p1, __m256& p2, __m256& p3) {
  const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpacklo_ps(p2, p3), t2 = _mm256_unpackhi_ps(p0, p1),
               t3 = _mm256_unpackhi_ps(p2, p3);
  p0 = _mm256_shuffle_ps(t0, t1, 0x44);
  p1 = _mm256_shuffle_ps(t0, t1, 0xee);
  p2 = _mm256_shuffle_ps(t2, t3, 0x44);
  p3 = _mm256_shuffle_ps(t2, t3, 0xee);
}
PHOTO_AVX2 inline __m256 LoadPair(const float* s) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s)), _mm_loadu_ps(s + 16), 1);
}
PHOTO_AVX2 inline void StorePair(float* d, __m256 v) {
  _mm_storeu_ps(d, _mm256_castps256_ps128(v));
  _mm_storeu_ps(d + 16, _mm256_extractf128_ps(v, 1));
}
// The straight channels of eight pixels in registers (b, g, r, then alpha as it is).
PHOTO_AVX2 inline void StraightRegisters8(const float* s, __m256& b, __m256& g, __m256& r, __m256& a) {
  __m256 p0 = LoadPair(s), p1 = LoadPair(s + 4), p2 = LoadPair(s + 8), p3 = LoadPair(s + 12);
  Transpose8(p0, p1, p2, p3);
  a = p3;
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 full = _mm256_cmp_ps(p3, one, _CMP_GE_OQ);
  if (_mm256_movemask_ps(full) == 0xff) {
    // Opaque: the scale is 1 and nothing is black, so the clamp is all that is left.
    r = Clamp8(p2), g = Clamp8(p1), b = Clamp8(p0);
    return;
  }
  const __m256 k = _mm256_or_ps(_mm256_and_ps(full, one), _mm256_andnot_ps(full, _mm256_div_ps(one, p3)));
  const __m256 none = _mm256_cmp_ps(p3, _mm256_setzero_ps(), _CMP_LE_OQ);
  r = _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(p2, k)));
  g = _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(p1, k)));
  b = _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(p0, k)));
}
PHOTO_AVX2 inline void Straight8(const float* s, float* r, float* g, float* b, float* alpha) {
  __m256 vb, vg, vr, va;
  StraightRegisters8(s, vb, vg, vr, va);
  _mm256_storeu_ps(r, vr);
  _mm256_storeu_ps(g, vg);
  _mm256_storeu_ps(b, vb);
  if (alpha) _mm256_storeu_ps(alpha, va);
}
template <bool kClamp = true>
PHOTO_AVX2 inline __m256 StoreClamp8(__m256 v) {
  return kClamp ? Clamp8(v) : v;
}
template <bool kClamp = true>
PHOTO_AVX2 inline void Store8(const float* r, const float* g, const float* b, const float* alpha, float* d) {
  const __m256 a = _mm256_loadu_ps(alpha);
  __m256 p0 = _mm256_mul_ps(StoreClamp8<kClamp>(_mm256_loadu_ps(b)), a),
         p1 = _mm256_mul_ps(StoreClamp8<kClamp>(_mm256_loadu_ps(g)), a),
         p2 = _mm256_mul_ps(StoreClamp8<kClamp>(_mm256_loadu_ps(r)), a), p3 = a;
  Transpose8(p0, p1, p2, p3);
  StorePair(d, p0);
  StorePair(d + 4, p1);
  StorePair(d + 8, p2);
  StorePair(d + 12, p3);
}

// The luminance of the straight colour (0.299 r + 0.587 g + 0.114 b of the clamped channels),
// without the colour planes.
inline float LumaPixel(const float* bgra) {
  float r, g, b;
  StraightPixel(bgra, &r, &g, &b, nullptr);
  return 0.299f * r + 0.587f * g + 0.114f * b;
}
inline void Luma4(const float* s, float* luma) {
  alignas(16) float r[4], g[4], b[4];
  Straight4(s, r, g, b, nullptr);
  const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.299f), _mm_load_ps(r)),
                                         _mm_mul_ps(_mm_set1_ps(0.587f), _mm_load_ps(g))),
                              _mm_mul_ps(_mm_set1_ps(0.114f), _mm_load_ps(b)));
  _mm_storeu_ps(luma, y);
}
PHOTO_AVX2 inline void Luma8(const float* s, float* luma) {
  __m256 b, g, r, a;
  StraightRegisters8(s, b, g, r, a);
  const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.299f), r),
                                               _mm256_mul_ps(_mm256_set1_ps(0.587f), g)),
                                 _mm256_mul_ps(_mm256_set1_ps(0.114f), b));
  _mm256_storeu_ps(luma, y);
}
PHOTO_AVX2 void LumaWide(const float* bgra, int n, float* luma) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Luma8(bgra + 4 * i, luma + i);
  for (; i < n; ++i) luma[i] = LumaPixel(bgra + 4 * i);
}
void LumaPlain(const float* bgra, int n, float* luma) {
  int i = 0;
  for (; i + 4 <= n; i += 4) Luma4(bgra + 4 * i, luma + i);
  for (; i < n; ++i) luma[i] = LumaPixel(bgra + 4 * i);
}

// The luminance LumaPixel gives of grey pixels (l, l, l, a) from their luminance and alpha
// alone (lumaAlpha[4 i], lumaAlpha[4 i + 1]): the same operations on the one channel, lane by
// lane, so the same bits.
inline float GreyLumaPixel(const float* lumaAlpha) {
  const float a = lumaAlpha[1];
  const float k = a >= 1.0f ? 1.0f : 1.0f / a;
  float c = lumaAlpha[0] * k;
  c = a <= 0.0f ? 0.0f : (c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c));
  return 0.299f * c + 0.587f * c + 0.114f * c;
}
// Four pixels; the last load reads the 4 floats of the fourth pixel from its pair on, so a row
// whose pairs sit two floats into each pixel needs one pixel more after the group.
inline void GreyLuma4(const float* s, float* luma) {
  const __m128 p01 = _mm_shuffle_ps(_mm_loadu_ps(s), _mm_loadu_ps(s + 4), _MM_SHUFFLE(1, 0, 1, 0));
  const __m128 p23 = _mm_shuffle_ps(_mm_loadu_ps(s + 8), _mm_loadu_ps(s + 12), _MM_SHUFFLE(1, 0, 1, 0));
  const __m128 l = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)), a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 full = _mm_cmpge_ps(a, one);
  const __m128 k = _mm_or_ps(_mm_and_ps(full, one), _mm_andnot_ps(full, _mm_div_ps(one, a)));
  const __m128 c = _mm_andnot_ps(_mm_cmple_ps(a, _mm_setzero_ps()), Clamp4(_mm_mul_ps(l, k)));
  _mm_storeu_ps(luma, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.299f), c), _mm_mul_ps(_mm_set1_ps(0.587f), c)),
                                 _mm_mul_ps(_mm_set1_ps(0.114f), c)));
}
// Eight pixels, read as pairs of pixels (0 and 1 in one register, ...): worked out in the order
// 0 2 4 6 | 1 3 5 7 and stored back in order. The same reach past the last pixel as GreyLuma4.
PHOTO_AVX2 void GreyLuma8(const float* s, float* luma) {
  const __m256 p01 = _mm256_shuffle_ps(_mm256_loadu_ps(s), _mm256_loadu_ps(s + 8), _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 p23 = _mm256_shuffle_ps(_mm256_loadu_ps(s + 16), _mm256_loadu_ps(s + 24), _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 l = _mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 a = _mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 full = _mm256_cmp_ps(a, one, _CMP_GE_OQ);
  __m256 c;
  if (_mm256_movemask_ps(full) == 0xff) {
    // Opaque: the scale is 1 (l times 1 is l) and nothing is black, so only the clamp is left.
    c = Clamp8(l);
  } else {
    const __m256 k = _mm256_or_ps(_mm256_and_ps(full, one), _mm256_andnot_ps(full, _mm256_div_ps(one, a)));
    c = _mm256_andnot_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_LE_OQ), Clamp8(_mm256_mul_ps(l, k)));
  }
  const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.299f), c),
                                               _mm256_mul_ps(_mm256_set1_ps(0.587f), c)),
                                 _mm256_mul_ps(_mm256_set1_ps(0.114f), c));
  const __m128 even = _mm256_castps256_ps128(y), odd = _mm256_extractf128_ps(y, 1);
  _mm_storeu_ps(luma, _mm_unpacklo_ps(even, odd));
  _mm_storeu_ps(luma + 4, _mm_unpackhi_ps(even, odd));
}
PHOTO_AVX2 void GreyLumaWide(const float* lumaAlpha, int n, float* luma) {
  int i = 0;
  for (; i + 9 <= n; i += 8) GreyLuma8(lumaAlpha + 4 * i, luma + i);
  for (; i < n; ++i) luma[i] = GreyLumaPixel(lumaAlpha + 4 * i);
}
void GreyLumaPlain(const float* lumaAlpha, int n, float* luma) {
  int i = 0;
  for (; i + 5 <= n; i += 4) GreyLuma4(lumaAlpha + 4 * i, luma + i);
  for (; i < n; ++i) luma[i] = GreyLumaPixel(lumaAlpha + 4 * i);
}

PHOTO_AVX2 void StraightWide(const float* bgra, int n, float* r, float* g, float* b, float* alpha) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Straight8(bgra + 4 * i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
  for (; i < n; ++i) StraightPixel(bgra + 4 * i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
}
void StraightPlain(const float* bgra, int n, float* r, float* g, float* b, float* alpha) {
  int i = 0;
  for (; i + 4 <= n; i += 4) Straight4(bgra + 4 * i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
  for (; i < n; ++i) StraightPixel(bgra + 4 * i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
}
template <bool kClamp = true>
PHOTO_AVX2 void StoreWide(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8<kClamp>(r + i, g + i, b + i, alpha + i, bgra + 4 * i);
  for (; i < n; ++i) StorePixel<kClamp>(r[i], g[i], b[i], alpha[i], bgra + 4 * i);
}
template <bool kClamp = true>
void StorePlain(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra) {
  int i = 0;
  for (; i + 4 <= n; i += 4) Store4<kClamp>(r + i, g + i, b + i, alpha + i, bgra + 4 * i);
  for (; i < n; ++i) StorePixel<kClamp>(r[i], g[i], b[i], alpha[i], bgra + 4 * i);
}

// The same sixteen pixels at a time, for the AVX-512 copies: four pixels a 128-bit block, each
// block transposed as Transpose8 does, then each plane's lanes put in pixel order (the order is
// its own inverse, so it serves the stores too). The same operations lane by lane.
#define PHOTO_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2")))

// (The zero-masked forms with every lane kept: GCC 12 takes the plain forms' undefined source
// for an uninitialised read.)
PHOTO_AVX512 inline void Transpose16(__m512& p0, __m512& p1, __m512& p2, __m512& p3) {
  const __mmask16 all = 0xffff;
  const __m512 t0 = _mm512_maskz_unpacklo_ps(all, p0, p1), t1 = _mm512_maskz_unpacklo_ps(all, p2, p3),
               t2 = _mm512_maskz_unpackhi_ps(all, p0, p1), t3 = _mm512_maskz_unpackhi_ps(all, p2, p3);
  p0 = _mm512_shuffle_ps(t0, t1, 0x44);
  p1 = _mm512_shuffle_ps(t0, t1, 0xee);
  p2 = _mm512_shuffle_ps(t2, t3, 0x44);
  p3 = _mm512_shuffle_ps(t2, t3, 0xee);
}
PHOTO_AVX512 inline __m512 PixelOrder16(__m512 v) {
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm512_maskz_permutexvar_ps(0xffff, order, v);
}
// As Clamp8: below 0 gives 0, above 1 gives 1, NaN stays.
PHOTO_AVX512 inline __m512 Clamp16(__m512 v) {
  return _mm512_maskz_min_ps(0xffff, _mm512_set1_ps(1.0f), _mm512_maskz_max_ps(0xffff, _mm512_setzero_ps(), v));
}
// The straight channels of sixteen pixels in registers, in pixel order (b, g, r, then alpha).
PHOTO_AVX512 inline void StraightRegisters16(const float* s, __m512& b, __m512& g, __m512& r, __m512& a) {
  __m512 p0 = _mm512_loadu_ps(s), p1 = _mm512_loadu_ps(s + 16), p2 = _mm512_loadu_ps(s + 32),
         p3 = _mm512_loadu_ps(s + 48);
  Transpose16(p0, p1, p2, p3);
  p0 = PixelOrder16(p0), p1 = PixelOrder16(p1), p2 = PixelOrder16(p2), p3 = PixelOrder16(p3);
  const __m512 one = _mm512_set1_ps(1.0f);
  const __mmask16 full = _mm512_cmp_ps_mask(p3, one, _CMP_GE_OQ);
  if (full != 0xffff) {
    const __m512 k = _mm512_mask_mov_ps(_mm512_div_ps(one, p3), full, one);
    const __mmask16 some = _mm512_cmp_ps_mask(p3, _mm512_setzero_ps(), _CMP_NLE_UQ);  // not (a <= 0)
    p0 = _mm512_maskz_mov_ps(some, Clamp16(_mm512_mul_ps(p0, k)));
    p1 = _mm512_maskz_mov_ps(some, Clamp16(_mm512_mul_ps(p1, k)));
    p2 = _mm512_maskz_mov_ps(some, Clamp16(_mm512_mul_ps(p2, k)));
  } else {
    p0 = Clamp16(p0), p1 = Clamp16(p1), p2 = Clamp16(p2);
  }
  b = p0, g = p1, r = p2, a = p3;
}
PHOTO_AVX512 inline void Straight16(const float* s, float* r, float* g, float* b, float* alpha) {
  __m512 vb, vg, vr, va;
  StraightRegisters16(s, vb, vg, vr, va);
  _mm512_storeu_ps(r, vr);
  _mm512_storeu_ps(g, vg);
  _mm512_storeu_ps(b, vb);
  if (alpha) _mm512_storeu_ps(alpha, va);
}
template <bool kClamp = true>
PHOTO_AVX512 inline __m512 StoreClamp16(__m512 v) {
  return kClamp ? Clamp16(v) : v;
}
template <bool kClamp = true>
PHOTO_AVX512 inline void Store16(const float* r, const float* g, const float* b, const float* alpha, float* d) {
  const __m512 a = _mm512_loadu_ps(alpha);
  __m512 p0 = PixelOrder16(_mm512_mul_ps(StoreClamp16<kClamp>(_mm512_loadu_ps(b)), a)),
         p1 = PixelOrder16(_mm512_mul_ps(StoreClamp16<kClamp>(_mm512_loadu_ps(g)), a)),
         p2 = PixelOrder16(_mm512_mul_ps(StoreClamp16<kClamp>(_mm512_loadu_ps(r)), a)), p3 = PixelOrder16(a);
  Transpose16(p0, p1, p2, p3);
  _mm512_storeu_ps(d, p0);
  _mm512_storeu_ps(d + 16, p1);
  _mm512_storeu_ps(d + 32, p2);
  _mm512_storeu_ps(d + 48, p3);
}
PHOTO_AVX512 void LumaWidest(const float* bgra, int n, float* luma) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m512 b, g, r, a;
    StraightRegisters16(bgra + 4 * i, b, g, r, a);
    const __m512 y = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(0.299f), r),
                                                 _mm512_mul_ps(_mm512_set1_ps(0.587f), g)),
                                   _mm512_mul_ps(_mm512_set1_ps(0.114f), b));
    _mm512_storeu_ps(luma + i, y);
  }
  LumaWide(bgra + 4 * i, n - i, luma + i);
}
// GreyLuma8 sixteen pixels at a time: the pairs of pixels 0-7 and 8-15 gathered from two
// registers each, then the same operations lane by lane. The same reach past the last pixel.
PHOTO_AVX512 inline void GreyLuma16(const float* s, float* luma) {
  const __m512i pairs = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  // Lanes 0-7: the luminances, 8-15: the alphas (of pixels 0-7, then of 8-15).
  const __m512 low = _mm512_permutex2var_ps(_mm512_loadu_ps(s), pairs, _mm512_loadu_ps(s + 16));
  const __m512 high = _mm512_permutex2var_ps(_mm512_loadu_ps(s + 32), pairs, _mm512_loadu_ps(s + 48));
  const __m512 l = _mm512_maskz_shuffle_f32x4(0xffff, low, high, 0x44),
              a = _mm512_maskz_shuffle_f32x4(0xffff, low, high, 0xee);
  const __m512 one = _mm512_set1_ps(1.0f);
  const __mmask16 full = _mm512_cmp_ps_mask(a, one, _CMP_GE_OQ);
  __m512 c;
  if (full == 0xffff) {
    c = Clamp16(l);
  } else {
    const __m512 k = _mm512_mask_mov_ps(_mm512_div_ps(one, a), full, one);
    const __mmask16 some = _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NLE_UQ);  // not (a <= 0)
    c = _mm512_maskz_mov_ps(some, Clamp16(_mm512_mul_ps(l, k)));
  }
  _mm512_storeu_ps(luma, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(0.299f), c),
                                                     _mm512_mul_ps(_mm512_set1_ps(0.587f), c)),
                                       _mm512_mul_ps(_mm512_set1_ps(0.114f), c)));
}
PHOTO_AVX512 void GreyLumaWidest(const float* lumaAlpha, int n, float* luma) {
  int i = 0;
  for (; i + 17 <= n; i += 16) GreyLuma16(lumaAlpha + 4 * i, luma + i);
  GreyLumaWide(lumaAlpha + 4 * i, n - i, luma + i);
}
PHOTO_AVX512 void StraightWidest(const float* bgra, int n, float* r, float* g, float* b, float* alpha) {
  int i = 0;
  for (; i + 16 <= n; i += 16) Straight16(bgra + 4 * i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
  StraightWide(bgra + 4 * i, n - i, r + i, g + i, b + i, alpha ? alpha + i : nullptr);
}
template <bool kClamp = true>
PHOTO_AVX512 void StoreWidest(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra) {
  int i = 0;
  for (; i + 16 <= n; i += 16) Store16<kClamp>(r + i, g + i, b + i, alpha + i, bgra + 4 * i);
  StoreWide<kClamp>(r + i, g + i, b + i, alpha + i, n - i, bgra + 4 * i);
}

}  // namespace

bool PhotoRowsWide() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && !OrvaneD2DGetBaselineVectors();
}

namespace {
std::atomic<bool> g_holdToAvx2{false};
}

bool PhotoKernelsHaveAvx512() {
  static const bool widest = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  }();
  return widest;
}

void PhotoKernelsHoldToAvx2(bool hold) { g_holdToAvx2.store(hold, std::memory_order_relaxed); }

bool PhotoRowsWidest() {
  return !g_holdToAvx2.load(std::memory_order_relaxed) && PhotoKernelsHaveAvx512() && PhotoRowsWide();
}

float* PhotoScratch(int slot, size_t floats) {
  static thread_local std::vector<float> scratch[16];
  std::vector<float>& v = scratch[slot & 15];
  if (v.size() < floats) v.resize(floats);
  return v.data();
}

void PhotoStraightPlanes(const float* bgra, int n, float* r, float* g, float* b, float* alpha) {
  if (PhotoRowsWidest()) StraightWidest(bgra, n, r, g, b, alpha);
  else if (PhotoRowsWide()) StraightWide(bgra, n, r, g, b, alpha);
  else StraightPlain(bgra, n, r, g, b, alpha);
}

void PhotoStorePlanes(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra) {
  if (PhotoRowsWidest()) StoreWidest(r, g, b, alpha, n, bgra);
  else if (PhotoRowsWide()) StoreWide(r, g, b, alpha, n, bgra);
  else StorePlain(r, g, b, alpha, n, bgra);
}

void PhotoStoreClampedPlanes(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra) {
  if (PhotoRowsWidest()) StoreWidest<false>(r, g, b, alpha, n, bgra);
  else if (PhotoRowsWide()) StoreWide<false>(r, g, b, alpha, n, bgra);
  else StorePlain<false>(r, g, b, alpha, n, bgra);
}

void PhotoStraightLuma(const float* bgra, int n, float* luma) {
  if (PhotoRowsWidest()) LumaWidest(bgra, n, luma);
  else if (PhotoRowsWide()) LumaWide(bgra, n, luma);
  else LumaPlain(bgra, n, luma);
}

void PhotoGreyLuma(const float* lumaAlpha, int n, float* luma) {
  if (PhotoRowsWidest()) GreyLumaWidest(lumaAlpha, n, luma);
  else if (PhotoRowsWide()) GreyLumaWide(lumaAlpha, n, luma);
  else GreyLumaPlain(lumaAlpha, n, luma);
}

PhotoClampedSpan PhotoClampSpan(const OrvaneShaderRow& row, UINT32 index, int x0, int y, int n) {
  PhotoClampedSpan span;
  span.bounds = row.InputBounds(index);
  span.clamps = span.bounds.right > span.bounds.left && span.bounds.bottom > span.bounds.top;
  span.y = y, span.lo = x0, span.hi = x0 + n;
  if (span.clamps) {
    span.y = std::clamp<int>(y, span.bounds.top, span.bounds.bottom - 1);
    span.lo = std::clamp<int>(span.lo, span.bounds.left, span.bounds.right);
    span.hi = std::clamp<int>(span.hi, span.bounds.left, span.bounds.right);
  }
  return span;
}

bool PhotoCopyConverted(const OrvaneShaderRow& row, UINT32 index, const PhotoClampedSpan& span, int x0, int n,
                        float* const* planes, int count) {
  const int lo = span.lo, hi = span.hi;
  size_t stride = 0;
  const float* converted = hi > lo ? row.ConvertedInput(index, lo, span.y, hi - lo, &stride) : nullptr;
  if (!converted) return false;
  for (int c = 0; c < count; ++c) {
    float* p = planes[c];
    memcpy(p + (lo - x0), converted + c * stride, static_cast<size_t>(hi - lo) * sizeof(float));
    for (int i = 0; i < lo - x0; ++i) p[i] = p[lo - x0];
    for (int i = hi - x0; i < n; ++i) p[i] = p[hi - 1 - x0];
  }
  return true;
}

void PhotoClampedPlanes(const OrvaneShaderRow& row, UINT32 index, int x0, int y0, int n, float* r, float* g, float* b) {
  const PhotoClampedSpan span = PhotoClampSpan(row, index, x0, y0, n);
  const D2D1_RECT_L& bounds = span.bounds;
  const bool clamps = span.clamps;
  const int y = span.y, lo = span.lo, hi = span.hi;
  const float* inside = hi > lo ? row.InputSpan(index, lo, y, hi - lo) : nullptr;
  if (!inside && hi > lo) {
    // Outside what the transform asked for: pixel by pixel (transparent there).
    for (int i = 0; i < n; ++i) {
      int x = x0 + i;
      if (clamps) x = std::clamp<int>(x, bounds.left, bounds.right - 1);
      PhotoStraightPlanes(row.Input(index, x, y), 1, r + i, g + i, b + i, nullptr);
    }
    return;
  }
  if (hi > lo) PhotoStraightPlanes(inside, hi - lo, r + (lo - x0), g + (lo - x0), b + (lo - x0), nullptr);
  // Columns beyond the extent repeat its edge pixels.
  if (lo > x0 || hi < x0 + n) {
    float left[3], right[3];
    PhotoStraightPlanes(row.Input(index, clamps ? bounds.left : x0, y), 1, left, left + 1, left + 2, nullptr);
    PhotoStraightPlanes(row.Input(index, clamps ? bounds.right - 1 : x0 + n - 1, y), 1, right, right + 1, right + 2,
                        nullptr);
    for (int i = 0; i < lo - x0; ++i) r[i] = left[0], g[i] = left[1], b[i] = left[2];
    for (int i = hi - x0; i < n; ++i) r[i] = right[0], g[i] = right[1], b[i] = right[2];
  }
}

void PhotoClampedLuma(const OrvaneShaderRow& row, UINT32 index, int x0, int y0, int n, float* luma) {
  const PhotoClampedSpan span = PhotoClampSpan(row, index, x0, y0, n);
  const D2D1_RECT_L& bounds = span.bounds;
  const bool clamps = span.clamps;
  const int y = span.y, lo = span.lo, hi = span.hi;
  const float* inside = hi > lo ? row.InputSpan(index, lo, y, hi - lo) : nullptr;
  if (!inside) {
    // Beyond what the transform asked for, or only edge pixels: by way of the colour planes.
    const size_t size = PhotoPlaneSize(n);
    float* r = PhotoScratch(13, size);
    float* g = PhotoScratch(14, size);
    float* b = PhotoScratch(15, size);
    PhotoClampedPlanes(row, index, x0, y, n, r, g, b);
    for (int i = 0; i < n; ++i) luma[i] = 0.299f * r[i] + 0.587f * g[i] + 0.114f * b[i];
    return;
  }
  if (PhotoRowsWidest()) LumaWidest(inside, hi - lo, luma + (lo - x0));
  else if (PhotoRowsWide()) LumaWide(inside, hi - lo, luma + (lo - x0));
  else LumaPlain(inside, hi - lo, luma + (lo - x0));
  // Columns beyond the extent repeat its edge pixels.
  if (lo > x0 || hi < x0 + n) {
    const float left = LumaPixel(row.Input(index, clamps ? bounds.left : x0, y));
    const float right = LumaPixel(row.Input(index, clamps ? bounds.right - 1 : x0 + n - 1, y));
    for (int i = 0; i < lo - x0; ++i) luma[i] = left;
    for (int i = hi - x0; i < n; ++i) luma[i] = right;
  }
}

namespace {

// The linear taps of output position `pos` of a scale by s about the origin, as the renderer
// works them out (source pixel centres against the position's centre, normalised by their sum):
// the first source position, and up to three weights.
int StretchTaps(int pos, float s, float* w, int& count) {
  const float c = 0.0f, support = 1.0f;
  const float u = c + (static_cast<float>(pos) + 0.5f - c) / s;
  const int lo = static_cast<int>(std::ceil(u - 0.5f - support));
  const int hi = static_cast<int>(std::floor(u - 0.5f + support));
  count = 0;
  float sum = 0.0f;
  for (int i = lo; i <= hi && count < 3; ++i) {
    const float d = std::fabs((static_cast<float>(i) + 0.5f - u) / 1.0f);
    const float wv = d < 1.0f ? 1.0f - d : 0.0f;
    w[count++] = wv;
    sum += wv;
  }
  if (sum != 0.0f)
    for (int k = 0; k < count; ++k) w[k] /= sum;
  return lo;
}

// The bounds of the scaled map, as the scale gives its output's extent.
D2D1_RECT_L StretchedBounds(const D2D1_RECT_L& map, float sx, float sy) {
  auto lo = [](float v) { return static_cast<LONG>(std::floor(static_cast<double>(v))); };
  auto hi = [](float v) { return static_cast<LONG>(std::ceil(static_cast<double>(v))); };
  const float c = 0.0f;
  D2D1_RECT_L b{lo(c + (map.left - c) * sx), lo(c + (map.top - c) * sy), hi(c + (map.right - c) * sx),
                hi(c + (map.bottom - c) * sy)};
  if (b.right <= b.left || b.bottom <= b.top) b = D2D1_RECT_L{0, 0, 0, 0};
  return b;
}

// The renderer's scale sums with multiply-adds where the processor has AVX2 and FMA, and with a
// multiply and an add otherwise: the stretched pixels follow the same choice.
bool StretchFused() {
  static const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return fused;
}

// One tap of a sum: a multiply-add, or a multiply and an add.
template <bool kFused>
__attribute__((always_inline)) inline float StretchAdd(float acc, float w, float v) {
  if constexpr (kFused) return __builtin_fmaf(w, v, acc);
  else return acc + w * v;
}
// The taps along a row of n output pixels from x0, for a map of columns lo .. hi - 1: three per
// pixel (a pixel with fewer ends on taps of weight 0, which add nothing), as float offsets into
// the summed-down row.
struct StretchColumns {
  int x0 = 0, n = -1, lo = 0, hi = 0;
  float sx = 0.0f;
  std::vector<int> offset;
  std::vector<float> weight;
  // The same as planes, tap k of pixel i at [k][i] (map columns from lo), rounded up to whole
  // vectors of eight with taps of weight 0.
  std::vector<int> column[3];
  std::vector<float> columnWeight[3];
};
// Each output pixel's three taps along the summed-down row `mid`, four channels at once.
void StretchAlongPlain(const int* offset, const float* weight, int n, const float* mid, float* out) {
  for (int i = 0; i < n; ++i, offset += 3, weight += 3) {
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < 3; ++k) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weight[k]), _mm_loadu_ps(mid + offset[k])));
    _mm_storeu_ps(out + 4 * i, acc);
  }
}
__attribute__((target("avx2,fma"))) void StretchAlongFused(const int* offset, const float* weight, int n, const float* mid, float* out) {
  for (int i = 0; i < n; ++i, offset += 3, weight += 3) {
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < 3; ++k) acc = _mm_fmadd_ps(_mm_set1_ps(weight[k]), _mm_loadu_ps(mid + offset[k]), acc);
    _mm_storeu_ps(out + 4 * i, acc);
  }
}

// Eight output pixels at a time, for a map at most eight columns wide, with multiply-adds: each
// channel of the summed-down row `mid` in one register, whose lanes each tap picks by column;
// then the straight colour of the sums, lane by lane as StraightWide gives it.
__attribute__((target("avx2,fma"))) void StretchPlanesFused8(const StretchColumns& cols, int width, const float* mid,
                                                             float* r, float* g, float* b) {
  __m256 m[4];
  for (int c = 0; c < 4; ++c) {
    alignas(32) float lanes[8] = {};
    for (int j = 0; j < width; ++j) lanes[j] = mid[4 * j + c];
    m[c] = _mm256_load_ps(lanes);
  }
  const int n = cols.n;
  const int* column[3] = {cols.column[0].data(), cols.column[1].data(), cols.column[2].data()};
  const float* weight[3] = {cols.columnWeight[0].data(), cols.columnWeight[1].data(), cols.columnWeight[2].data()};
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  for (int i = 0; i < n; i += 8) {
    __m256 acc[4] = {zero, zero, zero, zero};
    for (int k = 0; k < 3; ++k) {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column[k] + i));
      const __m256 w = _mm256_loadu_ps(weight[k] + i);
      for (int c = 0; c < 4; ++c) acc[c] = _mm256_fmadd_ps(w, _mm256_permutevar8x32_ps(m[c], at), acc[c]);
    }
    const __m256 a = acc[3];
    const __m256 full = _mm256_cmp_ps(a, one, _CMP_GE_OQ);
    const __m256 scale = _mm256_or_ps(_mm256_and_ps(full, one), _mm256_andnot_ps(full, _mm256_div_ps(one, a)));
    const __m256 none = _mm256_cmp_ps(a, zero, _CMP_LE_OQ);
    _mm256_storeu_ps(r + i, _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(acc[2], scale))));
    _mm256_storeu_ps(g + i, _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(acc[1], scale))));
    _mm256_storeu_ps(b + i, _mm256_andnot_ps(none, Clamp8(_mm256_mul_ps(acc[0], scale))));
  }
}

// The map's rows summed down into `mid` as the scale sums them (one pixel per map column from
// map.left; taps of weight 0 left out): the row taps start at map row `firstRow`.
template <bool kFused>
__attribute__((always_inline)) inline void StretchDownBody(const OrvaneShaderRow& row, UINT32 index,
                                                           const D2D1_RECT_L& map, int firstRow, const float* wr,
                                                           int taps, float* mid) {
  for (int c = map.left; c < map.right; ++c) {
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < taps; ++k) {
      if (wr[k] == 0.0f) continue;
      const int y = std::clamp<int>(firstRow + k, map.top, map.bottom - 1);
      const float* q = row.Input(index, c, y);
      for (int ch = 0; ch < 4; ++ch) acc[ch] = StretchAdd<kFused>(acc[ch], wr[k], q[ch]);
    }
    memcpy(mid + 4 * (c - map.left), acc, sizeof acc);
  }
}
void StretchDownPlain(const OrvaneShaderRow& row, UINT32 index, const D2D1_RECT_L& map, int firstRow, const float* wr,
                      int taps, float* mid) {
  StretchDownBody<false>(row, index, map, firstRow, wr, taps, mid);
}
__attribute__((target("avx2,fma"))) void StretchDownFused(const OrvaneShaderRow& row, UINT32 index,
                                                           const D2D1_RECT_L& map, int firstRow, const float* wr,
                                                           int taps, float* mid) {
  StretchDownBody<true>(row, index, map, firstRow, wr, taps, mid);
}

}  // namespace

void PhotoStretchedPlanes(const OrvaneShaderRow& row, UINT32 index, float sx, float sy, int x0, int y, int n, float* r,
                          float* g, float* b) {
  const D2D1_RECT_L map = row.InputBounds(index);
  const bool any = map.right > map.left && map.bottom > map.top && sx > 0.0f && sy > 0.0f;
  const D2D1_RECT_L out = any ? StretchedBounds(map, sx, sy) : D2D1_RECT_L{0, 0, 0, 0};
  if (out.right <= out.left) {
    // No stretched image: transparent, which reads as black.
    std::fill(r, r + n, 0.0f), std::fill(g, g + n, 0.0f), std::fill(b, b + n, 0.0f);
    return;
  }
  // The columns' taps of the pixels read (clamped into the stretched extent), kept for the rows
  // that follow: a band's rows share them. A few spans are kept, for kernels whose stages
  // stretch the map over spans of different widths in turn.
  thread_local StretchColumns kept[4];
  thread_local int replace = 0;
  StretchColumns* found = nullptr;
  for (StretchColumns& k : kept)
    if (k.x0 == x0 && k.n == n && k.sx == sx && k.lo == map.left && k.hi == map.right) found = &k;
  StretchColumns& cols = found ? *found : kept[replace];
  if (!found) {
    replace = (replace + 1) % 4;
    cols.x0 = x0, cols.n = n, cols.sx = sx, cols.lo = map.left, cols.hi = map.right;
    cols.offset.assign(3 * static_cast<size_t>(n), 0), cols.weight.assign(3 * static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
      int count = 0;
      const int first = StretchTaps(std::clamp<int>(x0 + i, out.left, out.right - 1), sx, &cols.weight[3 * i], count);
      for (int k = 0; k < 3; ++k)
        cols.offset[3 * i + k] = 4 * (std::clamp<int>(first + std::min(k, count - 1), map.left, map.right - 1) - map.left);
    }
    const size_t whole = (static_cast<size_t>(n) + 7) / 8 * 8;
    for (int k = 0; k < 3; ++k) {
      cols.column[k].assign(whole, 0), cols.columnWeight[k].assign(whole, 0.0f);
      for (int i = 0; i < n; ++i) {
        cols.column[k][i] = cols.offset[3 * i + k] / 4;
        cols.columnWeight[k][i] = cols.weight[3 * i + k];
      }
    }
  }
  float wr[3];
  int taps = 0;
  const int firstRow = StretchTaps(std::clamp<int>(y, out.top, out.bottom - 1), sy, wr, taps);
  const int width = map.right - map.left;
  float* mid = PhotoScratch(11, 4 * static_cast<size_t>(width));
  const bool fused = StretchFused();
  if (fused) StretchDownFused(row, index, map, firstRow, wr, taps, mid);
  else StretchDownPlain(row, index, map, firstRow, wr, taps, mid);
  // A map of up to eight columns (the dehaze's has six) fits a register a channel.
  if (fused && width <= 8) return StretchPlanesFused8(cols, width, mid, r, g, b);
  // The stretched pixels, then their straight colour.
  float* stretched = PhotoScratch(12, 4 * static_cast<size_t>(n));
  const int* offset = cols.offset.data();
  const float* weight = cols.weight.data();
  if (fused) StretchAlongFused(offset, weight, n, mid, stretched);
  else StretchAlongPlain(offset, weight, n, mid, stretched);
  PhotoStraightPlanes(stretched, n, r, g, b, nullptr);
}
