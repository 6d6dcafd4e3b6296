// A window's client pixel as the test driver reads it and, while an X screen shows the windows,
// as the server shows it: a scene checked headless is then checked on a display as well.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

#include "GdiXScreen.h"
#include "UserTestDriver.h"

// 0xAARRGGBB of the window's own pixel. On an X screen it waits (the guard only stops a picture
// that never arrives) until the server shows that colour there within `tolerance`, and answers the
// server's colour when it never does, so the caller's check fails on it.
inline DWORD DisplayedPixel(HWND hwnd, int x, int y, int tolerance = 3) {
  const DWORD own = CUserTestDriver::Pixel(hwnd, x, y);
  if (!GdiXScreenAvailable()) return own;
  CUserTestDriver::Present();
  POINT p{x, y};
  ::ClientToScreen(hwnd, &p);
  auto near = [&](DWORD a) {
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((own >> shift) & 0xFF)) > tolerance) return false;
    return true;
  };
  DWORD shown = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    const bool read = GdiXScreenRead(RECT{p.x, p.y, p.x + 1, p.y + 1}, [&](const BYTE* px, ptrdiff_t, const RECT&) {
      shown = 0xFF000000u | (DWORD(px[2]) << 16) | (DWORD(px[1]) << 8) | px[0];
    });
    if (read && near(shown)) return own;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < giveUp);
  return shown;
}
