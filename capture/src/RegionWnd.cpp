// The region window: layout of its handles, its shape and painting, hit testing that hands the
// drag to the system's move and size loop, and the sizing and moving rules applied in that loop.
#include "capture/RegionWnd.h"

#include <cmath>

#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CRegionWnd, CWnd)

BEGIN_MESSAGE_MAP(CRegionWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZING()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

namespace {

// Zero or negative extents count as empty, which covers the all-zero rectangle LayoutHandles
// stores for a handle that does not fit.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Normalised(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Right and bottom are exclusive, as in GDI, so a line one pixel high at y needs bottom y + 1. The
// region is changed in place, and a degenerate rectangle adds nothing.
void AddRect(HRGN region, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  HRGN part = CreateRectRgn(left, top, right, bottom);
  CombineRgn(region, region, part, RGN_OR);
  DeleteObject(part);
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2, which matters for coordinates
// left of or above the primary monitor.
int Trunc(double v) { return (int)v; }

}  // namespace

CRegionWnd::CRegionWnd() = default;

// m_hGiven is the window's private copy of the last shape, separate from the region handed to the
// system, so it has to be freed here.
CRegionWnd::~CRegionWnd() {
  ReleaseResources();
  if (m_hGiven) DeleteObject(m_hGiven);
}

// Runs from both OnClose and the destructor, so each handle is nulled once freed and a second call
// finds nothing to do.
void CRegionWnd::ReleaseResources() {
  if (m_hMoveDC) {
    // The original bitmap goes back first, because a bitmap still selected into a DC cannot be
    // deleted by the loop below.
    SelectObject(m_hMoveDC, m_hOldMove);
    DeleteDC(m_hMoveDC);
    m_hMoveDC = nullptr;
  }
  if (m_hResizeDC) {
    SelectObject(m_hResizeDC, m_hOldResize);
    DeleteDC(m_hResizeDC);
    m_hResizeDC = nullptr;
  }
  for (HGDIOBJ* object : {(HGDIOBJ*)&m_hMoveBitmap, (HGDIOBJ*)&m_hResizeBitmap, (HGDIOBJ*)&m_hRegion, (HGDIOBJ*)&m_hPen})
    if (*object) {
      DeleteObject(*object);
      *object = nullptr;
    }
}

BOOL CRegionWnd::Create(CWnd* owner, const RECT* rect) {
  m_hOwner = owner ? owner->GetSafeHwnd() : nullptr;
  if (rect) m_rcCreate = *rect;
  LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
  // The pen exists before the window does, since OnPaint draws the outline with it.
  m_hPen = CreatePen(PS_DASH, 1, kOutline);
  if (!m_hPen) return FALSE;
  return CreateEx(WS_EX_TOPMOST, cls, u"regionwnd", WS_POPUP, m_rcCreate, owner, 0);
}

// Returning -1 makes window creation fail. Bitmaps loaded before the failure stay in their members
// until ReleaseResources frees them.
int CRegionWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  HINSTANCE instance = AfxGetResourceHandle();
  m_hMoveBitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_MOVE_HANDLE));
  m_hResizeBitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_RESIZE_HANDLE));
  if (!m_hMoveBitmap || !m_hResizeBitmap) return -1;
  HDC screen = ::GetDC(nullptr);
  m_hMoveDC = CreateCompatibleDC(screen);
  m_hResizeDC = CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  m_hOldMove = SelectObject(m_hMoveDC, m_hMoveBitmap);
  m_hOldResize = SelectObject(m_hResizeDC, m_hResizeBitmap);
  // The bitmap sizes must be known by the first WM_SIZE, which follows WM_CREATE, because OnSize
  // lays out the handles from them.
  GetObjectW(m_hMoveBitmap, sizeof m_bmMove, &m_bmMove);
  GetObjectW(m_hResizeBitmap, sizeof m_bmResize, &m_bmResize);
  m_nMoveWidth = m_bmMove.bmWidth;
  m_nResizeWidth = m_bmResize.bmWidth;
  // The move handle's visible pixels, row by row; the picture never changes.
  m_moveRuns.clear();
  for (int y = 0; y < m_bmMove.bmHeight; ++y)
    for (int x = 0; x < m_bmMove.bmWidth;) {
      if ((GetPixel(m_hMoveDC, x, y) & 0xFFFFFF) == kTransparent) {
        ++x;
        continue;
      }
      int start = x;
      while (x < m_bmMove.bmWidth && (GetPixel(m_hMoveDC, x, y) & 0xFFFFFF) != kTransparent) ++x;
      // A run is a half-open rectangle one pixel high: visible pixels 3 to 6 of row 2 become {3,
      // 2, 7, 3}. OnPaint shifts the runs to the handle's place and adds them to the shape.
      m_moveRuns.push_back(RECT{start, y, x, y + 1});
    }
  // Starts empty; OnPaint needs an existing region to combine into and returns early while there
  // is none.
  m_hRegion = CreateRectRgn(0, 0, 0, 0);
  return 0;
}

