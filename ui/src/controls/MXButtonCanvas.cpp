/*
 * Gives owner-draw code an off-screen bitmap of the item's size and copies it to the target in the
 * destructor, so the item appears in one step without flicker. Drawing uses coordinates from (0,
 * 0), whatever the item's position in the target.
 */
#include "MXButtonCanvas.h"

CMXButtonCanvas::CMXButtonCanvas(const DRAWITEMSTRUCT* lpDIS, BOOL bColorOnColor)
    : m_hDC(nullptr),
      m_cx(lpDIS->rcItem.right - lpDIS->rcItem.left),
      m_cy(lpDIS->rcItem.bottom - lpDIS->rcItem.top),
      m_hTarget(lpDIS->hDC),
      m_ptTarget{lpDIS->rcItem.left, lpDIS->rcItem.top},
      m_hBitmap(nullptr),
      m_hOldBitmap(nullptr) {
  if (IsEmpty()) return;
  m_hDC = ::CreateCompatibleDC(m_hTarget);
  m_hBitmap = ::CreateCompatibleBitmap(m_hTarget, m_cx, m_cy);
  m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
  if (bColorOnColor) ::SetStretchBltMode(m_hDC, COLORONCOLOR);
}

CMXButtonCanvas::~CMXButtonCanvas() {
  // An empty item never got a DC or bitmap, so there is nothing to copy or free.
  if (IsEmpty()) return;
  ::BitBlt(m_hTarget, m_ptTarget.x, m_ptTarget.y, m_cx, m_cy, m_hDC, 0, 0, SRCCOPY);
  ::SelectObject(m_hDC, m_hOldBitmap);
  ::DeleteObject(m_hBitmap);
  ::DeleteDC(m_hDC);
}

void CMXButtonCanvas::Fill(COLORREF clr) {
  RECT rc{0, 0, m_cx, m_cy};
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, &rc, brush);
  ::DeleteObject(brush);
}
