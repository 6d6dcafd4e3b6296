// CDpiScale: every size of the user interface is written for 96 dpi and scaled here, exactly
// (v x dpi / 96) or by the steps 1.0, 1.25, 1.5 and 2.0. The screen DPI is read once per process,
// thread-safely, on first use of any member from the display DC (ORVANE_DPI, else 96).
#pragma once

#include <atomic>

#include "WinGdi.h"

class CDpiScale {
 public:
  static int ScaleX(int v) { return (int)((float)DpiX() * (float)v / 96.0f); }
  static int ScaleY(int v) { return (int)((float)DpiY() * (float)v / 96.0f); }
  static double GetScaleStep(int dpi, int base) {
    double r = (double)dpi / (double)base;
    if (r < 1.25) return 1.0;
    if (r < 1.5) return 1.25;
    if (r < 2.0) return 1.5;
    return 2.0;
  }
  static int ScaleXStep(int v) { return (int)(GetScaleStep(DpiX(), 96) * v); }
  static int ScaleYStep(int v) { return (int)(GetScaleStep(DpiY(), 96) * v); }
  static int UnscaleXStep(int v) { return (int)(v / GetScaleStep(DpiX(), 96)); }
  static int UnscaleYStep(int v) { return (int)(v / GetScaleStep(DpiY(), 96)); }
  static int GetDpiStep() {
    int d = DpiY();
    if (d >= 192) return 192;
    if (d >= 144) return 144;
    if (d >= 120) return 120;
    return d;
  }
  static int SelectByDpi(int dpi96Value, int dpi120Value, int dpi144Value, int dpi192Value) {
    int d = GetDpiStep();
    if (d >= 192 && dpi192Value > 0) return dpi192Value;
    if (d >= 144 && dpi144Value > 0) return dpi144Value;
    if (d >= 120 && dpi120Value > 0) return dpi120Value;
    return dpi96Value;
  }
  static int GetScalePercent() {
    int d = GetDpiStep();
    if (d < 120) return 100;
    if (d < 144) return 125;
    if (d < 192) return 150;
    return 200;
  }

  // Test seam: use these values as if they had been read from the screen.
  static void OverrideDpi(int dpiX, int dpiY) {
    EnsureRead();  // a first read later must not undo the override
    s_dpiX.store(dpiX, std::memory_order_relaxed);
    s_dpiY.store(dpiY, std::memory_order_relaxed);
  }

 private:
  static int DpiX() {
    EnsureRead();
    return s_dpiX.load(std::memory_order_relaxed);
  }
  static int DpiY() {
    EnsureRead();
    return s_dpiY.load(std::memory_order_relaxed);
  }
  // Every entry point reads the screen first, once per process; the static's initialisation is
  // what makes it once and thread-safe. Without a screen DC 96 x 96 stays.
  static void EnsureRead() {
    static const bool read = [] {
      HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
      if (dc) {
        s_dpiX.store(GetDeviceCaps(dc, LOGPIXELSX), std::memory_order_relaxed);
        s_dpiY.store(GetDeviceCaps(dc, LOGPIXELSY), std::memory_order_relaxed);
        DeleteDC(dc);
      }
      return true;
    }();
    (void)read;
  }

  static inline std::atomic<int> s_dpiX{96};
  static inline std::atomic<int> s_dpiY{96};
};
