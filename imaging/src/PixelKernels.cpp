// Simple loops over whole rows, written for the vectoriser (no aliasing between source and
// destination, fixed strides, no branches in the body).
#include "PixelKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Four pixels per byte shuffle; the 16-byte loads stay inside the row (12 bytes used).
__attribute__((target("ssse3"))) void RowBGR24ToBGRA32Ssse3(const uint8_t* __restrict s, uint8_t* __restrict d,
                                                             int n) {
  // Every fourth index only fills a slot: whatever byte it brings in is overwritten when the alpha
  // mask is ORed on.
  const __m128i order = _mm_setr_epi8(0, 1, 2, 12, 3, 4, 5, 13, 6, 7, 8, 14, 9, 10, 11, 15);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int i = 0;
  // Needs 6 pixels left although it converts 4: the load reads 16 bytes, and 5 pixels hold only
  // 15. A row of 6 does one vector step and leaves 2 pixels to the tail.
  for (; i + 6 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
    __m128i out = _mm_or_si128(_mm_shuffle_epi8(v, order), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
  }
  for (; i < n; ++i) {
    d[4 * i] = s[3 * i];
    d[4 * i + 1] = s[3 * i + 1];
    d[4 * i + 2] = s[3 * i + 2];
    d[4 * i + 3] = 255;
  }
}

// Set during static initialisation. A kernel called before that sees false and takes its portable
// loop, which gives the same bytes.
const bool g_hasSsse3 = __builtin_cpu_supports("ssse3");

}  // namespace

void RowBGR24ToBGRA32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  if (g_hasSsse3) {
    RowBGR24ToBGRA32Ssse3(s, d, n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    d[4 * i] = s[3 * i];
    d[4 * i + 1] = s[3 * i + 1];
    d[4 * i + 2] = s[3 * i + 2];
    d[4 * i + 3] = 255;
  }
}

// Takes the first byte, blue, as the grey value, so it suits pixels whose channels are already
// equal.
void RowBGRA32ToGrey8(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[4 * i];
}

void RowGrey8ToBGRA32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t v = s[i];
    // Grey 0x80 becomes 0xFF808080, which little-endian memory holds as blue, green, red and
    // opaque alpha.
    uint32_t p = v | v << 8 | v << 16 | 0xFF000000u;
    // memcpy lets the destination have any alignment.
    std::memcpy(d + 4 * i, &p, 4);
  }
}

void RowGrey16ToBGRA32(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    // Keeps the high byte without rounding: 0x12FF gives 0x12.
    uint32_t v = s[i] >> 8;
    uint32_t p = v | v << 8 | v << 16 | 0xFF000000u;
    std::memcpy(d + 4 * i, &p, 4);
  }
}

void RowGrey16ToBGR24(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t v = uint8_t(s[i] >> 8);
    d[3 * i] = v;
    d[3 * i + 1] = v;
    d[3 * i + 2] = v;
  }
}

// The full 16-bit grey goes into each colour word, and alpha is set to opaque.
void RowGrey16ToRGBA64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    uint16_t v = s[i];
    d[4 * i] = v;
    d[4 * i + 1] = v;
    d[4 * i + 2] = v;
    d[4 * i + 3] = 65535;
  }
}

void RowGrey16ToGrey8(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = uint8_t(s[i] >> 8);
}

// The low byte stays zero, so 255 becomes 65280. RowGrey16ToGrey8 recovers the original byte
// exactly.
void RowGrey8ToGrey16(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = uint16_t(s[i] << 8);
}

namespace {

// Four pixels: the high bytes of red, green, blue and alpha of two 16-byte loads.
__attribute__((target("ssse3"))) void RowRGBA64ToBGRA32Ssse3(const uint16_t* __restrict s, uint8_t* __restrict d,
                                                              int n) {
  // Bytes with the high bit set in the order come out as zero, so each half picks from one load.
  const __m128i fromLo = _mm_setr_epi8(5, 3, 1, 7, 13, 11, 9, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  // Fills bytes 8 to 15 while fromLo fills 0 to 7, so the OR joins them without overlap. Index 5
  // is the high byte of the third word, blue, which comes first in the output.
  const __m128i fromHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, 3, 1, 7, 13, 11, 9, 15);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
  int i = 0;
  // Four source pixels are exactly the 32 bytes of the two loads, so no spare pixels are needed at
  // the row's end.
  for (; i + 4 <= n; i += 4) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * i));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * i + 16));
    __m128i out = _mm_or_si128(_mm_shuffle_epi8(lo, fromLo), _mm_shuffle_epi8(hi, fromHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
  }
  for (; i < n; ++i) {
    d[4 * i] = uint8_t(s[4 * i + 2] >> 8);
    d[4 * i + 1] = uint8_t(s[4 * i + 1] >> 8);
    d[4 * i + 2] = uint8_t(s[4 * i] >> 8);
    d[4 * i + 3] = uint8_t(s[4 * i + 3] >> 8);
  }
}

// Four pixels: each byte becomes the high byte of a word, in red, green, blue, alpha order.
__attribute__((target("ssse3"))) void RowBGRA32ToRGBA64Ssse3(const uint8_t* __restrict s, uint16_t* __restrict d,
                                                              int n) {
  // -1 in the order gives a zero byte: the low byte of each word.
  const __m128i first = _mm_setr_epi8(-1, 2, -1, 1, -1, 0, -1, 3, -1, 6, -1, 5, -1, 4, -1, 7);
  // Covers pixels 2 and 3 of the load, as first covers pixels 0 and 1. Index 10 is pixel 2's red
  // byte, placed in the high byte of its first word.
  const __m128i second = _mm_setr_epi8(-1, 10, -1, 9, -1, 8, -1, 11, -1, 14, -1, 13, -1, 12, -1, 15);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  int i = 0;
  // One 16-byte load of four pixels yields 32 bytes, stored in two halves, with no read past the
  // fourth pixel.
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8 * i), _mm_shuffle_epi8(v, first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8 * i + 16), _mm_shuffle_epi8(v, second));
  }
  for (; i < n; ++i) {
    d[4 * i] = uint16_t(s[4 * i + 2] << 8);
    d[4 * i + 1] = uint16_t(s[4 * i + 1] << 8);
    d[4 * i + 2] = uint16_t(s[4 * i] << 8);
    d[4 * i + 3] = uint16_t(s[4 * i + 3] << 8);
  }
}

}  // namespace

void RowRGBA64ToBGRA32(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  if (g_hasSsse3) {
    RowRGBA64ToBGRA32Ssse3(s, d, n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    uint64_t q;
    std::memcpy(&q, s + 4 * i, 8);
    // In the little-endian word red is bits 0 to 15, green 16 to 31, blue 32 to 47 and alpha 48 to
    // 63. Shifts of 8, 24, 40 and 56 therefore reach their high bytes, and red and blue trade
    // places.
    uint32_t p = uint32_t((q >> 40) & 0xFF) | uint32_t((q >> 24) & 0xFF) << 8 | uint32_t((q >> 8) & 0xFF) << 16 |
                 uint32_t(q >> 56) << 24;
    std::memcpy(d + 4 * i, &p, 4);
  }
}

// Drops alpha without blending; colours are reduced to their high bytes.
void RowRGBA64ToBGR24(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    d[3 * i] = uint8_t(s[4 * i + 2] >> 8);
    d[3 * i + 1] = uint8_t(s[4 * i + 1] >> 8);
    d[3 * i + 2] = uint8_t(s[4 * i] >> 8);
  }
}

void RowBGRA32ToRGBA64(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  if (g_hasSsse3) {
    RowBGRA32ToRGBA64Ssse3(s, d, n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t p;
    std::memcpy(&p, s + 4 * i, 4);
    // Each byte lands in the high half of its 16-bit word: red from bits 16 to 23 goes to bits 8
    // to 15. Alpha 255 thus becomes 0xFF00.
    uint64_t q = uint64_t((p >> 16) & 0xFF) << 8 | uint64_t((p >> 8) & 0xFF) << 24 | uint64_t(p & 0xFF) << 40 |
                 uint64_t(p >> 24) << 56;
    std::memcpy(d + 4 * i, &q, 8);
  }
}

// Swaps blue and red into RGBA order. Colour 255 becomes 65280, while alpha is written as the full
// 65535.
void RowBGR24ToRGBA64(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    d[4 * i] = uint16_t(s[3 * i + 2] << 8);
    d[4 * i + 1] = uint16_t(s[3 * i + 1] << 8);
    d[4 * i + 2] = uint16_t(s[3 * i] << 8);
    d[4 * i + 3] = 65535;
  }
}

void RowRGBA64ToGrey16(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  // The weights add up to 1, so the result stays in the 16-bit range. The fraction is truncated.
  for (int i = 0; i < n; ++i) d[i] = uint16_t(0.59 * s[4 * i + 1] + 0.3 * s[4 * i] + 0.11 * s[4 * i + 2]);
}

void RowBGR24ToGrey16(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  // The weights are 0.59, 0.11 and 0.3 times 257, and 257 is 65535 / 255, so weighting and
  // widening to 16 bits happen in one step.
  for (int i = 0; i < n; ++i) d[i] = uint16_t(151.63 * s[3 * i + 1] + 28.27 * s[3 * i] + 77.1 * s[3 * i + 2]);
}

void RowPremultiply64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  const float k = 1.0f / 65535.0f;
  for (int i = 0; i < n; ++i) {
    // Alpha becomes a factor from 0 to 1. Colour 40000 at alpha 32768 gives 20000.3, stored as
    // 20000.
    float f = float(s[4 * i + 3]) * k;
    d[4 * i] = uint16_t(int(float(s[4 * i]) * f));
    d[4 * i + 1] = uint16_t(int(float(s[4 * i + 1]) * f));
    d[4 * i + 2] = uint16_t(int(float(s[4 * i + 2]) * f));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

void RowUnpremultiply64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    float a = float(s[4 * i + 3]);
    // Transparent pixels get factor 0 and so black colours, and the max keeps the divisor at 1 or
    // more. Colour 20000 at alpha 32768 gives 39999.4, stored as 39999, so a round trip can lose a
    // step to truncation.
    float f = (a > 0.0f ? 1.0f : 0.0f) * (65535.0f / std::max(a, 1.0f));
    // A colour larger than its alpha would exceed the 16-bit range, so it is capped before the
    // cast.
    float r = std::min(float(s[4 * i]) * f, 65535.0f);
    float g = std::min(float(s[4 * i + 1]) * f, 65535.0f);
    float b = std::min(float(s[4 * i + 2]) * f, 65535.0f);
    d[4 * i] = uint16_t(int(r));
    d[4 * i + 1] = uint16_t(int(g));
    d[4 * i + 2] = uint16_t(int(b));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

// Blends each pixel over the background and drops alpha. Background values use the 0 to 255 scale
// of the source bytes and must stay in that range for the result to fit a byte.
void RowFlattenBGRA(const uint8_t* __restrict s, uint8_t* __restrict d, int n, float backBlue, float backGreen,
                    float backRed) {
  const float k = 1.0f / 255.0f;
  for (int i = 0; i < n; ++i) {
    float a = float(s[4 * i + 3]) * k;
    float rest = 1.0f - a;
    d[3 * i] = uint8_t(int(float(s[4 * i]) * a + rest * backBlue));
    d[3 * i + 1] = uint8_t(int(float(s[4 * i + 1]) * a + rest * backGreen));
    d[3 * i + 2] = uint8_t(int(float(s[4 * i + 2]) * a + rest * backRed));
  }
}

void RowSum24(const uint8_t* __restrict s, int n, uint64_t sums[3]) {
  // 32-bit partial sums vectorise well; runs of 2^24 pixels cannot overflow them.
  for (int start = 0; start < n; start += 1 << 24) {
    // A full run adds at most 255 * 2^24 = 4278190080, just under 2^32.
    int end = n - start > (1 << 24) ? start + (1 << 24) : n;
    uint32_t b = 0, g = 0, r = 0;
    for (int i = start; i < end; ++i) {
      b += s[3 * i];
      g += s[3 * i + 1];
      r += s[3 * i + 2];
    }
    // Adds to the caller's totals instead of replacing them, so the array must be initialised
    // first and can accumulate several rows.
    sums[0] += b;
    sums[1] += g;
    sums[2] += r;
  }
}

// The pixel is written as one ready-made word, so the caller decides its channel order.
void RowFill64(uint64_t* __restrict d, int n, uint64_t pixel) {
  for (int i = 0; i < n; ++i) d[i] = pixel;
}

void RowFill32(uint32_t* __restrict d, int n, uint32_t pixel) {
  for (int i = 0; i < n; ++i) d[i] = pixel;
}

// Kernels chosen at run time: the portable loop, or an AVX2 one where the processor has it. The
// AVX2 forms do the same float or integer steps in the same order (no fused multiply-add), so both
// give the same bytes.

bool PixelKernelsUseAvx2() {
  // A function-local static runs the check once, on first use, and its initialisation is
  // thread-safe. The explicit init makes the query valid even before constructors have run.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

// Defines the reference result for the AVX2 form and also handles its leftover pixels. Colour 200
// at alpha 128 gives 100.4, stored as 100.
void RowPremultiply32Portable(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  const float k = 1.0f / 255.0f;
  for (int i = 0; i < n; ++i) {
    float f = float(s[4 * i + 3]) * k;
    d[4 * i] = uint8_t(int(float(s[4 * i]) * f));
    d[4 * i + 1] = uint8_t(int(float(s[4 * i + 1]) * f));
    d[4 * i + 2] = uint8_t(int(float(s[4 * i + 2]) * f));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

// Reverses the premultiply as far as truncation allows: 100 at alpha 128 gives 199.2, stored as
// 199. The cap at 255 handles colours larger than their alpha.
void RowUnpremultiply32Portable(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    float a = float(s[4 * i + 3]);
    float f = (a > 0.0f ? 1.0f : 0.0f) * (255.0f / std::max(a, 1.0f));  // no division by zero, so it vectorises
    float b = std::min(float(s[4 * i]) * f, 255.0f);
    float g = std::min(float(s[4 * i + 1]) * f, 255.0f);
    float r = std::min(float(s[4 * i + 2]) * f, 255.0f);
    d[4 * i] = uint8_t(int(b));
    d[4 * i + 1] = uint8_t(int(g));
    d[4 * i + 2] = uint8_t(int(r));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

void RowBGR24To555Portable(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned b = s[3 * i], g = s[3 * i + 1], r = s[3 * i + 2];
    // Keeps the top five bits of each channel, with red in bits 10 to 14, green in 5 to 9 and blue
    // in 0 to 4. Red 255, green 128 and blue 8 give 0x7E01.
    d[i] = uint16_t(((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | (b >> 3));
  }
}

namespace {

// Eight BGRA pixels, one per 32-bit lane: each colour byte times its pixel's factor (truncated,
// at most `top`), alpha kept. No shuffles: channels are taken out and put back with shifts.
__attribute__((target("avx2"))) inline __m256i ScaleColourBytes(__m256i px, __m256 factors, bool clip) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256 top = _mm256_set1_ps(255.0f);
  // andnot clears the three colour bytes and keeps alpha, leaving room to OR in the scaled
  // channels.
  __m256i out = _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), px);
  for (int shift = 0; shift < 24; shift += 8) {
    __m256 v = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, shift), low));
    v = _mm256_mul_ps(v, factors);
    // Without this cap a factor above 1 could produce more than 8 bits and spill into the
    // neighbouring channel. Premultiplying skips it because its factors do not exceed 1 in effect.
    if (clip) v = _mm256_min_ps(v, top);
    // The conversion truncates, matching the int casts of the portable loops; a rounding one would
    // change the bytes.
    out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvttps_epi32(v), shift));
  }
  return out;
}

}  // namespace

__attribute__((target("avx2"))) void RowPremultiply32Avx2(const uint8_t* __restrict s, uint8_t* __restrict d,
                                                          int n) {
  const __m256 k = _mm256_set1_ps(1.0f / 255.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    // The logical shift leaves alpha alone in each 32-bit lane, ready to convert to float.
    __m256 factors = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(px, 24)), k);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), ScaleColourBytes(px, factors, false));
  }
  // The portable loop finishes the last 0 to 7 pixels, so the vector loop never reads past the
  // row.
  RowPremultiply32Portable(s + 4 * i, d + 4 * i, n - i);
}

__attribute__((target("avx2"))) void RowUnpremultiply32Avx2(const uint8_t* __restrict s, uint8_t* __restrict d,
                                                            int n) {
  const __m256 top = _mm256_set1_ps(255.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    // As the portable loop does it: 0 when transparent, else 255 / alpha.
    __m256 alpha = _mm256_cvtepi32_ps(_mm256_srli_epi32(px, 24));
    // The comparison gives all-one or all-zero bits, so the AND keeps the quotient or turns it
    // into 0.0. The max with 1 avoids a division by zero in transparent lanes.
    __m256 factors = _mm256_and_ps(_mm256_cmp_ps(alpha, _mm256_setzero_ps(), _CMP_GT_OQ),
                                   _mm256_div_ps(top, _mm256_max_ps(alpha, _mm256_set1_ps(1.0f))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), ScaleColourBytes(px, factors, true));
  }
  RowUnpremultiply32Portable(s + 4 * i, d + 4 * i, n - i);
}

namespace {

// Four 24-bit pixels of each 128-bit half widened to B, G, R, 0 words, then packed to 5-5-5.
__attribute__((target("avx2"))) inline __m256i Pack555(const uint8_t* s) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  // The byte shuffle works within each 128-bit half, so pixels 0 to 3 go in the lower half and
  // pixels 4 to 7, starting at byte 12, in the upper one.
  __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
  v = _mm256_shuffle_epi8(v, spread);
  // Each lane now holds blue in bits 0 to 7, green in 8 to 15 and red in 16 to 23. Shifts of 3, 6
  // and 9 drop the low three bits and move each channel to its 5-bit field.
  __m256i b = _mm256_and_si256(_mm256_srli_epi32(v, 3), _mm256_set1_epi32(0x1F));
  __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 6), _mm256_set1_epi32(0x3E0));
  __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 9), _mm256_set1_epi32(0x7C00));
  return _mm256_or_si256(_mm256_or_si256(b, g), r);
}

}  // namespace

__attribute__((target("avx2"))) void RowBGR24To555Avx2(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  int i = 0;
  // Each 16-byte load reads 4 bytes past its 4 pixels, so the last two pixels go to the tail loop.
  for (; i + 18 <= n; i += 16) {
    __m256i lo = Pack555(s + 3 * i), hi = Pack555(s + 3 * i + 24);
    // The pack interleaves the halves as lo 0-3, hi 0-3, lo 4-7, hi 4-7, and 0xD8 swaps the middle
    // two quarters back into pixel order. Values are at most 0x7FFF, so signed saturation does not
    // alter them.
    __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), words);
  }
  // Takes the 2 to 17 pixels left over, or the entire row when it is shorter than 18 pixels.
  RowBGR24To555Portable(s + 3 * i, d + i, n - i);
}

// The check must come before the AVX2 call, because that function's instructions do not exist on
// processors without AVX2.
void RowPremultiply32(const uint8_t* s, uint8_t* d, int n) {
  if (PixelKernelsUseAvx2())
    RowPremultiply32Avx2(s, d, n);
  else
    RowPremultiply32Portable(s, d, n);
}

void RowUnpremultiply32(const uint8_t* s, uint8_t* d, int n) {
  if (PixelKernelsUseAvx2())
    RowUnpremultiply32Avx2(s, d, n);
  else
    RowUnpremultiply32Portable(s, d, n);
}

void RowBGR24To555(const uint8_t* s, uint16_t* d, int n) {
  if (PixelKernelsUseAvx2())
    RowBGR24To555Avx2(s, d, n);
  else
    RowBGR24To555Portable(s, d, n);
}
