// CDpiScale: every size of the user interface is written for 96 dpi and scaled here, exactly
// (v x dpi / 96) or by the steps 1.0, 1.25, 1.5 and 2.0. The screen DPI is read once per process,
// on first use from the screen DC (ORVANE_DPI, else 96). Header-only so that the settings layer (below the controls library) can use it.
#pragma once

#include "WinGdi.h"

class CDpiScale {
 public:
  static int ScaleX(int v) {
    EnsureRead();
    return (int)((float)s_dpiX * (float)v / 96.0f);
  }
  static int ScaleY(int v) {
    EnsureRead();
    return (int)((float)s_dpiY * (float)v / 96.0f);
  }
  static double GetScaleStep(int dpi, int base) {
    EnsureRead();
    double r = (double)dpi / (double)base;
    if (r < 1.25) return 1.0;
    if (r < 1.5) return 1.25;
    if (r < 2.0) return 1.5;
    return 2.0;
  }
  static int ScaleXStep(int v) { return (int)(GetScaleStep(s_dpiX, 96) * v); }
  static int ScaleYStep(int v) { return (int)(GetScaleStep(s_dpiY, 96) * v); }
  static int UnscaleXStep(int v) { return (int)(v / GetScaleStep(s_dpiX, 96)); }
  static int UnscaleYStep(int v) { return (int)(v / GetScaleStep(s_dpiY, 96)); }
  static int GetDpiStep() {
    EnsureRead();
    double d = (double)s_dpiY;
    if (d >= 192) return 192;
    if (d >= 144) return 144;
    if (d >= 120) return 120;
    return s_dpiY;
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
    s_dpiX = dpiX;
    s_dpiY = dpiY;
    s_read = true;
  }

 private:
  static void EnsureRead() {
    if (s_read) return;
    // The screen DC of the GDI layer (what GetDC(NULL) gives); without one 96 x 96 stays.
    // Races on first use are harmless: every thread reads the same values.
    HDC dc = GdiCreateScreenDC();
    if (dc) {
      s_dpiX = GetDeviceCaps(dc, LOGPIXELSX);
      s_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
      GdiDeleteSurfaceDC(dc);
    }
    s_read = true;
  }

  static inline bool s_read = false;
  static inline int s_dpiX = 96;
  static inline int s_dpiY = 96;
};