// Only stores the values; they take effect on the next WM_SIZING. The ratio is width divided by
// height.
void CRegionWnd::SetAspectLock(int locked, double ratio) {
  m_bAspectLock = locked;
  m_dRatio = ratio;
}

// Reduces the monitors to one bounding rectangle. Two 1920 by 1080 screens side by side give 0, 0,
// 3840, 1080; with screens of unequal height, the uncovered corner counts as inside. An empty list
// keeps the previous bounds.
void CRegionWnd::SetMonitors(std::vector<RECT> monitors) {
  if (monitors.empty()) return;
  // Starting from a real monitor rather than zeros keeps the origin out of the bounds when no
  // monitor touches it.
  m_rcMonitors = monitors.front();
  for (const RECT& m : monitors) {
    m_rcMonitors.left = std::min(m_rcMonitors.left, m.left);
    m_rcMonitors.top = std::min(m_rcMonitors.top, m.top);
    m_rcMonitors.right = std::max(m_rcMonitors.right, m.right);
    m_rcMonitors.bottom = std::max(m_rcMonitors.bottom, m.bottom);
  }
}

RECT CRegionWnd::GetWindowRect() const {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd) ::GetWindowRect(m_hWnd, &rc);
  return rc;
}

// The flag governs the move handle only; the sizing handles and outline are painted either way.
// The immediate redraw makes OnPaint rebuild the shape before this returns.
void CRegionWnd::ShowFrame(int show) {
  m_bShowMoveHandle = show;
  if (!m_hWnd) return;
  ResetShape();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The new position passes through OnWindowPosChanging, so the window may land shifted to stay
// within the monitors' bounds.
void CRegionWnd::SetRegionRect(const RECT* rect) {
  if (!rect || !m_hWnd) return;
  // The owner is raised first and this window second, which leaves the region window in front.
  if (m_hOwner) ::SetWindowPos(m_hOwner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 SWP_NOACTIVATE);
  ResetShape();
}

// Empties only the working region. The window keeps the shape it was last given until OnPaint
// compares the two.
void CRegionWnd::ResetShape() {
  if (m_hRegion) SetRectRgn(m_hRegion, 0, 0, 0, 0);
}

BOOL CRegionWnd::PreTranslateMessage(MSG* pMsg) {
  // Enter is swallowed here, so it goes no further than this window.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// Computes the handle rectangles in client coordinates. A handle without enough room becomes an
// all-zero rectangle, which is never painted or hit.
void CRegionWnd::LayoutHandles(const RECT& client, SIZE move, SIZE resize, RECT* moveHandle, RECT handles[HandleCount]) {
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  const int w1 = move.cx, h1 = move.cy, w2 = resize.cx, h2 = resize.cy;
  const RECT none{0, 0, 0, 0};
  RECT m{L + (R - L) / 2 - w1 / 2, T + (B - T) / 2 - w1 / 2, 0, 0};
  m.right = m.left + w1;
  m.bottom = m.top + h1;
  // With a client 200 wide and sizing handles 10 wide, 150 is left, and a move handle wider than
  // that is dropped.
  const int room = R - L - 2 * w2 - 30;
  *moveHandle = (w1 > room || h1 > room) ? none : m;
  handles[TopLeft] = RECT{L, T, L + w2, T + h2};
  handles[BottomLeft] = RECT{L, B - w2, L + w2, B - w2 + h2};
  handles[TopRight] = RECT{R - w2, T, R, T + h2};
  handles[BottomRight] = RECT{R - w2, B - w2, R, B - w2 + h2};
  // Centres the handle by its left edge: from 0 to 200 with width 10, cx is 95 and the handle
  // spans 95 to 105.
  const int cx = L + (R - w2 - L) / 2;
  // The gap between the corner handles must hold a centre handle. With handles 10 wide, a client
  // 30 wide leaves exactly 10 and keeps it, while 29 leaves 9 and hides it.
  const bool noTopBottom = w2 > R - L - 2 * w2 || h2 > B - T;
  handles[TopCentre] = noTopBottom ? none : RECT{cx, T, cx + w2, T + h2};
  handles[BottomCentre] = noTopBottom ? none : RECT{cx, B - h2, cx + w2, B};
  const int cy = T + (B - h2 - T) / 2;
  // The same test for the left and right edges, with the gap measured along the height.
  const bool noSides = w2 > R - L || h2 > B - T - 2 * h2;
  handles[LeftCentre] = noSides ? none : RECT{L, cy, L + w2, cy + h2};
  handles[RightCentre] = noSides ? none : RECT{R - w2, cy, R, cy + h2};
}

// Corrects the proposed screen rectangle in place during a drag. U is the area to stay in, m the
// smallest side and k the width divided by the height. The hit mode decides which edges may give
// way; a mode that is not a sizing handle leaves the rectangle untouched.
void CRegionWnd::AdjustSizing(int mode, RECT* r, const RECT& U, int m, int locked, double k) {
  LONG &L = r->left, &T = r->top, &R = r->right, &B = r->bottom;
  // A ratio of zero, or of a zero height, cannot be kept.
  const bool lock = locked && k > 0 && std::isfinite(k);
  switch (mode) {
    case RHM_LEFT:
    case RHM_RIGHT: {
      const bool left = mode == RHM_LEFT;
      // The dragged side gives way and the opposite one stays: with m 50, a left edge dragged to
      // 195 against a right edge of 200 goes back to 150.
      if (R - L < m) (left ? L = R - m : R = L + m);
      if (left && L < U.left) L = U.left;
      if (!left && R > U.right) R = U.right;
      // With the ratio kept, the height follows the width through the bottom edge. For k 2, a
      // width of 600 asks for 300; with T at 900 and the bounds ending at 1080 only 180 fits, so
      // the width shrinks to 360.
      if (lock) {
        int h = Trunc((R - L) / k);
        B = T + h;
        if (B > U.bottom) {
          B = U.bottom;
          h = U.bottom - T;
          (left ? L = Trunc(R - h * k) : R = Trunc(L + h * k));
        }
        // A wide ratio can make the height too small although the width passed. With k 4, m 50 and
        // a width of 120, the height would be 30, so it becomes 50 and the width 200.
        if (h < m) {
          B = T + m;
          (left ? L = Trunc(R - m * k) : R = Trunc(L + m * k));
        }
      }
      break;
    }
    case RHM_TOP:
    case RHM_BOTTOM: {
      const bool top = mode == RHM_TOP;
      if (B - T < m) (top ? T = B - m : B = T + m);
      if (top && T < U.top) T = U.top;
      if (!top && B > U.bottom) B = U.bottom;
      // The mirror case: the width follows the height through the right edge. For k 2, a height of
      // 500 asks for 1000; with L at 1400 and the bounds ending at 1920 only 520 fits, so the
      // height becomes 260.
      if (lock) {
        int w = Trunc((B - T) * k);
        R = L + w;
        if (R > U.right) {
          R = U.right;
          w = U.right - L;
          (top ? T = Trunc(B - w / k) : B = Trunc(T + w / k));
        }
        // Here a tall ratio is the problem: k 0.5, m 50 and a height of 80 would give a width of
        // 40, so the width becomes 50 and the height 100.
        if (w < m) {
          R = L + m;
          (top ? T = Trunc(B - m / k) : B = Trunc(T + m / k));
        }
      }
      break;
    }
    case RHM_TOPLEFT:
    case RHM_TOPRIGHT:
    case RHM_BOTTOMLEFT:
    case RHM_BOTTOMRIGHT: {
      const bool left = mode == RHM_TOPLEFT || mode == RHM_BOTTOMLEFT;
      const bool top = mode == RHM_TOPLEFT || mode == RHM_TOPRIGHT;
      if (left && L < U.left) L = U.left;
      if (!left && R > U.right) R = U.right;
      // The dragged side moves; the other stays where it is.
      auto setWidth = [&](int w) { (left ? L = R - w : R = L + w); };
      auto setHeight = [&](int h) { (top ? T = B - h : B = T + h); };
      // At a corner the width leads: the dragged height is replaced by the one derived from the
      // width. If that crosses the top or bottom bound, the height is cut there and the width
      // derived again from it.
      if (lock) {
        int h = Trunc((R - L) / k);
        setHeight(h);
        if (top && T < U.top) {
          T = U.top;
          h = B - U.top;
          (left ? L = Trunc(R - h * k) : R = Trunc(L + h * k));
        } else if (!top && B > U.bottom) {
          B = U.bottom;
          h = U.bottom - T;
          (left ? L = Trunc(R - h * k) : R = Trunc(L + h * k));
        }
        // The ratio tells which side is the shorter and so reaches the minimum first. For k 1 or
        // more the height is raised to m; below 1 the width is, so k 0.5 and m 50 give 50 by 100.
        if (k >= 1 && h < m) {
          setHeight(m);
          (left ? L = Trunc(R - m * k) : R = Trunc(L + m * k));
        } else if (k < 1 && R - L < m) {
          setWidth(m);
          setHeight(Trunc(m / k));
        }
      }
      // Without the ratio lock these are the only minimum checks a corner drag gets.
      if (R - L < m) setWidth(m);
      if (B - T < m) setHeight(m);
      break;
    }
    default: break;
  }
}

// Shifts a window back inside the bounds without changing its size.
void CRegionWnd::AdjustPosition(WINDOWPOS* pos, const RECT& U) {
  if (pos->flags & SWP_NOMOVE) return;
  int cx = pos->cx, cy = pos->cy;
  // Under SWP_NOSIZE the cx and cy fields carry no size, so it is read from the window itself.
  if (pos->flags & SWP_NOSIZE) {
    RECT now{0, 0, 0, 0};
    if (pos->hwnd) ::GetWindowRect(pos->hwnd, &now);
    cx = now.right - now.left;
    cy = now.bottom - now.top;
  }
  if (pos->x < U.left) pos->x = U.left;
  if (pos->y < U.top) pos->y = U.top;
  // Right and bottom are checked last, so they win for a window larger than the bounds: 2000 wide
  // in 0 to 1920 gives x -80.
  if (pos->x + cx > U.right) pos->x = U.right - cx;
  if (pos->y + cy > U.bottom) pos->y = U.bottom - cy;
}

// Painting, hit testing and the cursor all use the rectangles computed here, so they agree on
// where the handles are.
void CRegionWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_hOwner) ::PostMessageW(m_hOwner, WM_REGION_SIZE_CHANGED, 0, 0);
  LayoutHandles(RECT{0, 0, cx, cy}, SIZE{m_bmMove.bmWidth, m_bmMove.bmHeight},
                SIZE{m_bmResize.bmWidth, m_bmResize.bmHeight}, &m_rcMoveHandle, m_rcHandles);
}

