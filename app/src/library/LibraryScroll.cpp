/*
 * Turns scroll bar codes into target positions and wheel turns into the messages a scroll arrow
 * sends.
 */
#include "LibraryScroll.h"

#include <cstdlib>

#include "DpiScale.h"

// The result may lie outside the range, so the caller must clamp it.
int LibraryScrollPosition(UINT code, const SCROLLINFO& info) {
  switch (code) {
    case SB_LINEUP: return info.nPos - CDpiScale::ScaleY(20);
    case SB_LINEDOWN: return info.nPos + CDpiScale::ScaleY(20);
    case SB_PAGEUP: return info.nPos - int(info.nPage);
    case SB_PAGEDOWN: return info.nPos + int(info.nPage);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return info.nTrackPos;
    case SB_TOP: return 0;
    case SB_BOTTOM: return info.nMax - int(info.nPage);
    default: return info.nPos;
  }
}

void SendWheelAsScroll(CWnd* window, short delta, HWND bar) {
  const int d = delta;
  if (std::abs(d) < WHEEL_DELTA) return;
  const WPARAM code = d > 0 ? SB_LINEUP : SB_LINEDOWN;
  // A delta of 240 sends 240 / 120 = 2 line messages.
  for (int steps = std::abs(d) / WHEEL_DELTA; steps > 0; --steps) window->SendMessage(WM_VSCROLL, code, LPARAM(bar));
  window->SendMessage(WM_VSCROLL, SB_ENDSCROLL, LPARAM(bar));
}
