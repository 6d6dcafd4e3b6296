/*
 * Draws a progress bar flat in theme colours, while the base control keeps the range and position.
 * WindowProc lets the base handle each change and then invalidates the control. Draw paints
 * border, track and bar, for WM_PAINT and WM_PRINTCLIENT alike.
 */
#include "XTPProgressCtrl.h"

#include "ToolkitPrivate.h"

IMPLEMENT_DYNAMIC(CXTPProgressCtrl, CProgressCtrl)

BEGIN_MESSAGE_MAP(CXTPProgressCtrl, CProgressCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CXTPProgressCtrl::SetTheme(XTPControlTheme nTheme) {
  if (nTheme != xtpControlThemeVisualStudio2015 && nTheme != xtpControlThemeDefault)
    XTPTrace("progress theme %d drawn with the Visual Studio 2015 look", (int)nTheme);
  m_nTheme = nTheme;
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return TRUE;
}

COLORREF CXTPProgressCtrl::SetBarColor(COLORREF clrBar) {
  COLORREF old = m_clrBar;
  m_clrBar = clrBar;
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return old;
}

COLORREF CXTPProgressCtrl::SetBkColor(COLORREF clrBack) {
  COLORREF old = m_clrBack;
  m_clrBack = clrBack;
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return old;
}

COLORREF CXTPProgressCtrl::GetDrawnBarColor() const {
  // The default is resolved at each call, so an unset bar colour follows the theme's current
  // accent.
  return m_clrBar == CLR_DEFAULT ? XTPGetThemeColors().clrAccent : m_clrBar;
}

// Scales the position to the area inside the 1-pixel border. With a range of 0 to 200, position 50
// and an inner width of 98, the bar is 98 * 50 / 200 = 24 pixels wide. An empty or reversed range
// gives no bar.
CRect CXTPProgressCtrl::GetBarRect() const {
  CRect rc;
  GetClientRect(&rc);
  rc.DeflateRect(1, 1);
  int lower = 0, upper = 100;
  GetRange(lower, upper);
  int pos = GetPos();
  // Computed in 64 bits because the difference of two int limits, and its product with the width,
  // can exceed an int.
  long long span = (long long)upper - lower;
  long long done = span > 0 ? (long long)pos - lower : 0;
  if (done < 0) done = 0;
  if (span > 0 && done > span) done = span;
  BOOL bVertical = (GetStyle() & PBS_VERTICAL) != 0;
  if (bVertical) {
    int h = span > 0 ? (int)(rc.Height() * done / span) : 0;
    // A vertical bar grows upwards from the bottom edge.
    rc.top = rc.bottom - h;
  } else {
    int w = span > 0 ? (int)(rc.Width() * done / span) : 0;
    rc.right = rc.left + w;
  }
  return rc;
}

LRESULT CXTPProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    Draw(CDC::FromHandle((HDC)wParam));
    return 0;
  }
  // The base class goes first so that the repaint sees the new position, range or enabled state.
  LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    case WM_ENABLE:
      if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) Invalidate(FALSE);
      break;
    default: break;
  }
  return result;
}

void CXTPProgressCtrl::Draw(CDC* pDC) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, c.clrBorder);
  CRect rcTrack = rc;
  rcTrack.DeflateRect(1, 1);
  pDC->FillSolidRect(&rcTrack, m_clrBack == CLR_DEFAULT ? c.clrEditBack : m_clrBack);
  CRect rcBar = GetBarRect();
  if (!rcBar.IsRectEmpty()) pDC->FillSolidRect(&rcBar, IsWindowEnabled() ? GetDrawnBarColor() : c.clrTextDisabled);
}

void CXTPProgressCtrl::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

// Draw covers the whole client area, so a separate erase would only flicker.
BOOL CXTPProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }
