#include "VignetteCorrection.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "FilterSupport.h"
#include "ImageMath.h"
#include "PerceptualGain.h"

#include <immintrin.h>

namespace {

constexpr int kVariants = 30;
constexpr int kTableWidth = 257;

// (hi - lo) x f / 256 rounded to the nearest, ties to even, for any integer P = (hi - lo) x f:
// the value the float conversion and lrint give in the default rounding mode, in every mode.
inline int RoundedShare(int P) { return (P + 127 + ((P >> 8) & 1)) >> 8; }

// The 64-bit tables packed for the rows: entry j of mask level m holds table[m][j] in its low
// 16 bits and table[m][j + 1] - table[m][j] in its high 16 bits. False when a step does not fit.
bool PackToneTables(const int32_t* table, std::vector<int32_t>& packed) {
  packed.resize(256 * 256);
  for (int m = 0; m < 256; ++m)
    for (int j = 0; j < 256; ++j) {
      const int32_t lo = table[m * kTableWidth + j], step = table[m * kTableWidth + j + 1] - lo;
      if (lo < 0 || lo > 65535 || step < -32768 || step > 32767) return false;
      packed[size_t(m) * 256 + size_t(j)] = int32_t(uint32_t(lo) | uint32_t(step) << 16);
    }
  return true;
}

void TableRow64Portable(const WORD* s, WORD* d, const BYTE* m, int w, const int32_t* table) {
  for (int c = 0; c < w; ++c) {
    const int32_t* t = table + m[c] * kTableWidth;
    for (int k = 0; k < 3; ++k) {
      const int v = s[c * 4 + k], lo = t[v >> 8], hi = t[(v >> 8) + 1];
      d[c * 4 + k] = WORD(std::clamp(lo + RoundedShare((hi - lo) * (v & 255)), 0, 65535));
    }
    d[c * 4 + 3] = s[c * 4 + 3];  // alpha is not a colour
  }
}

#define VIGNETTE_WORD(k) char(2 * (k)), char(2 * (k) + 1)
#define VIGNETTE_NONE char(-128), char(-128)

// One colour channel of eight pixels from their packed entries: the step's share rounded to the
// nearest with ties to even, as RoundedShare does.
__attribute__((target("avx2"))) inline __m256i InterpolateAvx2(__m256i x, __m256i entry) {
  const __m256i low = _mm256_set1_epi32(0xFFFF), fraction = _mm256_set1_epi32(255), bias = _mm256_set1_epi32(127);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i P = _mm256_mullo_epi32(_mm256_srai_epi32(entry, 16), _mm256_and_si256(x, fraction));
  const __m256i q = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(P, bias), _mm256_and_si256(_mm256_srai_epi32(P, 8), one)), 8);
  return _mm256_add_epi32(_mm256_and_si256(entry, low), q);
}

