/*
 * Filters rows and columns of 16-bit pixels with a symmetric kernel, and converts pixels between
 * floats and that format. A caller takes the weights and radius from FixedGaussianWeights,
 * converts with FixedFromFloats, runs the row and column passes and returns through FixedToFloats.
 * The filters and conversions ask FixedWide whether to take the AVX2 path or the plain loops. On
 * the AVX2 path, radii 1 to 8 use unrolled templates and other radii a general loop. Values left
 * over after the last full vector step go through the plain code, so both must agree to the bit.
 * The only state kept here is the cached CPU check.
 */
#include "FixedPointFilters.h"

#include "D2DInternal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace d2dsw {
namespace {

// A Q15 product rounded to the nearest unit (what pmulhrsw computes).
inline int16_t Mul(int a, int b) { return static_cast<int16_t>((a * b + 0x4000) >> 15); }
// Both taps' differences from the centre, summed in 16 bits as the vector lanes do.
inline int16_t Pair(int16_t a, int16_t b, int16_t c) {
  // The extremes are why 1.0 is 16256: with both taps 0 and the centre 16256 the sum is -32512,
  // which fits, whereas a 1.0 of 16384 could reach 32768 and wrap.
  return static_cast<int16_t>(static_cast<int16_t>(a - c) + static_cast<int16_t>(b - c));
}
inline int16_t Clamp(int v) { return static_cast<int16_t>(v < 0 ? 0 : (v > kFixedOne ? kFixedOne : v)); }

// The CPU is probed once, but UseBaselineVectors is asked again on each call where AVX2 exists, so
// the answer is not fixed for the process.
bool FixedWide() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && !UseBaselineVectors();
}

// Enables AVX2 for single functions, so the rest of the file still runs on a CPU without it.
// Functions marked this way may be entered only after FixedWide has returned true.
#define FIXED_AVX2 __attribute__((target("avx2")))

// The sum of 16 outputs: the centre plus each tap pair's differences from it times the pair's
// weight (weights summing to 1, so flat areas stay exactly flat), clamped to 0 .. 1.
FIXED_AVX2 inline __m256i Taps16(const int16_t* c, ptrdiff_t step, const int16_t* w, int radius) {
  const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
  __m256i acc = centre;
  for (int k = 1; k <= radius; ++k) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c - k * step));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + k * step));
    // These 16-bit operations wrap like the casts in Pair, and mulhrs rounds like Mul: a
    // difference of 3 times 8192 (a quarter) gives 40960 >> 15 = 1. A change to one path has to be
    // made in the other.
    const __m256i d = _mm256_add_epi16(_mm256_sub_epi16(a, centre), _mm256_sub_epi16(b, centre));
    acc = _mm256_add_epi16(acc, _mm256_mulhrs_epi16(d, _mm256_set1_epi16(w[k])));
  }
  // With inputs in range and weights that sum to 1, each partial sum is a weighted mean of the
  // inputs, so only rounding can carry it past the limits.
  return _mm256_min_epi16(_mm256_max_epi16(acc, _mm256_setzero_si256()), _mm256_set1_epi16(kFixedOne));
}

// Taps 100 and 120 around a centre of 200, with w[1] = 8192: the pair is -100 - 80 = -180, the
// product -45 and the result 155, the same as a quarter, a half and a quarter. The centre's weight
// is implied by the differences, so w[0] is not read.
inline int16_t Taps1(const int16_t* c, ptrdiff_t step, const int16_t* w, int radius) {
  int16_t acc = c[0];
  for (int k = 1; k <= radius; ++k) acc = static_cast<int16_t>(acc + Mul(Pair(c[-k * step], c[k * step], c[0]), w[k]));
  return Clamp(acc);
}

// The step of 4 reaches the same channel of the neighbouring pixel. The output must not overlap
// the input, or later taps would read filtered values.
void SymmetricRowPlain(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  for (int i = 0; i < n; ++i) out[i] = Taps1(in + i, 4, w, radius);
}

// Declared ahead because the column templates below hand their leftover columns to it.
void SymmetricColumnsPlain(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride);

