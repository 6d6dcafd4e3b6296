// Default handling of the messages the window manager produces.
#include <algorithm>
#include <cstring>

#include "ScrollBars.h"
#include "UserPrivate.h"
#include "WinGdi.h"

// Menu bars (MenuTrack.cpp).
void UserPaintMenuBar(HWND hwnd);
void UserMenuBarClick(HWND hwnd, POINT screenPt);

namespace {

// A class background is either a real brush handle or a system colour index plus one, so small
// values are decoded here. COLOR_WINDOW is 5, so a class that registers 6 gets
// GetSysColorBrush(5). The added one keeps colour 0 distinct from "no brush", which comes back as
// null and makes WM_ERASEBKGND report that nothing was erased.
HBRUSH ClassBrush(HWND hwnd) {
  auto b = static_cast<ULONG_PTR>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
  if (!b) return nullptr;
  if (b <= COLOR_MENUBAR + 1) return GetSysColorBrush(static_cast<int>(b) - 1);
  return reinterpret_cast<HBRUSH>(b);
}

// Fills r through a temporary region that is deleted here. The brush stays with the caller; the
// callers here pass system colour or class brushes, which must not be deleted after the fill.
void FillWith(HDC dc, const RECT& r, HBRUSH brush) {
  HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  FillRgn(dc, rgn, brush);
  DeleteObject(rgn);
}

// Maps a screen point to a hit code by testing areas in a fixed order: outside, client, sizing
// border, caption, menu bar, scroll bars. The geometry has to agree with CalcClient, which
// reserves these strips, and with PaintFrame and PaintCaption, which draw them; change one and
// clicks stop matching the picture.
LRESULT HitTest(HWND hwnd, POINT pt) {
  RECT wr, cr;
  DWORD style, ex;
  bool hasMenu;
  {
    // Everything needed is copied out in this scope, so the lock is already released when the
    // metrics are read and the tests run.
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return HTNOWHERE;
    POINT wo = UserWindowOriginLocked(w), co = UserClientOriginLocked(w);
    wr = RECT{wo.x, wo.y, wo.x + w->window.right - w->window.left, wo.y + w->window.bottom - w->window.top};
    cr = RECT{co.x, co.y, co.x + w->client.right - w->client.left, co.y + w->client.bottom - w->client.top};
    style = w->style;
    ex = w->exStyle;
    hasMenu = w->menu && w->parent && w->parent->IsDesktop();
  }
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  if (PtInRect(&cr, pt)) return HTCLIENT;
  // Reached just for points in the non-client area, since the client test above has already
  // returned. A maximized window skips the sizing border, so its edges fall through to the tests
  // below.
  RECT in = UserFrameInsets(style, ex);
  if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE)) {
    // A corner reaches further along the edge than the border is thick, which makes diagonal
    // sizing easier to grab. With f = 4 and SM_CXSIZE = 18, corner is 13: on the top edge, a point
    // 10 pixels from the left gives HTTOPLEFT and one 20 pixels in gives HTTOP.
    int f = in.left, corner = GetSystemMetrics(SM_CXSIZE) / 2 + f;
    bool l = pt.x < wr.left + f, r = pt.x >= wr.right - f, t = pt.y < wr.top + f, b = pt.y >= wr.bottom - f;
    bool lc = pt.x < wr.left + corner, rc = pt.x >= wr.right - corner;
    bool tc = pt.y < wr.top + corner, bc = pt.y >= wr.bottom - corner;
    if (t) return lc ? HTTOPLEFT : rc ? HTTOPRIGHT : HTTOP;
    if (b) return lc ? HTBOTTOMLEFT : rc ? HTBOTTOMRIGHT : HTBOTTOM;
    if (l) return tc ? HTTOPLEFT : bc ? HTBOTTOMLEFT : HTLEFT;
    if (r) return tc ? HTTOPRIGHT : bc ? HTBOTTOMRIGHT : HTRIGHT;
  }
  int frame = in.left;
  int cap = UserCaptionHeight(style, ex);
  if (cap && pt.y >= wr.top + frame && pt.y < wr.top + frame + cap) {
    // x is the right end of the next button slot and moves left as slots are ruled out. With
    // wr.right = 300, frame = 4 and bw = 18, close starts at 278, maximize at 260 and minimize at
    // 242.
    int x = wr.right - frame;
    int bw = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
    if (style & WS_SYSMENU) {
      if (pt.x >= x - bw) return HTCLOSE;
      x -= bw;
      // Either box style reserves both slots. The slot whose own style is absent answers HTBORDER,
      // so a press there neither drags the window nor triggers a button.
      if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        if (pt.x >= x - bw) return (style & WS_MAXIMIZEBOX) ? HTMAXBUTTON : HTBORDER;
        x -= bw;
        if (pt.x >= x - bw) return (style & WS_MINIMIZEBOX) ? HTMINBUTTON : HTBORDER;
      }
      if (!(ex & WS_EX_TOOLWINDOW) && pt.x < wr.left + frame + GetSystemMetrics(SM_CXSMICON) + 4) return HTSYSMENU;
    }
    return HTCAPTION;
  }
  if (hasMenu && pt.y >= wr.top + in.top && pt.y < cr.top) return HTMENU;
  // The scroll bars lie just outside the client rectangle because CalcClient cut their width and
  // height from it. The square where two bars meet matches neither test and ends as HTBORDER.
  if ((style & WS_VSCROLL) && pt.x >= cr.right && pt.x < cr.right + GetSystemMetrics(SM_CXVSCROLL) && pt.y >= cr.top &&
      pt.y < cr.bottom)
    return HTVSCROLL;
  if ((style & WS_HSCROLL) && pt.y >= cr.bottom && pt.y < cr.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      pt.x >= cr.left && pt.x < cr.right)
    return HTHSCROLL;
  return HTBORDER;
}