// Eight pixels a step, each colour channel in lanes of its own: three gathers of eight, none for
// alpha, which is kept. Lane order p0 p1 p4 p5 | p2 p3 p6 p7, so that every move stays within a
// 128-bit half. Steps of eight pixels at mask level 0 are copied when that level is the identity,
// and left alone when the row is its own source.
__attribute__((target("avx2"))) void TableRow64Avx2(const WORD* s, WORD* d, const BYTE* m, int w,
                                                     const int32_t* packed, const int32_t* table,
                                                     bool identityAtZero) {
  // Channel k of the first four pixels into dwords 0 and 1 of each half, of the next four into
  // dwords 2 and 3.
#define VIGNETTE_FIRST(k)                                                                                          \
  _mm256_setr_epi8(VIGNETTE_WORD(k), VIGNETTE_NONE, VIGNETTE_WORD(k + 4), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, \
                   VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(k), VIGNETTE_NONE, VIGNETTE_WORD(k + 4), VIGNETTE_NONE,   \
                   VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE)
#define VIGNETTE_SECOND(k)                                                                                       \
  _mm256_setr_epi8(VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(k), VIGNETTE_NONE,     \
                   VIGNETTE_WORD(k + 4), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, \
                   VIGNETTE_WORD(k), VIGNETTE_NONE, VIGNETTE_WORD(k + 4), VIGNETTE_NONE)
  const __m256i first[3] = {VIGNETTE_FIRST(0), VIGNETTE_FIRST(1), VIGNETTE_FIRST(2)};
  const __m256i second[3] = {VIGNETTE_SECOND(0), VIGNETTE_SECOND(1), VIGNETTE_SECOND(2)};
#undef VIGNETTE_FIRST
#undef VIGNETTE_SECOND
  // Back from the channels (C01 = channels 0 and 1 packed, C2 = channel 2 twice, in words of the
  // same order) to the pixels: the first four pixels, then the next four.
  const __m256i fromC01First = _mm256_setr_epi8(
      VIGNETTE_WORD(0), VIGNETTE_WORD(4), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(1), VIGNETTE_WORD(5), VIGNETTE_NONE,
      VIGNETTE_NONE, VIGNETTE_WORD(0), VIGNETTE_WORD(4), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(1), VIGNETTE_WORD(5),
      VIGNETTE_NONE, VIGNETTE_NONE);
  const __m256i fromC2First = _mm256_setr_epi8(
      VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(0), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(1),
      VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(0), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE,
      VIGNETTE_WORD(1), VIGNETTE_NONE);
  const __m256i fromC01Second = _mm256_setr_epi8(
      VIGNETTE_WORD(2), VIGNETTE_WORD(6), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(3), VIGNETTE_WORD(7), VIGNETTE_NONE,
      VIGNETTE_NONE, VIGNETTE_WORD(2), VIGNETTE_WORD(6), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(3), VIGNETTE_WORD(7),
      VIGNETTE_NONE, VIGNETTE_NONE);
  const __m256i fromC2Second = _mm256_setr_epi8(
      VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(2), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(3),
      VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_WORD(2), VIGNETTE_NONE, VIGNETTE_NONE, VIGNETTE_NONE,
      VIGNETTE_WORD(3), VIGNETTE_NONE);
  int c = 0;
  for (; c + 8 <= w; c += 8) {
    int64_t levels;
    std::memcpy(&levels, m + c, 8);
    const WORD* in = s + size_t(c) * 4;
    WORD* out = d + size_t(c) * 4;
    if (levels == 0 && identityAtZero) {
      if (d != s) std::memcpy(out, in, 64);
      continue;
    }
    _mm_prefetch(reinterpret_cast<const char*>(in) + 2048, _MM_HINT_T0);  // a stream the prefetcher is slow to take up
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16));
    // The packed entries looked up one by one: faster here than three gathers of eight.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
    const int32_t* t[8];
    for (int q = 0; q < 8; ++q) t[q] = packed + (int(m[c + q]) << 8);
    __m256i r[3];
    for (int k = 0; k < 3; ++k) {
      const int h = 2 * k + 1;  // the sample's high byte
      const __m128i lo = _mm_setr_epi32(t[0][bytes[h]], t[1][bytes[8 + h]], t[4][bytes[32 + h]], t[5][bytes[40 + h]]);
      const __m128i hi = _mm_setr_epi32(t[2][bytes[16 + h]], t[3][bytes[24 + h]], t[6][bytes[48 + h]], t[7][bytes[56 + h]]);
      r[k] = InterpolateAvx2(_mm256_or_si256(_mm256_shuffle_epi8(a, first[k]), _mm256_shuffle_epi8(b, second[k])), _mm256_setr_m128i(lo, hi));
    }
    // Saturated to 16 bits: the entry past the last reaches 65536.
    const __m256i c01 = _mm256_packus_epi32(r[0], r[1]), c2 = _mm256_packus_epi32(r[2], r[2]);
    const __m256i outA = _mm256_or_si256(_mm256_shuffle_epi8(c01, fromC01First), _mm256_shuffle_epi8(c2, fromC2First));
    const __m256i outB = _mm256_or_si256(_mm256_shuffle_epi8(c01, fromC01Second), _mm256_shuffle_epi8(c2, fromC2Second));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blend_epi16(outA, a, 0x88));  // alpha is not a colour
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_blend_epi16(outB, b, 0x88));
  }
  TableRow64Portable(s + size_t(c) * 4, d + size_t(c) * 4, m + c, w - c, table);
}

#undef VIGNETTE_WORD
#undef VIGNETTE_NONE

