// Small pieces the demo programs share: their command line, the theme beside the program, and
// reading a child's pixel out of a top-level window's picture.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

// The folder of the running program.
inline std::u16string DemoProgramFolder() {
  WCHAR path[4096] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  std::u16string p(path, n);
  size_t slash = p.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string(u".") : p.substr(0, slash);
}

// Reads "[--screenshot <file.png>]"; prints the usage and returns false on anything else.
inline bool DemoParseScreenshot(int argc, char** argv, const char* program, const char*& screenshot) {
  screenshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--screenshot <file.png>]\n", program);
      return false;
    }
  }
  return true;
}

// Pixel as 0xRRGGBB at a client point of a child, in its top-level window's whole-window picture
// (0xFFFFFFFF outside it).
inline DWORD DemoChildPixel(HWND top, HWND child, int x, int y, const std::vector<DWORD>& px, int w, int h) {
  POINT p{x, y};
  MapWindowPoints(child, nullptr, &p, 1);
  RECT wr;
  GetWindowRect(top, &wr);
  int ix = p.x - wr.left, iy = p.y - wr.top;
  if (ix < 0 || iy < 0 || ix >= w || iy >= h) return 0xFFFFFFFF;
  return px[static_cast<size_t>(iy) * static_cast<size_t>(w) + static_cast<size_t>(ix)] & 0xFFFFFF;
}

// Whether every pixel of a region (client coordinates of `window`) in its top-level window's
// whole-window picture lies within `tolerance` of `expected` on each channel; the first pixel off
// is reported on stderr with `what`. The screenshot checks compare a few such flat regions.
inline bool DemoRegionIs(HWND top, HWND window, RECT region, COLORREF expected, int tolerance,
                         const std::vector<DWORD>& px, int w, int h, const char* what) {
  const int want[3] = {GetRValue(expected), GetGValue(expected), GetBValue(expected)};
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      DWORD got = DemoChildPixel(top, window, x, y, px, w, h);
      const int have[3] = {static_cast<int>((got >> 16) & 0xFF), static_cast<int>((got >> 8) & 0xFF),
                           static_cast<int>(got & 0xFF)};
      for (int c = 0; c < 3; ++c)
        if (got == 0xFFFFFFFF || std::abs(have[c] - want[c]) > tolerance) {
          std::fprintf(stderr, "%s: %06X at %d,%d, wanted %02X%02X%02X\n", what, static_cast<unsigned>(got), x, y,
                       want[0], want[1], want[2]);
          return false;
        }
    }
  return true;
}