void CRegionWnd::OnSizing(UINT fwSide, LPRECT pRect) {
  // The rule comes from the handle recorded in OnLButtonDown, not from fwSide.
  AdjustSizing(m_nHitMode, pRect, m_rcMonitors, m_nMinSize, m_bAspectLock, m_dRatio);
  ResetShape();
  CWnd::OnSizing(fwSide, pRect);
}

void CRegionWnd::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  // Before the monitors are known there is nothing to keep the window inside.
  if (!IsRectEmpty(&m_rcMonitors)) AdjustPosition(lpwndpos, m_rcMonitors);
  CWnd::OnWindowPosChanging(lpwndpos);
}

// TRUE reports the background as erased, so nothing is filled before OnPaint draws.
BOOL CRegionWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws the handles and the dashed outline, adding each painted part to the shape as it goes. The
// interior is left out, so what lies behind the window stays visible and receives the mouse there.
void CRegionWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!m_hRegion) {
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  // The shape is rebuilt from the current layout each time.
  ResetShape();
  for (RECT& handle : m_rcHandles) {
    handle = Normalised(handle);
    if (Empty(handle)) continue;
    BitBlt(dc, handle.left, handle.top, m_bmResize.bmWidth, m_bmResize.bmHeight, m_hResizeDC, 0, 0, SRCCOPY);
    AddRect(m_hRegion, handle.left, handle.top, handle.right, handle.bottom);
  }
  HGDIOBJ oldPen = SelectObject(dc, m_hPen);
  // LineTo leaves out its end point, which matches the exclusive x2 of the rectangle added to the
  // shape.
  auto horizontal = [&](int y, int x1, int x2) {
    if (x2 <= x1) return;
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
    AddRect(m_hRegion, x1, y, x2, y + 1);
  };
  auto vertical = [&](int x, int y1, int y2) {
    if (y2 <= y1) return;
    MoveToEx(dc, x, y1, nullptr);
    LineTo(dc, x, y2);
    AddRect(m_hRegion, x, y1, x + 1, y2);
  };
  // An edge with a centre handle is two strokes that stop at it.
  auto horizontalAround = [&](int y, int x1, int x2, const RECT& centre) {
    if (Empty(centre)) return horizontal(y, x1, x2);
    horizontal(y, x1, centre.left);
    horizontal(y, centre.right, x2);
  };
  auto verticalAround = [&](int x, int y1, int y2, const RECT& centre) {
    if (Empty(centre)) return vertical(x, y1, y2);
    vertical(x, y1, centre.top);
    vertical(x, centre.bottom, y2);
  };
  const RECT* h = m_rcHandles;
  // Right is exclusive, so the last column is one less: a corner handle from 190 to 200 puts the
  // edge at 199. The strokes run between the corner handles, not under them.
  verticalAround(h[TopRight].right - 1, h[TopRight].bottom, h[BottomRight].top, h[RightCentre]);
  horizontalAround(h[TopLeft].top, h[TopLeft].right, h[TopRight].left, h[TopCentre]);
  horizontalAround(h[BottomLeft].bottom - 1, h[BottomLeft].right, h[BottomRight].left, h[BottomCentre]);
  verticalAround(h[TopLeft].left, h[TopLeft].bottom, h[BottomLeft].top, h[LeftCentre]);
  SelectObject(dc, oldPen);
  if (m_bShowMoveHandle && !Empty(m_rcMoveHandle)) {
    // Only the visible runs join the shape, so the transparent pixels copied by the BitBlt below
    // are clipped away once the shape is applied.
    for (const RECT& run : m_moveRuns)
      AddRect(m_hRegion, m_rcMoveHandle.left + run.left, m_rcMoveHandle.top + run.top, m_rcMoveHandle.left + run.right,
              m_rcMoveHandle.top + run.bottom);
    BitBlt(dc, m_rcMoveHandle.left, m_rcMoveHandle.top, m_bmMove.bmWidth, m_bmMove.bmHeight, m_hMoveDC, 0, 0, SRCCOPY);
  }
  ::EndPaint(m_hWnd, &ps);
  // A changed shape goes to the window, which repaints what it newly covers; the same shape again
  // changes nothing, so this settles after one more paint.
  if (!m_hGiven || !EqualRgn(m_hGiven, m_hRegion)) {
    if (!m_hGiven) m_hGiven = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(m_hGiven, m_hRegion, nullptr, RGN_COPY);
    // SetWindowRgn takes ownership of the region it receives, so it gets a separate copy, while
    // m_hRegion and m_hGiven remain this object's own.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, m_hRegion, nullptr, RGN_COPY);
    ::SetWindowRgn(m_hWnd, shape, TRUE);
  }
}

