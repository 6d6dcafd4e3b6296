// Shared scroll-bar state, geometry, painting and mouse tracking of the window scroll bars
// (SB_HORZ, SB_VERT) and the "ScrollBar" control (SB_CTL).
#pragma once

#include "UserPrivate.h"

// Parts of a bar; the values are the SCROLLBARINFO rgstate indexes.
enum {
  SBP_NONE = 0,
  SBP_ARROW1 = 1,  // up / left arrow
  SBP_PAGE1 = 2,
  SBP_THUMB = 3,
  SBP_PAGE2 = 4,
  SBP_ARROW2 = 5,  // down / right arrow
};

// Geometry of a bar along its axis; positions are pixels from the bar's start.
struct CScrollLayout {
  RECT bar{};  // in the coordinates of the DC the bar is painted on
  bool vert = false;
  int length = 0;    // along the axis
  int arrow = 0;     // length of each arrow button
  int thumbPos = 0;  // start of the thumb
  int thumbLen = 0;  // 0: no thumb
  RECT PartRect(int part) const;
};

// Sets / reads the bar's values (the work of SetScrollInfo, SBM_SETSCROLLINFO, ...).
int UserScrollSetInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
BOOL UserScrollGetInfo(HWND hwnd, int bar, SCROLLINFO* si);
BOOL UserScrollEnableArrows(HWND hwnd, int bar, UINT arrows);
BOOL UserScrollGetBarInfo(HWND hwnd, int bar, SCROLLBARINFO* info);
// Paints the bar on dc (window DC for SB_HORZ/SB_VERT, client DC for SB_CTL).
void UserScrollPaint(HWND hwnd, int bar, HDC dc);
// Paints the window's own bars (and the size box between them) on its window DC.
void UserPaintWindowScrollBars(HWND hwnd, HDC windowDc);
// The modal tracking loop after a button press at screenPt over the bar.
void UserTrackScrollBar(HWND hwnd, int bar, POINT screenPt);
// Sends one scroll notification for the bar (to the window itself, or the control's parent).
void UserScrollNotify(HWND hwnd, int bar, int code, int pos);
// Forgets the state of a destroyed window's bars.
void UserScrollBarsGone(HWND hwnd);
