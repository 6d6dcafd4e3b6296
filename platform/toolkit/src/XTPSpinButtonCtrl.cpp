/*
 * Paints a spin control in flat theme colours while the base class still receives the mouse
 * messages and does the stepping. The mouse handlers keep m_nHot and m_nPressed, where 0 is no
 * button, 1 is up or right and 2 is down or left, and invalidate the window. Draw turns that state
 * into pixels for both WM_PAINT and WM_PRINTCLIENT.
 */
#include "XTPSpinButtonCtrl.h"

#include "ToolkitPrivate.h"

IMPLEMENT_DYNAMIC(CXTPSpinButtonCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CXTPSpinButtonCtrl, CSpinButtonCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

BOOL CXTPSpinButtonCtrl::SetTheme(XTPControlTheme nTheme) {
  if (nTheme != xtpControlThemeVisualStudio2015 && nTheme != xtpControlThemeDefault)
    XTPTrace("spin theme %d drawn with the Visual Studio 2015 look", (int)nTheme);
  m_nTheme = nTheme;
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return TRUE;
}

int CXTPSpinButtonCtrl::ButtonFromPoint(CPoint point) const {
  CRect rc;
  GetClientRect(&rc);
  if (!rc.PtInRect(point)) return 0;
  // The split must match the one in Draw. With a width of 17 the middle is 8, so x from 0 to 7
  // gives button 2 and x from 8 gives button 1.
  if (IsHorizontal()) return point.x >= rc.left + rc.Width() / 2 ? 1 : 2;
  return point.y < rc.top + rc.Height() / 2 ? 1 : 2;
}

LRESULT CXTPSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    Draw(CDC::FromHandle((HDC)wParam));
    return 0;
  }
  LRESULT result = CSpinButtonCtrl::WindowProc(message, wParam, lParam);
  // Draw picks its colours from the enabled state, so a change of it needs a repaint.
  if (message == WM_ENABLE && ::IsWindow(m_hWnd)) Invalidate(FALSE);
  return result;
}

void CXTPSpinButtonCtrl::Draw(CDC* pDC) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CRect rc;
  GetClientRect(&rc);
  BOOL bEnabled = IsWindowEnabled();
  CRect halves[2] = {rc, rc};  // [0] up/right, [1] down/left
  if (IsHorizontal()) {
    halves[1].right = rc.left + rc.Width() / 2;
    halves[0].left = halves[1].right;
  } else {
    halves[0].bottom = rc.top + rc.Height() / 2;
    halves[1].top = halves[0].bottom;
  }
  for (int i = 0; i < 2; ++i) {
    int button = i + 1;
    CRect r = halves[i];
    // The pressed look also needs the pointer over the button, so dragging off it while holding
    // the mouse shows it released.
    BOOL bPressed = bEnabled && m_nPressed == button && m_nHot == button;
    BOOL bHot = bEnabled && m_nHot == button;
    pDC->FillSolidRect(&r, c.clrBorder);
    CRect face = r;
    face.DeflateRect(1, 1);
    pDC->FillSolidRect(&face, bPressed ? c.clrFacePressed : bHot ? c.clrFaceHot : c.clrFace);
    COLORREF arrow = !bEnabled ? c.clrTextDisabled : bHot ? c.clrTextHot : c.clrText;
    CPoint mid = face.CenterPoint();
    // A small filled triangle, 3 rows high.
    for (int k = 0; k < 3; ++k) {
      int len = 1 + 2 * k;
      if (IsHorizontal()) {
        int x = button == 1 ? mid.x - 1 + k : mid.x + 1 - k;
        pDC->FillSolidRect(x, mid.y - k, 1, len, arrow);
      } else {
        // Row k is 1 + 2k pixels wide, giving 1, 3 and 5. Button 1 places them from mid.y - 1
        // downwards, so the tip is on top; button 2 mirrors this.
        int y = button == 1 ? mid.y - 1 + k : mid.y + 1 - k;
        pDC->FillSolidRect(mid.x - k, y, len, 1, arrow);
      }
    }
  }
}

void CXTPSpinButtonCtrl::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

BOOL CXTPSpinButtonCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPSpinButtonCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CSpinButtonCtrl::OnMouseMove(nFlags, point);
  // A TME_LEAVE request ends once WM_MOUSELEAVE is delivered, so OnMouseLeave clears the flag and
  // the next move asks again.
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  int hot = ButtonFromPoint(point);
  if (hot != m_nHot) {
    m_nHot = hot;
    Invalidate(FALSE);
  }
}

void CXTPSpinButtonCtrl::OnMouseLeave() {
  m_bTracking = FALSE;
  Default();
  if (m_nHot != 0) {
    m_nHot = 0;
    Invalidate(FALSE);
  }
}

void CXTPSpinButtonCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  m_nPressed = ButtonFromPoint(point);
  m_nHot = m_nPressed;
  Invalidate(FALSE);
  CSpinButtonCtrl::OnLButtonDown(nFlags, point);
}

void CXTPSpinButtonCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  CSpinButtonCtrl::OnLButtonUp(nFlags, point);
  m_nPressed = 0;
  // The base class may notify the parent during the call above, and a handler there can destroy
  // this window.
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CXTPSpinButtonCtrl::OnCaptureChanged(CWnd* pWnd) {
  CSpinButtonCtrl::OnCaptureChanged(pWnd);
  // Losing the capture ends a press even if no button-up message arrives.
  if (m_nPressed != 0) {
    m_nPressed = 0;
    Invalidate(FALSE);
  }
}
