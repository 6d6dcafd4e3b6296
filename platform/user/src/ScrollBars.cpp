// The scroll bars of windows (WS_HSCROLL/WS_VSCROLL) and their shared geometry and tracking.
#include "UserPrivate.h"

int WINAPI SetScrollInfo(HWND, int, LPCSCROLLINFO, BOOL) { return 0; }
BOOL WINAPI GetScrollInfo(HWND, int, LPSCROLLINFO) { return FALSE; }
int WINAPI SetScrollPos(HWND, int, int, BOOL) { return 0; }
int WINAPI GetScrollPos(HWND, int) { return 0; }
BOOL WINAPI SetScrollRange(HWND, int, int, int, BOOL) { return FALSE; }
BOOL WINAPI GetScrollRange(HWND, int, LPINT, LPINT) { return FALSE; }
BOOL WINAPI ShowScrollBar(HWND, int, BOOL) { return FALSE; }
BOOL WINAPI EnableScrollBar(HWND, UINT, UINT) { return FALSE; }
BOOL WINAPI GetScrollBarInfo(HWND, LONG, PSCROLLBARINFO) { return FALSE; }
