// Windows bitmap records the image engine builds on. They come from the GDI stand-in when it
// declares them; until then the engine declares the same layouts itself.
#pragma once

#include <windows.h>

#if __has_include("WinGdi.h")
#include "WinGdi.h"
#endif

#ifndef BI_RGB
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#endif
#ifndef DIB_RGB_COLORS
#define DIB_RGB_COLORS 0
#endif

#if !defined(ORVANE_GDI_HAS_BITMAP_RECORDS) && !__has_include("WinGdi.h")
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;
#endif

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
