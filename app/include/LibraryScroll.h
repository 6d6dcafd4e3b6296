// Scrolling shared by the library pages' lists and grids: the position a scroll code asks for and
// the wheel turned into line scrolls.
#pragma once

#include "afxwin.h"

// The position for a WM_VSCROLL code: lines of ScaleY(20), pages of the page size, the tracked
// position, the top or the largest position; other codes keep the position. Not clamped.
int LibraryScrollPosition(UINT code, const SCROLLINFO& info);
// One WM_VSCROLL line up (positive delta) or down per full 120 of the delta, then SB_ENDSCROLL,
// with bar as the message's control; smaller deltas do nothing.
void SendWheelAsScroll(CWnd* window, short delta, HWND bar);
