/*
 * An owner-drawn button that latches: a completed click sets the checked state and posts a click
 * notice, and it stays set until SetCheck(FALSE). The mouse handlers pass press, hover and leave
 * to m_tracker, and DrawItem paints the picture that matches m_bChecked.
 */
#include "MXCheckButton.h"

#include "MXButtonCanvas.h"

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

// Reporting the erase as done avoids flicker; DrawItem fills the background itself.
BOOL CMXCheckButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CMXCheckButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;
  canvas.Fill(m_clrBk);
  // A strip with a single picture keeps showing state 0 even while checked, so state 1 is never
  // asked of it.
  int state = (m_bChecked && m_strip.StateCount() >= 2) ? 1 : 0;
  m_strip.DrawCentred(mem, state, w, h);
}

void CMXCheckButton::OnLButtonDown(UINT, CPoint) {
  m_tracker.BeginPress(this);
  Invalidate(TRUE);
}

void CMXCheckButton::OnLButtonUp(UINT, CPoint point) {
  // Other release results leave the check state alone and post nothing; the repaint below still
  // removes the pressed look.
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
