// Small pieces the editor's tests share: a picture file written pixel by pixel, and the
// application's loop over what is queued.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"

// A 24-bit bottom-up BMP whose pixel (x, y), y from the top, has the colour colourAt gives.
inline bool WriteBmp24(const std::string& path, int width, int height, const std::function<COLORREF(int, int)>& colourAt) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> file(54 + size_t(stride) * height, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  file[26] = 1, file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &file[54 + size_t(height - 1 - y) * stride + x * 3];
      const COLORREF colour = colourAt(x, y);
      p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
    }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
  return fclose(f) == 0 && written;
}

// The application's loop as the program runs it (PreTranslateMessage of the window chain first)
// over what is queued, without waiting: an idle loop would move the test clock on to its next timer.
inline void PumpQueuedMessages() {
  MSG msg;
  for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) break;
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}