// Turns the proposed window rectangle into the client rectangle in place, for WM_NCCALCSIZE. Frame
// and caption insets come off first, then the menu bar height, then the scroll bars. An unknown or
// minimized window leaves the rectangle as it was.
void CalcClient(HWND hwnd, RECT* r) {
  DWORD style, ex;
  bool hasMenu;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    style = w->style;
    ex = w->exStyle;
    hasMenu = w->menu && w->parent && w->parent->IsDesktop() && !w->IsChild();
  }
  if (style & WS_MINIMIZE) return;
  RECT in = UserFrameInsets(style, ex);
  r->left += in.left;
  r->top += in.top + (hasMenu ? GetSystemMetrics(SM_CYMENU) : 0);
  r->right -= in.right;
  r->bottom -= in.bottom;
  if (style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its own frame would give an inverted rectangle. With left = 10 and right
  // = 4, right becomes 10, so the client area is empty and its width is never negative.
  r->right = std::max(r->right, r->left);
  r->bottom = std::max(r->bottom, r->top);
}

// The caption's buttons (close, maximise, minimise from the right, as hit testing places them)
// and the window text, drawn plainly.
void PaintCaption(HWND hwnd, HDC dc, RECT c, DWORD style, DWORD ex, bool active) {
  int bw = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
  COLORREF ink = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // right walks left past each button slot and finally bounds the text. With c.right = 200 and bw
  // = 20, the buttons are centred at 190, 170 and 150, right ends at 140 and the text stops at
  // 136.
  int right = c.right;
  int mid = (c.top + c.bottom) / 2;
  if (style & WS_SYSMENU) {
    int cx = right - bw / 2;
    for (int d = -4; d <= 4; ++d) {  // the close cross
      SetPixel(dc, cx + d, mid + d, ink);
      SetPixel(dc, cx + d, mid - d, ink);
    }
    right -= bw;
    if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
      if (style & WS_MAXIMIZEBOX) {
        RECT box{right - bw / 2 - 5, mid - 5, right - bw / 2 + 5, mid + 5};
        HBRUSH b = CreateSolidBrush(ink);
        FrameRect(dc, &box, b);
        DeleteObject(b);
      }
      // The slot is skipped even when no box was drawn in it, matching the two slots HitTest
      // reserves when either style is set.
      right -= bw;
      if (style & WS_MINIMIZEBOX) {
        MoveToEx(dc, right - bw / 2 - 5, mid + 4, nullptr);
        LineTo(dc, right - bw / 2 + 5, mid + 4);
      }
      right -= bw;
    }
  }
  // The pen has to leave the DC before it is deleted, since GDI does not delete an object that is
  // still selected.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  WCHAR text[256];
  int n = GetWindowTextW(hwnd, text, 256);
  if (n <= 0) return;
  RECT t{c.left + 6, c.top, right - 4, c.bottom};
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, ink);
  DrawTextW(dc, text, n, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Draws the non-client area in window coordinates, back to front: face colour, outline, caption,
// scroll bars. The face fill covers the whole strip around the client area, so the other parts
// must follow it; WM_NCPAINT paints the menu bar after this returns for the same reason.
void PaintFrame(HWND hwnd) {
  RECT win, client;
  DWORD style, ex;
  bool active;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    win = RECT{0, 0, w->window.right - w->window.left, w->window.bottom - w->window.top};
    client = w->client;
    // The window DC has its origin at the window's top left corner, so the client rectangle is
    // shifted to match. A window at (50, 40) whose client starts at (54, 63) gets a client origin
    // of (4, 23).
    OffsetRect(&client, -w->window.left, -w->window.top);
    style = w->style;
    ex = w->exStyle;
    // The comparison uses the top-level window, so a captioned child is drawn active while its
    // top-level window is the active one.
    active = UserState().active == UserTopLevelLocked(w)->hwnd;
  }
  // Equal rectangles mean there is no non-client area, so no DC is needed.
  if (EqualRect(&win, &client)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  HRGN frame = CreateRectRgn(win.left, win.top, win.right, win.bottom);
  HRGN inner = CreateRectRgn(client.left, client.top, client.right, client.bottom);
  // Taking the client rectangle out of the region keeps the fill from painting over the client's
  // content.
  CombineRgn(frame, frame, inner, RGN_DIFF);
  FillRgn(dc, frame, GetSysColorBrush(COLOR_BTNFACE));
  if ((style & WS_BORDER) || (style & WS_THICKFRAME)) {
    HRGN outline = CreateRectRgn(win.left, win.top, win.right, win.bottom);
    FrameRgn(dc, outline, GetSysColorBrush(COLOR_WINDOWFRAME), 1, 1);
    DeleteObject(outline);
  }
  if (int cap = UserCaptionHeight(style, ex)) {
    RECT in = UserFrameInsets(style, ex);
    // in.left serves as the top offset too, because in.top already includes the caption. HitTest
    // finds the caption in the same way, from the left inset.
    RECT c{in.left, in.left, win.right - in.right, in.left + cap};
    FillWith(dc, c, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    PaintCaption(hwnd, dc, c, style, ex, active);
  }
  UserPaintWindowScrollBars(hwnd, dc);
  DeleteObject(inner);
  DeleteObject(frame);
  ReleaseDC(hwnd, dc);
}

// The modal move and size loop of SC_MOVE and SC_SIZE.
void MoveSizeLoop(HWND hwnd, WPARAM cmd, LPARAM lParam) {
  // GetKeyState sets the high bit while a key is down, which makes the SHORT negative; zero or
  // more means the button is up.
  if (GetKeyState(VK_LBUTTON) >= 0) return;  // no button held: nothing to drag
  bool move = (cmd & 0xFFF0) == SC_MOVE;
  int edge = static_cast<int>(cmd & 0x0F);
  // A nonzero answer from a CBT hook cancels the operation before capture is taken or
  // WM_ENTERSIZEMOVE is sent, so there is nothing to undo.
  if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_MOVESIZE, reinterpret_cast<WPARAM>(hwnd), 0)) return;
  RECT orig;
  GetWindowRect(hwnd, &orig);
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  // SetWindowPos takes parent client coordinates for a child window, while GetWindowRect gives
  // screen coordinates. Converting once here lets the loop, and the restore on Escape, use orig
  // directly.
  if (parent && parent != GetDesktopWindow()) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&orig), 2);
  // Where the press was, not where the mouse is now: a command from a press on the caption or an
  // edge carries its screen point (a press posted by the window itself too, however late it is
  // handled); otherwise the point of the message being handled.
  DWORD pos = (cmd & 0x0F) ? static_cast<DWORD>(lParam) : GetMessagePos();
  POINT start{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  MINMAXINFO mm{};
  UserGetMinMaxInfo(hwnd, &mm);
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  // Capture brings mouse messages here even when the pointer leaves the window, and it also serves
  // as the loop's running flag: once another window takes it, or WM_CANCELMODE releases it, the
  // loop ends at the next message.
  SetCapture(hwnd);
  MSG msg;
  for (;;) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // GetMessageW has removed WM_QUIT from the queue, so it is posted again with the same exit
      // code for the outer message loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (GetCapture() != hwnd) {
      DispatchMessageW(&msg);
      break;
    }
    // Escape puts the original rectangle back, while Return keeps the current one. Neither key is
    // dispatched to a window.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
      if (msg.wParam == VK_ESCAPE)
        SetWindowPos(hwnd, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
      // Each step starts from orig and the total distance from start, so clamping or changes made
      // by a handler do not build up. A press at (100, 100) and a pointer at (130, 90) give dx =
      // 30 and dy = -10.
      RECT r = orig;
      if (move) {
        OffsetRect(&r, dx, dy);
        SendMessageW(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      } else {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
        // Limits the size while holding the side opposite the dragged one still. With left = 0,
        // right = 200 and a minimum of 112, dragging the left edge by 150 leaves 50, which is
        // raised to 112, so left becomes 88 and right stays at 200.
        auto clampSide = [&](LONG& a, LONG& b, bool first, LONG mn, LONG mx) {
          LONG size = std::clamp<LONG>(b - a, mn, mx);
          if (first) a = b - size;
          else b = a + size;
        };
        clampSide(r.left, r.right, edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT,
                  mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x);
        clampSide(r.top, r.bottom, edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT,
                  mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y);
        // The window may alter r while handling WM_SIZING, as with WM_MOVING above, so the result
        // is applied after the send. For a move, SWP_NOSIZE means just the position is taken from
        // it.
        SendMessageW(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
      }
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
      if (msg.message == WM_LBUTTONUP) break;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Capture is released only if this window still holds it, so a window that took it over keeps
  // it. Each way out of the loop passes here, which pairs WM_ENTERSIZEMOVE with WM_EXITSIZEMOVE.
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

// Calls the procedure directly on the current thread, without queueing; a null procedure yields 0.
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

// Input messages are turned into higher-level ones and sent back to the window: a caption press
// becomes WM_SYSCOMMAND, which runs the move loop or sends WM_CLOSE, which destroys the window.
// Using SendMessageW between the steps lets the window's own procedure step in at each one. Cases
// that touch CUserWindow hold UserLock, and those that then send messages release it first.
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // The name can be an integer resource value instead of a string pointer, and reading it as
      // text would then be invalid. TRUE is returned in either case, because FALSE would abort the
      // creation.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        auto lock = UserLock();
        if (CUserWindow* w = UserWindowLocked(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
      // proposed window rectangle; otherwise it points to a plain RECT. Both are changed in place.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (r) CalcClient(hwnd, r);
      return 0;
    }
    case WM_NCHITTEST: return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      bool caption;
      {
        auto lock = UserLock();
        CUserWindow* w = UserWindowLocked(hwnd);
        if (!w) return FALSE;
        w->text = text ? UString(text) : UString();
        // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
        // window with just a border does not count as captioned.
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
        if (caption) w->ncPaint = true;
      }
      if (caption) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf || wParam == 0) return 0;
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      // wParam counts the terminator as well, so at most wParam - 1 characters are copied. "Hello"
      // with wParam = 4 stores "Hel" plus the null and returns 3. The zero check above keeps the
      // subtraction from wrapping round.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy(w->text.begin(), w->text.begin() + n, buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair validates the update region even though nothing is drawn; without it WM_PAINT
      // would keep coming back.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame(hwnd);
      UserPaintMenuBar(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(hwnd);
      if (!brush || !wParam) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillWith(reinterpret_cast<HDC>(wParam), rc, brush);
      return 1;
    }
    case WM_ICONERASEBKGND: return 0;
    case WM_PRINT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
      if (lParam & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wParam, 0);
      if (lParam & PRF_CLIENT) SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), lParam);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SETCURSOR: {
      HWND h = reinterpret_cast<HWND>(wParam);
      // The parent is asked first, and a nonzero answer means it has set the cursor. The mask test
      // leaves out popups, for which GetParent would return the owner.
      if ((GetWindowLongW(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      // Hit codes are signed: HTERROR is -2 and arrives as 0xFFFE, so without the cast it would be
      // read as 65534 and miss its case.
      int hit = static_cast<SHORT>(LOWORD(lParam));
      if (h != hwnd && hit == HTCLIENT) return FALSE;
      LPCWSTR shape = IDC_ARROW;
      switch (hit) {
        case HTCLIENT: {
          auto c = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR));
          if (c) {
            SetCursor(c);
            return TRUE;
          }
          return FALSE;
        }
        case HTERROR:
          if (HIWORD(lParam) == WM_LBUTTONDOWN) MessageBeep(0);
          return FALSE;
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
      }
      SetCursor(LoadCursorW(nullptr, shape));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      if ((GetWindowLongW(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent)
          if (LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        // Focus that is already on this window or one of its descendants stays where it is, so
        // activation does not take it away from a child control.
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_NCACTIVATE:
      if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        auto lock = UserLock();
        if (CUserWindow* w = UserWindowLocked(hwnd)) {
          // Painting is deferred: the frame is flagged and the queue woken. PaintFrame later picks
          // the caption colour from the active window at that moment, not from this message's
          // wParam.
          w->ncPaint = true;
          if (w->queue) UserWakeQueueLocked(*w->queue, QS_PAINT);
        }
      }
      return TRUE;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      RECT client;
      DWORD style;
      {
        auto lock = UserLock();
        CUserWindow* w = UserWindowLocked(hwnd);
        if (!w || !wp) return 0;
        // The copy makes WM_MOVE and WM_SIZE describe the same rectangle even if the WM_MOVE
        // handler moves the window again. Both are sent from here, so a procedure that keeps
        // WM_WINDOWPOSCHANGED to itself does not get them from this path.
        client = w->client;
        style = w->style;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
      }
      return 0;
    }
    case WM_SETREDRAW: {
      // Turning redraw off hides the window from painting without hiding it from the user.
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      if (wParam) {
        w->style |= WS_VISIBLE;
      } else {
        w->style &= ~WS_VISIBLE;
        // Pending paint work is dropped together with the visible bit. Turning redraw back on
        // restores just the bit, so the caller has to invalidate the window to get its content
        // drawn again.
        w->update.Clear();
        w->erase = w->ncPaint = w->internalPaint = false;
      }
      return 0;
    }
    case WM_NCDESTROY: UserScrollBarsGone(hwnd); return 0;
    case WM_GETMINMAXINFO: return 0;
    case WM_SHOWWINDOW: return 0;
    case WM_CANCELMODE:
      EndMenu();
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SYSCOMMAND: {
      if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_SYSCOMMAND, wParam, lParam)) return 0;
      // The low four bits carry the hit code or sizing edge, so they are masked off to find the
      // command. SC_MOVE | HTCAPTION is 0xF012 and matches SC_MOVE, 0xF010.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MOVE:
        case SC_SIZE: MoveSizeLoop(hwnd, wParam, lParam); return 0;
        case SC_HSCROLL:
        case SC_VSCROLL:
          UserTrackScrollBar(hwnd, (wParam & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ,
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          return 0;
      }
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      switch (wParam) {
        case HTMENU: UserMenuBarClick(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
        case HTCAPTION: {
          HWND top = GetAncestor(hwnd, GA_ROOT);
          if (top != GetActiveWindow()) UserActivateWindow(top, true);
          // The HTCAPTION bits tell MoveSizeLoop that lParam holds the point of the press. A
          // maximized window is activated but not dragged.
          if (!IsZoomed(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
          return 0;
        }
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          // The hit codes from HTLEFT to HTBOTTOMRIGHT run in the same order as the WMSZ edges, so
          // a shift converts them: HTBOTTOMRIGHT is 17, and 17 - 10 + 1 = 8 is WMSZ_BOTTOMRIGHT.
          SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + WMSZ_LEFT), lParam);
          return 0;
        case HTHSCROLL: SendMessageW(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lParam); return 0;
        case HTVSCROLL: SendMessageW(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lParam); return 0;
      }
      return 0;
    }
    // The caption buttons act on release, and the hit code is that of the release point, so moving
    // off a button before letting go does not trigger it.
    case WM_NCLBUTTONUP:
      switch (wParam) {
        case HTCLOSE: SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); return 0;
        case HTMAXBUTTON: SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam); return 0;
        case HTMINBUTTON: SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); return 0;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // The second of two quick presses arrives as a double click, so on a scroll bar it is
      // handled as another press and fast clicking keeps scrolling.
      if (wParam == HTHSCROLL || wParam == HTVSCROLL) return DefWindowProcW(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
      if (wParam == HTCAPTION && (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates while WM_RBUTTONUP is in client coordinates.
      // WM_NCRBUTTONUP is already in screen coordinates and passes its lParam on unchanged.
      ClientToScreen(hwnd, &pt);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_NCRBUTTONUP:
      if (wParam == HTCAPTION || wParam == HTSYSMENU)
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // Children pass these on to their parent, whose own default handling repeats the step, so
      // the message climbs until a window handles it or a non-child window is reached.
      if ((GetWindowLongW(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD)
        if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // Alt+F4 closes the root window even when a child has the focus. Posting lets the key
        // message finish before the window can be destroyed.
        PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The text background matches the returned brush, so the area behind the characters blends
      // with the rest of the control. The brush belongs to the system, and the receiver must not
      // delete it.
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_SETICON: {
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      // Values other than ICON_BIG use the small slot. The old handle is returned and not
      // destroyed, so it remains the caller's to manage.
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      HICON icon = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      if (!icon && wParam == ICON_SMALL2) icon = w->iconBig;  // the small one the system would make
      return reinterpret_cast<LRESULT>(icon);
    }
    case WM_GETDLGCODE:
    case WM_QUERYDRAGICON:
      return 0;
  }
  return 0;
}
