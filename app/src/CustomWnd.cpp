/*
 * A child window base with an optional strip along one edge that the user can drag. SetEdgeSide
 * picks the edge, OnSize places the strip in client coordinates, and a press on it starts a drag
 * in which a separate tracking window follows the mouse. The drag rectangles are in screen
 * coordinates. BeginEdgeDrag and EndEdgeDrag bracket the life of the tracking window, the mouse
 * capture and m_bDragging.
 */
#include "CustomWnd.h"

#include "DpiScale.h"
#include "SliderTrackingWnd.h"
#include "Win32Utils.h"

IMPLEMENT_DYNAMIC(CCustomWnd, CWnd)

BEGIN_MESSAGE_MAP(CCustomWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {
const DWORD kPaneStyleBit = 0x100;
int StripThickness() { return CDpiScale::ScaleXStep(4); }
}  // namespace

CCustomWnd::CCustomWnd()
    : m_bEdgeEnabled(FALSE), m_nEdgeSide(EdgeTop), m_pTrackingWnd(nullptr), m_bDragging(FALSE) {
  m_rcStrip.SetRectEmpty();
  m_rcTracking.SetRectEmpty();
  m_rcDragLimits.SetRectEmpty();
}

CCustomWnd::~CCustomWnd() {
  if (m_pTrackingWnd) {
    // Covers a window destroyed in mid-drag. The native window has to go before its C++ object.
    if (m_pTrackingWnd->m_hWnd) m_pTrackingWnd->DestroyWindow();
    delete m_pTrackingWnd;
  }
}

BOOL CCustomWnd::Create(LPCTSTR lpszClassName, CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle) {
  RegisterWindowClassOnce(lpszClassName);
  return CWnd::Create(lpszClassName, u"", dwStyle | kPaneStyleBit, rect, pParentWnd, nID);
}

void CCustomWnd::SetEdgeSide(int side) {
  // The strip rectangle is not recomputed here; it follows at the next WM_SIZE.
  m_nEdgeSide = side;
  m_bEdgeEnabled = side != EdgeNone;
}

// Returning TRUE reports the background as erased, so nothing is filled in before painting.
BOOL CCustomWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCustomWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_bEdgeEnabled) return;
  CRect c;
  GetClientRect(&c);
  // With a client width of 200 and a thickness of 4, a right-hand strip spans 196 to 200.
  int t = StripThickness();
  switch (m_nEdgeSide) {
    case EdgeLeft: m_rcStrip.SetRect(c.left, c.top, c.left + t, c.bottom); break;
    case EdgeRight: m_rcStrip.SetRect(c.right - t, c.top, c.right, c.bottom); break;
    case EdgeTop: m_rcStrip.SetRect(c.left, c.top, c.right, c.top + t); break;
    case EdgeBottom: m_rcStrip.SetRect(c.left, c.bottom - t, c.right, c.bottom); break;
    default: break;
  }
}

BOOL CCustomWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT || !m_bEdgeEnabled) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  CPoint point;
  ::GetCursorPos(&point);
  // The cursor position is in screen coordinates, but m_rcStrip is in client coordinates.
  ScreenToClient(&point);
  LPCWSTR cursor = IDC_ARROW;
  if (m_rcStrip.PtInRect(point)) cursor = (m_nEdgeSide == EdgeLeft || m_nEdgeSide == EdgeRight) ? IDC_SIZEWE : IDC_SIZENS;
  ::SetCursor(::LoadCursorW(nullptr, cursor));
  return FALSE;
}

void CCustomWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bEdgeEnabled && !m_bDragging && m_rcStrip.PtInRect(point)) BeginEdgeDrag();
  CWnd::OnLButtonDown(nFlags, point);
}

void CCustomWnd::BeginEdgeDrag() {
  m_bDragging = TRUE;
  // Capture keeps mouse moves and the button release coming when the pointer leaves this window.
  SetCapture();
  CRect r = m_rcStrip;
  ClientToScreen(&r);
  m_pTrackingWnd = new CSliderTrackingWnd;
  m_pTrackingWnd->Create(r, this);
  m_rcTracking = r;
  // The limits start as the strip itself, so the clamps in OnMouseMove hold the tracking window in
  // place until m_rcDragLimits is widened.
  m_rcDragLimits = r;
}

void CCustomWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bDragging) {
    CPoint p;
    ::GetCursorPos(&p);
    const CRect& T = m_rcTracking;
    const CRect& L = m_rcDragLimits;
    int t = StripThickness();
    CRect moved = T;
    if (m_nEdgeSide == EdgeLeft || m_nEdgeSide == EdgeRight) {
      // Centres the bar on the pointer, then clamps it with its width kept. With limits 50 to 300
      // and a width of 4, a pointer at 100 gives 98 to 102, at 10 gives 50 to 54, and at 400 gives
      // 296 to 300.
      int left = p.x - t / 2, right = left + t;
      if (left < L.left) left = L.left, right = L.left + T.Width();
      if (right > L.right) right = L.right, left = L.right - T.Width();
      moved.SetRect(left, T.top, left + T.Width(), T.bottom);
    } else {
      int top = p.y - t / 2, bottom = top + t;
      if (top < L.top) top = L.top, bottom = L.top + T.Height();
      if (bottom > L.bottom) bottom = L.bottom, top = L.bottom - T.Height();
      moved.SetRect(T.left, top, T.right, top + T.Height());
    }
    if (m_pTrackingWnd && m_pTrackingWnd->m_hWnd)
      ::SetWindowPos(m_pTrackingWnd->m_hWnd, HWND_TOPMOST, moved.left, moved.top, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    m_rcTracking = moved;
  }
  CWnd::OnMouseMove(nFlags, point);
}

void CCustomWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bEdgeEnabled && m_bDragging) {
    EndEdgeDrag();
    ::Sleep(20);
  }
  CWnd::OnLButtonUp(nFlags, point);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CCustomWnd::EndEdgeDrag() {
  // The last dragged position is lost here, so code that needs it must read m_rcTracking before
  // this call.
  m_rcTracking.SetRectEmpty();
  if (m_pTrackingWnd) {
    if (m_pTrackingWnd->m_hWnd) m_pTrackingWnd->DestroyWindow();
    delete m_pTrackingWnd;
    m_pTrackingWnd = nullptr;
  }
  // If another window has taken the capture meanwhile, it keeps it.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bDragging = FALSE;
}
