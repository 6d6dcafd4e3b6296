/*
 * Places windows, changes their style bits and registers a plain window class.
 * CenterWindowOnParent gathers the rectangles from the system and CenterRectInParent does the
 * arithmetic on them.
 */
#include "Win32Utils.h"

#include "AfxObject.h"

POINT CenterRectInParent(const RECT& window, const RECT& parent, const RECT& virtualScreen) {
  int w = window.right - window.left + 1, h = window.bottom - window.top + 1;
  // With w = 200 and a parent from 100 to 900, the middle is 500 and x becomes 400.
  int x = (parent.left + parent.right) / 2 - w / 2;
  int y = (parent.top + parent.bottom) / 2 - h / 2;
  // Measured from the virtual screen's own origin, so monitors left of or above the primary
  // one keep their windows.
  if (x > virtualScreen.right - w) x = virtualScreen.right - w;
  if (y > virtualScreen.bottom - h) y = virtualScreen.bottom - h;
  // The left and top limits are applied last, so a window larger than the screen keeps its top
  // left corner in view.
  if (x < virtualScreen.left) x = virtualScreen.left;
  if (y < virtualScreen.top) y = virtualScreen.top;
  return POINT{x, y};
}

void CenterWindowOnParent(HWND window, HWND parent) {
  if (!IsWindow(window)) return;
  if (!parent) parent = GetParent(window);
  // A minimised parent has no useful position on screen, so the desktop takes its place.
  if (!parent || !IsWindow(parent) || IsIconic(parent)) parent = GetDesktopWindow();
  RECT rw, rp;
  GetWindowRect(window, &rw);
  GetWindowRect(parent, &rp);
  RECT vs;
  vs.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  vs.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The metrics give a width and a height, hence the addition to an origin that may be negative.
  vs.right = vs.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  vs.bottom = vs.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  POINT p = CenterRectInParent(rw, rp, vs);
  SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ModifyWindowStyle(HWND window, DWORD mask, DWORD bits) {
  DWORD style = (DWORD)GetWindowLongW(window, GWL_STYLE);
  // Only bits inside mask change: style 5, mask 3 and bits 2 give 6. SetWindowLongW returns the
  // old style, so the result is false if that was 0.
  return SetWindowLongW(window, GWL_STYLE, (LONG)((style & ~mask) | (bits & mask))) != 0;
}

bool RegisterWindowClassOnce(LPCWSTR className) {
  HINSTANCE instance = (HINSTANCE)GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  // Registering the same name twice would fail, so a known class ends here.
  if (GetClassInfoW(instance, className, &wc)) return true;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = nullptr;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  // Failure leaves by exception, so the function never returns false.
  if (!RegisterClassW(&wc)) AfxThrowResourceException();
  return true;
}