// Taps16 for a radius known when compiled: the taps unrolled and their weights kept in registers
// across the loop over the values (the same sums in the same order).
template <int R>
FIXED_AVX2 inline __m256i TapsOf16(const int16_t* c, ptrdiff_t step, const __m256i* w) {
  const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
  __m256i acc = centre;
  for (int k = 1; k <= R; ++k) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c - k * step));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + k * step));
    const __m256i d = _mm256_add_epi16(_mm256_sub_epi16(a, centre), _mm256_sub_epi16(b, centre));
    acc = _mm256_add_epi16(acc, _mm256_mulhrs_epi16(d, w[k - 1]));
  }
  return _mm256_min_epi16(_mm256_max_epi16(acc, _mm256_setzero_si256()), _mm256_set1_epi16(kFixedOne));
}
// R must be at least 1, as it sizes the weight array; radius 0 therefore goes to the general loop.
template <int R>
FIXED_AVX2 void SymmetricRowWideOf(const int16_t* in, const int16_t* w, int n, int16_t* out) {
  __m256i weights[R];
  // Shifted by one place, because w[0] is not used: weights[0] holds w[1].
  for (int k = 1; k <= R; ++k) weights[k - 1] = _mm256_set1_epi16(w[k]);
  int i = 0;
  for (; i + 16 <= n; i += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), TapsOf16<R>(in + i, 4, weights));
  // Finishes the last 0 to 15 values: with n = 40 the vectors stop at 32 and 8 values remain.
  SymmetricRowPlain(in + i, w, R, n - i, out + i);
}
template <int R>
FIXED_AVX2 void SymmetricColumnsWideOf(const int16_t* top, size_t stride, const int16_t* w, int n, int count, int16_t* out,
                                       size_t outStride) {
  __m256i weights[R];
  for (int k = 1; k <= R; ++k) weights[k - 1] = _mm256_set1_epi16(w[k]);
  int j0 = 0;
  // With n = 200 the strips start at 0, 64 and 128, and the last 8 columns are left to the plain
  // code.
  for (; j0 + 64 <= n; j0 += 64)
    for (int y = 0; y < count; ++y) {
      // `top` is the first tap row, so the centre of output row y lies R rows below input row y.
      const int16_t* c = top + (static_cast<size_t>(y) + R) * stride + j0;
      int16_t* o = out + static_cast<size_t>(y) * outStride + j0;
      for (int q = 0; q < 64; q += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + q), TapsOf16<R>(c + q, static_cast<ptrdiff_t>(stride), weights));
    }
  if (j0 < n) SymmetricColumnsPlain(top + j0, stride, w, R, n - j0, count, out + j0, outStride);
}
// The radii of the small deviations (below 2.7: sharpening, fine smoothing) in their unrolled
// forms; true when `radius` has one.
#define FIXED_SMALL_RADII(call) \
  switch (radius) {             \
    case 1: call(1); return true; \
    case 2: call(2); return true; \
    case 3: call(3); return true; \
    case 4: call(4); return true; \
    case 5: call(5); return true; \
    case 6: call(6); return true; \
    case 7: call(7); return true; \
    case 8: call(8); return true; \
    default: return false;      \
  }
// The macro expands to a whole switch that returns from this function, so nothing can follow it.
// It reads the parameter by the name `radius`, which must be kept.
FIXED_AVX2 bool SymmetricRowWideSmall(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
#define FIXED_ROW(R) SymmetricRowWideOf<R>(in, w, n, out)
  FIXED_SMALL_RADII(FIXED_ROW)
#undef FIXED_ROW
}

// The general loop gets radius 0 and radii above 8. At radius 0 it has no taps and stores the
// clamped centre.
FIXED_AVX2 void SymmetricRowWide(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  if (SymmetricRowWideSmall(in, w, radius, n, out)) return;
  int i = 0;
  for (; i + 16 <= n; i += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Taps16(in + i, 4, w, radius));
  SymmetricRowPlain(in + i, w, radius, n - i, out + i);
}

void SymmetricColumnsPlain(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride) {
  for (int y = 0; y < count; ++y) {
    const int16_t* c = top + (static_cast<size_t>(y) + radius) * stride;
    int16_t* o = out + static_cast<size_t>(y) * outStride;
    for (int j = 0; j < n; ++j) o[j] = Taps1(c + j, static_cast<ptrdiff_t>(stride), w, radius);
  }
}

FIXED_AVX2 bool SymmetricColumnsWideSmall(const int16_t* top, size_t stride, const int16_t* w, int radius, int n,
                                          int count, int16_t* out, size_t outStride) {
#define FIXED_COLUMNS(R) SymmetricColumnsWideOf<R>(top, stride, w, n, count, out, outStride)
  FIXED_SMALL_RADII(FIXED_COLUMNS)
#undef FIXED_COLUMNS
}

FIXED_AVX2 void SymmetricColumnsWide(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                                     int16_t* out, size_t outStride) {
  if (SymmetricColumnsWideSmall(top, stride, w, radius, n, count, out, outStride)) return;
  // Strips of 64 values walk down the rows, so the rows of all taps stay in the nearest cache.
  int j0 = 0;
  for (; j0 + 64 <= n; j0 += 64)
    for (int y = 0; y < count; ++y) {
      const int16_t* c = top + (static_cast<size_t>(y) + radius) * stride + j0;
      int16_t* o = out + static_cast<size_t>(y) * outStride + j0;
      for (int q = 0; q < 64; q += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + q), Taps16(c + q, static_cast<ptrdiff_t>(stride), w, radius));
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
    // Each outer value counts twice, for the taps on both sides.
    sum += k ? 2.0 * g[static_cast<size_t>(k)] : g[0];
  }
  std::vector<int16_t> w(static_cast<size_t>(radius) + 1);
  long total = 0;
  for (int k = 1; k <= radius; ++k) {
    w[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(g[static_cast<size_t>(k)] / sum * 32768.0));
    total += 2 * w[static_cast<size_t>(k)];
  }
  // The centre absorbs the rounding of the others. The cap applies when these all round to 0, as
  // at sigma 0.2, because 32768 does not fit in 16 bits.
  w[0] = static_cast<int16_t>(std::min(32767L, 32768L - total));
  return w;
}

