// CMXButtonTracker: the pointer state the skin buttons share (hover tracking, the press that
// captures the mouse, and whether its release is a click), driven from the button's handlers.
#pragma once

#include "afxwin.h"

class CMXButtonTracker {
 public:
  enum Release { NoPress, Click, Cancel };

  CMXButtonTracker();

  // WM_LBUTTONDOWN: captures the mouse; TRUE when this starts a press (none was under way).
  BOOL BeginPress(CWnd* pButton);
  // WM_LBUTTONUP: ends the capture and the press. Only a release over the button is a click;
  // one away from it cancels the press, as with a system button.
  Release EndPress(CWnd* pButton, CPoint point);
  // WM_MOUSEMOVE: asks for hover and leave once. bWhileCaptured FALSE: not during a press.
  void TrackMouse(CWnd* pButton, BOOL bWhileCaptured = TRUE);
  // WM_MOUSEHOVER / WM_MOUSELEAVE: repaints (at once with bUpdateNow, which also erases) and
  // posts nNotify to the parent when it is not 0 (the hover with the button in its WPARAM).
  void Hover(CWnd* pButton, BOOL bUpdateNow, UINT nNotify = 0);
  void Leave(CWnd* pButton, BOOL bUpdateNow, UINT nNotify = 0);

  BOOL m_bTracking;
  BOOL m_bCaptured;
  BOOL m_bPressed;
  BOOL m_bHover;

 private:
  void Repaint(CWnd* pButton, BOOL bUpdateNow);
};
