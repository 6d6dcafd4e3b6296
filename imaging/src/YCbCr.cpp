/*
 * Converts rows of pixels between RGB and separate full-range Y, Cb and Cr planes, at 8 or 16 bits
 * a sample, in integer arithmetic scaled by 16384. The 8-bit functions run a templated loop for
 * steps 3 and 4, built with and without AVX2, and use the caller's tables for other steps. The
 * 16-bit functions compute each sample directly. Eight-bit pixels are stored blue first, 16-bit
 * pixels red first.
 */
#include "YCbCr.h"

#include <algorithm>

#include "PixelKernels.h"

RGBToYCbCrTables8::RGBToYCbCrTables8() {
  for (int i = 0; i < 256; ++i) {
    redY[i] = 4899 * i;
    greenY[i] = 9617 * i;
    // The luma weights add up to 16384, so white stays 255; the rounding half, 8192, sits in this
    // table alone and is added once.
    blueY[i] = 1868 * i + 8192;
    redCb[i] = -2765 * i;
    greenCb[i] = -5427 * i;
    // Serves both blue in Cb and red in Cr. The constant is 128 * 16384 + 8191: with 8192, an
    // input of 255 could reach 256 and wrap to 0 as a byte.
    blueCbRedCr[i] = 8192 * i + 2105343;
    greenCr[i] = -6860 * i;
    blueCr[i] = -1332 * i;
  }
}

YCbCrToRGBTables8::YCbCrToRGBTables8() {
  for (int i = 0; i < 256; ++i) {
    int c = i - 128;
    crToRed[i] = (22970 * c + 8192) >> 14;
    cbToBlue[i] = (29032 * c + 8192) >> 14;
    // The green parts stay unshifted so that their sum is rounded once, by the 8192 in cbToGreen.
    crToGreen[i] = -11700 * c;
    cbToGreen[i] = -5638 * c + 8192;
  }
  // Covers sums from -256 to 511; luma plus the blue offset, the widest, spans -227 to 480.
  for (int i = 0; i < 768; ++i) clampBlock[i] = BYTE(std::clamp(i - 256, 0, 255));
}

YCbCrTables16::YCbCrTables16() : chroma(65536) {
  for (int i = 0; i < 65536; ++i) chroma[size_t(i)] = 8192 * i + 536879103;
}

// The row loops compute the tables' entries (each a linear function of its index) directly, so
// that they run as vector operations; the values are the tables' to the bit.
namespace {

// Forced inline so that the AVX2 wrapper compiles the loop for its own target. The restrict
// pointers require that source and planes don't overlap.
template <int Step>
inline __attribute__((always_inline)) void ToYCbCr8Body(const BYTE* __restrict s, BYTE* __restrict y,
                                                         BYTE* __restrict cb, BYTE* __restrict cr, int count) {
  for (int i = 0; i < count; ++i) {
    const int32_t b = s[i * Step], g = s[i * Step + 1], r = s[i * Step + 2];
    y[i] = BYTE((4899 * r + 9617 * g + 1868 * b + 8192) >> 14);
    cb[i] = BYTE((-2765 * r - 5427 * g + 8192 * b + 2105343) >> 14);
    cr[i] = BYTE((8192 * r + 2105343 - 6860 * g - 1332 * b) >> 14);
  }
}

template <int Step>
inline __attribute__((always_inline)) void FromYCbCr8Body(const BYTE* __restrict y, const BYTE* __restrict cb,
                                                           const BYTE* __restrict cr, BYTE* __restrict d, int count) {
  for (int i = 0; i < count; ++i) {
    // Pure red encodes to Y 76, Cb 85, Cr 255; here b is -43 and r is 127, which gives back red
    // 254, green 0, blue 0.
    const int32_t l = y[i], b = int32_t(cb[i]) - 128, r = int32_t(cr[i]) - 128;
    const int32_t blue = l + ((29032 * b + 8192) >> 14);
    const int32_t green = l + ((-5638 * b + 8192 - 11700 * r) >> 14);
    const int32_t red = l + ((22970 * r + 8192) >> 14);
    d[i * Step] = BYTE(std::clamp(blue, 0, 255));
    d[i * Step + 1] = BYTE(std::clamp(green, 0, 255));
    d[i * Step + 2] = BYTE(std::clamp(red, 0, 255));
  }
}

template <int Step>
__attribute__((target("avx2"))) void ToYCbCr8Avx2(const BYTE* s, BYTE* y, BYTE* cb, BYTE* cr, int count) {
  ToYCbCr8Body<Step>(s, y, cb, cr, count);
}
template <int Step>
__attribute__((target("avx2"))) void FromYCbCr8Avx2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* d, int count) {
  FromYCbCr8Body<Step>(y, cb, cr, d, count);
}

}  // namespace

