// A small top-down 32-bit DIB selected into a memory DC, for pixel checks.
#pragma once

#include <cstring>
#include <string>

#include "GdiExtras.h"
#include "WinGdi.h"
#include "windows.h"

// Gives the drawing tests a bitmap they can paint through GDI and read back directly. The
// constructor creates a DIB section, selects it into a memory DC and fills it, so drawing on dc()
// lands in the memory behind m_bits. At turns a stored pixel back into a COLORREF, and Map, Count
// and InkBox are built on it. Fill writes the memory itself, so clip regions, mapping and ROP2
// modes don't affect it.
class CCanvas {
 public:
  CCanvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : m_w(w), m_h(h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top, which the y * m_w + x indexing relies on.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    m_bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bmp);
    Fill(fill);
  }
  ~CCanvas() {
    // The bitmap must leave the DC before it can be deleted.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bmp);
  }
  void Fill(COLORREF c) {
    // COLORREF keeps red in the low byte, the DIB keeps blue there: 0x000000FF is stored as
    // 0x00FF0000.
    for (int i = 0; i < m_w * m_h; ++i) m_bits[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  HDC dc() const { return m_dc; }
  DWORD* bits() const { return m_bits; }
  DWORD Raw(int x, int y) const { return m_bits[y * m_w + x]; }
  COLORREF At(int x, int y) const {
    DWORD p = Raw(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // One character per pixel: '#' where the pixel has colour c, '.' elsewhere.
  std::string Map(COLORREF c) const {
    std::string s;
    for (int y = 0; y < m_h; ++y) {
      for (int x = 0; x < m_w; ++x) s += At(x, y) == c ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) n += At(x, y) == c;
    return n;
  }
  // Bounding box of pixels that differ from `background`; empty when none do.
  RECT InkBox(COLORREF background) const {
    // Starts inside out so that the first differing pixel sets all four sides.
    RECT r = {m_w, m_h, 0, 0};
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x)
        if (At(x, y) != background) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x + 1 > r.right) r.right = x + 1;
          if (y + 1 > r.bottom) r.bottom = y + 1;
        }
    if (r.right == 0) r = {0, 0, 0, 0};
    return r;
  }
  int w() const { return m_w; }
  int h() const { return m_h; }

 private:
  int m_w, m_h;
  HBITMAP m_bmp = nullptr;
  DWORD* m_bits = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};
