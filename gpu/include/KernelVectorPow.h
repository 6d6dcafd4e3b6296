// x to the power e on four floats at once, for the adjustment kernels: exp2(e log2 x) through
// polynomials, within about 2e-6 of the library's powf relative to the result. SSE2 only, no fused
// multiply-add, so every machine gives the same bits; a single value goes through the same
// instructions (KernelPow1), so a pixel is the same alone and among others.
#pragma once

#include <immintrin.h>

// x <= 0 (and NaN) gives 0; e is finite. Results below 2^-126 give 0, above 2^127 saturate there.
inline __m128 KernelPow4(__m128 x, __m128 e) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 positive = _mm_cmpge_ps(x, _mm_set1_ps(1.17549435e-38f));
  const __m128i bits = _mm_castps_si128(x);
  // x = m 2^k with m in [sqrt(1/2), sqrt(2)).
  __m128i k = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
  __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
  const __m128 big = _mm_cmpge_ps(m, _mm_set1_ps(1.41421356f));
  m = _mm_or_ps(_mm_and_ps(big, _mm_mul_ps(m, _mm_set1_ps(0.5f))), _mm_andnot_ps(big, m));
  k = _mm_sub_epi32(k, _mm_castps_si128(big));  // the mask is -1 where m was halved
  const __m128 f = _mm_sub_ps(m, one);
  const __m128 z = _mm_mul_ps(f, f);
  // The polynomials go by pairs of terms (Estrin's scheme): fewer steps that wait on each other.
  const __m128 z4 = _mm_mul_ps(z, z);
  auto pair = [](__m128 x, float c0, float c1) { return _mm_add_ps(_mm_set1_ps(c0), _mm_mul_ps(_mm_set1_ps(c1), x)); };
  const __m128 low = _mm_add_ps(pair(f, 3.3333331174e-1f, -2.4999993993e-1f),
                                _mm_mul_ps(pair(f, 2.0000714765e-1f, -1.6668057665e-1f), z));
  const __m128 high = _mm_add_ps(pair(f, 1.4249322787e-1f, -1.2420140846e-1f),
                                 _mm_mul_ps(pair(f, 1.1676998740e-1f, -1.1514610310e-1f), z));
  const __m128 poly = _mm_add_ps(low, _mm_mul_ps(_mm_add_ps(high, _mm_mul_ps(_mm_set1_ps(7.0376836292e-2f), z4)), z4));
  // ln(1 + f) = f - f^2 / 2 + f^3 poly(f)
  const __m128 ln = _mm_add_ps(f, _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(z, f), poly), _mm_mul_ps(z, _mm_set1_ps(0.5f))));
  const __m128 log2x = _mm_add_ps(_mm_cvtepi32_ps(k), _mm_mul_ps(ln, _mm_set1_ps(1.44269504f)));
  // 2^y = 2^n 2^r with n the nearest integer and r in [-1/2, 1/2].
  __m128 y = _mm_mul_ps(e, log2x);
  y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-127.0f)), _mm_set1_ps(127.0f));
  const __m128i n = _mm_cvtps_epi32(y);
  const __m128 r = _mm_sub_ps(y, _mm_cvtepi32_ps(n));
  const __m128 r2 = _mm_mul_ps(r, r);
  const __m128 q = _mm_add_ps(_mm_add_ps(pair(r, 6.931472028550421e-1f, 2.402264791363012e-1f),
                                         _mm_mul_ps(pair(r, 5.550332471162809e-2f, 9.618437357674640e-3f), r2)),
                              _mm_mul_ps(pair(r, 1.339887440266574e-3f, 1.535336188319500e-4f), _mm_mul_ps(r2, r2)));
  const __m128 fraction = _mm_add_ps(one, _mm_mul_ps(q, r));
  // n is in [-127, 127]; -127 (a result below 2^-126) gives a zero scale.
  const __m128i biased = _mm_add_epi32(n, _mm_set1_epi32(127));
  const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(biased, _mm_cmpgt_epi32(biased, _mm_setzero_si128())), 23));
  return _mm_and_ps(positive, _mm_mul_ps(fraction, scale));
}

inline float KernelPow1(float x, float e) { return _mm_cvtss_f32(KernelPow4(_mm_set_ss(x), _mm_set_ss(e))); }