// The gain of a 16-bit mask level.
inline double MaskGain(int level) { return level * 3.5511363636363635e-05 + 1.0; }

// The product is never negative and stays far below 2^31, so converting it truncates as trunc
// does, without a call into the maths library per sample: the vector rows hand this row their tails
// and their groups near an integer, a third of the AVX-512 row's time when it called trunc.
void GainRow64Portable(const WORD* s, WORD* d, const WORD* m, int w, double maxValue) {
  for (int c = 0; c < w; ++c) {
    const double gain = MaskGain(m[c]);
    for (int k = 0; k < 3; ++k) d[c * 4 + k] = WORD(std::min(int(s[c * 4 + k] * gain), int(maxValue)));
    d[c * 4 + 3] = s[c * 4 + 3];  // alpha is not a colour
  }
}

// Four pixels in 16-bit lanes. H, the gain in 2^-30 units to within 1/2 and below 2^32, in the low
// half of each pixel's qword (a pixel's qword lines up with its four samples); A and B its high and
// low halves spread over the samples. s x g = s x H / 2^30 to within s / 2^31; with
// T = s x A + (s x B) / 2^16 + 1 (its low 16 bits the rounded-up average of the two middle halves,
// times 2), the product's whole part is T / 2^14 whenever T mod 2^14 is at least 2: then s x g
// lies between two integers by more than the doubles' rounding, and the portable row's
// trunc(s x g) is the same. False for a group with a sample too near an integer (about 1 in 100
// groups), which the portable row then takes.
__attribute__((target("avx2"))) inline bool GainGroupAvx2(const WORD* s, WORD* d, __m256i H, __m256i top) {
  const __m256i spreadA = _mm256_setr_epi8(2, 3, 2, 3, 2, 3, 2, 3, 10, 11, 10, 11, 10, 11, 10, 11,  //
                                           2, 3, 2, 3, 2, 3, 2, 3, 10, 11, 10, 11, 10, 11, 10, 11);
  const __m256i spreadB = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9,  //
                                           0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
  // Alpha lanes never compare equal, so they never send a group to the portable row.
  const __m256i nearZero = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i A = _mm256_shuffle_epi8(H, spreadA), B = _mm256_shuffle_epi8(H, spreadB);
  const __m256i hiA = _mm256_mulhi_epu16(v, A);
  const __m256i middle = _mm256_avg_epu16(_mm256_mullo_epi16(v, A), _mm256_mulhi_epu16(v, B));
  const __m256i nearInteger = _mm256_cmpeq_epi16(_mm256_and_si256(middle, _mm256_set1_epi16(0x1FFF)), nearZero);
  if (!_mm256_testz_si256(nearInteger, v)) return false;  // a sample of 0 is exact
  // 4 hiA + middle / 2^13, saturated: anything past 65535 is past the maximum.
  const __m256i twice = _mm256_adds_epu16(hiA, hiA);
  const __m256i whole = _mm256_adds_epu16(_mm256_adds_epu16(twice, twice), _mm256_srli_epi16(middle, 13));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blend_epi16(_mm256_min_epu16(whole, top), v, 0x88));  // alpha is not a colour
  return true;
}

// Four levels' gains in 2^-30 units, each below 2^32: the portable row's gain times 2^30 (exact),
// rounded to the nearest integer by adding 2^52, whose low bits it then is.
__attribute__((target("avx2"))) inline __m128i GainUnitsAvx2(__m128i levels) {
  const __m256d scale = _mm256_set1_pd(3.5511363636363635e-05), one = _mm256_set1_pd(1.0);
  const __m256d q30 = _mm256_set1_pd(1073741824.0), q52 = _mm256_set1_pd(4503599627370496.0);
  const __m256d gain = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu16_epi32(levels)), scale), one);
  const __m256i H = _mm256_castpd_si256(_mm256_add_pd(_mm256_mul_pd(gain, q30), q52));
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(H, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

// The gain units of a row of n levels.
__attribute__((target("avx2"))) void GainUnitsRowAvx2(const WORD* levels, uint32_t* units, int n) {
  int x = 0;
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + x), GainUnitsAvx2(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + x))));
  if (x < n) {
    WORD last[4] = {0, 0, 0, 0};
    uint32_t out[4];
    std::copy(levels + x, levels + n, last);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), GainUnitsAvx2(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last))));
    std::copy(out, out + (n - x), units + x);
  }
}

