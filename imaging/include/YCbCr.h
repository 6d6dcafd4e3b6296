// Full-range BT.601 YCbCr in 14-bit fixed point: tables for 8-bit channels, direct arithmetic
// for 16-bit channels.
#pragma once

#include <cstdint>
#include <vector>

#include "DibTypes.h"

struct RGBToYCbCrTables8 {
  RGBToYCbCrTables8();
  int32_t redY[256], greenY[256], blueY[256];
  int32_t redCb[256], greenCb[256];
  int32_t blueCbRedCr[256];  // shared by blue to Cb and red to Cr
  int32_t greenCr[256], blueCr[256];
};

struct YCbCrToRGBTables8 {
  YCbCrToRGBTables8();
  int32_t crToRed[256], cbToBlue[256], crToGreen[256], cbToGreen[256];
  BYTE clampBlock[768];
  const BYTE* Clamp() const { return clampBlock + 256; }  // indices -256..511
};

struct YCbCrTables16 {
  YCbCrTables16();
  std::vector<int32_t> chroma;  // 65536 entries 8192 i + 536879103
};

// Source pixels blue, green, red bytes; `step` bytes per pixel (4 skips an alpha byte).
void RGBToYCbCr8(const RGBToYCbCrTables8& tables, const BYTE* source, BYTE* y, BYTE* cb, BYTE* cr, int count, int step);
// Source pixels red, green, blue words; `step` words per pixel.
void RGBToYCbCr16(const WORD* source, WORD* y, WORD* cb, WORD* cr, int count, int step);
// Writes blue, green, red bytes; a fourth byte is left unchanged.
void YCbCrToRGB8(const YCbCrToRGBTables8& tables, const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* destination,
                 int count, int step);
// Writes red, green, blue words; with a step of 4 the fourth word becomes 0.
void YCbCrToRGB16(const WORD* y, const WORD* cb, const WORD* cr, WORD* destination, int count, int step);