// Posts the non-client press that matches the handle, which starts the system's own move or size
// loop.
void CRegionWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  struct Hit {
    const RECT* rect;
    int mode;
    WPARAM code;
  };
  const Hit hits[] = {{&m_rcMoveHandle, RHM_MOVE, HTCAPTION},
                      {&m_rcHandles[TopLeft], RHM_TOPLEFT, HTTOPLEFT},
                      {&m_rcHandles[TopRight], RHM_TOPRIGHT, HTTOPRIGHT},
                      {&m_rcHandles[BottomRight], RHM_BOTTOMRIGHT, HTBOTTOMRIGHT},
                      {&m_rcHandles[BottomLeft], RHM_BOTTOMLEFT, HTBOTTOMLEFT},
                      {&m_rcHandles[LeftCentre], RHM_LEFT, HTLEFT},
                      {&m_rcHandles[RightCentre], RHM_RIGHT, HTRIGHT},
                      {&m_rcHandles[TopCentre], RHM_TOP, HTTOP},
                      {&m_rcHandles[BottomCentre], RHM_BOTTOM, HTBOTTOM}};
  // Cleared first, so a press outside the handles leaves no earlier mode for AdjustSizing to act
  // on.
  m_nHitMode = RHM_NONE;
  for (const Hit& hit : hits) {
    if (hit.mode == RHM_MOVE && !m_bShowMoveHandle) continue;
    if (!PtInRect(hit.rect, point)) continue;
    m_nHitMode = hit.mode;
    // Non-client mouse messages carry screen coordinates, while this point is in client ones.
    CPoint screen = point;
    ClientToScreen(&screen);
    PostMessage(WM_NCLBUTTONDOWN, hit.code, MAKELPARAM(screen.x, screen.y));
    break;
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void CRegionWnd::OnLButtonUp(UINT nFlags, CPoint point) { CWnd::OnLButtonUp(nFlags, point); }

// Tests the move handle first, as OnLButtonDown does, so the cursor shown matches the drag a press
// would start. Elsewhere the class arrow stays.
void CRegionWnd::OnMouseMove(UINT nFlags, CPoint point) {
  auto in = [&](int handle) { return PtInRect(&m_rcHandles[handle], point) != FALSE; };
  LPCWSTR cursor = nullptr;
  if (m_bShowMoveHandle && PtInRect(&m_rcMoveHandle, point))
    cursor = IDC_SIZEALL;
  else if (in(TopLeft) || in(BottomRight))
    cursor = IDC_SIZENWSE;
  else if (in(TopRight) || in(BottomLeft))
    cursor = IDC_SIZENESW;
  else if (in(LeftCentre) || in(RightCentre))
    cursor = IDC_SIZEWE;
  else if (in(TopCentre) || in(BottomCentre))
    cursor = IDC_SIZENS;
  if (cursor) ::SetCursor(LoadCursorW(nullptr, cursor));
  CWnd::OnMouseMove(nFlags, point);
}

void CRegionWnd::OnClose() {
  // Runs before the base handler, whose default is to destroy the window.
  ReleaseResources();
  CWnd::OnClose();
}

void CRegionWnd::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system uses the low four bits of the command itself, so they are masked off: 0xF141
  // becomes 0xF140, which is SC_SCREENSAVE.
  const UINT command = nID & 0xFFF0;
  // The owner gets to decide on the screen saver and monitor power; without one the default
  // handling applies.
  if ((command == SC_SCREENSAVE || command == SC_MONITORPOWER) && m_hOwner) {
    ::PostMessageW(m_hOwner, WM_SYSCOMMAND, nID, lParam);
    return;
  }
  CWnd::OnSysCommand(nID, lParam);
}

}  // namespace Capture