// The same on eight floats with AVX2 (still no fused multiply-add): the same operations in the same
// order, so every lane gives KernelPow4's bits. Callers check KernelHasAvx2 first.
#define ORVANE_KERNEL_AVX2 __attribute__((target("avx2")))

inline bool KernelHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

ORVANE_KERNEL_AVX2 inline __m256 KernelPair8(__m256 x, float c0, float c1) {
  return _mm256_add_ps(_mm256_set1_ps(c0), _mm256_mul_ps(_mm256_set1_ps(c1), x));
}

ORVANE_KERNEL_AVX2 inline __m256 KernelPow8(__m256 x, __m256 e) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 positive = _mm256_cmp_ps(x, _mm256_set1_ps(1.17549435e-38f), _CMP_GE_OS);
  const __m256i bits = _mm256_castps_si256(x);
  __m256i k = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
  __m256 m = _mm256_castsi256_ps(
      _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007fffff)), _mm256_set1_epi32(0x3f800000)));
  const __m256 big = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GE_OS);
  m = _mm256_or_ps(_mm256_and_ps(big, _mm256_mul_ps(m, _mm256_set1_ps(0.5f))), _mm256_andnot_ps(big, m));
  k = _mm256_sub_epi32(k, _mm256_castps_si256(big));
  const __m256 f = _mm256_sub_ps(m, one);
  const __m256 z = _mm256_mul_ps(f, f);
  const __m256 z4 = _mm256_mul_ps(z, z);
  const __m256 low = _mm256_add_ps(KernelPair8(f, 3.3333331174e-1f, -2.4999993993e-1f),
                                   _mm256_mul_ps(KernelPair8(f, 2.0000714765e-1f, -1.6668057665e-1f), z));
  const __m256 high = _mm256_add_ps(KernelPair8(f, 1.4249322787e-1f, -1.2420140846e-1f),
                                    _mm256_mul_ps(KernelPair8(f, 1.1676998740e-1f, -1.1514610310e-1f), z));
  const __m256 poly =
      _mm256_add_ps(low, _mm256_mul_ps(_mm256_add_ps(high, _mm256_mul_ps(_mm256_set1_ps(7.0376836292e-2f), z4)), z4));
  const __m256 ln =
      _mm256_add_ps(f, _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(z, f), poly), _mm256_mul_ps(z, _mm256_set1_ps(0.5f))));
  const __m256 log2x = _mm256_add_ps(_mm256_cvtepi32_ps(k), _mm256_mul_ps(ln, _mm256_set1_ps(1.44269504f)));
  __m256 y = _mm256_mul_ps(e, log2x);
  y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-127.0f)), _mm256_set1_ps(127.0f));
  const __m256i n = _mm256_cvtps_epi32(y);
  const __m256 r = _mm256_sub_ps(y, _mm256_cvtepi32_ps(n));
  const __m256 r2 = _mm256_mul_ps(r, r);
  const __m256 q =
      _mm256_add_ps(_mm256_add_ps(KernelPair8(r, 6.931472028550421e-1f, 2.402264791363012e-1f),
                                  _mm256_mul_ps(KernelPair8(r, 5.550332471162809e-2f, 9.618437357674640e-3f), r2)),
                    _mm256_mul_ps(KernelPair8(r, 1.339887440266574e-3f, 1.535336188319500e-4f), _mm256_mul_ps(r2, r2)));
  const __m256 fraction = _mm256_add_ps(one, _mm256_mul_ps(q, r));
  const __m256i biased = _mm256_add_epi32(n, _mm256_set1_epi32(127));
  const __m256 scale = _mm256_castsi256_ps(
      _mm256_slli_epi32(_mm256_and_si256(biased, _mm256_cmpgt_epi32(biased, _mm256_setzero_si256())), 23));
  return _mm256_and_ps(positive, _mm256_mul_ps(fraction, scale));
}

// The vibrance and vignette kernels' rows, eight pixels at a time (wide, needs KernelHasAvx2) or
// four; both give the same bits.
struct OrvaneShaderRow;
void KernelShadeVibranceRow(const OrvaneShaderRow& row, bool wide);
void KernelShadeVignetteRow(const OrvaneShaderRow& row, bool wide);
