// CMXButtonCanvas: the off-screen picture a skin button (or the skin static) paints its item into,
// at the item's size with its origin at 0,0; the destructor copies it onto the item's rectangle.
#pragma once

#include "afxwin.h"

class CMXButtonCanvas {
 public:
  // bColorOnColor: stretch mode COLORONCOLOR on the picture. Nothing is made for an empty item.
  CMXButtonCanvas(const DRAWITEMSTRUCT* lpDIS, BOOL bColorOnColor);
  ~CMXButtonCanvas();
  CMXButtonCanvas(const CMXButtonCanvas&) = delete;
  CMXButtonCanvas& operator=(const CMXButtonCanvas&) = delete;

  BOOL IsEmpty() const { return m_cx <= 0 || m_cy <= 0; }
  void Fill(COLORREF clr);

  HDC m_hDC;
  int m_cx;
  int m_cy;

 private:
  HDC m_hTarget;
  POINT m_ptTarget;
  HBITMAP m_hBitmap;
  HGDIOBJ m_hOldBitmap;
};
