/*
 * Resizes a bitmap in two one-dimensional passes: source rows are filtered horizontally into a
 * scratch buffer, and destination rows are then summed vertically from it. ResampleSeparable picks
 * a kernel and pixel layout and hands them to CSeparableRun, whose Run first builds a list of
 * weighted source indexes per destination column and row, then shares pieces of the output among
 * threads. The lists must be complete before a piece starts, because the pieces read them without
 * locking. Weights are 16.16 fixed point, and a pixel whose contributors are all equal is copied
 * rather than summed.
 */
#include "ResampleSeparable.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "FilterSupport.h"
#include "ImageMath.h"

// The interval is half open so that a centre midway between two samples takes one of them: for
// centre 1.5, sample 1 gives x = 0.5 and counts, while sample 2 gives -0.5 and does not.
double BoxFilter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double TriangleFilter(double x) {
  const double t = std::fabs(x);
  return t < 1.0 ? 1.0 - t : 0.0;
}

// The cubic 2t^3 - 3t^2 + 1 in nested form; it falls from 1 at t = 0 through 0.5 at t = 0.5 to 0
// at t = 1.
double HermiteFilter(double x) {
  const double t = std::fabs(x);
  return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

// The two parabolas meet at t = 0.5, where both give 0.5, so a change to one piece needs a
// matching change to the other.
double BellFilter(double x) {
  const double t = std::fabs(x);
  if (t < 0.5) return 0.75 - t * t;
  if (t < 1.5) {
    const double u = t - 1.5;
    return 0.5 * u * u;
  }
  return 0.0;
}

// At t = 0 this gives 2/3 and at t = 1 it gives 1/6, so neighbours contribute even when a sample
// lies exactly on the centre, and the result is smoothed at any scale.
double BSplineFilter(double x) {
  const double t = std::fabs(x);
  if (t < 1.0) return 0.5 * t * t * t - t * t + 0.6666666666666666;
  if (t < 2.0) {
    const double u = 2.0 - t;
    return u * u * u * 0.16666666666666666;
  }
  return 0.0;
}

namespace {

double Sinc(double u) {
  // The limit at zero has to be returned explicitly, since sin(0) / 0 would be NaN and would
  // spread into the weight sum.
  if (u == 0.0) return 1.0;
  const double a = u * 3.141592653589793;
  return std::sin(a) / a;
}

}  // namespace

// The sinc is windowed by a three times wider sinc. It goes negative between its zeros, so weights
// can be negative and sums can leave the sample range; the clamps when storing rely on this being
// handled there.
double Lanczos3Filter(double x) {
  const double t = std::fabs(x);
  return t < 3.0 ? Sinc(t) * Sinc(t * 0.3333333333333333) : 0.0;
}

double MitchellFilter(double x) {
  const double t = std::fabs(x);
  // Both pieces give 1/18 at t = 1, so the curve has no step there. The second piece dips below
  // zero before reaching 0 at t = 2.
  if (t < 1.0) return (7.0 * t * t * t - 12.0 * t * t + 5.333333333333333) * 0.16666666666666666;
  if (t < 2.0)
    return (-2.3333333333333335 * t * t * t + 12.0 * t * t - 20.0 * t + 10.666666666666666) * 0.16666666666666666;
  return 0.0;
}

// Sets the kernel together with the half-width beyond which it is zero; CalcContributors bounds
// its loop with that width, so the two must stay matched. Method 5 and any unlisted value select
// Lanczos3.
void GetResampleKernel(int32_t method, ResampleKernel* kernel, double* support) {
  switch (method) {
    case 0: *kernel = BoxFilter, *support = 0.5; break;
    case 1: *kernel = TriangleFilter, *support = 1.0; break;
    case 2: *kernel = HermiteFilter, *support = 1.0; break;
    case 3: *kernel = BellFilter, *support = 1.5; break;
    case 4: *kernel = BSplineFilter, *support = 2.0; break;
    case 6: *kernel = MitchellFilter, *support = 2.0; break;
    default: *kernel = Lanczos3Filter, *support = 3.0; break;
  }
}

// Builds the weighted source indexes for destination position i along one axis. The list that
// results is not empty and its indexes lie in 0..length - 1, which the summing code depends on
// when it reads list[0] and forms pointers.
void CalcContributors(ContributorList& list, double scale, double support, int length, ResampleKernel kernel, int i) {
  list.clear();
  double hw, centre;
  const bool shrink = scale < 1.0;
  if (shrink) {
    // When shrinking, the kernel is stretched to cover more source samples. With scale 0.5 and
    // support 1, position 3 has centre 6 and half-width 2, so samples 4 to 8 are visited; the
    // triangle kernel gives them 0, 0.25, 0.5, 0.25 and 0.
    hw = support / scale;
    centre = i / scale;
  } else {
    hw = support;
    // This equals (i + 0.5) / scale - 0.5, which lines up pixel centres: at scale 2, positions 0
    // and 1 have centres -0.25 and 0.25.
    centre = i * (1.0 / scale) + (1.0 / scale - 1.0) * 0.5;
  }
  const int left = int(std::ceil(centre - hw)), right = int(std::floor(centre + hw));
  double sum = 0.0;
  for (int j = left; j <= right; ++j) {
    const double w = shrink ? kernel((centre - j) * scale) * scale : kernel(centre - j);
    // Indexes beyond the edges are mirrored back inside. For length 10, -1 becomes 1, 10 becomes 9
    // and 11 becomes 8. The final clamp covers images so short that the mirrored index is still
    // outside. A source index may then occur twice in a list; both entries are summed.
    int m = j < 0 ? -j : j;
    if (m >= length) m = std::abs(2 * length - m - 1);
    m = std::clamp(m, 0, length - 1);
    list.push_back(Contributor{m, int32_t(w * 65536.0 + 0.5)});
    sum += w;
  }
  // Keeps list[0] valid for the callers. Such an entry has sum 0, so its weight stays 0 and the
  // equal-contributor rule copies sample 0.
  if (list.empty()) list.push_back(Contributor{0, 0});
  // Dividing by the sum makes the weights add up to about 65536 whatever the kernel's own total.
  // Truncation can leave them short: three equal weights become 21845 each, 65535 together. A zero
  // sum gives an infinite inverse, and the weights are then set to 0 instead of converting a
  // non-finite value to an integer.
  const double inv = 1.0 / sum;
  for (Contributor& c : list) c.weight = std::isfinite(inv) ? int32_t(c.weight * inv) : 0;
}

namespace {

// Source layouts as the horizontal pass reads them.
enum class Read { Grey8, Palette8Colour, Packed1Grey, Packed1Colour, Packed4Grey, Packed4Colour,
                  Rgb555, Bgr24, Bgra32, Grey16, Rgba64 };

// Lanes of the horizontal byte kernel: one lane per channel of a row in a block of rows.
constexpr int kRowLanes = 32;

// The clamp of a 16.16 sum of 8-bit samples: floor(S / 65536) held to 0..255.
inline uint8_t ClampSum8(int32_t s) {
  const int32_t v = s >> 16;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
// The 32-bit alpha rule: rint(S / 65535) held to 0..255 (S / 65535 is never half-way).
inline uint8_t AlphaSum8(int32_t s) {
  // The division computes floor(s / 65535 + 0.5) in integers: s = 32767 gives 0 and s = 32768
  // gives 1. Doubling is done in 64 bits because 2 * s could overflow an int32_t.
  if (s <= 0) return 0;
  const int64_t v = (2 * int64_t(s) + 65535) / 131070;
  return uint8_t(v > 255 ? 255 : v);
}
// The 16-bit counterpart of ClampSum8. A full sample at full weight is 65535 * 65536, which no
// longer fits a signed 32-bit sum, hence the int64_t; anything above 0xFFFFFFFF would exceed 65535
// after the shift.
inline uint16_t ClampSum16(int64_t s) {
  if (s < 0) return 0;
  if (s > 0xFFFFFFFFll) return 65535;
  return uint16_t(s >> 16);
}
// The rounding of AlphaSum8 applied to 16-bit samples, held to 0..65535.
inline uint16_t AlphaSum16(int64_t s) {
  if (s <= 0) return 0;
  const int64_t v = (2 * s + 65535) / 131070;
  return uint16_t(v > 65535 ? 65535 : v);
}
// Divides by 65535 rather than 65536, so a full sample at full weight comes out near 65536 and the
// clamp brings it back to 65535. Rounding follows the current floating-point mode, which by
// default takes ties to even.
inline int32_t StoreFloatSum(float s) {
  float v = s / 65535.0f;
  v = std::min(std::max(v, 0.0f), 65535.0f);
  return int32_t(std::nearbyint(v));
}

// Over the contributors of a list: the 16.16 sums of 32 byte lanes (the bytes at at(index) +
// offset) and their minima and maxima, which tell whether every contributor is equal.
template <class At>
__attribute__((target("avx2"))) void SumLanesAvx2(const ContributorList& list, const At& at, int offset,
                                                   int32_t* sums, uint8_t* lo, uint8_t* hi) {
  __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
  // The minimum and maximum start from the first contributor, so the list must not be empty. Each
  // load takes 32 bytes from at(index) + offset, and the caller must make sure that many are
  // readable.
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at(list[0].index) + offset)), high = low;
  for (const Contributor& e : list) {
    const uint8_t* t = at(e.index) + offset;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    low = _mm256_min_epu8(low, v);
    high = _mm256_max_epu8(high, v);
    // The full 32-bit multiply takes weights of any size, including 65536 for a lone contributor,
    // at a higher cost than the paired version below. Each accumulator holds eight consecutive
    // lanes, so the sums are stored in lane order without a shuffle.
    const __m256i w = _mm256_set1_epi32(e.weight);
    const __m128i l = _mm256_castsi256_si128(v), h = _mm256_extracti128_si256(v, 1);
    a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(l)));
    a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(_mm_srli_si128(l, 8))));
    a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(h)));
    a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(_mm_srli_si128(h, 8))));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 8), a1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 16), a2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 24), a3);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi), high);
}

