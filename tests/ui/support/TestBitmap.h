// Pictures made by the UI tests: 32-bit top-down DIB sections whose pixels the test writes.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "WinReg.h"
#include "windows.h"

// A w x h section; its BGRA pixels, rows from the top, are at *bits.
inline HBITMAP CreateTestDib(int w, int h, DWORD** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<DWORD*>(p);
  return bmp;
}

// The pixel of an opaque colour.
inline DWORD OpaquePixel(COLORREF c) {
  return 0xFF000000u | (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
}
