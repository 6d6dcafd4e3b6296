// The progress bar ("msctls_progress32"): a range, a position clamped to it, a step, colours,
// a state (normal, error, paused), and a marquee block moved by a timer.
#include <algorithm>

#include "CommCtrl.h"
#include "ControlPrivate.h"

namespace {

// Runs a progress bar whose whole state is one CProgress attached to the window, made on
// WM_NCCREATE and dropped on WM_NCDESTROY. ProgressProc turns each PBM_* message into a change of
// that state and an invalidation; drawing waits for the next paint. Position changes go through
// SetPos, which clamps, so the painter can rely on nPos lying within a valid range. While the
// marquee is on, a timer advances an offset that PaintProgress turns into a sliding block instead
// of a filled part.
const UINT_PTR kMarqueeTimer = 1;

struct CProgress {
  int nMin = 0;
  int nMax = 100;
  int nPos = 0;
  int step = 10;
  // CLR_DEFAULT lets the state choose the bar colour; any other value wins over the state.
  COLORREF bar = CLR_DEFAULT;
  COLORREF bk = CLR_DEFAULT;
  int state = PBST_NORMAL;
  bool marquee = false;
  int marqueeAt = 0;  // pixel offset of the marquee block
};

CProgress* ProgressData(HWND hwnd) { return CtlData<CProgress>(hwnd); }

void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Sets the position (clamped) and returns the previous one.
int SetPos(HWND hwnd, CProgress& p, long long pos) {
  int old = p.nPos;
  // The 64-bit argument lets callers add steps without overflow before the clamp. The inner max
  // keeps the clamp's bounds in order when nMin is above nMax; the position then becomes nMin.
  p.nPos = static_cast<int>(std::clamp<long long>(pos, p.nMin, std::max(p.nMin, p.nMax)));
  if (p.nPos != old) Changed(hwnd);
  return old;
}

LRESULT SetRange(HWND hwnd, CProgress& p, int lo, int hi) {
  // The old range is packed into two 16-bit halves, so bounds set through PBM_SETRANGE32 come back
  // truncated here; PBM_GETRANGE gives them whole.
  LRESULT old = MAKELONG(static_cast<WORD>(p.nMin), static_cast<WORD>(p.nMax));
  p.nMin = lo;
  p.nMax = hi;
  SetPos(hwnd, p, p.nPos);
  // SetPos repaints only when the position moved, yet the same position fills a different length
  // in a new range, so the repaint is asked for again here.
  Changed(hwnd);
  return old;
}

void PaintProgress(HWND hwnd, HDC dc) {
  CProgress* p = ProgressData(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The whole client area gets the border colour and the inside is then filled one pixel smaller,
  // which leaves a one-pixel frame.
  CtlFillColor(dc, rc, RGB(188, 188, 188));
  RECT in = rc;
  InflateRect(&in, -1, -1);
  CtlFillColor(dc, in, p->bk == CLR_DEFAULT ? RGB(230, 230, 230) : p->bk);
  COLORREF bar = p->bar != CLR_DEFAULT ? p->bar
                 : p->state == PBST_ERROR ? RGB(218, 38, 38)
                 : p->state == PBST_PAUSED ? RGB(218, 203, 38)
                                           : RGB(6, 176, 37);
  bool vert = (CtlStyle(hwnd) & PBS_VERTICAL) != 0;
  int len = vert ? in.bottom - in.top : in.right - in.left;
  if (len <= 0) return;
  RECT r = in;
  if ((CtlStyle(hwnd) & PBS_MARQUEE) && p->marquee) {
    // marqueeAt is the leading edge of a block a quarter of the length, cut off at both ends. With
    // len 200 the block is 50: at offset 30 it covers 0 to 30, at 220 it covers 170 to 200. A
    // vertical bar measures from the bottom.
    int block = std::max(1, len / 4), a = p->marqueeAt - block;
    if (vert) r.top = in.bottom - std::min(len, p->marqueeAt), r.bottom = in.bottom - std::max(0, a);
    else r.left = in.left + std::max(0, a), r.right = in.left + std::min(len, p->marqueeAt);
    CtlFillColor(dc, r, bar);
    return;
  }
  // An empty or reversed range has no proportion to draw and would divide by zero below.
  if (p->nMax <= p->nMin) return;
  // The product is formed in 64 bits. Range 0 to 100, position 30 and 200 pixels inside give 60
  // filled pixels.
  int filled = static_cast<int>(static_cast<long long>(len) * (p->nPos - p->nMin) / (p->nMax - p->nMin));
  if (filled <= 0) return;
  if (vert) r.top = in.bottom - filled;
  else r.right = in.left + filled;
  CtlFillColor(dc, r, bar);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CProgress* p = ProgressData(hwnd);
  if (!p && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CtlCreateData<CProgress>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, p);
      return 0;
    // PaintProgress covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) { PaintProgress(hwnd, dc); });
    case WM_TIMER:
      if (wParam == kMarqueeTimer) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        int len = (CtlStyle(hwnd) & PBS_VERTICAL) ? rc.bottom : rc.right;
        // The cycle is a quarter longer than the bar so that the block can slide out completely
        // before it starts again. The max avoids a modulo by zero in an empty window.
        p->marqueeAt = (p->marqueeAt + 5) % std::max(1, len + len / 4);
        Changed(hwnd);
        return 0;
      }
      break;
    case PBM_SETRANGE: return SetRange(hwnd, *p, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(hwnd, *p, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
        r->iLow = p->nMin;
        r->iHigh = p->nMax;
      }
      return wParam ? p->nMin : p->nMax;
    case PBM_SETPOS: return SetPos(hwnd, *p, static_cast<int>(wParam));
    case PBM_GETPOS: return p->nPos;
    // Added in 64 bits, so a large delta ends at the range's limit instead of wrapping round.
    case PBM_DELTAPOS: return SetPos(hwnd, *p, static_cast<long long>(p->nPos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_GETSTEP: return p->step;
    case PBM_STEPIT: {
      // Past the end it starts over from the beginning.
      long long next = static_cast<long long>(p->nPos) + p->step;
      long long span = static_cast<long long>(p->nMax) - p->nMin;
      // The excess carries over: in 0 to 100, position 95 with step 10 gives 105 and lands on 5. A
      // negative step mirrors this, so 5 with step -10 gives -5 and lands on 95.
      if (span > 0 && next > p->nMax) next = p->nMin + (next - p->nMin) % span;
      else if (span > 0 && next < p->nMin) next = p->nMax - (p->nMin - next) % span;
      return SetPos(hwnd, *p, next);
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = p->bar;
      p->bar = static_cast<COLORREF>(lParam);
      Changed(hwnd);
      return old;
    }
    case PBM_GETBARCOLOR: return p->bar;
    case PBM_SETBKCOLOR: {
      COLORREF old = p->bk;
      p->bk = static_cast<COLORREF>(lParam);
      Changed(hwnd);
      return old;
    }
    case PBM_GETBKCOLOR: return p->bk;
    case PBM_SETSTATE: {
      // An unknown state is refused with 0 and the current one stays.
      if (wParam < PBST_NORMAL || wParam > PBST_PAUSED) return 0;
      int old = p->state;
      p->state = static_cast<int>(wParam);
      Changed(hwnd);
      return old;
    }
    case PBM_GETSTATE: return p->state;
    case PBM_SETMARQUEE:
      p->marquee = wParam != 0;
      // An interval of 0 means 30 ms. Setting the same timer id again replaces the running timer,
      // so repeated calls only change the speed.
      if (p->marquee) SetTimer(hwnd, kMarqueeTimer, lParam ? static_cast<UINT>(lParam) : 30, nullptr);
      else KillTimer(hwnd, kMarqueeTimer);
      Changed(hwnd);
      return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterProgressClass() { UserRegisterControlClass(PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW); }