// The same sums for weights that fit 16 bits: two contributors per multiply-add of 16-bit
// samples, which gives the 32-bit sums exactly.
template <class At>
__attribute__((target("avx2"))) void SumLanesPairsAvx2(const ContributorList& list, const At& at, int offset,
                                                        int32_t* sums, uint8_t* lo, uint8_t* hi) {
  const __m256i zero = _mm256_setzero_si256();
  // a0 holds lanes 0-3 and 16-19, a1 4-7 and 20-23, a2 8-11 and 24-27, a3 12-15 and 28-31.
  __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at(list[0].index) + offset)), high = low;
  const size_t n = list.size();
  for (size_t k = 0; k < n; k += 2) {
    const Contributor& e0 = list[k];
    const bool pair = k + 1 < n;
    // An odd last contributor is paired with itself at weight 0, which leaves the sums, minima and
    // maxima as they were.
    const Contributor& e1 = pair ? list[k + 1] : e0;
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at(e0.index) + offset));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at(e1.index) + offset));
    low = _mm256_min_epu8(low, _mm256_min_epu8(t0, t1));
    high = _mm256_max_epu8(high, _mm256_max_epu8(t0, t1));
    const int32_t w1 = pair ? e1.weight : 0;
    // The first weight goes in the low half and the second in the high half of each 32-bit lane.
    // The cast through uint16_t stops a negative first weight from filling the high half: -1 has
    // to become 0x0000FFFF, not 0xFFFFFFFF.
    const __m256i w = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(e0.weight))) | (uint32_t(w1) << 16)));
    // The two samples of every lane side by side, then widened to the 16-bit pairs of the
    // multiply-add.
    const __m256i l = _mm256_unpacklo_epi8(t0, t1), h = _mm256_unpackhi_epi8(t0, t1);
    a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(l, zero), w));
    a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(l, zero), w));
    a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(h, zero), w));
    a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(h, zero), w));
  }
  // The unpacks worked within 128-bit halves, so each accumulator holds lanes from both ends of
  // the vector. Taking the low halves of a0 and a1 gives lanes 0-7, those of a2 and a3 lanes 8-15,
  // and the high halves give 16-31 in the same way.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), _mm256_permute2x128_si256(a0, a1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 8), _mm256_permute2x128_si256(a2, a3, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 16), _mm256_permute2x128_si256(a0, a1, 0x31));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 24), _mm256_permute2x128_si256(a2, a3, 0x31));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi), high);
}

// Whether every weight of the list fits 16 bits.
bool WeightsFit16(const ContributorList& list) {
  // A weight of 0.5 is 32768 and already too large by one, and a lone contributor of 65536 is far
  // outside. One such weight in any list sends the whole axis through the 32-bit multiply.
  for (const Contributor& e : list)
    if (e.weight < -32768 || e.weight > 32767) return false;
  return true;
}