// n pixels copied in steps of four, beside the rows' own loads and stores (measured faster here
// than a library copy of each run).
__attribute__((target("avx2"))) void CopyPixelsAvx2(const WORD* s, WORD* d, int n) {
  int c = 0;
  for (; c + 4 <= n; c += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(c) * 4), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(c) * 4)));
  std::memcpy(d + size_t(c) * 4, s + size_t(c) * 4, size_t(n - c) * 8);
}

// Samples at mask level 0: a gain of 1, held to the maximum (alpha kept).
__attribute__((target("avx2"))) void UnitGainRowAvx2(const WORD* s, WORD* d, const WORD* m, int w, double maxValue) {
  const __m256i top = _mm256_set1_epi16(int16_t(uint16_t(maxValue)));
  int c = 0;
  for (; c + 4 <= w; c += 4) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(c) * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(c) * 4), _mm256_blend_epi16(_mm256_min_epu16(v, top), v, 0x88));
  }
  GainRow64Portable(s + size_t(c) * 4, d + size_t(c) * 4, m + c, w - c, maxValue);
}

// Four pixels a step, their H read from the row of gain units, which holds the frame's columns
// 0 .. unitsWidth - 1; as the mask is symmetric left to right, column X further right has the
// units of column frameWidth - 1 - X. x0 is the frame column of the row's first pixel.
__attribute__((target("avx2"))) void GainRow64Avx2(const WORD* s, WORD* d, const WORD* m, const uint32_t* units, int x0,
                                                    int frameWidth, int unitsWidth, int w, double maxValue) {
  const __m256i top = _mm256_set1_epi16(int16_t(uint16_t(maxValue)));
  int c = 0;
  for (; c + 4 <= w && x0 + c + 3 < unitsWidth; c += 4) {
    _mm_prefetch(reinterpret_cast<const char*>(s + size_t(c) * 4) + 2048, _MM_HINT_T0);  // a stream the prefetcher is slow to take up
    const __m256i H = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + x0 + c)));
    if (!GainGroupAvx2(s + size_t(c) * 4, d + size_t(c) * 4, H, top)) GainRow64Portable(s + size_t(c) * 4, d + size_t(c) * 4, m + c, 4, maxValue);
  }
  for (; c + 4 <= w; c += 4) {
    _mm_prefetch(reinterpret_cast<const char*>(s + size_t(c) * 4) + 2048, _MM_HINT_T0);  // a stream the prefetcher is slow to take up
    const __m128i mirrored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + frameWidth - 4 - (x0 + c)));
    const __m256i H = _mm256_cvtepu32_epi64(_mm_shuffle_epi32(mirrored, 0x1B));
    if (!GainGroupAvx2(s + size_t(c) * 4, d + size_t(c) * 4, H, top)) GainRow64Portable(s + size_t(c) * 4, d + size_t(c) * 4, m + c, 4, maxValue);
  }
  GainRow64Portable(s + size_t(c) * 4, d + size_t(c) * 4, m + c, w - c, maxValue);
}

#define VIGNETTE_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// GainGroupAvx2 on eight pixels (32 lanes), H in the low half of each pixel's qword. False when a
// sample is too near an integer; the caller then takes the halves apart.
VIGNETTE_AVX512 inline bool GainGroupAvx512(const WORD* s, WORD* d, __m512i H, __m512i top) {
  // GainGroupAvx2's spreads in every 128-bit lane.
  const __m512i spreadA = _mm512_setr4_epi64(0x0302030203020302, 0x0B0A0B0A0B0A0B0A, 0x0302030203020302, 0x0B0A0B0A0B0A0B0A);
  const __m512i spreadB = _mm512_setr4_epi64(0x0100010001000100, 0x0908090809080908, 0x0100010001000100, 0x0908090809080908);
  constexpr __mmask32 kColours = 0x77777777u;
  const __m512i v = _mm512_loadu_si512(s);
  const __m512i A = _mm512_shuffle_epi8(H, spreadA), B = _mm512_shuffle_epi8(H, spreadB);
  const __m512i hiA = _mm512_mulhi_epu16(v, A);
  const __m512i middle = _mm512_avg_epu16(_mm512_mullo_epi16(v, A), _mm512_mulhi_epu16(v, B));
  // Colour samples other than 0 (which is exact) whose product is too near an integer.
  const __mmask32 nonZero = _mm512_mask_test_epi16_mask(kColours, v, v);
  if (_mm512_mask_test_epi16_mask(nonZero, middle, _mm512_set1_epi16(0x1FFF)) != nonZero) return false;
  const __m512i twice = _mm512_adds_epu16(hiA, hiA);
  const __m512i whole = _mm512_adds_epu16(_mm512_adds_epu16(twice, twice), _mm512_srli_epi16(middle, 13));
  _mm512_storeu_si512(d, _mm512_mask_blend_epi16(kColours, v, _mm512_min_epu16(whole, top)));  // alpha is not a colour
  return true;
}

