/*
 * Shows a topmost frame of eight corner bars around a screen region and lets the user drag it by
 * the bars. The window is kMargin larger than the region on each side, and OnPaint cuts it down to
 * the bars by setting them as the window region. During a drag OnMoving holds the rectangle within
 * the limits; OnMove then checks the final place, derives the region from it and hands the new
 * corner to the video object under its lock.
 */
#include "capture/MaskWnd.h"

#include <algorithm>

namespace Capture {

IMPLEMENT_DYNAMIC(CMaskWnd, CWnd)

BEGIN_MESSAGE_MAP(CMaskWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_MOVE()
  ON_WM_MOVING()
  ON_WM_SYSCOMMAND()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CMaskWnd::CMaskWnd() = default;

// Destroying the window here, while the object is still a CMaskWnd, lets the last messages reach
// this class's handlers.
CMaskWnd::~CMaskWnd() {
  FreeGdi();
  if (m_hWnd) DestroyWindow();
}

// Handles are nulled once deleted, so Create, OnClose and the destructor can all call this in any
// order.
void CMaskWnd::FreeGdi() {
  for (HGDIOBJ* object : {(HGDIOBJ*)&m_hRegion, (HGDIOBJ*)&m_hGreenPen, (HGDIOBJ*)&m_hWhitePen})
    if (*object) {
      DeleteObject(*object);
      *object = nullptr;
    }
}

// Two bars make each corner, 5 pixels thick. They touch without sharing a pixel, because right and
// bottom are exclusive: for w = 200 the top right pair covers x 195 to 200 and 180 to 195.
void CMaskWnd::ComputeBars(int w, int h, RECT bars[8]) {
  const RECT all[8] = {{0, 0, 5, 20},          {5, 0, 25, 5},          {w - 5, 0, w, 20},     {w - 20, 0, w - 5, 5},
                       {w - 5, h - 20, w, h}, {w - 20, h - 5, w - 5, h}, {0, h - 20, 5, h}, {5, h - 5, 25, h}};
  for (int i = 0; i < 8; ++i) {
    RECT r = all[i];
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    bars[i] = r;
  }
}

// Moves the rectangle back without resizing it: one edge is set and the other follows from w or h.
// Left and right may pass the limit by kMargin, so the region inside can reach the limit itself.
// If w is too large for both sides, the right edge wins, as it is checked last.
void CMaskWnd::AdjustMove(RECT* r, int w, int h, const RECT& lim) {
  if (r->left < lim.left - kMargin) {
    r->left = lim.left - kMargin;
    r->right = r->left + w;
  }
  if (r->left + w > lim.right + kMargin) {
    r->right = lim.right + kMargin;
    r->left = r->right - w;
  }
  if (r->top < lim.top) {
    r->top = lim.top - kMargin;
    r->bottom = r->top + h;
  }
  if (r->top + h > lim.bottom) {
    r->bottom = lim.bottom + kMargin;
    r->top = r->bottom - h;
  }
}

BOOL CMaskWnd::Create(HWND owner, const RECT& region) {
  m_hOwner = owner;
  m_rcRegion = region;
  m_rcWindow = {region.left - kMargin, region.top - kMargin, region.right + kMargin, region.bottom + kMargin};
  LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
  // A second Create would otherwise leak the pens and region of the first.
  FreeGdi();
  m_hGreenPen = CreatePen(PS_SOLID, 1, kBarColour);
  m_hWhitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  if (!m_hGreenPen || !m_hWhitePen) return FALSE;
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, u"maskwnd", WS_POPUP, m_rcWindow, nullptr, 0)) return FALSE;
  m_hRegion = CreateRectRgn(0, 0, 0, 0);
  ComputeBars(m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top, m_bars);
  return TRUE;
}

bool CMaskWnd::HitBar(CPoint point) const {
  for (const RECT& bar : m_bars)
    if (PtInRect(&bar, point)) return true;
  return false;
}