// Chooses the implementation at compile time, so the portable instantiation contains no call to
// the AVX2 code. Both branches give the same sums, minima and maxima over 32 lanes.
template <bool Avx2, class At>
inline __attribute__((always_inline)) void SumLanes(const ContributorList& list, const At& at, int offset,
                                                    int32_t* sums, uint8_t* lo, uint8_t* hi) {
  if constexpr (Avx2) {
    SumLanesAvx2(list, at, offset, sums, lo, hi);
  } else {
    const uint8_t* first = at(list[0].index) + offset;
    for (int j = 0; j < 32; ++j) sums[j] = 0, lo[j] = hi[j] = first[j];
    for (const Contributor& e : list) {
      const uint8_t* t = at(e.index) + offset;
      for (int j = 0; j < 32; ++j) {
        sums[j] += e.weight * int32_t(t[j]);
        lo[j] = std::min(lo[j], t[j]);
        hi[j] = std::max(hi[j], t[j]);
      }
    }
  }
}

// The same for fewer than 32 lanes, one by one.
template <class At>
inline void SumLanesTail(const ContributorList& list, const At& at, int offset, int lanes, int32_t* sums,
                         uint8_t* lo, uint8_t* hi) {
  // Touches exactly `lanes` bytes of each row, which is why the remainder of a row comes here: a
  // 32-byte load could run past the end of the last intermediate row.
  const uint8_t* first = at(list[0].index) + offset;
  for (int j = 0; j < lanes; ++j) sums[j] = 0, lo[j] = hi[j] = first[j];
  for (const Contributor& e : list) {
    const uint8_t* t = at(e.index) + offset;
    for (int j = 0; j < lanes; ++j) {
      sums[j] += e.weight * int32_t(t[j]);
      lo[j] = std::min(lo[j], t[j]);
      hi[j] = std::max(hi[j], t[j]);
    }
  }
}

// The stored pixel of C lanes: the first contributor's when every contributor is equal.
template <int C, bool Alpha>
inline void StorePixel(const int32_t* sums, const uint8_t* lo, const uint8_t* hi, const uint8_t* first, uint8_t* d) {
  // Equality is judged for the whole pixel, so one differing channel sends the others through
  // their sums too. The copy keeps flat areas exact: with weights adding up to 65535, a constant
  // 255 would sum to 16711425 and be stored as 254.
  bool equal = true;
  for (int ch = 0; ch < C; ++ch) equal = equal && lo[ch] == hi[ch];
  for (int ch = 0; ch < C; ++ch)
    d[ch] = equal ? first[ch] : (Alpha && ch == 3) ? AlphaSum8(sums[ch]) : ClampSum8(sums[ch]);
}

// StorePixel over 32 lanes at once for colour-only pixels: the clamped bytes of the sums, and
// where every lane of a pixel had equal contributors (bit j of `equal`) the first's bytes.
__attribute__((target("avx2"))) inline __m256i ClampLanesAvx2(const int32_t* sums) {
  // The loads are aligned, so `sums` must sit on a 32-byte boundary; the callers declare their
  // arrays so and step by 32 entries. The arithmetic shift is the floor of ClampSum8, and the two
  // saturating packs supply its limits of 0 and 255.
  const __m256i* v = reinterpret_cast<const __m256i*>(sums);
  const __m256i a = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_load_si256(v), 16),
                                       _mm256_srai_epi32(_mm256_load_si256(v + 1), 16));
  const __m256i b = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_load_si256(v + 2), 16),
                                       _mm256_srai_epi32(_mm256_load_si256(v + 3), 16));
  // The packs work within 128-bit halves: put the 4-byte groups back in lane order.
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
// Bit j of the result is set when lane j has the same minimum and maximum, meaning its
// contributors all hold the same byte.
__attribute__((target("avx2"))) inline uint32_t EqualLanesAvx2(const uint8_t* lo, const uint8_t* hi) {
  return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo)),
                                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi)))));
}
// Turns 32 bits into 32 byte masks: each group of eight lanes receives its own byte of `equal`,
// then each lane tests its own bit. Lane 10, for example, gets byte 1 and tests the value 4, which
// is bit 10 of the whole. Set lanes take the first contributor's byte, the others the clamped one.
__attribute__((target("avx2"))) inline __m256i ChooseLanesAvx2(__m256i clamped, const uint8_t* first, uint32_t equal) {
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                        32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i spread = _mm256_shuffle_epi8(
      _mm256_set1_epi32(int32_t(equal)),
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i mask = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
  return _mm256_blendv_epi8(clamped, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)), mask);
}
// Lane-equality bits of 3-channel pixels starting at bit 0: a pixel's bits are kept only when all
// three are set (lanes past the last whole pixel are cleared).
template <class Bits>
inline Bits WholePixels3(Bits m, Bits starts) {
  // A bit survives in p when it and the next two are set and it begins a pixel. For 0b110111, p is
  // 1 and the result 0b000111, because the second pixel lacks its first bit. Without `starts`,
  // three set bits across two neighbouring pixels would count as one.
  const Bits p = m & (m >> 1) & (m >> 2) & starts;
  return p | (p << 1) | (p << 2);
}

// The stored bytes of a block's 32 lanes (rows of C = 1 or 3 channels).
template <int C>
__attribute__((target("avx2"))) void StoreLanesAvx2(const int32_t* sums, const uint8_t* lo, const uint8_t* hi,
                                                     const uint8_t* first, uint8_t* bytes) {
  uint32_t equal = EqualLanesAvx2(lo, hi);
  // The mask marks lanes 0, 3, up to 27: the ten whole pixels of a block. Lanes 30 and 31 belong
  // to no row.
  if constexpr (C == 3) equal = WholePixels3<uint32_t>(equal, 0x09249249u);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), ChooseLanesAvx2(ClampLanesAvx2(sums), first, equal));
}

// The stored bytes of a destination row's group of lanes: 96 (32 pixels) for 3 channels, else 32.
template <int C>
__attribute__((target("avx2"))) void StoreGroupAvx2(const int32_t* sums, const uint8_t* lo, const uint8_t* hi,
                                                     const uint8_t* first, uint8_t* out) {
  if constexpr (C == 3) {
    // The equality bits of all three vectors at once, pixels straddling them included.
    typedef unsigned __int128 Bits96;
    const Bits96 m = Bits96(EqualLanesAvx2(lo, hi)) | (Bits96(EqualLanesAvx2(lo + 32, hi + 32)) << 32) |
                     (Bits96(EqualLanesAvx2(lo + 64, hi + 64)) << 64);
    // Pixel starts are multiples of 3 over all 96 lanes, so the pattern shifts from one 32-bit
    // word to the next. The pixel starting at lane 30 ends at lane 32, which is why the test runs
    // on the joined bits and not on each vector.
    const Bits96 starts = (Bits96(0x24924924u) << 64) | (Bits96(0x92492492u) << 32) | Bits96(0x49249249u);
    const Bits96 equal = WholePixels3<Bits96>(m, starts);
    for (int g = 0; g < 96; g += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g),
                          ChooseLanesAvx2(ClampLanesAvx2(sums + g), first + g, uint32_t(equal >> g)));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        ChooseLanesAvx2(ClampLanesAvx2(sums), first, EqualLanesAvx2(lo, hi)));
  }
}

