// The trackbar ("msctls_trackbar32"): range, position, page and line sizes, tics, selection;
// the thumb follows the mouse and the keys, and WM_HSCROLL/WM_VSCROLL tell the parent.
#include <algorithm>
#include <vector>

#include "CommCtrl.h"
#include "ControlPrivate.h"

namespace {

// The timer that repeats paging while the button is held on the channel. The press itself pages
// once, the first tick comes after kTrackFirstDelay, and each tick re-arms the timer with the
// shorter kTrackRepeatDelay.
const UINT_PTR kTrackRepeatTimer = 1;
const UINT kTrackFirstDelay = 500;
const UINT kTrackRepeatDelay = 100;
const int kMargin = 8;  // between the client edge and the channel's ends
const int kChannel = 4; // channel thickness

// Per-window state, created in WM_NCCREATE and deleted in WM_NCDESTROY. FixRange restores nMin <=
// nPos <= nMax after a range message, and the clamps in MoveTo and TBM_SETPOS rely on nMin <=
// nMax.
struct CTrackbar {
  int nMin = 0;
  int nMax = 100;
  int nPos = 0;
  int nPage = 20;
  // While false, FixRange derives nPage from the range. TBM_SETPAGESIZE sets it for good.
  bool pageSet = false;  // an explicit page size survives range changes
  int nLine = 1;
  int ticFreq = 1;
  std::vector<int> tics;
  int selStart = 0;
  int selEnd = 0;
  int thumbLength = 20;  // across the axis
  bool dragging = false;
  // Distance along the axis from the thumb's centre to the point where it was grabbed, so the
  // thumb does not jump to centre itself under the mouse.
  int dragOffset = 0;
  // -1 means no paging. StartRepeat also uses it to remember the direction in which the hold
  // began.
  int pageCode = -1;    // TB_PAGEUP / TB_PAGEDOWN while the channel is held
  POINT mouse{};        // last mouse point while held
  // Set when a key or a page step has been reported, so that WM_KEYUP sends TB_ENDTRACK once and
  // only after such a report.
  bool notifyEnd = false;
};

CTrackbar* TrackData(HWND hwnd) { return CtlData<CTrackbar>(hwnd); }
bool Vertical(HWND hwnd) { return (CtlStyle(hwnd) & TBS_VERT) != 0; }

// The thumb's size along the axis follows from its length across it: the default 20 gives 20 / 2 +
// 1 = 11 pixels, an odd number that leaves a true centre pixel.
int ThumbAlong(const CTrackbar& t) { return t.thumbLength / 2 + 1; }

// The thumb's band across the axis: [first, first + thumbLength).
int ThumbAcross(HWND hwnd, const CTrackbar& t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int size = Vertical(hwnd) ? rc.right : rc.bottom;
  DWORD s = CtlStyle(hwnd);
  int first;
  // In a client area 30 pixels high with a thumb of 20, the centred case gives (30 - 20) / 2 = 5,
  // TBS_TOP gives 30 - 20 - 4 = 6, and the default is 4.
  if (s & (TBS_BOTH | TBS_NOTICKS)) first = (size - t.thumbLength) / 2;
  else if (s & TBS_TOP) first = size - t.thumbLength - 4;  // tics above / left
  else first = 4;
  // A control smaller than its thumb would give a negative start, so the thumb is pinned to the
  // edge instead.
  return std::max(first, 0);
}

// The channel is centred on the thumb's band and inset by kMargin at both ends. A horizontal bar
// of 216 by 30 with default settings has mid = 4 + 10 = 14 and the channel {8, 12, 208, 16}. The
// std::max keeps a tiny window from giving an inverted rectangle.
RECT ChannelRect(HWND hwnd, const CTrackbar& t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int mid = ThumbAcross(hwnd, t) + t.thumbLength / 2;
  if (Vertical(hwnd)) return RECT{mid - kChannel / 2, kMargin, mid + kChannel / 2, std::max<LONG>(kMargin, rc.bottom - kMargin)};
  return RECT{kMargin, mid - kChannel / 2, std::max<LONG>(kMargin, rc.right - kMargin), mid + kChannel / 2};
}

// Pixel along the axis of a position, and back.
int PixelOf(HWND hwnd, const CTrackbar& t, int pos) {
  RECT ch = ChannelRect(hwnd, t);
  bool v = Vertical(hwnd);
  int a = v ? ch.top : ch.left, b = v ? ch.bottom : ch.right;
  // An empty range would divide by zero below, so every position maps to the channel's start.
  if (t.nMax <= t.nMin) return a;
  // Widened to 64 bits because pixels times range can exceed an int. With the channel at 8 to 208
  // and the range 0 to 100, position 25 gives 8 + 200 * 25 / 100 = 58.
  return a + static_cast<int>(static_cast<long long>(b - a) * (pos - t.nMin) / (t.nMax - t.nMin));
}

// The inverse of PixelOf, rounded to the nearest position and clamped to the range, so a drag past
// either end of the channel stops at the limit.
int PosOf(HWND hwnd, const CTrackbar& t, int pixel) {
  RECT ch = ChannelRect(hwnd, t);
  bool v = Vertical(hwnd);
  int a = v ? ch.top : ch.left, b = v ? ch.bottom : ch.right;
  if (b <= a || t.nMax <= t.nMin) return t.nMin;
  long long span = t.nMax - t.nMin;
  long long num = static_cast<long long>(pixel - a) * span;
  // Half the channel length is added before dividing, to round. Pixels before the channel make num
  // negative, so they are rounded on the magnitude and negated. With the channel at 8 to 208 and
  // the range 0 to 100, pixel 59 gives (5100 + 100) / 200 = 26, and pixel 0 gives -4, which the
  // clamp turns into 0.
  long long pos = t.nMin + (num >= 0 ? (num + (b - a) / 2) / (b - a) : -((-num + (b - a) / 2) / (b - a)));
  return static_cast<int>(std::clamp<long long>(pos, t.nMin, t.nMax));
}

// Centred on the pixel of nPos. For a centre of 58 and a size of 11 the band is 53 to 64, and (53
// + 64) / 2 gives 58 again, which is how the mouse code recovers the centre.
RECT ThumbRect(HWND hwnd, const CTrackbar& t) {
  int c = PixelOf(hwnd, t, t.nPos), along = ThumbAlong(t), across = ThumbAcross(hwnd, t);
  if (Vertical(hwnd)) return RECT{across, c - along / 2, across + t.thumbLength, c - along / 2 + along};
  return RECT{c - along / 2, across, c - along / 2 + along, across + t.thumbLength};
}

void NotifyTrack(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // Only the two thumb codes carry a position, and only its low 16 bits: 70000 arrives as 4464. A
  // parent with a wider range has to ask with TBM_GETPOS.
  WPARAM wp = MAKEWPARAM(code, (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0);
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, wp, reinterpret_cast<LPARAM>(hwnd));
}

void NotifyCode(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // The header lives on the stack, which is enough because SendMessageW returns only after the
  // parent has handled it.
  NMHDR nm{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  SendMessageW(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Redraw(HWND hwnd, BOOL redraw = TRUE) {
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves the position (clamped) and repaints when it changed; returns whether it did.
bool MoveTo(HWND hwnd, CTrackbar& t, int pos) {
  // Clamping comes before the comparison, so a step beyond a limit that is already reached counts
  // as no change and causes no repaint.
  pos = std::clamp(pos, t.nMin, std::max(t.nMin, t.nMax));
  if (pos == t.nPos) return false;
  t.nPos = pos;
  Redraw(hwnd);
  return true;
}

// The order matters: std::clamp needs nMin <= nMax, so the range is repaired before the position.
// The derived page is a fifth of the range, at least 1: 0 to 50 gives 10, while 0 to 3 gives 1.
void FixRange(CTrackbar& t) {
  if (t.nMax < t.nMin) t.nMax = t.nMin;
  if (!t.pageSet) t.nPage = std::max(1, (t.nMax - t.nMin) / 5);
  t.nPos = std::clamp(t.nPos, t.nMin, t.nMax);
}

void PaintTrack(HWND hwnd, HDC dc) {
  CTrackbar* t = TrackData(hwnd);
  if (!t) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH bk = nullptr;
  // The parent may choose the background through WM_CTLCOLORSTATIC. The brush it returns is only
  // borrowed, so it is not deleted here. Everything later is painted over this fill: channel,
  // selection, tics, then the thumb on top.
  if (HWND parent = GetParent(hwnd))
    bk = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  FillRect(dc, &rc, bk ? bk : GetSysColorBrush(COLOR_BTNFACE));
  DWORD s = CtlStyle(hwnd);
  bool v = Vertical(hwnd), enabled = IsWindowEnabled(hwnd);
  RECT ch = ChannelRect(hwnd, *t);
  CtlFillColor(dc, ch, RGB(214, 214, 214));
  RECT inner = ch;
  InflateRect(&inner, -1, -1);
  CtlFillColor(dc, inner, RGB(231, 234, 234));
  if ((s & TBS_ENABLESELRANGE) && t->selEnd > t->selStart) {
    int a = PixelOf(hwnd, *t, t->selStart), b = PixelOf(hwnd, *t, t->selEnd);
    RECT sel = v ? RECT{inner.left, a, inner.right, b} : RECT{a, inner.top, b, inner.bottom};
    CtlFillColor(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
  }
  if (!(s & TBS_NOTICKS)) {
    // Both ends always have a tic, so the automatic loop starts one step in and stops short of
    // nMax. For 0 to 100 with a frequency of 25 it adds 25, 50 and 75. Its counter is 64 bits wide
    // so that stepping near the largest int cannot overflow.
    std::vector<int> at{t->nMin, t->nMax};
    if ((s & TBS_AUTOTICKS) && t->ticFreq > 0)
      for (long long p = static_cast<long long>(t->nMin) + t->ticFreq; p < t->nMax; p += t->ticFreq)
        at.push_back(static_cast<int>(p));
    at.insert(at.end(), t->tics.begin(), t->tics.end());
    int across = ThumbAcross(hwnd, *t);
    // TBS_TOP alone puts the tics before the thumb, TBS_BOTH puts them on both sides, and neither
    // style puts them after it. Vertical bars read the same flags as left and right.
    bool before = (s & TBS_TOP) || (s & TBS_BOTH), after = !(s & TBS_TOP) || (s & TBS_BOTH);
    COLORREF tic = RGB(196, 196, 196);
    for (int p : at) {
      int c = PixelOf(hwnd, *t, p);
      int len = (p == t->nMin || p == t->nMax) ? 4 : 3;
      if (after) {
        int b0 = across + t->thumbLength + 2;
        CtlFillColor(dc, v ? RECT{b0, c, b0 + len, c + 1} : RECT{c, b0, c + 1, b0 + len}, tic);
      }
      if (before) {
        // The tic grows away from the thumb, so its length is subtracted as well, which keeps the
        // same 2 pixel gap as on the other side.
        int b0 = across - 2 - len;
        CtlFillColor(dc, v ? RECT{b0, c, b0 + len, c + 1} : RECT{c, b0, c + 1, b0 + len}, tic);
      }
    }
  }
  if (!(s & TBS_NOTHUMB)) {
    RECT th = ThumbRect(hwnd, *t);
    COLORREF c = !enabled ? RGB(204, 204, 204) : t->dragging ? RGB(23, 23, 23) : RGB(0, 122, 217);
    CtlFillColor(dc, th, c);
  }
}

// One paging step towards the held mouse point, called at the press and again on timer ticks. Once
// the thumb lies under the mouse, pageCode becomes -1 and later ticks do nothing.
void StartRepeat(HWND hwnd, CTrackbar& t) {
  RECT th = ThumbRect(hwnd, t);
  if (PtInRect(&th, t.mouse)) {
    t.pageCode = -1;
    return;
  }
  bool v = Vertical(hwnd);
  int m = v ? t.mouse.y : t.mouse.x, c = v ? (th.top + th.bottom) / 2 : (th.left + th.right) / 2;
  int code = m < c ? TB_PAGEUP : TB_PAGEDOWN;
  // After a large step the thumb may land beyond the mouse without covering it. The direction then
  // differs from the one stored, and without this test the thumb would swing back and forth until
  // the release.
  if (code != t.pageCode && t.pageCode != -1) return;  // passed the mouse: stop
  t.pageCode = code;
  if (MoveTo(hwnd, t, t.nPos + (code == TB_PAGEUP ? -t.nPage : t.nPage))) {
    t.notifyEnd = true;
    NotifyTrack(hwnd, code, 0);
  }
}

int TrackKeyCode(WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP: return TB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
  }
  return -1;
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CTrackbar* t = TrackData(hwnd);
  // Windows can receive messages before WM_NCCREATE, when there is no state yet. Past this line t
  // may be used freely, except in WM_NCCREATE.
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CtlCreateData<CTrackbar>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, t);
      return 0;
    // PaintTrack fills the whole client area, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) { PaintTrack(hwnd, dc); });
    case WM_SIZE:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Redraw(hwnd); return 0;
    // Without this a dialog would use the arrow keys to move the focus and they would not reach
    // WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      t->mouse = pt;
      SetCapture(hwnd);
      RECT th = ThumbRect(hwnd, *t);
      if (PtInRect(&th, pt) && !(CtlStyle(hwnd) & TBS_NOTHUMB)) {
        t->dragging = true;
        int c = Vertical(hwnd) ? (th.top + th.bottom) / 2 : (th.left + th.right) / 2;
        // Grabbing at 61 a thumb centred on 58 stores 3. A later move to 81 is then treated as 78.
        t->dragOffset = (Vertical(hwnd) ? pt.y : pt.x) - c;
        Redraw(hwnd);
        return 0;
      }
      // Clearing the direction lets StartRepeat accept whichever side of the thumb was pressed.
      t->pageCode = -1;
      StartRepeat(hwnd, *t);
      SetTimer(hwnd, kTrackRepeatTimer, kTrackFirstDelay, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kTrackRepeatTimer) {
        SetTimer(hwnd, kTrackRepeatTimer, kTrackRepeatDelay, nullptr);
        if (t->pageCode != -1 && GetCapture() == hwnd) StartRepeat(hwnd, *t);
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      if (GetCapture() != hwnd) return 0;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Kept current during paging too, since StartRepeat aims at this point on its next tick.
      t->mouse = pt;
      if (t->dragging) {
        int pos = PosOf(hwnd, *t, (Vertical(hwnd) ? pt.y : pt.x) - t->dragOffset);
        if (MoveTo(hwnd, *t, pos)) NotifyTrack(hwnd, TB_THUMBTRACK, t->nPos);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // Serves both a release and a capture taken by another window. ReleaseCapture below sends
      // WM_CAPTURECHANGED at once. By then the flags are cleared and the capture is gone, so the
      // nested call leaves here and the parent is told only once.
      bool held = t->dragging || t->pageCode != -1 || GetCapture() == hwnd;
      if (!held) return 0;
      KillTimer(hwnd, kTrackRepeatTimer);
      bool dragged = t->dragging;
      t->dragging = false;
      t->pageCode = -1;
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      if (dragged) NotifyTrack(hwnd, TB_THUMBPOSITION, t->nPos);
      NotifyTrack(hwnd, TB_ENDTRACK, 0);
      t->notifyEnd = false;
      NotifyCode(hwnd, NM_RELEASEDCAPTURE);
      Redraw(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = TrackKeyCode(wParam);
      if (code < 0) return 0;
      int pos = t->nPos;
      // Up and left lower the value of a horizontal bar and of a vertical one alike.
      switch (code) {
        case TB_LINEUP: pos -= t->nLine; break;
        case TB_LINEDOWN: pos += t->nLine; break;
        case TB_PAGEUP: pos -= t->nPage; break;
        case TB_PAGEDOWN: pos += t->nPage; break;
        case TB_TOP: pos = t->nMin; break;
        case TB_BOTTOM: pos = t->nMax; break;
      }
      // The result is ignored on purpose of order: the key is reported after the move, even when
      // the position was already at a limit.
      MoveTo(hwnd, *t, pos);
      t->notifyEnd = true;
      NotifyTrack(hwnd, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (TrackKeyCode(wParam) >= 0 && t->notifyEnd) {
        t->notifyEnd = false;
        NotifyTrack(hwnd, TB_ENDTRACK, 0);
      }
      return 0;

    case TBM_GETPOS: return t->nPos;
    case TBM_SETPOS:
    case TBM_SETPOSNOTIFY: {
      int old = t->nPos;
      t->nPos = std::clamp(static_cast<int>(lParam), t->nMin, t->nMax);
      if (t->nPos != old) {
        // TBM_SETPOS repaints only if wParam asks for it, while TBM_SETPOSNOTIFY always does and
        // also tells the parent. Neither does anything when the clamped position is unchanged.
        Redraw(hwnd, msg == TBM_SETPOSNOTIFY || wParam);
        if (msg == TBM_SETPOSNOTIFY) NotifyTrack(hwnd, TB_THUMBPOSITION, t->nPos);
      }
      return 0;
    }
    case TBM_GETRANGEMIN: return t->nMin;
    case TBM_GETRANGEMAX: return t->nMax;
    case TBM_SETRANGE:
      // Both limits are signed 16-bit halves, so 0xFFF6 means -10. Wider limits need
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      t->nMin = static_cast<SHORT>(LOWORD(lParam));
      t->nMax = static_cast<SHORT>(HIWORD(lParam));
      FixRange(*t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETRANGEMIN:
      t->nMin = static_cast<int>(lParam);
      if (t->nMax < t->nMin) t->nMax = t->nMin;
      FixRange(*t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETRANGEMAX:
      t->nMax = static_cast<int>(lParam);
      // The new maximum wins and pulls the minimum down: 10 to 20 with a maximum of 5 becomes 5 to
      // 5. This must precede FixRange, which would raise the maximum instead and give 10 to 10.
      if (t->nMin > t->nMax) t->nMin = t->nMax;
      FixRange(*t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETPAGESIZE: {
      int old = t->nPage;
      t->nPage = static_cast<int>(lParam);
      t->pageSet = true;
      return old;
    }
    case TBM_GETPAGESIZE: return t->nPage;
    case TBM_SETLINESIZE: {
      int old = t->nLine;
      t->nLine = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return t->nLine;
    case TBM_SETTICFREQ:
      t->ticFreq = static_cast<int>(wParam);
      Redraw(hwnd);
      return 0;
    case TBM_SETTIC: {
      int p = static_cast<int>(lParam);
      if (p < t->nMin || p > t->nMax) return FALSE;
      t->tics.push_back(p);
      Redraw(hwnd);
      return TRUE;
    }
    case TBM_CLEARTICS:
      t->tics.clear();
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_GETNUMTICS: {
      if (CtlStyle(hwnd) & TBS_NOTICKS) return 0;
      // Counts what PaintTrack draws: the two ends, the explicit tics with duplicates, and the
      // automatic ones. The - 1 below leaves out a tic that falls on nMax: 0 to 100 by 25 gives 99
      // / 25 = 3, so 5 in total.
      int n = 2 + static_cast<int>(t->tics.size());
      if ((CtlStyle(hwnd) & TBS_AUTOTICKS) && t->ticFreq > 0 && t->nMax > t->nMin)
        n += (t->nMax - t->nMin - 1) / t->ticFreq;
      return n;
    }
    case TBM_GETTHUMBRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ThumbRect(hwnd, *t);
      return 0;
    case TBM_GETCHANNELRECT:
      // Given along the horizontal axis for a vertical bar too, as the control does.
      if (auto* r = reinterpret_cast<RECT*>(lParam)) {
        RECT ch = ChannelRect(hwnd, *t);
        *r = Vertical(hwnd) ? RECT{ch.top, ch.left, ch.bottom, ch.right} : ch;
      }
      return 0;
    case TBM_SETTHUMBLENGTH:
      // The lower limit of 4 keeps the thumb visible and grabbable, at 3 pixels along the axis.
      t->thumbLength = std::max(4, static_cast<int>(wParam));
      Redraw(hwnd);
      return 0;
    case TBM_GETTHUMBLENGTH: return t->thumbLength;
    case TBM_SETSEL:
      t->selStart = static_cast<SHORT>(LOWORD(lParam));
      t->selEnd = static_cast<SHORT>(HIWORD(lParam));
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETSELSTART:
      t->selStart = static_cast<int>(lParam);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETSELEND:
      t->selEnd = static_cast<int>(lParam);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL:
      // Equal ends mean no selection, because PaintTrack draws one only when selEnd is greater
      // than selStart.
      t->selStart = t->selEnd = 0;
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterTrackbarClass() { UserRegisterControlClass(TRACKBAR_CLASSW, TrackbarProc, CS_HREDRAW | CS_VREDRAW); }

// The common-control classes are registered with the system classes; nothing to do here.
void WINAPI InitCommonControls() {}
// The argument is not read, so any value, null included, reports success.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }
