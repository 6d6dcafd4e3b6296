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
  const __m128i order = _mm_setr_epi8(0, 1, 2, 12, 3, 4, 5, 13, 6, 7, 8, 14, 9, 10, 11, 15);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int i = 0;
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

void RowBGRA32ToGrey8(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[4 * i];
}

void RowGrey8ToBGRA32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t v = s[i];
    uint32_t p = v | v << 8 | v << 16 | 0xFF000000u;
    std::memcpy(d + 4 * i, &p, 4);
  }
}

void RowGrey16ToBGRA32(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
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

void RowGrey8ToGrey16(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = uint16_t(s[i] << 8);
}

namespace {

// Four pixels: the high bytes of red, green, blue and alpha of two 16-byte loads.
__attribute__((target("ssse3"))) void RowRGBA64ToBGRA32Ssse3(const uint16_t* __restrict s, uint8_t* __restrict d,
                                                              int n) {
  // Bytes with the high bit set in the order come out as zero, so each half picks from one load.
  const __m128i fromLo = _mm_setr_epi8(5, 3, 1, 7, 13, 11, 9, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i fromHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, 3, 1, 7, 13, 11, 9, 15);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
  int i = 0;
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
  const __m128i second = _mm_setr_epi8(-1, 10, -1, 9, -1, 8, -1, 11, -1, 14, -1, 13, -1, 12, -1, 15);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  int i = 0;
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
    uint32_t p = uint32_t((q >> 40) & 0xFF) | uint32_t((q >> 24) & 0xFF) << 8 | uint32_t((q >> 8) & 0xFF) << 16 |
                 uint32_t(q >> 56) << 24;
    std::memcpy(d + 4 * i, &p, 4);
  }
}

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
    uint64_t q = uint64_t((p >> 16) & 0xFF) << 8 | uint64_t((p >> 8) & 0xFF) << 24 | uint64_t(p & 0xFF) << 40 |
                 uint64_t(p >> 24) << 56;
    std::memcpy(d + 4 * i, &q, 8);
  }
}

void RowBGR24ToRGBA64(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    d[4 * i] = uint16_t(s[3 * i + 2] << 8);
    d[4 * i + 1] = uint16_t(s[3 * i + 1] << 8);
    d[4 * i + 2] = uint16_t(s[3 * i] << 8);
    d[4 * i + 3] = 65535;
  }
}

void RowRGBA64ToGrey16(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = uint16_t(0.59 * s[4 * i + 1] + 0.3 * s[4 * i] + 0.11 * s[4 * i + 2]);
}

void RowBGR24ToGrey16(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = uint16_t(151.63 * s[3 * i + 1] + 28.27 * s[3 * i] + 77.1 * s[3 * i + 2]);
}

void RowPremultiply32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
  const float k = 1.0f / 255.0f;
  for (int i = 0; i < n; ++i) {
    float f = float(s[4 * i + 3]) * k;
    d[4 * i] = uint8_t(int(float(s[4 * i]) * f));
    d[4 * i + 1] = uint8_t(int(float(s[4 * i + 1]) * f));
    d[4 * i + 2] = uint8_t(int(float(s[4 * i + 2]) * f));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

void RowPremultiply64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  const float k = 1.0f / 65535.0f;
  for (int i = 0; i < n; ++i) {
    float f = float(s[4 * i + 3]) * k;
    d[4 * i] = uint16_t(int(float(s[4 * i]) * f));
    d[4 * i + 1] = uint16_t(int(float(s[4 * i + 1]) * f));
    d[4 * i + 2] = uint16_t(int(float(s[4 * i + 2]) * f));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

void RowUnpremultiply32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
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

void RowUnpremultiply64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    float a = float(s[4 * i + 3]);
    float f = (a > 0.0f ? 1.0f : 0.0f) * (65535.0f / std::max(a, 1.0f));
    float r = std::min(float(s[4 * i]) * f, 65535.0f);
    float g = std::min(float(s[4 * i + 1]) * f, 65535.0f);
    float b = std::min(float(s[4 * i + 2]) * f, 65535.0f);
    d[4 * i] = uint16_t(int(r));
    d[4 * i + 1] = uint16_t(int(g));
    d[4 * i + 2] = uint16_t(int(b));
    d[4 * i + 3] = s[4 * i + 3];
  }
}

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
    int end = n - start > (1 << 24) ? start + (1 << 24) : n;
    uint32_t b = 0, g = 0, r = 0;
    for (int i = start; i < end; ++i) {
      b += s[3 * i];
      g += s[3 * i + 1];
      r += s[3 * i + 2];
    }
    sums[0] += b;
    sums[1] += g;
    sums[2] += r;
  }
}

void RowFill64(uint64_t* __restrict d, int n, uint64_t pixel) {
  for (int i = 0; i < n; ++i) d[i] = pixel;
}

void RowFill32(uint32_t* __restrict d, int n, uint32_t pixel) {
  for (int i = 0; i < n; ++i) d[i] = pixel;
}

void RowBGR24To555(const uint8_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned b = s[3 * i], g = s[3 * i + 1], r = s[3 * i + 2];
    d[i] = uint16_t(((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | (b >> 3));
  }
}
