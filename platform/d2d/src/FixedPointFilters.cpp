#include "FixedPointFilters.h"

#include "D2DInternal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace d2dsw {
namespace {

// A Q15 product rounded to the nearest unit (what pmulhrsw computes).
inline int16_t Mul(int a, int b) { return static_cast<int16_t>((a * b + 0x4000) >> 15); }
// The sum of two values in 16 bits, as the vector lanes add them.
inline int16_t Pair(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }

bool FixedWide() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && !UseBaselineVectors();
}

#define FIXED_AVX2 __attribute__((target("avx2")))

// w (a[o..o+15] + b[o..o+15]), Q15 rounded.
FIXED_AVX2 inline __m256i TapPair(const int16_t* a, const int16_t* b, int o, __m256i w) {
  return _mm256_mulhrs_epi16(_mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + o)),
                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + o))),
                             w);
}

void SymmetricRowPlain(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  for (int i = 0; i < n; ++i) {
    int16_t acc = Mul(in[i], w[0]);
    for (int k = 1; k <= radius; ++k) acc = static_cast<int16_t>(acc + Mul(Pair(in[i - 4 * k], in[i + 4 * k]), w[k]));
    out[i] = acc;
  }
}

FIXED_AVX2 void SymmetricRowWide(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  int i = 0;
  // 64 values (16 pixels) a block, in four registers.
  for (; i + 64 <= n; i += 64) {
    const __m256i w0 = _mm256_set1_epi16(w[0]);
    __m256i a0 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), w0);
    __m256i a1 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16)), w0);
    __m256i a2 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32)), w0);
    __m256i a3 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 48)), w0);
    for (int k = 1; k <= radius; ++k) {
      const __m256i wk = _mm256_set1_epi16(w[k]);
      const int16_t* l = in + i - 4 * k;
      const int16_t* r = in + i + 4 * k;
      a0 = _mm256_add_epi16(a0, TapPair(l, r, 0, wk));
      a1 = _mm256_add_epi16(a1, TapPair(l, r, 16, wk));
      a2 = _mm256_add_epi16(a2, TapPair(l, r, 32, wk));
      a3 = _mm256_add_epi16(a3, TapPair(l, r, 48, wk));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), a1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), a2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 48), a3);
  }
  for (; i + 16 <= n; i += 16) {
    __m256i a = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), _mm256_set1_epi16(w[0]));
    for (int k = 1; k <= radius; ++k) {
      const __m256i s = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 4 * k)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 4 * k)));
      a = _mm256_add_epi16(a, _mm256_mulhrs_epi16(s, _mm256_set1_epi16(w[k])));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
  }
  SymmetricRowPlain(in + i, w, radius, n - i, out + i);
}

void SymmetricColumnsPlain(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride) {
  for (int y = 0; y < count; ++y) {
    const int16_t* c = top + (static_cast<size_t>(y) + radius) * stride;
    int16_t* o = out + static_cast<size_t>(y) * outStride;
    for (int j = 0; j < n; ++j) {
      int16_t acc = Mul(c[j], w[0]);
      for (int k = 1; k <= radius; ++k)
        acc = static_cast<int16_t>(acc + Mul(Pair(c[j - static_cast<ptrdiff_t>(k * stride)], c[j + k * stride]), w[k]));
      o[j] = acc;
    }
  }
}

FIXED_AVX2 void SymmetricColumnsWide(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                                     int16_t* out, size_t outStride) {
  // Strips of 64 values walk down the rows, so the rows of all taps stay in the nearest cache.
  int j0 = 0;
  for (; j0 + 64 <= n; j0 += 64)
    for (int y = 0; y < count; ++y) {
      const int16_t* c = top + (static_cast<size_t>(y) + radius) * stride + j0;
      const __m256i w0 = _mm256_set1_epi16(w[0]);
      __m256i a0 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)), w0);
      __m256i a1 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 16)), w0);
      __m256i a2 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 32)), w0);
      __m256i a3 = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 48)), w0);
      for (int k = 1; k <= radius; ++k) {
        const __m256i wk = _mm256_set1_epi16(w[k]);
        const int16_t* u = c - static_cast<ptrdiff_t>(k * stride);
        const int16_t* d = c + k * stride;
        a0 = _mm256_add_epi16(a0, TapPair(u, d, 0, wk));
        a1 = _mm256_add_epi16(a1, TapPair(u, d, 16, wk));
        a2 = _mm256_add_epi16(a2, TapPair(u, d, 32, wk));
        a3 = _mm256_add_epi16(a3, TapPair(u, d, 48, wk));
      }
      int16_t* o = out + static_cast<size_t>(y) * outStride + j0;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), a0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16), a1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), a2);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 48), a3);
    }
  if (j0 < n) SymmetricColumnsPlain(top + j0, stride, w, radius, n - j0, count, out + j0, outStride);
}

}  // namespace

std::vector<int16_t> FixedGaussianWeights(float sigma, int& radius) {
  radius = static_cast<int>(std::ceil(3.0f * sigma));
  std::vector<double> g(static_cast<size_t>(radius) + 1);
  double sum = 0.0;
  for (int k = 0; k <= radius; ++k) {
    g[static_cast<size_t>(k)] = std::exp(-static_cast<double>(k) * k / (2.0 * sigma * sigma));
    sum += k ? 2.0 * g[static_cast<size_t>(k)] : g[0];
  }
  std::vector<int16_t> w(static_cast<size_t>(radius) + 1);
  long total = 0;
  for (int k = 1; k <= radius; ++k) {
    w[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(g[static_cast<size_t>(k)] / sum * 32768.0));
    total += 2 * w[static_cast<size_t>(k)];
  }
  w[0] = static_cast<int16_t>(std::min(32767L, 32768L - total));
  return w;
}

void FixedSymmetricRow(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  if (FixedWide()) SymmetricRowWide(in, w, radius, n, out);
  else SymmetricRowPlain(in, w, radius, n, out);
}

void FixedSymmetricColumns(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride) {
  if (FixedWide()) SymmetricColumnsWide(top, stride, w, radius, n, count, out, outStride);
  else SymmetricColumnsPlain(top, stride, w, radius, n, count, out, outStride);
}

bool FixedFromFloats(const float* in, int n, int16_t* out) {
  bool inside = true;
  for (int i = 0; i < n; ++i) {
    const float v = in[i];
    inside &= v >= 0.0f && v <= 1.0f;
    out[i] = static_cast<int16_t>(static_cast<int>(std::min(std::max(v, 0.0f), 1.0f) * kFixedOne + 0.5f));
  }
  return inside;
}

void FixedToFloats(const int16_t* in, int n, float* out) {
  constexpr float scale = 1.0f / kFixedOne;
  // Rounding may carry a sum a little past 1.0; premultiplied pixels stay within it.
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(std::min<int>(in[i], kFixedOne)) * scale;
}

}  // namespace d2dsw