void CMaskWnd::OnPaint() {
  CPaintDC dc(this);
  if (m_hRegion) DeleteObject(m_hRegion);
  m_hRegion = CreateRectRgn(0, 0, 0, 0);
  CRect client;
  GetClientRect(&client);
  // The bars are kept in client coordinates, which is what HitBar compares mouse points with, so
  // they must follow the present size.
  ComputeBars(client.Width(), client.Height(), m_bars);
  HBRUSH green = CreateSolidBrush(m_bPaused ? kPausedColour : kBarColour);
  for (const RECT& bar : m_bars) {
    HRGN piece = CreateRectRgnIndirect(&bar);
    // XOR acts as a union as long as the bars do not overlap, which holds while opposite corners
    // stay apart.
    CombineRgn(m_hRegion, m_hRegion, piece, RGN_XOR);
    DeleteObject(piece);
    FillRect(dc.GetSafeHdc(), &bar, green);
  }
  DeleteObject(green);
  // The window owns the region it is given; a copy goes to it, and only when the bars changed,
  // since setting it with a redraw paints the window again.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  // ERROR means that no region is set yet, so the first paint goes on to set one.
  bool same = ::GetWindowRgn(m_hWnd, current) != ERROR && EqualRgn(current, m_hRegion);
  DeleteObject(current);
  if (!same) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, m_hRegion, nullptr, RGN_COPY);
    ::SetWindowRgn(m_hWnd, shape, TRUE);
  }
}

void CMaskWnd::SetPaused(bool paused) {
  if (paused == m_bPaused) return;
  m_bPaused = paused;
  // No erase is needed, since OnPaint fills the bars completely with the new colour.
  if (m_hWnd) Invalidate(FALSE);
}

void CMaskWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (HitBar(point)) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  CWnd::OnMouseMove(nFlags, point);
}

void CMaskWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The window has no caption, so a press on a bar is turned into a caption press and Windows runs
  // its own move loop.
  if (HitBar(point)) PostMessageW(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  CWnd::OnLButtonDown(nFlags, point);
}

void CMaskWnd::OnLButtonUp(UINT nFlags, CPoint point) { CWnd::OnLButtonUp(nFlags, point); }

void CMaskWnd::OnNcLButtonDown(UINT nHitTest, CPoint point) { CWnd::OnNcLButtonDown(nHitTest, point); }

void CMaskWnd::OnMoving(UINT fwSide, LPRECT pRect) {
  // Windows moves the window to the rectangle as changed here, so the frame stops at the limit
  // during the drag.
  AdjustMove(pRect, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top, m_rcLimits);
  CWnd::OnMoving(fwSide, pRect);
}

void CMaskWnd::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  // MoveWindow below sends WM_MOVE before it returns; the flag ends that nested call and the outer
  // one records the result.
  if (m_bMoving) return;
  CRect now;
  GetWindowRect(&now);
  RECT r = now;
  AdjustMove(&r, r.right - r.left, r.bottom - r.top, m_rcLimits);
  if (r.left != now.left || r.top != now.top) {
    m_bMoving = true;
    MoveWindow(&r, TRUE);
    m_bMoving = false;
  }
  m_rcWindow = r;
  // Takes off the margin that Create added.
  m_rcRegion = {r.left + kMargin, r.top + kMargin, r.right - kMargin, r.bottom - kMargin};
  if (m_pVideo) {
    // Both coordinates change under one lock, so a reader holding it cannot see a new x with an
    // old y.
    EnterCriticalSection(&m_pVideo->m_cs);
    m_pVideo->m_nX = m_rcRegion.left;
    m_pVideo->m_nY = m_rcRegion.top;
    LeaveCriticalSection(&m_pVideo->m_cs);
  }
}

void CMaskWnd::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of the command itself, so they must be masked off before
  // comparing.
  UINT command = nID & 0xFFF0;
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) {
    ::PostMessageW(m_hOwner, WM_SYSCOMMAND, nID, lParam);
    return;
  }
  CWnd::OnSysCommand(nID, lParam);
}

void CMaskWnd::OnClose() {
  FreeGdi();
  CWnd::OnClose();
}

BOOL CMaskWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    // TRUE swallows Enter. Escape returns FALSE, which skips the base class but still lets the
    // message be dispatched.
    if (pMsg->wParam == VK_RETURN) return TRUE;
    if (pMsg->wParam == VK_ESCAPE) return FALSE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

}  // namespace Capture