void RGBToYCbCr8(const RGBToYCbCrTables8& t, const BYTE* s, BYTE* y, BYTE* cb, BYTE* cr, int count, int step) {
  const bool avx2 = PixelKernelsUseAvx2();
  if (step == 3) {
    (avx2 ? ToYCbCr8Avx2<3> : ToYCbCr8Body<3>)(s, y, cb, cr, count);
    return;
  }
  if (step == 4) {
    (avx2 ? ToYCbCr8Avx2<4> : ToYCbCr8Body<4>)(s, y, cb, cr, count);
    return;
  }
  for (int i = 0; i < count; ++i, s += step) {
    int b = s[0], g = s[1], r = s[2];
    y[i] = BYTE((t.redY[r] + t.greenY[g] + t.blueY[b]) >> 14);
    cb[i] = BYTE((t.redCb[r] + t.greenCb[g] + t.blueCbRedCr[b]) >> 14);
    cr[i] = BYTE((t.blueCbRedCr[r] + t.greenCr[g] + t.blueCr[b]) >> 14);
  }
}

void RGBToYCbCr16(const WORD* s, WORD* y, WORD* cb, WORD* cr, int count, int step) {
  for (int i = 0; i < count; ++i, s += step) {
    int r = s[0], g = s[1], b = s[2];
    y[i] = WORD((4899 * r + 9617 * g + 1868 * b + 8192) >> 14);
    // The largest sum, 8192 * 65535 + 536879103, is 2^30 - 1: it fits an int and shifts down to
    // 65535.
    cb[i] = WORD((8192 * b - 5427 * g - 2765 * r + 536879103) >> 14);
    cr[i] = WORD((8192 * r - 6860 * g - 1332 * b + 536879103) >> 14);
  }
}

void YCbCrToRGB8(const YCbCrToRGBTables8& t, const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* d, int count,
                 int step) {
  const bool avx2 = PixelKernelsUseAvx2();
  if (step == 3) {
    (avx2 ? FromYCbCr8Avx2<3> : FromYCbCr8Body<3>)(y, cb, cr, d, count);
    return;
  }
  if (step == 4) {
    (avx2 ? FromYCbCr8Avx2<4> : FromYCbCr8Body<4>)(y, cb, cr, d, count);
    return;
  }
  const BYTE* clamp = t.Clamp();
  for (int i = 0; i < count; ++i, d += step) {
    int l = y[i];
    d[0] = clamp[l + t.cbToBlue[cb[i]]];
    d[1] = clamp[l + ((t.cbToGreen[cb[i]] + t.crToGreen[cr[i]]) >> 14)];
    d[2] = clamp[l + t.crToRed[cr[i]]];
  }
}

void YCbCrToRGB16(const WORD* y, const WORD* cb, const WORD* cr, WORD* d, int count, int step) {
  for (int i = 0; i < count; ++i, d += step) {
    int l = y[i], b = cb[i] - 32768, r = cr[i] - 32768;
    d[0] = WORD(std::clamp(l + ((22970 * r + 8192) >> 14), 0, 65535));
    d[1] = WORD(std::clamp(l + ((-5638 * b - 11700 * r + 8192) >> 14), 0, 65535));
    d[2] = WORD(std::clamp(l + ((29032 * b + 8192) >> 14), 0, 65535));
    // The fourth sample is cleared here, whereas the 8-bit conversion leaves it untouched.
    if (step >= 4) d[3] = 0;
  }
}
