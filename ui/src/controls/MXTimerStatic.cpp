/*
 * Paints one centred line of text on a plain colour. Background and text are put together in an
 * off-screen bitmap and reach the window in a single copy, so no half-drawn state shows. Text that
 * is too wide ends in an ellipsis.
 */
#include "MXTimerStatic.h"

IMPLEMENT_DYNAMIC(CMXTimerStatic, CStatic)

BEGIN_MESSAGE_MAP(CMXTimerStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CMXTimerStatic::CMXTimerStatic() : m_clrText(0), m_clrBk(0), m_pFont(nullptr) {}

CMXTimerStatic::~CMXTimerStatic() = default;

// Answers the reflected colour request. Null for other control types leaves them to the default
// handling, and the stock brush needs no deletion.
HBRUSH CMXTimerStatic::CtlColor(CDC* pDC, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_STATIC) return nullptr;
  pDC->SetTextColor(m_clrText);
  if (m_pFont != nullptr) pDC->SelectObject(m_pFont);
  pDC->SetBkMode(TRANSPARENT);
  return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

void CMXTimerStatic::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  int w = rc.Width(), h = rc.Height();
  // A client area without size has nothing to draw; CPaintDC has still validated it.
  if (w <= 0 || h <= 0) return;
  HDC hDC = dc.GetSafeHdc();
  HDC mem = ::CreateCompatibleDC(hDC);
  HBITMAP bmp = ::CreateCompatibleBitmap(hDC, w, h);
  HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
  HBRUSH bk = ::CreateSolidBrush(m_clrBk);
  ::FillRect(mem, &rc, bk);
  ::DeleteObject(bk);
  HGDIOBJ oldFont = nullptr;
  // oldFont stays null when no usable font is set; the text then uses the DC's default font and
  // nothing is selected back.
  if (m_pFont != nullptr && AfxSafeHandle(m_pFont) != nullptr) oldFont = ::SelectObject(mem, AfxSafeHandle(m_pFont));
  ::SetTextColor(mem, m_clrText);
  // Opaque text cells in the background colour, so they do not show as boxes.
  ::SetBkColor(mem, m_clrBk);
  ::DrawTextW(mem, m_strText, m_strText.GetLength(), &rc,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (oldFont != nullptr) ::SelectObject(mem, oldFont);
  ::BitBlt(hDC, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBmp);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
}
