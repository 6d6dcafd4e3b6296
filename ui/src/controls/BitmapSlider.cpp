/*
 * A slider drawn as a two-tone bar with a triangular thumb and a label. ValueToPixel and
 * PixelToValue translate between m_nPos and the client area, using the width stored by
 * SetChannelBitmaps, so that call has to come before painting or dragging makes sense. Mouse and
 * keyboard input change m_nPos, repaint and post WM_BITMAPSLIDER_MOVED to the parent, while SetPos
 * only repaints.
 */
#include "BitmapSlider.h"

#include <climits>
#include <cmath>

#include "DpiScale.h"
#include "LightenColor.h"
#include "MemDC2.h"
#include "gdiplus.h"

IMPLEMENT_DYNAMIC(CBitmapSlider, CStatic)

BEGIN_MESSAGE_MAP(CBitmapSlider, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapSlider::CBitmapSlider()
    : m_bBorder(FALSE),
      m_bBorderClosed(FALSE),
      m_nMax(100),
      m_nMin(0),
      m_nPos(0),
      m_nPage(20),
      m_rect(0, 0, 0, 0),
      m_nWidth(0),
      m_nHeight(0),
      m_nThumbWidth(0),
      m_nThumbHeight(0),
      m_nMarginLeft(0),
      m_nMarginRight(0),
      m_nMarginTop(0),
      m_nMarginBottom(0),
      m_bLButtonDown(FALSE),
      m_bFocus(FALSE),
      m_bEnable(TRUE),
      m_nStyle(0),
      m_bVertical(FALSE),
      m_bDrawFocusRect(TRUE) {}

CBitmapSlider::~CBitmapSlider() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CBitmapSlider::SetChannelBitmaps(UINT nChannelID, UINT, BOOL, COLORREF, int, int) {
  if (nChannelID != 0) return FALSE;
  CRect rc;
  // The size is measured at the time of the call, so the window must exist, and a resize calls for
  // another call.
  GetClientRect(&rc);
  m_nWidth = rc.Width();
  m_nHeight = rc.Height();
  return TRUE;
}

BOOL CBitmapSlider::SetThumbBitmaps(UINT nThumbID, UINT, BOOL, COLORREF, int, int) {
  if (nThumbID != 0) return FALSE;
  CRect rc;
  GetClientRect(&rc);
  m_nThumbWidth = CDpiScale::ScaleX(13);
  // The thumb takes a third of the client height, so this too has to follow a resize.
  m_nThumbHeight = rc.Height() / 3;
  return TRUE;
}

void CBitmapSlider::SetMargins(int nLeft, int nTop, int nRight, int nBottom) {
  m_nMarginLeft = nLeft;
  m_nMarginTop = nTop;
  m_nMarginRight = nRight;
  m_nMarginBottom = nBottom;
}

int CBitmapSlider::SetPageSize(int nSize) {
  int nOld = m_nPage;
  m_nPage = nSize;
  return nOld;
}

int CBitmapSlider::Clamp(int nValue) const {
  if (nValue < m_nMin) return m_nMin;
  if (nValue > m_nMax) return m_nMax;
  return nValue;
}

void CBitmapSlider::SetPos(int nPos) {
  // Clamps to the range in force now, so set the range first. The parent is not notified, which
  // lets it call this from its own handler for the moved message without a loop.
  m_nPos = Clamp(nPos);
  if (::IsWindow(m_hWnd)) Invalidate();
}

void CBitmapSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
  m_nMin = nMin;
  m_nMax = nMax;
  if (bRedraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CBitmapSlider::SetStyle(int nStyle, BOOL bVertical) {
  m_nStyle = nStyle;
  m_bVertical = bVertical;
}

void CBitmapSlider::SetDrawFocusRect(BOOL bDraw, BOOL bRedraw) {
  m_bDrawFocusRect = bDraw;
  if (bRedraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CBitmapSlider::EnableSlider(BOOL bEnable) {
  m_bEnable = bEnable ? TRUE : FALSE;
  // Disabling in mid-drag must end the drag here, because OnLButtonUp returns early on a disabled
  // slider and would not release the capture.
  if (!m_bEnable && m_bLButtonDown) {
    m_bLButtonDown = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  if (::IsWindow(m_hWnd)) Invalidate();
}

int CBitmapSlider::ValueToPixel(int nValue) const {
  // Working in double keeps the subtraction of extreme limits from overflowing an int.
  double dblExtent = (double)m_nWidth - m_nMarginRight - m_nMarginLeft;
  double dblRange = (double)m_nMax - m_nMin;
  // One value or no room: nothing to divide by.
  if (dblRange == 0.0 || dblExtent <= 0.0) return m_nMarginLeft;
  // With width 220, margins of 10 and a range of 0 to 100, the value 25 lands at 10 + 0.25 * 200 =
  // 60.
  return m_nMarginLeft + (int)std::trunc(((double)nValue - m_nMin) / dblRange * dblExtent);
}

int CBitmapSlider::PixelToValue(int x) const {
  double dblExtent = (double)m_nWidth - m_nMarginRight - m_nMarginLeft;
  if (dblExtent <= 0.0) return m_nMin;
  // The inverse mapping, truncated: in the same example pixel 60 gives 25, and so does 61 (25.5
  // before truncation).
  double v = std::trunc(((double)x - m_nMarginLeft) / dblExtent * ((double)m_nMax - m_nMin) + m_nMin);
  // Converting a double outside the int range is undefined, so it is limited before the cast.
  if (v > (double)INT_MAX) return INT_MAX;
  if (v < (double)INT_MIN) return INT_MIN;
  return (int)v;
}

void CBitmapSlider::PostMoved() {
  HWND hParent = ::GetParent(m_hWnd);
  // Posted rather than sent, so the input handler finishes first; the position travels in the
  // message as it was at this moment.
  if (hParent) ::PostMessageW(hParent, WM_BITMAPSLIDER_MOVED, (WPARAM)GetDlgCtrlID(), (LPARAM)m_nPos);
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CBitmapSlider::OnEraseBkgnd(CDC*) { return TRUE; }

void CBitmapSlider::OnPaint() {
  CPaintDC dc(this);
  GetClientRect(&m_rect);
  {
    // The inner block ends the life of memDC before that of dc, on which it was built.
    CMemDC2 memDC(&dc, &m_rect, FALSE);
    int v = ValueToPixel(m_nPos);
    {
      // Each Graphics object lives in its own block so that it is gone before plain GDI calls use
      // the same device context.
      Gdiplus::Graphics graphics(memDC.m_hDC);
      Gdiplus::SolidBrush dark(Gdiplus::Color(255, 0x93, 0x93, 0x93));
      graphics.FillRectangle(&dark, v, m_rect.top, m_rect.right - v, m_rect.Height());
      Gdiplus::SolidBrush light(Gdiplus::Color(255, 0xC7, 0xC7, 0xC7));
      graphics.FillRectangle(&light, 0, m_rect.top, v, m_rect.Height());
    }
    {
      Gdiplus::Graphics graphics(memDC.m_hDC);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
      const int b = m_rect.bottom;
      const int half = m_nThumbWidth / 2;
      // The tip points up at the value's pixel and the base lies on the bottom edge; a thumb 13
      // wide reaches 6 pixels to either side.
      Gdiplus::Point triangle[3] = {Gdiplus::Point(v - half, b), Gdiplus::Point(v, b - m_nThumbHeight),
                                    Gdiplus::Point(v + half, b)};
      Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
      graphics.FillPolygon(&black, triangle, 3);
    }
    if (m_bBorder) {
      memDC.MoveTo(m_rect.right - 1, m_rect.top);
      memDC.LineTo(m_rect.left, m_rect.top);
      memDC.LineTo(m_rect.left, m_rect.bottom - 1);
      if (m_bBorderClosed) {
        memDC.LineTo(m_rect.right - 1, m_rect.bottom - 1);
        memDC.LineTo(m_rect.right - 1, m_rect.top);
      } else {
        // LineTo leaves out its end point, so the open border runs to m_rect.right to cover the
        // last column, and the right side stays undrawn.
        memDC.LineTo(m_rect.right, m_rect.bottom - 1);
      }
    }
    GetClientRect(&m_rect);
    memDC.SetBkMode(TRANSPARENT);
    HGDIOBJ hOldFont = memDC.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    if (!m_bEnable) memDC.SetTextColor(LightenColor(memDC.GetTextColor(), 100));
    int nLabelHeight = CDpiScale::ScaleY(20) < m_rect.Height() ? CDpiScale::ScaleY(20) : m_rect.Height();
    CRect rcLabel(m_rect.left + CDpiScale::ScaleX(2), m_rect.top + CDpiScale::ScaleY(2),
                  m_rect.right + CDpiScale::ScaleX(2), m_rect.top + nLabelHeight);
    memDC.DrawText(m_strLabel, &rcLabel, DT_SINGLELINE | DT_TOP | DT_LEFT);
    memDC.SelectObject(hOldFont);
  }
}

void CBitmapSlider::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bEnable) return;
  // Capture keeps the moves and the release coming when the pointer leaves the window.
  SetCapture();
  SetFocus();
  m_bLButtonDown = TRUE;
  // With the button flag already set, this moves the thumb to the clicked point at once.
  OnMouseMove(nFlags, point);
  Invalidate();
  CStatic::OnLButtonDown(nFlags, point);
}

void CBitmapSlider::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bEnable) return;
  if (m_bLButtonDown) {
    int x = point.x;
    if (x > m_nWidth - m_nMarginRight) x = m_nWidth - m_nMarginRight;
    if (x < m_nMarginLeft) x = m_nMarginLeft;
    // Compared in pixels, so a move that leaves the thumb where it is posts nothing.
    if (x != ValueToPixel(m_nPos)) {
      m_nPos = Clamp(PixelToValue(x));
      Invalidate();
      PostMoved();
    }
  }
  CStatic::OnMouseMove(nFlags, point);
}

void CBitmapSlider::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_bEnable) return;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bLButtonDown = FALSE;
  Invalidate();
  // Posted even if the position did not change, so the parent gets a final value at the end of
  // each drag.
  PostMoved();
  CStatic::OnLButtonUp(nFlags, point);
}

