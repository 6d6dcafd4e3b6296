// Pixel surfaces that device contexts draw on. The window manager owns one surface per top-level
// window (or per off-screen target) and hands out DCs on it for painting a window or its client area.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "WinDef.h"

// The most pixels an image decoder allocates for one picture (512 MB at 32 bits): a declared size
// beyond it is refused before any pixel memory is taken, whatever the file claims.
constexpr int64_t kGdiMaxImagePixels = int64_t(1) << 27;
inline bool GdiImageSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kGdiMaxImagePixels / height;
}

// 32-bit premultiplied BGRA, top-down, rows of Stride() bytes.
class CGdiSurface {
 public:
  // Window surfaces are bounded as a real window system bounds them (an 8K screen fits, 128 MB): a
  // window may be larger, but what lies beyond the largest surface is never drawn.
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t(1) << 25;
  static bool SizeAllowed(int width, int height) {
    return width <= kMaxSide && height <= kMaxSide && (width <= 0 || height <= 0 || width <= kMaxPixels / height);
  }

  CGdiSurface(int width, int height) { Resize(width, height); }
  void Resize(int width, int height) {
    m_width = width > 0 ? (width < kMaxSide ? width : kMaxSide) : 0;
    m_height = height > 0 ? (height < kMaxSide ? height : kMaxSide) : 0;
    if (m_width && m_height > kMaxPixels / m_width) m_height = static_cast<int>(kMaxPixels / m_width);
    // Zeroed on demand: calloc hands a large block out as fresh zero pages, so a surface that is
    // never drawn on (the screen of a produce without windows) takes no memory.
    const size_t bytes = static_cast<size_t>(m_width) * m_height * 4;
    m_pixels.reset(bytes ? static_cast<BYTE*>(std::calloc(bytes, 1)) : nullptr);
    if (!m_pixels) m_width = m_height = 0;
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Stride() const { return m_width * 4; }
  BYTE* Bits() { return m_pixels.get(); }
  const BYTE* Bits() const { return m_pixels.get(); }

 private:
  int m_width = 0;
  int m_height = 0;
  struct FreePixels {
    void operator()(BYTE* p) const { std::free(p); }
  };
  std::unique_ptr<BYTE[], FreePixels> m_pixels;
};

// A DC drawing on `surface`: logical (0,0) maps to `origin` in surface pixels, and drawing is clipped
// to `clip` (a region in surface pixels; null means the whole surface). The DC keeps the surface alive;
// ReleaseDC/DeleteDC frees the DC.
HDC GdiCreateSurfaceDC(std::shared_ptr<CGdiSurface> surface, POINT origin, HRGN clip);
// Frees a DC made by GdiCreateSurfaceDC or GdiCreateScreenDC (ReleaseDC calls it); FALSE for any other DC.
BOOL GdiDeleteSurfaceDC(HDC hdc);
// A DC on the screen surface (GetDC(NULL)), 1920x1080 unless GdiSetScreenSize says otherwise.
HDC GdiCreateScreenDC();
void GdiSetScreenSize(int width, int height);
std::shared_ptr<CGdiSurface> GdiScreenSurface();