// Horizontal sums of one block of rows, transposed so that every lane is one channel of one row:
// block[(x - first source column) * kRowLanes + r * C + ch]. The destination columns of `lists`
// go to out[r] (C bytes each).
template <int C, bool Alpha, bool Avx2>
inline __attribute__((always_inline)) void ZoomBlockBody(const uint8_t* block, int xlo, int rows,
                                                         const ContributorList* lists, int count, uint8_t* const* out,
                                                         bool pairs) {
  // Each source column takes 32 bytes in the block, and the block begins at column xlo, so an
  // absolute contributor index has to be made relative first.
  auto at = [block, xlo](int index) { return block + size_t(index - xlo) * kRowLanes; };
  alignas(32) int32_t sums[kRowLanes];
  alignas(32) uint8_t lo[kRowLanes], hi[kRowLanes];
  for (int c = 0; c < count; ++c) {
    const ContributorList& list = lists[c];
    if constexpr (Avx2) {
      if (pairs)
        SumLanesPairsAvx2(list, at, 0, sums, lo, hi);
      else
        SumLanes<Avx2>(list, at, 0, sums, lo, hi);
    } else {
      SumLanes<Avx2>(list, at, 0, sums, lo, hi);
    }
    const uint8_t* first = at(list[0].index);
    // Four-channel pixels go through StorePixel because their alpha is rounded by a different rule
    // from the colours, which the vector store does not provide.
    if constexpr (Avx2 && !Alpha && C != 4) {
      alignas(32) uint8_t bytes[kRowLanes];
      StoreLanesAvx2<C>(sums, lo, hi, first, bytes);
      // The last column writes three bytes: a fourth would fall on the first pixel of the next row
      // in the packed buffer, which was already finished at c = 0. Reading four bytes is within
      // `bytes`, as the tenth row starts at byte 27.
      if constexpr (C == 3) {
        // Four bytes where the next column follows: its pixel overwrites the fourth.
        if (c + 1 < count)
          for (int r = 0; r < rows; ++r) std::memcpy(out[r] + c * 3, bytes + r * 3, 4);
        else
          for (int r = 0; r < rows; ++r) std::memcpy(out[r] + c * 3, bytes + r * 3, 3);
      } else {
        for (int r = 0; r < rows; ++r) out[r][c] = bytes[r];
      }
    } else {
      for (int r = 0; r < rows; ++r)
        StorePixel<C, Alpha>(sums + r * C, lo + r * C, hi + r * C, first + r * C, out[r] + c * C);
    }
  }
}

// Vertical sums of one destination row over `lanes` bytes (whole pixels of C channels), in groups
// of 96 lanes (32 pixels) for 3 channels and 32 lanes otherwise.
template <int C, bool Alpha, bool Avx2>
inline __attribute__((always_inline)) void ZoomColumnsBody(const uint8_t* const* rows, const ContributorList& list,
                                                           int lanes, uint8_t* out, bool pairs) {
  // 96 is the smallest lane count that is both a whole number of 3-channel pixels and of 32-byte
  // vectors.
  constexpr int kGroup = C == 3 ? 96 : 32;
  // `rows` is indexed by absolute source row, so contributor indexes are used as they are; entries
  // for rows outside the lists may be null.
  auto at = [rows](int index) { return rows[index]; };
  alignas(32) int32_t sums[kGroup];
  alignas(32) uint8_t lo[kGroup], hi[kGroup];
  int l0 = 0;
  for (; l0 + kGroup <= lanes; l0 += kGroup) {
    for (int g = 0; g < kGroup; g += 32) {
      if constexpr (Avx2) {
        if (pairs) {
          SumLanesPairsAvx2(list, at, l0 + g, sums + g, lo + g, hi + g);
          continue;
        }
      }
      SumLanes<Avx2>(list, at, l0 + g, sums + g, lo + g, hi + g);
    }
    const uint8_t* first = rows[list[0].index] + l0;
    if constexpr (Avx2 && !Alpha && C != 4) {
      StoreGroupAvx2<C>(sums, lo, hi, first, out + l0);
    } else {
      for (int p = 0; p < kGroup; p += C) StorePixel<C, Alpha>(sums + p, lo + p, hi + p, first + p, out + l0 + p);
    }
  }
  // Fewer than kGroup lanes remain, so the arrays are large enough, and they form whole pixels
  // because both `lanes` and kGroup are multiples of C.
  if (l0 < lanes) {
    const int n = lanes - l0;
    SumLanesTail(list, at, l0, n, sums, lo, hi);
    const uint8_t* first = rows[list[0].index] + l0;
    for (int p = 0; p < n; p += C) StorePixel<C, Alpha>(sums + p, lo + p, hi + p, first + p, out + l0 + p);
  }
}

// The shared body is force-inlined into a function with the avx2 target and into a plain one, so
// the same loops exist in both forms and the caller picks one at run time from the processor's
// features.
template <int C, bool Alpha>
__attribute__((target("avx2"))) void ZoomBlockAvx2(const uint8_t* b, int xlo, int rows, const ContributorList* l,
                                                    int count, uint8_t* const* out, bool pairs) {
  ZoomBlockBody<C, Alpha, true>(b, xlo, rows, l, count, out, pairs);
}
template <int C, bool Alpha>
void ZoomBlockPortable(const uint8_t* b, int xlo, int rows, const ContributorList* l, int count, uint8_t* const* out,
                       bool pairs) {
  ZoomBlockBody<C, Alpha, false>(b, xlo, rows, l, count, out, pairs);
}
template <int C, bool Alpha>
__attribute__((target("avx2"))) void ZoomColumnsAvx2(const uint8_t* const* rows, const ContributorList& list, int lanes,
                                                      uint8_t* out, bool pairs) {
  ZoomColumnsBody<C, Alpha, true>(rows, list, lanes, out, pairs);
}
template <int C, bool Alpha>
void ZoomColumnsPortable(const uint8_t* const* rows, const ContributorList& list, int lanes, uint8_t* out,
                         bool pairs) {
  ZoomColumnsBody<C, Alpha, false>(rows, list, lanes, out, pairs);
}