// Eight pixels with their gain units u; a group with a sample too near an integer in halves, then
// pixel by pixel.
VIGNETTE_AVX512 inline void GainStepAvx512(const WORD* s, WORD* d, const WORD* m, __m256i u, __m512i top, __m256i top256,
                                     double maxValue) {
  _mm_prefetch(reinterpret_cast<const char*>(s) + 2048, _MM_HINT_T0);  // a stream the prefetcher is slow to take up
  if (GainGroupAvx512(s, d, _mm512_maskz_cvtepu32_epi64(0xFF, u), top)) return;
  const __m256i halves[2] = {_mm256_cvtepu32_epi64(_mm256_castsi256_si128(u)), _mm256_cvtepu32_epi64(_mm256_extracti128_si256(u, 1))};
  for (int half = 0; half < 2; ++half)
    if (!GainGroupAvx2(s + half * 16, d + half * 16, halves[half], top256))
      GainRow64Portable(s + half * 16, d + half * 16, m + half * 4, 4, maxValue);
}

// GainRow64Avx2 in steps of eight pixels.
VIGNETTE_AVX512 void GainRow64Avx512(const WORD* s, WORD* d, const WORD* m, const uint32_t* units, int x0, int frameWidth,
                                     int unitsWidth, int w, double maxValue) {
  const __m512i top = _mm512_set1_epi16(int16_t(uint16_t(maxValue)));
  const __m256i top256 = _mm256_set1_epi16(int16_t(uint16_t(maxValue)));
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int c = 0;
  for (; c + 8 <= w && x0 + c + 7 < unitsWidth; c += 8)
    GainStepAvx512(s + size_t(c) * 4, d + size_t(c) * 4, m + c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + x0 + c)), top, top256, maxValue);
  for (; c + 8 <= w; c += 8) {
    const int mirror = frameWidth - 8 - (x0 + c);
    if (mirror + 8 > unitsWidth) break;  // a step across the middle: left to the AVX2 row
    const __m256i u = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + mirror)), reverse);
    GainStepAvx512(s + size_t(c) * 4, d + size_t(c) * 4, m + c, u, top, top256, maxValue);
  }
  GainRow64Avx2(s + size_t(c) * 4, d + size_t(c) * 4, m + c, units, x0 + c, frameWidth, unitsWidth, w - c, maxValue);
}

#undef VIGNETTE_AVX512

}  // namespace

void BuildVignetteToneTables(bool is64, int maxValue, int strength, int32_t* table) {
  const double scale = is64 ? 256.0 : 1.0;
  const int maxv = is64 ? maxValue : 255;
  // In 64 bits the entry past the last is the curve at 65536, so interpolation between 255 and
  // 256 reaches the top of the range (mask 0 gives back every value).
  const int lastLimit = is64 ? std::max(maxv, 65536) : maxv;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < 256; ++i) {
    double k = strength > 0 ? 1.0 + i / 128.0 : (256 - i) / 256.0;
    if (i == 0) k = 1.0;
    int32_t* row = table + i * kTableWidth;
    for (int j = 0; j < kTableWidth; ++j) {
      if (!is64 && j == 256) {
        row[j] = row[255];
        continue;
      }
      const double x = j * scale / maxv;
      const double y = ScaleInPerceptualSpace500(x, k);
      const double v = std::trunc(y * maxv + 0.5);
      const int limit = j == 256 && maxv >= 65535 ? lastLimit : maxv;
      row[j] = int32_t(std::clamp(v, 0.0, double(limit)));
    }
  }
}

CVignetteCorrection::CVignetteCorrection() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CVignetteCorrection::~CVignetteCorrection() { m_mask.Release(); }

CDIBHandle& CVignetteCorrection::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CVignetteCorrectionParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  CDIBHandle output;
  if (p->InPlace) {
    output = source;
  } else if (!p->Target.IsNull()) {
    // The caller's image of the source's size and depth, written in place of a new one.
    if (p->Target->GetWidth() != source->GetWidth() || p->Target->GetHeight() != source->GetHeight() ||
        p->Target->GetBitCount() != source->GetBitCount())
      return out;
    output = p->Target;
  } else {
    output = filters::NewDIBLike(source);
  }
  if (output.IsNull()) return out;
  const int bits = source->GetBitCount();
  if ((bits == 24 || bits == 64) && Process(source, output, *p)) out = output;
  return out;
}

bool CVignetteCorrection::BuildMask(int halfRadius, int W, int H, int level, bool gainMode) {
  // The mask's depth follows the mode, so a mask of the other depth is never read.
  if (!m_mask.IsNull() && m_mask->GetBitCount() == (gainMode ? 16 : 8) && halfRadius == m_maskHalfRadius && W == m_maskWidth && H == m_maskHeight &&
      level == m_maskLevel)
    return true;
  m_mask.Release();
  const int hw = W / 2, hh = H / 2;
  const double R = std::sqrt(double(hh) * hh + double(hw) * hw);
  const int n = std::max(1, int(R + 0.5));
  const int B = std::max(1, std::min(int(halfRadius * 0.01 * 2 * n), n));
  std::vector<float> profile(n);
  FillGaussianCurve(0.0f, 0.0f, float(level), float(0.25 * B), profile.data(), n);

  std::vector<std::vector<int>> variants;  // levels per profile index, one list per dither variant
  if (gainMode) {
    std::vector<int> levels(n);
    for (int i = 0; i < n; ++i) levels[i] = std::clamp(int(profile[i] + 0.5f), 0, 65535);
    variants.push_back(levels);
  } else {
    std::vector<int> base(n);
    for (int i = 0; i < n; ++i) base[i] = std::clamp(int(profile[i] + 0.5f), 0, 255);
    std::vector<int> steps;
    for (int i = 1; i < n; ++i)
      if (base[i] != base[i - 1]) steps.push_back(i);
    const int c = int(steps.size());
    // A random ramp between neighbouring levels whose chance of the next level grows across the gap.
    for (int v = 0; v < kVariants; ++v) {
      std::vector<int> var = base;
      for (int j = 1; j < c; ++j) {
        const int g = std::abs(steps[j] - steps[j - 1]);
        if (g > 1)
          for (int q = steps[j] - g / 2; q <= steps[j] - 1; ++q) {
            const int d = steps[j] - q;
            if (crt_rand() > int(d * (1.0 / g) * 32767.0)) var[q] = var[steps[j]];
          }
        if (j < c - 1) {
          const int g2 = std::abs(steps[j] - steps[j + 1]);
          if (g2 > 1)
            for (int q = steps[j]; q <= steps[j] + g2 / 2 - 1; ++q) {
              const int e = q - steps[j];
              if (crt_rand() < int(e * (1.0 / g2) * 32767.0)) var[q] = var[steps[j + 1]];
            }
        }
      }
      variants.push_back(std::move(var));
    }
  }

  CDIBHandle mask = filters::NewDIB(W, hh + 1, gainMode ? 16 : 8, 0, nullptr, gainMode);
  if (mask.IsNull()) return false;
  m_gainUnits.clear();
  m_zeroRuns.assign(size_t(hh) + 1, {0, 0});
  const int cw = W / 2 + 1;
  std::vector<double> dx2(cw);
  for (int j = 0; j < cw; ++j) dx2[j] = double(cw - j) * (cw - j);
#pragma omp parallel for schedule(static)
  for (int i = 0; i <= hh; ++i) {
    const double dy2 = double(hh - i) * (hh - i);
    const std::vector<int>& levels =
        gainMode ? variants[0] : variants[std::clamp((crt_rand() * kVariants - 1) / 32767, 0, kVariants - 1)];
    BYTE* row = mask->GetScanLine(i);
    for (int j = 0; j < cw; ++j) {
      // A frame one row high puts column 0 beyond the corner circle: it takes the corner level.
      const int at = std::clamp(int(R - std::sqrt(dy2 + dx2[j])), 0, n - 1);
      const int v = levels[at];
      const int right = W - 1 - j;
      if (gainMode) {
        WORD* r16 = reinterpret_cast<WORD*>(row);
        if (j < W) r16[j] = WORD(v);
        if (right >= 0) r16[right] = WORD(v);
      } else {
        if (j < W) row[j] = BYTE(v);
        if (right >= 0) row[right] = BYTE(v);
      }
    }
    // The row's longest run of level 0, the falloff's untouched middle.
    std::pair<int, int>& best = m_zeroRuns[size_t(i)];
    for (int j = 0; j < W;) {
      const bool zero = gainMode ? reinterpret_cast<const WORD*>(row)[j] == 0 : row[j] == 0;
      if (!zero) {
        ++j;
        continue;
      }
      int end = j + 1;
      while (end < W && (gainMode ? reinterpret_cast<const WORD*>(row)[end] == 0 : row[end] == 0)) ++end;
      if (end - j > best.second - best.first) best = {j, end};
      j = end;
    }
  }
  m_mask = mask;
  m_maskHalfRadius = halfRadius;
  m_maskWidth = W;
  m_maskHeight = H;
  m_maskLevel = level;
  return true;
}

