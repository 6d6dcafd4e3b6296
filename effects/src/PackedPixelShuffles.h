// Byte shuffles between 16 packed 3-byte pixels (48 bytes, in three 16-byte parts) and three
// planes of 16 samples, for the lane kernels of 24-bit rows.
#pragma once

#include <immintrin.h>

struct PackedPixelShuffles {
  __m128i toPlane[3][3];   // [sample k][part]: sample k of the 16 pixels from one part
  __m128i toPacked[3][3];  // [sample k][part]: that part's bytes from plane k
  PackedPixelShuffles() {
    for (int k = 0; k < 3; ++k)
      for (int part = 0; part < 3; ++part) {
        alignas(16) signed char plane[16], packed[16];
        for (int i = 0; i < 16; ++i) {
          const int from = 3 * i + k, to = 16 * part + i;
          plane[i] = from / 16 == part ? static_cast<signed char>(from % 16) : static_cast<signed char>(-128);
          packed[i] = to % 3 == k ? static_cast<signed char>(to / 3) : static_cast<signed char>(-128);
        }
        toPlane[k][part] = _mm_load_si128(reinterpret_cast<const __m128i*>(plane));
        toPacked[k][part] = _mm_load_si128(reinterpret_cast<const __m128i*>(packed));
      }
  }
};

inline const PackedPixelShuffles& PackedShuffles() {
  static const PackedPixelShuffles shuffles;
  return shuffles;
}