void CBitmapSlider::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_bEnable) return;
  // The wider type lets a page step near the int limits go past them before the clamp below.
  long long v = m_nPos;
  BOOL bKnown = TRUE;
  switch (nChar) {
    case VK_PRIOR: v += m_nPage; break;
    case VK_NEXT: v -= m_nPage; break;
    case VK_END: v = m_nMax; break;
    case VK_HOME: v = m_nMin; break;
    case VK_RIGHT:
    case VK_UP: v += 1; break;
    case VK_LEFT:
    case VK_DOWN: v -= 1; break;
    default: bKnown = FALSE; break;
  }
  if (bKnown) {
    if (v < m_nMin) v = m_nMin;
    if (v > m_nMax) v = m_nMax;
    m_nPos = (int)v;
    Invalidate();
    PostMoved();
  }
  CStatic::OnKeyDown(nChar, nRepCnt, nFlags);
}

UINT CBitmapSlider::OnGetDlgCode() {
  // While Tab is down the default answer lets the dialog move the focus; otherwise all keys are
  // claimed, so the arrows reach OnKeyDown.
  if (::GetKeyState(VK_TAB) < 0) return CStatic::OnGetDlgCode();
  return DLGC_WANTALLKEYS;
}

void CBitmapSlider::OnSetFocus(CWnd* pOldWnd) {
  m_bFocus = TRUE;
  CStatic::OnSetFocus(pOldWnd);
  Invalidate();
}

void CBitmapSlider::OnKillFocus(CWnd* pNewWnd) {
  m_bFocus = FALSE;
  CStatic::OnKillFocus(pNewWnd);
  Invalidate();
}

int CBitmapSlider::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CStatic::OnCreate(lpCreateStruct); }

void CBitmapSlider::OnDestroy() {
  CStatic::OnDestroy();
  // The flat drawing keeps no GDI objects of its own.
}