void CVignetteCorrection::BuildTables(bool is64, int maxValue, int strength) {
  const int key[3] = {is64 ? 1 : 0, is64 ? maxValue : 255, strength};
  if (!m_table.empty() && std::equal(key, key + 3, m_tableKey)) return;
  m_table.assign(256 * kTableWidth, 0);
  BuildVignetteToneTables(is64, maxValue, strength, m_table.data());
  m_packedValid = is64 && PackToneTables(m_table.data(), m_packed);
  m_identityAtZero = true;
  for (int j = 0; j < 256; ++j) m_identityAtZero = m_identityAtZero && m_table[j] == j * 256 && m_table[j + 1] == (j + 1) * 256;
  std::copy(key, key + 3, m_tableKey);
}

void CVignetteCorrection::BuildGainUnits() {
  const int W = m_mask->GetWidth(), rows = m_mask->GetHeight();
  m_unitsWidth = std::min(W, W / 2 + 4);
  m_gainUnits.resize(size_t(rows) * size_t(m_unitsWidth));
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(m_unitsWidth) * rows))
  for (int i = 0; i < rows; ++i)
    GainUnitsRowAvx2(reinterpret_cast<const WORD*>(m_mask->GetScanLine(i)), m_gainUnits.data() + size_t(i) * size_t(m_unitsWidth),
                     m_unitsWidth);
}

bool CVignetteCorrection::Process(const CDIBHandle& source, const CDIBHandle& output,
                                  const CVignetteCorrectionParams& p) {
  const int w = source->GetWidth(), h = source->GetHeight(), bits = source->GetBitCount();
  const bool sub = p.fullWidth > 0 && p.fullHeight > 0;
  const RECT& r = p.sourceRect;
  if (sub && (r.left < 0 || r.right > p.fullWidth || r.top < 0 || r.bottom > p.fullHeight || r.right - r.left != w ||
              r.bottom - r.top != h))
    return false;
  const int W = sub ? p.fullWidth : w, H = sub ? p.fullHeight : h;
  const bool is64 = bits == 64, gainMode = is64 && p.useGain != 0;
  const int stride = (w * bits / 8);
  if (p.strength == 0) {
    // No falloff: the identity.
    if (output.Get() != source.Get())
      for (int y = 0; y < h; ++y) std::memcpy(output->GetScanLine(y), source->GetScanLine(y), size_t(stride));
    return true;
  }
  int level = ~int(std::abs(p.strength) * -2.56);
  if (gainMode) level *= 256;
  // A 16-bit sample: a larger maximum would wrap around in the gain, one below 1 divide by zero
  // in the tables.
  const int maxSample = std::clamp(p.maxValue, 1, 65535);
  if (!BuildMask(p.radius / 2, W, H, level, gainMode)) return false;
  if (!gainMode) BuildTables(is64, maxSample, p.strength);
  const std::vector<int32_t>& table = m_table;
  const bool avx2 = filters::UseAvx2(), lanes = is64 && !gainMode && avx2 && m_packedValid;
  const bool avx512 = avx2 && filters::UseAvx512();
  if (gainMode && avx2 && m_gainUnits.empty()) BuildGainUnits();
  const std::vector<int32_t>& packed = m_packed;
  const int rowOffset = sub ? p.fullHeight - r.bottom : 0, columnOffset = sub ? r.left : 0;
  const int half = H / 2;
  const CDIBHandle& mask = m_mask;
  const double maxValue = maxSample;
  // The AVX2 rows take each mask row's run of level 0 apart: copied or, in place, left alone where
  // that level is the identity; in gain mode below the top of the range, held to the maximum.
  const bool runsApart = avx2 && (gainMode || (lanes && m_identityAtZero));
  const bool zeroIsIdentity = gainMode ? maxSample >= 65535 : m_identityAtZero;
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  // Rows near the top and bottom reach further into the falloff: dealt out in small runs, the
  // threads get alike shares.
#pragma omp parallel for schedule(static, 8) if (filters::WorthATeam(int64_t(w) * h))
  for (int row = 0; row < h; ++row) {
    if (!loop.Running()) continue;
    const int y = rowOffset + row, maskRow = half - std::abs(y - half);
    const BYTE* m = mask->GetScanLine(maskRow);
    const BYTE* in = source->GetScanLine(row);
    BYTE* o = output->GetScanLine(row);
    if (bits == 24) {
      for (int c = 0; c < w; ++c) {
        const int32_t* t = table.data() + m[c + columnOffset] * kTableWidth;
        for (int k = 0; k < 3; ++k) o[c * 3 + k] = BYTE(t[in[c * 3 + k]]);
      }
    } else {
      const WORD* s = reinterpret_cast<const WORD*>(in);
      WORD* d = reinterpret_cast<WORD*>(o);
      const WORD* m16 = gainMode ? reinterpret_cast<const WORD*>(m) + columnOffset : nullptr;
      const uint32_t* units = gainMode && avx2 ? m_gainUnits.data() + size_t(maskRow) * size_t(m_unitsWidth) : nullptr;
      // Pixels first .. last - 1 of the image row are at level 0 (none when runsApart is false).
      int first = w, last = w;
      if (runsApart) {
        const std::pair<int, int>& run = m_zeroRuns[size_t(maskRow)];
        first = std::clamp(run.first - columnOffset, 0, w);
        last = std::clamp(run.second - columnOffset, 0, w);
        if (first >= last) first = last = w;
      }
      // Pixels begin .. end - 1 off level 0's run.
      const auto around = [&](int begin, int end) {
        if (begin >= end) return;
        const size_t at = size_t(begin) * 4;
        if (gainMode && avx512)
          GainRow64Avx512(s + at, d + at, m16 + begin, units, columnOffset + begin, W, m_unitsWidth, end - begin, maxValue);
        else if (gainMode && avx2)
          GainRow64Avx2(s + at, d + at, m16 + begin, units, columnOffset + begin, W, m_unitsWidth, end - begin, maxValue);
        else if (gainMode)
          GainRow64Portable(s + at, d + at, m16 + begin, end - begin, maxValue);
        else if (lanes)
          TableRow64Avx2(s + at, d + at, m + columnOffset + begin, end - begin, packed.data(), table.data(), m_identityAtZero);
        else
          TableRow64Portable(s + at, d + at, m + columnOffset + begin, end - begin, table.data());
      };
      around(0, first);
      if (first < last) {
        const size_t at = size_t(first) * 4;
        if (!zeroIsIdentity)
          UnitGainRowAvx2(s + at, d + at, m16 + first, last - first, maxValue);
        else if (d != s)
          CopyPixelsAvx2(s + at, d + at, last - first);
      }
      around(last, w);
    }
    if (row % 10 == 0 && loop.HasCallback()) loop.Report(row, h);
  }
  return loop.Running();
}