void FixedSymmetricRow(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out) {
  if (FixedWide()) SymmetricRowWide(in, w, radius, n, out);
  else SymmetricRowPlain(in, w, radius, n, out);
}

// Reads count + 2 * radius input rows: 10 output rows at radius 3 need 16.
void FixedSymmetricColumns(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride) {
  if (FixedWide()) SymmetricColumnsWide(top, stride, w, radius, n, count, out, outStride);
  else SymmetricColumnsPlain(top, stride, w, radius, n, count, out, outStride);
}

namespace {

// Branch-free, so the loops vectorise; NaN counts as outside. Exact either way, so the AVX2
// copies give the same values.
__attribute__((always_inline)) inline bool FromFloatsBody(const float* in, int n, int16_t* out) {
  // Gathers the verdict over the whole run without leaving early, so every output is written even
  // after a value fails.
  int inside = 1;
  for (int i = 0; i < n; ++i) {
    const float v = in[i];
    const int ok = static_cast<int>(v >= 0.0f) & static_cast<int>(v <= 1.0f);
    inside &= ok;
    // Replaced before the cast, since converting NaN or a float too large for int is undefined.
    const float c = ok ? v : 0.0f;
    // Adding a half and truncating rounds to nearest, as c is never negative: 1/3 gives 5418.67 +
    // 0.5, stored as 5419.
    out[i] = static_cast<int16_t>(static_cast<int>(c * kFixedOne + 0.5f));
  }
  return inside != 0;
}
// Forced inline so that this one body is compiled both for the baseline in ToFloatsPlain and for
// AVX2 in ToFloatsWide.
__attribute__((always_inline)) inline void ToFloatsBody(const int16_t* in, int n, float* out) {
  constexpr float scale = 1.0f / kFixedOne;
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]) * scale;
}
bool FromFloatsPlain(const float* in, int n, int16_t* out) { return FromFloatsBody(in, n, out); }
// Sixteen values a step, the same product and sum as the loop above (no fused multiply-add).
FIXED_AVX2 bool FromFloatsWide(const float* in, int n, int16_t* out) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(kFixedOne),
               half = _mm256_set1_ps(0.5f);
  // Starts with all bits set; a failing value clears its lane for good. The sign bits give 0xFF at
  // the end only if no lane was cleared.
  __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256 a = _mm256_loadu_ps(in + i), b = _mm256_loadu_ps(in + i + 8);
    // Ordered comparisons: NaN fails both.
    const __m256 okA = _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GE_OQ), _mm256_cmp_ps(a, one, _CMP_LE_OQ));
    const __m256 okB = _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_GE_OQ), _mm256_cmp_ps(b, one, _CMP_LE_OQ));
    inside = _mm256_and_ps(inside, _mm256_and_ps(okA, okB));
    // The mask turns rejected values into 0 before the conversion, as the plain loop does.
    const __m256i qa = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_and_ps(a, okA), scale), half));
    // The results lie in 0 .. 16256, so the saturation of packus below never alters one.
    const __m256i qb = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_and_ps(b, okB), scale), half));
    // packus interleaves the halves of its two inputs; the permute puts them back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(qa, qb), 0xD8));
  }
  // Runs before the mask is tested: placed behind the && it could be skipped, leaving the last
  // values unwritten.
  const bool rest = FromFloatsBody(in + i, n - i, out + i);
  return rest && _mm256_movemask_ps(inside) == 0xFF;
}
void ToFloatsPlain(const int16_t* in, int n, float* out) { ToFloatsBody(in, n, out); }
FIXED_AVX2 void ToFloatsWide(const int16_t* in, int n, float* out) { ToFloatsBody(in, n, out); }

}  // namespace

// After a false result `out` is still filled, but with 0 for each value outside the range, so it
// does not represent the input. An empty run returns true.
bool FixedFromFloats(const float* in, int n, int16_t* out) {
  return FixedWide() ? FromFloatsWide(in, n, out) : FromFloatsPlain(in, n, out);
}

void FixedToFloats(const int16_t* in, int n, float* out) {
  if (FixedWide()) ToFloatsWide(in, n, out);
  else ToFloatsPlain(in, n, out);
}

}  // namespace d2dsw
