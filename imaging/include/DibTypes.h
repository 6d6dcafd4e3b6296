// Windows bitmap records the image engine builds on, from the GDI stand-in, and the engine's own
// private compression markers.
#pragma once

#include <windows.h>

#include "WinGdi.h"

static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The private biCompression markers of the engine's own layouts; GDI refuses all three.
#define BI_DIB_GREY16 1000L
#define BI_DIB_16BPC 1001L
#define BI_DIB_ALIGNED32 1002L

// DIB format codes (GetDIBFormatCode).
enum : int {
  DIB_FORMAT_NONE = 0,
  DIB_FORMAT_RGB555 = 37,
  DIB_FORMAT_BGR24 = 40,
  DIB_FORMAT_RGBA64 = 48,
  DIB_FORMAT_GREY1 = 65,
  DIB_FORMAT_GREY4 = 68,
  DIB_FORMAT_GREY8 = 72,
  DIB_FORMAT_GREY16 = 80,
  DIB_FORMAT_PAL1 = 129,
  DIB_FORMAT_PAL4 = 132,
  DIB_FORMAT_PAL8 = 136,
  DIB_FORMAT_BGRA32 = 296,
};

// Progress of image operations: (caller data, rows done, rows in all); 0 asks to stop.
typedef int (*DIBProgressCallback)(void* data, int done, int total);

// Windows MulDiv: 64-bit intermediate, halves rounded away from zero, -1 on a zero divisor or
// a result outside 32 bits.
int DibMulDiv(int number, int numerator, int denominator);