// One run of the engine.
class CSeparableRun {
 public:
  CSeparableRun(const CDIB* source, CDIB* destination, Read read, int channels, bool floatPath)
      : m_source(source), m_dest(destination), m_read(read), m_channels(channels), m_float(floatPath) {}

  bool Run(const CResampleParams& params, ResampleKernel kernel, double support, FilterProgressCallback progress,
           void* data, double start, double end);

 private:
  // One source row unpacked to m_channels bytes (or 16-bit words) per pixel.
  void UnpackRow(int y, uint8_t* out) const;
  void UnpackRow16(int y, uint16_t* out) const;
  // Rows first..end and columns c0..c1 exclude their upper bound, whereas the source rows lo..hi
  // used by the passes include it. `buffer` and `block` are scratch space owned by the calling
  // thread, so concurrent pieces must not share them.
  bool RunTile(int first, int end, int c0, int c1, std::vector<uint8_t>& buffer, std::vector<uint8_t>& block);
  void Horizontal8(int lo, int hi, int c0, int c1, uint8_t* rows, size_t rowBytes, std::vector<uint8_t>& block);
  void Vertical8(int first, int end, int lo, int c0, int c1, const uint8_t* rows, size_t rowBytes);
  // Takes no column range, since the 16-bit layouts are handled over the full width.
  void Strip16(int first, int end, int lo, int hi, std::vector<uint8_t>& buffer);

  const CDIB* m_source;
  CDIB* m_dest;
  Read m_read;
  int m_channels;
  // Selects single-precision sums, with int32_t intermediate entries, in Strip16; the byte passes
  // do not consult it.
  bool m_float;
  // Whether the horizontal weights fit 16 bits, and the vertical ones; cleared by the lists' team.
  std::atomic<bool> m_pairs{false}, m_rowPairs{false};
  int m_W = 0, m_H = 0, m_w = 0, m_h = 0;
  // Indexed by absolute destination column and row. When a band is produced, the row lists outside
  // it stay empty.
  std::vector<ContributorList> m_columns, m_rows;
  // Zero-filled so that a pixel index beyond the source's colour table reads as black.
  RGBQUAD m_palette[256] = {};
};

