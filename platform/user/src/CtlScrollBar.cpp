// The "ScrollBar" control: SBM_* messages, painting, mouse tracking and keyboard; notifies its
// parent with WM_HSCROLL/WM_VSCROLL and itself as lParam.
#include "ControlPrivate.h"
#include "ScrollBars.h"

namespace {

// Implements the scroll bar window as a thin layer: range, position, tracking and bar painting are
// delegated to the UserScroll* functions with SB_CTL, and ScrollBarProc translates messages into
// those calls. The same class also serves as a size box, and IsSizeBox is asked before painting,
// mouse and keyboard work because such a window has nothing to scroll. A size box passes a press
// on to its parent as a sizing command instead.
bool IsSizeBox(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

void PaintSizeGrip(HWND hwnd, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  // A plain size box stops at the flat background; the dots belong to the grip style.
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & SBS_SIZEGRIP)) return;
  // Three diagonal rows of dots in the bottom-right corner.
  HBRUSH dot = CreateSolidBrush(RGB(160, 160, 160));
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i <= row; ++i) {
      // Row 0 has one dot 4 pixels in from the corner; each further row adds a dot and lies 4
      // pixels further out. Row 2 has them at 12, 8 and 4 pixels from the right and 4, 8 and 12
      // from the bottom.
      int x = rc.right - 4 - (row - i) * 4, y = rc.bottom - 4 - i * 4;
      RECT d{x - 2, y - 2, x, y};
      FillRect(dc, &d, dot);
    }
  DeleteObject(dot);
}

// Both arrow pairs map to the same line codes whatever the bar's direction. The result for other
// keys is -1 because SB_LINEUP is 0, so callers must test for >= 0.
int ScrollKeyCode(WPARAM vk) {
  switch (vk) {
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    case VK_LEFT:
    case VK_UP: return SB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return SB_LINEDOWN;
  }
  return -1;
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // A new control starts with an empty range, 0 to 0, at position 0.
      SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
      UserScrollSetInfo(hwnd, SB_CTL, &si, FALSE);
      return 0;
    }
    case WM_NCDESTROY: UserScrollBarsGone(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) {
        if (IsSizeBox(hwnd)) PaintSizeGrip(hwnd, dc);
        else UserScrollPaint(hwnd, SB_CTL, dc);
      });
    case WM_ENABLE:
    case WM_SIZE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return 0;
    // Without this a dialog would use the arrow keys to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click; it
    // must act as a press or fast clicking would lose every other one.
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Both the sizing command and the tracking call take screen coordinates.
      ClientToScreen(hwnd, &pt);
      if (IsSizeBox(hwnd)) {
        // A size box sizes its parent from the bottom-right corner.
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongW(parent, GWL_STYLE) & WS_THICKFRAME))
          SendMessageW(parent, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(pt.x, pt.y));
        return 0;
      }
      UserTrackScrollBar(hwnd, SB_CTL, pt);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = ScrollKeyCode(wParam);
      if (code >= 0 && !IsSizeBox(hwnd)) UserScrollNotify(hwnd, SB_CTL, code, 0);
      return 0;
    }
    case WM_KEYUP:
      // Ends the sequence that the key press began, for the same keys only.
      if (ScrollKeyCode(wParam) >= 0 && !IsSizeBox(hwnd)) UserScrollNotify(hwnd, SB_CTL, SB_ENDSCROLL, 0);
      return 0;

    case SBM_SETPOS: {
      // Read before the update, since the message returns the previous position.
      int old = GetScrollPos(hwnd, SB_CTL);
      SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      UserScrollSetInfo(hwnd, SB_CTL, &si, static_cast<BOOL>(lParam));
      return old;
    }
    case SBM_GETPOS: {
      SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
      UserScrollGetInfo(hwnd, SB_CTL, &si);
      return si.nPos;
    }
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = GetScrollPos(hwnd, SB_CTL);
      SCROLLINFO si{sizeof(si), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      int now = UserScrollSetInfo(hwnd, SB_CTL, &si, msg == SBM_SETRANGEREDRAW);
      // If the position was 80 and the new range forces it to 50, the result is 80; if it stays at
      // 80, the result is 0.
      return now != old ? old : 0;  // the previous position when the range moved it
    }
    case SBM_GETRANGE: {
      SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
      UserScrollGetInfo(hwnd, SB_CTL, &si);
      // Either pointer may be null when the caller wants just one bound.
      if (auto* mn = reinterpret_cast<LPINT>(wParam)) *mn = si.nMin;
      if (auto* mx = reinterpret_cast<LPINT>(lParam)) *mx = si.nMax;
      return 0;
    }
    case SBM_ENABLE_ARROWS: return UserScrollEnableArrows(hwnd, SB_CTL, static_cast<UINT>(wParam));
    case SBM_SETSCROLLINFO:
      return UserScrollSetInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return UserScrollGetInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case SBM_GETSCROLLBARINFO:
      return UserScrollGetBarInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLBARINFO*>(lParam));
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterScrollBarClass() { UserRegisterControlClass(u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0); }
