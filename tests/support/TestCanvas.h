// A w x h 32-bit top-down surface selected into a memory DC and filled with one colour, for
// painting tests that read back pixels.
#pragma once

#include "afxwin.h"

class CTestCanvas {
 public:
  CTestCanvas(int w, int h, COLORREF fill) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc.Attach(CreateCompatibleDC(nullptr));
    m_old = SelectObject(dc.GetSafeHdc(), m_bitmap);
    dc.FillSolidRect(0, 0, w, h, fill);
  }
  ~CTestCanvas() {
    SelectObject(dc.GetSafeHdc(), m_old);
    dc.DeleteDC();
    DeleteObject(m_bitmap);
  }
  CTestCanvas(const CTestCanvas&) = delete;
  CTestCanvas& operator=(const CTestCanvas&) = delete;

  COLORREF At(int x, int y) { return dc.GetPixel(x, y); }

  CDC dc;

 private:
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};
