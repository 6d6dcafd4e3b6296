#include "MXCheckButton.h"

IMPLEMENT_DYNAMIC(CMXCheckButton, CButton)

BEGIN_MESSAGE_MAP(CMXCheckButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CMXCheckButton::CMXCheckButton()
    : m_clrBk(0), m_bChecked(FALSE) {}

CMXCheckButton::~CMXCheckButton() = default;

void CMXCheckButton::SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrBk,
                              const CString& strText) {
  m_strip.Set(hBitmap, szImage, nStateCount, bHorizontal);
  m_clrBk = clrBk;
  m_strText = strText;
}

void CMXCheckButton::SetCheck(BOOL bCheck) {
  m_bChecked = bCheck;
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CMXCheckButton::PreSubclassWindow() {
  CMXButtonTracker::MakeOwnerDraw(this);
  CButton::PreSubclassWindow();
}

BOOL CMXCheckButton::PreTranslateMessage(MSG* pMsg) {
  CMXButtonTracker::FoldDoubleClick(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

BOOL CMXCheckButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CMXCheckButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CRect rc(lpDIS->rcItem);
  int w = rc.Width(), h = rc.Height();
  if (w <= 0 || h <= 0) return;
  HDC hDC = lpDIS->hDC;
  HDC mem = ::CreateCompatibleDC(hDC);
  HBITMAP bmp = ::CreateCompatibleBitmap(hDC, w, h);
  HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
  ::SetStretchBltMode(mem, COLORONCOLOR);
  RECT local{0, 0, w, h};
  HBRUSH bk = ::CreateSolidBrush(m_clrBk);
  ::FillRect(mem, &local, bk);
  ::DeleteObject(bk);
  int state = (m_bChecked && m_strip.StateCount() >= 2) ? 1 : 0;
  CSize s = m_strip.StateSize();
  int x = (w - s.cx) / 2, y = (h - s.cy) / 2;
  m_strip.Draw(mem, state, RECT{x, y, x + s.cx, y + s.cy});
  ::BitBlt(hDC, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBmp);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
}

void CMXCheckButton::OnLButtonDown(UINT, CPoint) {
  m_tracker.BeginPress(this);
  Invalidate(TRUE);
}

void CMXCheckButton::OnLButtonUp(UINT, CPoint point) {
  if (m_tracker.EndPress(this, point) == CMXButtonTracker::Click) {
    m_bChecked = TRUE;  // a click never clears it
    MXPostButtonClick(this);
  }
  Invalidate(TRUE);
  Default();
}

void CMXCheckButton::OnMouseMove(UINT, CPoint) {
  m_tracker.TrackMouse(this);
  Default();
}

void CMXCheckButton::OnMouseHover(UINT, CPoint) {
  m_tracker.Hover(this, FALSE);
}

void CMXCheckButton::OnMouseLeave() {
  m_tracker.Leave(this, FALSE);
}
