// Simple loops over whole rows, written for the vectoriser (no aliasing between source and
// destination, fixed strides, no branches in the body).
#include "PixelKernels.h"

#include <cstring>

void RowBGR24ToBGRA32(const uint8_t* __restrict s, uint8_t* __restrict d, int n) {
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

void RowRGBA64ToBGRA32(const uint16_t* __restrict s, uint8_t* __restrict d, int n) {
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
    float f = a > 0.0f ? 255.0f / a : 0.0f;
    for (int c = 0; c < 3; ++c) {
      float v = float(s[4 * i + c]) * f;
      d[4 * i + c] = uint8_t(int(v < 255.0f ? v : 255.0f));
    }
    d[4 * i + 3] = s[4 * i + 3];
  }
}

void RowUnpremultiply64(const uint16_t* __restrict s, uint16_t* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    float a = float(s[4 * i + 3]);
    float f = a > 0.0f ? 65535.0f / a : 0.0f;
    for (int c = 0; c < 3; ++c) {
      float v = float(s[4 * i + c]) * f;
      d[4 * i + c] = uint16_t(int(v < 65535.0f ? v : 65535.0f));
    }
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
  for (int i = 0; i < n; ++i)
    d[i] = uint16_t(((s[3 * i + 2] >> 3) << 10) | ((s[3 * i + 1] >> 3) << 5) | (s[3 * i] >> 3));
}
