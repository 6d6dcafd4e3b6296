// What the adjustment kernels of this library share: the constant buffer's floats, clamping
// without branches, and four premultiplied pixels to straight colour planes and back.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "KernelVectorPow.h"

inline float AdjustConstant(const uint8_t* constants, int index) {
  float v;
  memcpy(&v, constants + 4 * index, 4);
  return v;
}

// NaN gives 0.
inline __m128 AdjustClamp4(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }
inline float AdjustClamp1(float v) { return _mm_cvtss_f32(AdjustClamp4(_mm_set_ss(v))); }

inline __m128 AdjustSelect(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four premultiplied BGRA pixels to straight planes: alpha clamped, a transparent pixel black.
inline void AdjustUnpremultiply4(const float* s, __m128& r, __m128& g, __m128& b, __m128& a) {
  __m128 p0 = _mm_loadu_ps(s), p1 = _mm_loadu_ps(s + 4), p2 = _mm_loadu_ps(s + 8), p3 = _mm_loadu_ps(s + 12);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  a = AdjustClamp4(p3);
  const __m128 inverse = _mm_and_ps(_mm_cmpgt_ps(a, _mm_setzero_ps()), _mm_div_ps(_mm_set1_ps(1.0f), a));
  b = _mm_mul_ps(p0, inverse);
  g = _mm_mul_ps(p1, inverse);
  r = _mm_mul_ps(p2, inverse);
}

// Straight planes, clamped and times alpha, back to four premultiplied pixels.
inline void AdjustPremultiply4(__m128 r, __m128 g, __m128 b, __m128 a, float* d) {
  __m128 p0 = _mm_mul_ps(AdjustClamp4(b), a), p1 = _mm_mul_ps(AdjustClamp4(g), a),
         p2 = _mm_mul_ps(AdjustClamp4(r), a), p3 = a;
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  _mm_storeu_ps(d, p0);
  _mm_storeu_ps(d + 4, p1);
  _mm_storeu_ps(d + 8, p2);
  _mm_storeu_ps(d + 12, p3);
}

// One pixel the same way (the same operations, lane 0).
inline void AdjustUnpremultiply1(const float* s, float& r, float& g, float& b, float& a) {
  a = AdjustClamp1(s[3]);
  const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
  b = s[0] * inverse;
  g = s[1] * inverse;
  r = s[2] * inverse;
}
inline void AdjustPremultiply1(float r, float g, float b, float a, float* d) {
  d[0] = AdjustClamp1(b) * a;
  d[1] = AdjustClamp1(g) * a;
  d[2] = AdjustClamp1(r) * a;
  d[3] = a;
}

// The same with eight lanes (AVX2): lanes 0-3 are the first four pixels, 4-7 the next four, each
// half going through the four-lane steps above.
ORVANE_KERNEL_AVX2 inline __m256 AdjustClamp8(__m256 v) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}
ORVANE_KERNEL_AVX2 inline __m256 AdjustSelect8(__m256 mask, __m256 a, __m256 b) {
  return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// The 4x4 transpose of each half.
ORVANE_KERNEL_AVX2 inline void AdjustTranspose8(__m256& p0, __m256& p1, __m256& p2, __m256& p3) {
  const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpacklo_ps(p2, p3), t2 = _mm256_unpackhi_ps(p0, p1),
               t3 = _mm256_unpackhi_ps(p2, p3);
  p0 = _mm256_shuffle_ps(t0, t1, 0x44);
  p1 = _mm256_shuffle_ps(t0, t1, 0xee);
  p2 = _mm256_shuffle_ps(t2, t3, 0x44);
  p3 = _mm256_shuffle_ps(t2, t3, 0xee);
}

ORVANE_KERNEL_AVX2 inline __m256 AdjustLoadPixels8(const float* s) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s)), _mm_loadu_ps(s + 16), 1);
}
ORVANE_KERNEL_AVX2 inline void AdjustStorePixels8(float* d, __m256 v) {
  _mm_storeu_ps(d, _mm256_castps256_ps128(v));
  _mm_storeu_ps(d + 16, _mm256_extractf128_ps(v, 1));
}

ORVANE_KERNEL_AVX2 inline void AdjustUnpremultiply8(const float* s, __m256& r, __m256& g, __m256& b, __m256& a) {
  __m256 p0 = AdjustLoadPixels8(s), p1 = AdjustLoadPixels8(s + 4), p2 = AdjustLoadPixels8(s + 8),
         p3 = AdjustLoadPixels8(s + 12);
  AdjustTranspose8(p0, p1, p2, p3);
  a = AdjustClamp8(p3);
  const __m256 inverse = _mm256_and_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GT_OS),
                                       _mm256_div_ps(_mm256_set1_ps(1.0f), a));
  b = _mm256_mul_ps(p0, inverse);
  g = _mm256_mul_ps(p1, inverse);
  r = _mm256_mul_ps(p2, inverse);
}

ORVANE_KERNEL_AVX2 inline void AdjustPremultiply8(__m256 r, __m256 g, __m256 b, __m256 a, float* d) {
  __m256 p0 = _mm256_mul_ps(AdjustClamp8(b), a), p1 = _mm256_mul_ps(AdjustClamp8(g), a),
         p2 = _mm256_mul_ps(AdjustClamp8(r), a), p3 = a;
  AdjustTranspose8(p0, p1, p2, p3);
  AdjustStorePixels8(d, p0);
  AdjustStorePixels8(d + 4, p1);
  AdjustStorePixels8(d + 8, p2);
  AdjustStorePixels8(d + 12, p3);
}