void CSeparableRun::UnpackRow(int y, uint8_t* out) const {
  const uint8_t* s = m_source->GetScanLine(y);
  const int W = m_W;
  switch (m_read) {
    // The index byte itself serves as the grey level here, without a palette lookup, unlike the
    // packed grey layouts below.
    case Read::Grey8: std::memcpy(out, s, size_t(W)); break;
    case Read::Palette8Colour:
      for (int x = 0; x < W; ++x) {
        const RGBQUAD& q = m_palette[s[x]];
        out[3 * x] = q.rgbBlue, out[3 * x + 1] = q.rgbGreen, out[3 * x + 2] = q.rgbRed;
      }
      break;
    case Read::Packed1Grey:
    case Read::Packed1Colour:
    case Read::Packed4Grey:
    case Read::Packed4Colour: {
      const bool one = m_read == Read::Packed1Grey || m_read == Read::Packed1Colour;
      const bool grey = m_read == Read::Packed1Grey || m_read == Read::Packed4Grey;
      for (int x = 0; x < W; ++x) {
        // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 reads bit 5 of byte 1; at
        // 4 bits, even x takes the high nibble and odd x the low one.
        const int index = one ? (s[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
        const RGBQUAD& q = m_palette[index];
        if (grey) {
          // The green component alone is used as the grey level.
          out[x] = q.rgbGreen;
        } else {
          out[3 * x] = q.rgbBlue, out[3 * x + 1] = q.rgbGreen, out[3 * x + 2] = q.rgbRed;
        }
      }
      break;
    }
    case Read::Rgb555: {
      const uint16_t* p = reinterpret_cast<const uint16_t*>(s);
      for (int x = 0; x < W; ++x) {
        const uint16_t v = p[x];
        // Each 5-bit field moves to the top of its byte with the low three bits left at zero, so
        // the largest value 31 becomes 248. Blue is in the lowest bits, red in bits 10 to 14.
        out[3 * x] = uint8_t((v & 0x1F) * 8);
        out[3 * x + 1] = uint8_t((v >> 2) & 0xF8);
        out[3 * x + 2] = uint8_t((v >> 7) & 0xF8);
      }
      break;
    }
    case Read::Bgr24: std::memcpy(out, s, size_t(W) * 3); break;
    case Read::Bgra32: std::memcpy(out, s, size_t(W) * 4); break;
    // The 16-bit layouts are read through UnpackRow16 by Strip16 and do not come through here.
    default: break;
  }
}

void CSeparableRun::UnpackRow16(int y, uint16_t* out) const {
  const uint16_t* s = reinterpret_cast<const uint16_t*>(m_source->GetScanLine(y));
  std::memcpy(out, s, size_t(m_W) * size_t(m_channels) * 2);
}

void CSeparableRun::Horizontal8(int lo, int hi, int c0, int c1, uint8_t* rows, size_t rowBytes,
                               std::vector<uint8_t>& block) {
  // A block holds as many rows as have all their channels within 32 lanes: 32 for grey, 10 for
  // three channels and 8 for four.
  const int C = m_channels, per = kRowLanes / C;
  const bool avx2 = filters::UseAvx2(), pairs = m_pairs.load(std::memory_order_relaxed);
  // The source columns the destination columns reach.
  int xlo = m_W, xhi = -1;
  for (int c = c0; c < c1; ++c)
    for (const Contributor& e : m_columns[size_t(c)]) xlo = std::min(xlo, int(e.index)), xhi = std::max(xhi, int(e.index));
  const int span = xhi - xlo + 1;
  std::vector<uint8_t> line;
  // These layouts already have the byte order the kernel needs, so their scan lines are used in
  // place; the others are unpacked into `line` first.
  const bool direct = m_read == Read::Grey8 || m_read == Read::Bgr24 || m_read == Read::Bgra32;
  if (!direct) line.resize(size_t(m_W) * size_t(C));
  // The whole block is summed even when it holds fewer rows, so its unused lanes need defined
  // contents; their results are not stored.
  block.assign(size_t(span) * kRowLanes, 0);
  uint8_t* out[kRowLanes];
  for (int y0 = lo; y0 <= hi; y0 += per) {
    const int count = std::min(per, hi - y0 + 1);
    for (int r = 0; r < count; ++r) {
      const uint8_t* s = line.data();
      if (direct)
        s = m_source->GetScanLine(y0 + r);
      else
        UnpackRow(y0 + r, line.data());
      s += size_t(xlo) * C;
      uint8_t* b = block.data() + r * C;
      if (C == 3) {
        // Four bytes a pixel where the row has a byte after it (the fourth lands on the next
        // row's first lane, written after, or on the padding).
        int x = 0;
        // The last column of the source is left to the three-byte loop, as a four-byte read there
        // would pass the row's pixels. With width 100, xlo 90 and span 10, `end` is 9: eight
        // columns go in batches, one singly, and the last with three bytes.
        const int end = std::min(span, m_W - 1 - xlo);
        for (; x + 4 <= end; x += 4, b += 4 * kRowLanes, s += 12) {
          uint32_t p[4];
          for (int k = 0; k < 4; ++k) std::memcpy(p + k, s + 3 * k, 4);
          for (int k = 0; k < 4; ++k) std::memcpy(b + k * kRowLanes, p + k, 4);
        }
        for (; x < end; ++x, b += kRowLanes, s += 3) std::memcpy(b, s, 4);
        for (; x < span; ++x, b += kRowLanes, s += 3) b[0] = s[0], b[1] = s[1], b[2] = s[2];
      } else if (C == 4) {
        for (int x = 0; x < span; ++x, b += kRowLanes, s += 4) std::memcpy(b, s, 4);
      } else {
        for (int x = 0; x < span; ++x, b += kRowLanes) *b = s[x];
      }
      // The buffer starts at source row lo and holds just this piece's columns, so the row offset
      // is taken from lo and column c0 lands at byte 0.
      out[r] = rows + size_t(y0 + r - lo) * rowBytes;
    }
    // The next block's source bytes are fetched while this block is summed: a piece's rows are
    // short runs the hardware's stream detection barely starts on.
    if (direct)
      for (int y = y0 + count; y <= std::min(hi, y0 + count + per - 1); ++y) {
        const char* row = reinterpret_cast<const char*>(m_source->GetScanLine(y)) + size_t(xlo) * C;
        for (size_t k = 0; k < size_t(span) * C; k += 64) _mm_prefetch(row + k, _MM_HINT_T0);
      }
    // The lists begin at c0 to match the buffer, where the piece's first column is column 0.
    const ContributorList* lists = m_columns.data() + c0;
    if (C == 1)
      (avx2 ? ZoomBlockAvx2<1, false> : ZoomBlockPortable<1, false>)(block.data(), xlo, count, lists, c1 - c0, out,
                                                                     pairs);
    else if (C == 3)
      (avx2 ? ZoomBlockAvx2<3, false> : ZoomBlockPortable<3, false>)(block.data(), xlo, count, lists, c1 - c0, out,
                                                                     pairs);
    else
      (avx2 ? ZoomBlockAvx2<4, true> : ZoomBlockPortable<4, true>)(block.data(), xlo, count, lists, c1 - c0, out,
                                                                   pairs);
  }
}

void CSeparableRun::Vertical8(int first, int end, int lo, int c0, int c1, const uint8_t* rows, size_t rowBytes) {
  const int C = m_channels, lanes = (c1 - c0) * C;
  const bool avx2 = filters::UseAvx2(), pairs = m_rowPairs.load(std::memory_order_relaxed);
  // Sized for all source rows so that contributor indexes can be used directly, though just the
  // rows this piece needs are filled in.
  std::vector<const uint8_t*> table(size_t(m_H), nullptr);
  for (int i = first; i < end; ++i)
    for (const Contributor& e : m_rows[size_t(i)]) table[size_t(e.index)] = rows + size_t(e.index - lo) * rowBytes;
  for (int i = first; i < end; ++i) {
    // Pieces sharing this destination row write separate column ranges of it, so threads need no
    // lock on the scan line.
    uint8_t* d = m_dest->GetScanLine(i) + size_t(c0) * C;
    const ContributorList& list = m_rows[size_t(i)];
    if (C == 1)
      (avx2 ? ZoomColumnsAvx2<1, false> : ZoomColumnsPortable<1, false>)(table.data(), list, lanes, d, pairs);
    else if (C == 3)
      (avx2 ? ZoomColumnsAvx2<3, false> : ZoomColumnsPortable<3, false>)(table.data(), list, lanes, d, pairs);
    else
      (avx2 ? ZoomColumnsAvx2<4, true> : ZoomColumnsPortable<4, true>)(table.data(), list, lanes, d, pairs);
  }
}

// 16-bit grey and 64-bit images: the horizontal rows of the strip in words (integer sums) or
// int32 entries (single-precision sums), then the destination rows.
void CSeparableRun::Strip16(int first, int end, int lo, int hi, std::vector<uint8_t>& buffer) {
  const int C = m_channels;
  const size_t entries = size_t(m_w) * size_t(C);
  // The single-precision path keeps its intermediate samples as 32-bit integers, the integer path
  // as 16-bit words. Both are rounded between the passes, and both are addressed through
  // entryBytes.
  const size_t entryBytes = m_float ? 4 : 2;
  buffer.resize(size_t(hi - lo + 1) * entries * entryBytes);
  std::vector<uint16_t> line(size_t(m_W) * size_t(C));
  for (int y = lo; y <= hi; ++y) {
    UnpackRow16(y, line.data());
    uint8_t* row = buffer.data() + size_t(y - lo) * entries * entryBytes;
    for (int c = 0; c < m_w; ++c) {
      const ContributorList& list = m_columns[size_t(c)];
      const uint16_t* s0 = line.data() + size_t(list[0].index) * C;
      bool equal = true;
      // Compares whole pixels, as StorePixel does, so a flat area passes through with its exact
      // value even if the weights do not add up to 65536.
      for (const Contributor& e : list)
        equal = equal && std::memcmp(line.data() + size_t(e.index) * C, s0, size_t(C) * 2) == 0;
      for (int ch = 0; ch < C; ++ch) {
        const size_t at = size_t(c) * C + ch;
        if (m_float) {
          int32_t v = s0[ch];
          if (!equal) {
            float sum = 0.0f;
            // The single-precision path treats alpha like any other channel; the integer path
            // below rounds it separately.
            for (const Contributor& e : list) sum += float(e.weight) * float(line[size_t(e.index) * C + ch]);
            v = StoreFloatSum(sum);
          }
          reinterpret_cast<int32_t*>(row)[at] = v;
        } else {
          uint16_t v = s0[ch];
          if (!equal) {
            int64_t sum = 0;
            for (const Contributor& e : list) sum += int64_t(e.weight) * line[size_t(e.index) * C + ch];
            v = (C == 4 && ch == 3) ? AlphaSum16(sum) : ClampSum16(sum);
          }
          reinterpret_cast<uint16_t*>(row)[at] = v;
        }
      }
    }
  }
  // The vertical pass can start here because the loop above has filled every source row from lo to
  // hi.
  for (int i = first; i < end; ++i) {
    uint16_t* d = reinterpret_cast<uint16_t*>(m_dest->GetScanLine(i));
    const ContributorList& list = m_rows[size_t(i)];
    // Reads an intermediate sample from either storage form as int64_t, so the products with the
    // weights cannot overflow and the loops below need no second version.
    auto entry = [&](int sourceRow, size_t at) -> int64_t {
      const uint8_t* row = buffer.data() + size_t(sourceRow - lo) * entries * entryBytes;
      return m_float ? reinterpret_cast<const int32_t*>(row)[at] : reinterpret_cast<const uint16_t*>(row)[at];
    };
    for (int c = 0; c < m_w; ++c) {
      bool equal = true;
      for (const Contributor& e : list)
        for (int ch = 0; ch < C && equal; ++ch)
          equal = entry(e.index, size_t(c) * C + ch) == entry(list[0].index, size_t(c) * C + ch);
      for (int ch = 0; ch < C; ++ch) {
        const size_t at = size_t(c) * C + ch;
        if (equal) {
          d[at] = uint16_t(std::clamp<int64_t>(entry(list[0].index, at), 0, 65535));
        } else if (m_float) {
          float sum = 0.0f;
          for (const Contributor& e : list) sum += float(e.weight) * float(entry(e.index, at));
          d[at] = uint16_t(std::min(StoreFloatSum(sum), 65535));
        } else {
          int64_t sum = 0;
          for (const Contributor& e : list) sum += int64_t(e.weight) * entry(e.index, at);
          d[at] = (C == 4 && ch == 3) ? AlphaSum16(sum) : ClampSum16(sum);
        }
      }
    }
  }
}

bool CSeparableRun::RunTile(int first, int end, int c0, int c1, std::vector<uint8_t>& buffer,
                            std::vector<uint8_t>& block) {
  // The piece must filter every source row that its destination rows reach, so neighbouring strips
  // recompute the rows they share. Column groups of one strip share no horizontal work.
  int lo = m_H, hi = -1;
  for (int i = first; i < end; ++i)
    for (const Contributor& e : m_rows[size_t(i)]) {
      lo = std::min(lo, int(e.index));
      hi = std::max(hi, int(e.index));
    }
  // With a non-empty list per row, this happens just for an empty row range; the false ends the
  // whole run as failed.
  if (hi < lo) return false;
  if (m_read == Read::Grey16 || m_read == Read::Rgba64) {
    // c0 and c1 are not passed on: Run keeps these layouts to one column group, so a piece is
    // already the full width. Splitting them would make several pieces write the same pixels.
    Strip16(first, end, lo, hi, buffer);
    return true;
  }
  const size_t rowBytes = size_t(c1 - c0) * size_t(m_channels);
  buffer.resize(size_t(hi - lo + 1) * rowBytes);
  Horizontal8(lo, hi, c0, c1, buffer.data(), rowBytes, block);
  Vertical8(first, end, lo, c0, c1, buffer.data(), rowBytes);
  return true;
}

bool CSeparableRun::Run(const CResampleParams& params, ResampleKernel kernel, double support,
                        FilterProgressCallback progress, void* data, double start, double end) {
  m_W = m_source->GetWidth(), m_H = m_source->GetHeight();
  m_w = m_dest->GetWidth(), m_h = m_dest->GetHeight();
  if (m_W <= 0 || m_H <= 0 || m_w <= 0 || m_h <= 0) return false;
  if (const RGBQUAD* table = m_source->GetColorTable()) {
    const int count = std::min(256, m_source->GetColorCount());
    // The count is limited to 256, the size of m_palette, whatever the bitmap reports.
    std::memcpy(m_palette, table, size_t(count) * sizeof(RGBQUAD));
  }

  // The rows to produce: every row, or the band of a shared output.
  int first = 0, last = m_h;
  // A band applies when there is a target and at least one bound is non-zero; otherwise all rows
  // are produced. Clamping the end against `first` turns reversed bounds into an empty band, which
  // succeeds without any work or progress call.
  if (!params.Target.IsNull() && (params.FirstRow != 0 || params.EndRow != 0)) {
    first = std::clamp(int(params.FirstRow), 0, m_h);
    last = std::clamp(int(params.EndRow), first, m_h);
  }
  if (first >= last) return true;

  // The scales come from the full image sizes, not from the band, so rows produced in separate
  // bands agree with those of a single run.
  const double sx = double(m_w) / m_W, sy = double(m_h) / m_H;
  m_columns.resize(size_t(m_w));
  m_rows.resize(size_t(m_h));
  const int lists = m_w + (last - first);

  // Strips of destination rows whose intermediate rows stay near 2 MB. Strips of byte images are
  // cut into column groups too, which cost no overlap, so that every thread takes many pieces
  // and a thread the machine holds back is made up for by the others; the other layouts take at
  // least three strips per thread while there are rows for them.
  const int threads = std::max(1, omp_get_max_threads());
  const bool bytes = !(m_read == Read::Grey16 || m_read == Read::Rgba64);
  const size_t rowBytes = size_t(m_w) * size_t(m_channels) * (bytes ? 1 : m_float ? 4 : 2);
  const double reach = sy >= 1.0 ? support : support / sy;
  // Estimates how many source rows fit in the 2 MB after allowing for the kernel's reach on both
  // sides. For 1000 three-byte pixels at half height with support 3, 699 rows less 12 leave 687,
  // which makes strips of 343 destination rows. The floor of 4 keeps very wide images or long
  // kernels from giving nothing.
  const double sourceRows = std::max(4.0, double(2 << 20) / double(rowBytes) - 2.0 * reach);
  const int maxGroups = bytes ? std::max(1, m_w / 128) : 1;
  const int wanted = (bytes ? 24 : 3) * threads;
  const int fewestStrips = (wanted + maxGroups - 1) / maxGroups;
  int per = std::max(1, int(sourceRows * sy));
  // Strips are shortened further when there would be too few pieces. With 8 threads, 1000
  // byte-image columns and 500 rows, 192 pieces are wanted and 7 groups allowed, so at least 28
  // strips are asked for and each gets 18 rows.
  per = std::min(per, std::max(4, (last - first + fewestStrips - 1) / fewestStrips));
  const int strips = (last - first + per - 1) / per;
  // Groups make up what the strips leave short. In the same example there are 28 strips and 7
  // groups of 143 columns, the last one narrower, which gives 196 pieces.
  const int groups = std::clamp((wanted + strips - 1) / strips, 1, maxGroups);
  const int groupWidth = (m_w + groups - 1) / groups;
  const int pieces = strips * groups;

  const int p0 = int(start * 100.0), pw = int(end * 100.0) - p0;
  std::atomic<int> done{0};
  std::atomic<bool> failed{false};
  int reported = p0;
  // Both flags start true and are cleared by any thread that meets a large weight, so the order of
  // the stores does not matter. They must be set before the team starts.
  m_pairs = true, m_rowPairs = true;
  // One team for the lists and the pieces: waking a team costs more than the lists.
#pragma omp parallel if (filters::WorthATeam(int64_t(m_W) * m_H + int64_t(m_w) * m_h))
  {
#pragma omp for schedule(static)
    // One index range covers the columns and then the rows, so both axes share a loop. The barrier
    // at its end is essential: the pieces read all lists and both flags, and adding nowait would
    // let them start too early.
    for (int i = 0; i < lists; ++i) {
      if (i < m_w) {
        CalcContributors(m_columns[size_t(i)], sx, support, m_W, kernel, i);
        if (!WeightsFit16(m_columns[size_t(i)])) m_pairs.store(false, std::memory_order_relaxed);
      } else {
        ContributorList& list = m_rows[size_t(first + i - m_w)];
        CalcContributors(list, sy, support, m_H, kernel, first + i - m_w);
        if (!WeightsFit16(list)) m_rowPairs.store(false, std::memory_order_relaxed);
      }
    }
    // Each thread keeps its working rows from run to run, so they are not faulted in afresh.
    thread_local std::vector<uint8_t> buffer, block;
#pragma omp for schedule(dynamic, 1)
    for (int piece = 0; piece < pieces; ++piece) {
      // An OpenMP loop cannot be left with break, so after a failure or cancellation the remaining
      // pieces are passed over one by one.
      if (failed.load(std::memory_order_relaxed)) continue;
      const int s = piece / groups, g = piece % groups;
      const int a = first + s * per, b = std::min(last, a + per);
      const int c0 = g * groupWidth, c1 = std::min(m_w, c0 + groupWidth);
      // The comparison skips a group left without columns by rounding groupWidth up; the
      // horizontal pass would otherwise find no source columns to span.
      if (c0 < c1 && !RunTile(a, b, c0, c1, buffer, block)) failed = true;
      const int n = done.fetch_add(1) + 1;
      // Just thread 0 of the team reports, so the callback stays on one thread and `reported`
      // needs no lock. Reports come when that thread finishes a piece, so a caller cannot count on
      // seeing the end value.
      if (progress && omp_get_thread_num() == 0) {
        // Maps the finished pieces onto the caller's percentage range: from 0.0 to 0.5, 98 of 196
        // pieces give 25. The product is 64-bit so that many pieces cannot overflow it.
        const int value = p0 + int(int64_t(n) * pw / pieces);
        if (value != reported) {
          reported = value;
          // A zero from the callback cancels the run. Pieces in progress still finish, so the
          // destination is left partly written and Run returns false.
          if (progress(data, value, 100) == 0) failed = true;
        }
      }
    }
  }
  return !failed;
}

}  // namespace

// Returns 1 when the rows were produced, and 0 for unsupported input, a failure or a cancellation.
// The checks that reject a format come before the destination is touched.
int ResampleSeparable(const CDIBHandle& source, const CDIBHandle& destination, const CResampleParams& params,
                      FilterProgressCallback progress, void* data, double progressStart, double progressEnd) {
  if (source.IsNull() || destination.IsNull() || !source->GetHeader() || !destination->GetHeader()) return 0;
  const BITMAPINFOHEADER& h = source->GetHeader()->bmiHeader;
  const int sourceBits = h.biBitCount, destBits = destination->GetBitCount();
  if (!(h.biCompression == BI_RGB || h.biCompression == BI_DIB_GREY16 || h.biCompression == BI_DIB_16BPC ||
        sourceBits == 32))
    return 0;

  ResampleKernel kernel;
  double support;
  GetResampleKernel(params.Method, &kernel, &support);
  // A destination smaller than the kernel's half-width in either dimension falls back to the box
  // filter for both axes: Lanczos3, with support 3, is replaced when the result is 2 pixels wide.
  if (double(destination->GetWidth()) < support || double(destination->GetHeight()) < support) {
    kernel = BoxFilter;
    support = 0.5;
  }

  // The source layout as read, by the pairing of source and destination.
  const bool sourceGrey = source->GetFormat() == DIB_FORMAT_GREY16;
  Read read;
  int channels = 3;
  if ((sourceBits == 1 || sourceBits == 4 || sourceBits == 8) && (destBits == 8 || destBits == 24)) {
    const bool grey = destBits == 8;
    channels = grey ? 1 : 3;
    if (sourceBits == 8)
      read = grey ? Read::Grey8 : Read::Palette8Colour;
    else if (sourceBits == 4)
      read = grey ? Read::Packed4Grey : Read::Packed4Colour;
    else
      read = grey ? Read::Packed1Grey : Read::Packed1Colour;
  } else if (sourceBits == 16 && destBits == 16 && sourceGrey) {
    read = Read::Grey16, channels = 1;
  } else if (sourceBits == 16 && destBits == 24 && !sourceGrey) {
    read = Read::Rgb555;
  } else if (sourceBits == 24 && destBits == 24) {
    read = Read::Bgr24;
  } else if (sourceBits == 32 && destBits == 32) {
    read = Read::Bgra32, channels = 4;
  } else if (sourceBits == 64 && destBits == 64) {
    read = Read::Rgba64, channels = 4;
  } else {
    return 0;
  }

  // The output bytes are grey levels, so the destination's colour table is overwritten with a ramp
  // in which entry i is grey i.
  if (destBits == 8) {
    if (RGBQUAD* table = destination->GetColorTable()) {
      const int count = std::min(256, destination->GetColorCount());
      for (int i = 0; i < count; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
  }
  // Single-precision sums need all three conditions: the 64-bit layout, the caller's request and
  // the processor feature. Results can differ slightly from the integer path, since the rounding
  // differs.
  const bool floatPath = read == Read::Rgba64 && params.FloatAccumulation != 0 && HasCPUFeature(2);
  CSeparableRun run(source.Get(), destination.Get(), read, channels, floatPath);
  return run.Run(params, kernel, support, progress, data, progressStart, progressEnd) ? 1 : 0;
}
