// What the adjustment kernels of this library share: the constant buffer's floats, clamping
// without branches, and four premultiplied pixels to straight colour planes and back.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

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
