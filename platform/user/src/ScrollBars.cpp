// The scroll bars of windows (WS_HSCROLL/WS_VSCROLL) and of the "ScrollBar" control: values,
// geometry, painting and the modal mouse-tracking loop, shared by both kinds.
#include "ScrollBars.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ControlPrivate.h"

#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif
#ifndef ERROR_INVALID_SCROLLBAR_RANGE
#define ERROR_INVALID_SCROLLBAR_RANGE 1448L
#endif

namespace {

// Keeps one state record for each window and bar kind, and derives geometry, hit tests and pixels
// from it on demand. Setters change the record under g_lock; painting, queries and tracking take a
// copy and pass it to MakeLayout, so what is drawn and what the mouse hits come from the same
// arithmetic. During a drag the loop stores a pixel position in the record, which overrides the
// position set by the program. Notifications and repaints run with g_lock released, because their
// handlers come back into these functions. The public calls send messages for SB_CTL and go
// straight to the shared functions for window bars.
const UINT_PTR kScrollTimer = 0xFFFA;  // the tracking loop's repeat timer
const UINT kFirstDelay = 200;
const UINT kRepeatDelay = 50;
// Pixels. A small page in a huge range would otherwise give a thumb of zero length, which the
// layout reads as no thumb.
const int kMinThumb = 8;

struct CBarState {
  int nMin = 0;
  int nMax = 100;
  // Zero means no page size: the thumb then has a fixed length and the position can reach nMax.
  UINT nPage = 0;
  int nPos = 0;
  // The position under a dragged thumb. It is kept apart from nPos because a drag only reports
  // positions; nPos changes when somebody sets it.
  int nTrackPos = 0;
  UINT disabled = ESB_ENABLE_BOTH;  // ESB_DISABLE_* bits
  bool autoDisabled = false;        // disabled by SIF_DISABLENOSCROLL, enabled again by it
  int pressed = SBP_NONE;
  bool pressedIn = false;  // the mouse is over the pressed part
  int dragThumb = -1;      // thumb start while it is dragged
};

// Guards g_bars. It is not recursive, and painting locks it again through LoadState, so release it
// before painting or sending a message.
std::mutex g_lock;
std::map<std::pair<HWND, int>, CBarState> g_bars;

CBarState DefaultState(int bar) {
  CBarState s;
  if (bar == SB_CTL) s.nMax = 0;  // a control starts with an empty range, window bars with 0..100
  return s;
}

// Drops the state of windows that no longer exist (handles are never reused while alive).
void PurgeDeadLocked() {
  for (auto it = g_bars.begin(); it != g_bars.end();) {
    if (!IsWindow(it->first.first)) it = g_bars.erase(it);
    else ++it;
  }
}

// Finds or creates the record. The caller must hold g_lock and drop the reference before
// unlocking, since a later purge or UserScrollBarsGone may erase the entry.
CBarState& StateLocked(HWND hwnd, int bar) {
  auto key = std::make_pair(hwnd, bar);
  auto it = g_bars.find(key);
  if (it != g_bars.end()) return it->second;
  // The sweep walks the whole map, so it runs just when an entry is about to be added at a size of
  // 256, 512, 768 and so on.
  if (g_bars.size() >= 256 && (g_bars.size() % 256) == 0) PurgeDeadLocked();
  return g_bars.emplace(key, DefaultState(bar)).first->second;
}

bool HasState(HWND hwnd, int bar) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_bars.count(std::make_pair(hwnd, bar)) != 0;
}

// Returns a copy, so callers can work without the lock. An unknown bar yields defaults without
// being added to the map, which keeps HasState false for bars that were just painted or queried.
CBarState LoadState(HWND hwnd, int bar) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_bars.find(std::make_pair(hwnd, bar));
  return it != g_bars.end() ? it->second : DefaultState(bar);
}

// The highest position that still shows a full last page. With range 0..100 and page 10 it is 100
// - 9 = 91; with page 0 or 1 it is 100. The arithmetic is 64-bit because nMax minus the page can
// leave the int range, and the result is never below nMin, which std::clamp in the callers relies
// on.
int MaxPos(const CBarState& s) {
  long long m = static_cast<long long>(s.nMax) - std::max<long long>(static_cast<long long>(s.nPage) - 1, 0);
  return static_cast<int>(std::max<long long>(m, s.nMin));
}

bool Scrollable(const CBarState& s) { return MaxPos(s) > s.nMin; }

// For window bars the kind decides; a control carries its direction in its style bits.
bool IsVertical(HWND hwnd, int bar) {
  if (bar == SB_VERT) return true;
  if (bar == SB_HORZ) return false;
  return (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

bool BarShown(HWND hwnd, int bar) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (bar == SB_CTL) return (style & WS_VISIBLE) != 0;
  return (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// The bar's rectangle in the coordinates of its paint DC, and that DC's origin on the screen.
bool BarRect(HWND hwnd, int bar, RECT* r, POINT* origin) {
  if (bar == SB_CTL) {
    // The control is all bar, so its client area is the rectangle and the client origin is the DC
    // origin.
    GetClientRect(hwnd, r);
    if (origin) {
      *origin = POINT{0, 0};
      ClientToScreen(hwnd, origin);
    }
    return true;
  }
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return false;
  RECT cl = w->client;
  // Moves the client rectangle into window DC coordinates. The bars lie just outside it: with the
  // window at x = 100 and the client at 108..508, the vertical bar covers 408..425.
  OffsetRect(&cl, -w->window.left, -w->window.top);
  if (bar == SB_VERT)
    *r = RECT{cl.right, cl.top, cl.right + GetSystemMetrics(SM_CXVSCROLL), cl.bottom};
  else
    *r = RECT{cl.left, cl.bottom, cl.right, cl.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  if (origin) *origin = UserWindowOriginLocked(w);
  return true;
}

// A bar with one disabled arrow still counts as enabled; both bits must be set, or the window
// itself disabled, to turn off the whole bar.
bool BarEnabled(HWND hwnd, const CBarState& s) {
  return IsWindowEnabled(hwnd) && (s.disabled & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH;
}

CScrollLayout MakeLayout(const RECT& r, bool vert, const CBarState& s, bool enabled) {
  CScrollLayout l;
  l.bar = r;
  l.vert = vert;
  l.length = vert ? r.bottom - r.top : r.right - r.left;
  l.arrow = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
  // In a short bar the arrows share the length: 30 pixels give two arrows of 15 and no track.
  if (2 * l.arrow > l.length) l.arrow = std::max(l.length, 0) / 2;
  int track = l.length - 2 * l.arrow;
  // Scrollable also guarantees that MaxPos is above nMin, so span, the divisor further down, is at
  // least 1.
  if (!enabled || track <= 0 || !Scrollable(s)) return l;
  long long range = static_cast<long long>(s.nMax) - s.nMin + 1;
  int thumb = s.nPage ? static_cast<int>(track * static_cast<long long>(s.nPage) / range)
                      : GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB);
  thumb = std::max(thumb, kMinThumb);
  // A track shorter than the minimum thumb shows none. This also keeps the upper bound of the
  // clamp below from falling under its lower bound.
  if (thumb > track) return l;
  l.thumbLen = thumb;
  // While dragging, the thumb follows the mouse and not nPos, so a program that updates nPos late,
  // or not at all, doesn't make it jump.
  if (s.dragThumb >= 0) {
    l.thumbPos = std::clamp(s.dragThumb, l.arrow, l.arrow + track - thumb);
  } else {
    long long span = static_cast<long long>(MaxPos(s)) - s.nMin;
    long long at = std::clamp<long long>(static_cast<long long>(s.nPos) - s.nMin, 0, span);
    l.thumbPos = l.arrow + static_cast<int>((track - thumb) * at / span);
  }
  return l;
}

// Takes p in the same DC coordinates as l.bar and measures it along the axis. Starts are inclusive
// and ends exclusive, so neighbouring parts never share a pixel.
int HitPart(const CScrollLayout& l, POINT p) {
  if (!PtInRect(&l.bar, p)) return SBP_NONE;
  int a = l.vert ? p.y - l.bar.top : p.x - l.bar.left;
  if (a < l.arrow) return SBP_ARROW1;
  if (a >= l.length - l.arrow) return SBP_ARROW2;
  if (!l.thumbLen) return SBP_NONE;  // a disabled or unscrollable track has no page areas
  if (a < l.thumbPos) return SBP_PAGE1;
  if (a < l.thumbPos + l.thumbLen) return SBP_THUMB;
  return SBP_PAGE2;
}

// Concerns the two arrow buttons; for page areas and the thumb it is false whatever the bits say.
bool ArrowDisabled(const CBarState& s, int part) {
  return (part == SBP_ARROW1 && (s.disabled & ESB_DISABLE_LTUP)) ||
         (part == SBP_ARROW2 && (s.disabled & ESB_DISABLE_RTDN));
}

void DrawArrow(HDC dc, const RECT& r, bool vert, bool first, bool pressed, bool disabled) {
  CtlFillColor(dc, r, pressed ? RGB(96, 96, 96) : RGB(240, 240, 240));
  COLORREF glyph = disabled ? RGB(191, 191, 191) : pressed ? RGB(255, 255, 255) : RGB(96, 96, 96);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The glyph is a quarter of the button's shorter side, at least one pixel. A 17 by 17 button at
  // the origin gives h = 4 and cy = 8, so the up arrow has its tip at 5 and its base at 9, the
  // down arrow its tip at 11 and its base at 7.
  int h = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  if (vert) {
    int tip = first ? cy - h / 2 - 1 : cy + h / 2 + 1, base = first ? tip + h : tip - h;
    CtlFillTriangle(dc, true, cx, tip, base, h, glyph);
  } else {
    int tip = first ? cx - h / 2 - 1 : cx + h / 2 + 1, base = first ? tip + h : tip - h;
    CtlFillTriangle(dc, false, cy, tip, base, h, glyph);
  }
}

}  // namespace

// Works out the part's start and end along the axis, then adds the bar's own offset. Without a
// thumb PAGE1 is empty and PAGE2 spans the whole track; an unknown part gives an empty rectangle.
RECT CScrollLayout::PartRect(int part) const {
  int a = 0, b = 0;
  switch (part) {
    case SBP_ARROW1: a = 0, b = arrow; break;
    case SBP_ARROW2: a = length - arrow, b = length; break;
    case SBP_PAGE1: a = arrow, b = thumbLen ? thumbPos : arrow; break;
    case SBP_THUMB: a = thumbPos, b = thumbPos + thumbLen; break;
    case SBP_PAGE2: a = thumbLen ? thumbPos + thumbLen : arrow, b = length - arrow; break;
    default: return RECT{};
  }
  if (vert) return RECT{bar.left, bar.top + a, bar.right, bar.top + b};
  return RECT{bar.left + a, bar.top, bar.left + b, bar.bottom};
}

// Applies the fields chosen by fMask and returns the resulting position after clamping, not the
// one asked for. With range 0..100 and page 10, asking for 100 stores and returns 91.
int UserScrollSetInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  // Two sizes are accepted: the full SCROLLINFO and the shorter one that ends before nTrackPos.
  if (!si || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - sizeof(int)) ||
      (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsWindow(hwnd)) return 0;
  int pos;
  bool show = false, hide = false;
  {
    std::lock_guard<std::mutex> g(g_lock);
    CBarState& s = StateLocked(hwnd, bar);
    if (si->fMask & SIF_PAGE) s.nPage = si->nPage;
    // A reversed range, or one wider than a long, is refused and the old one kept.
    if ((si->fMask & SIF_RANGE) && si->nMin <= si->nMax &&
        static_cast<long long>(si->nMax) - si->nMin <= 0x7FFFFFFFLL) {
      s.nMin = si->nMin;
      s.nMax = si->nMax;
    }
    long long range = static_cast<long long>(s.nMax) - s.nMin + 1;
    // The page is cut to the number of positions, 101 for 0..100. This must come before the clamp
    // of nPos, whose limit depends on range and page; that clamp runs even without SIF_POS, as a
    // new range can strand the old position.
    if (static_cast<long long>(s.nPage) > range) s.nPage = static_cast<UINT>(range);
    if (si->fMask & SIF_POS) s.nPos = si->nPos;
    s.nPos = std::clamp(s.nPos, s.nMin, MaxPos(s));
    pos = s.nPos;
    if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
      bool can = Scrollable(s);
      if (!can && (si->fMask & SIF_DISABLENOSCROLL)) {
        // Remembers that this call did the disabling. A bar already disabled through
        // UserScrollEnableArrows is not marked, so a later scrollable range leaves it disabled.
        if (s.disabled != ESB_DISABLE_BOTH) s.autoDisabled = true;
        s.disabled = ESB_DISABLE_BOTH;
      } else if (can && s.autoDisabled) {
        s.disabled = ESB_ENABLE_BOTH;
        s.autoDisabled = false;
      }
      // The wish is just noted here and carried out after the lock is gone. A control is never
      // shown or hidden by its range.
      if (bar != SB_CTL) {
        if (can) show = true;
        else if (!(si->fMask & SIF_DISABLENOSCROLL)) hide = true;
        else show = true;
      }
    }
  }
  // Showing or hiding goes through ShowScrollBar, which changes the window frame; a bar that is
  // already in the right state is repainted if the caller asked for it.
  if (show && !BarShown(hwnd, bar)) ShowScrollBar(hwnd, bar, TRUE);
  else if (hide && BarShown(hwnd, bar)) ShowScrollBar(hwnd, bar, FALSE);
  else if (redraw) UserScrollPaint(hwnd, bar, nullptr);
  return pos;
}

BOOL UserScrollGetInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  if (!si || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - sizeof(int)) ||
      (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(hwnd)) return FALSE;
  // A window bar exists for the caller once it has been given values or is visible; a hidden bar
  // that was set earlier can therefore still be read.
  if (bar != SB_CTL && !HasState(hwnd, bar) && !BarShown(hwnd, bar)) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  CBarState s = LoadState(hwnd, bar);
  if (si->fMask & SIF_PAGE) si->nPage = s.nPage;
  if (si->fMask & SIF_POS) si->nPos = s.nPos;
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.nMin;
    si->nMax = s.nMax;
  }
  // The short structure has no nTrackPos member, so writing it would run past the caller's buffer.
  // Outside a thumb drag the ordinary position is returned.
  if ((si->fMask & SIF_TRACKPOS) && si->cbSize == sizeof(SCROLLINFO))
    si->nTrackPos = s.pressed == SBP_THUMB ? s.nTrackPos : s.nPos;
  return (si->fMask & SIF_ALL) != 0;
}

// Returns TRUE just when the bits change. An explicit call also clears autoDisabled, so a later
// range change won't undo what the program chose here.
BOOL UserScrollEnableArrows(HWND hwnd, int bar, UINT arrows) {
  if (!IsWindow(hwnd)) return FALSE;
  arrows &= ESB_DISABLE_BOTH;
  {
    std::lock_guard<std::mutex> g(g_lock);
    CBarState& s = StateLocked(hwnd, bar);
    if (s.disabled == arrows) return FALSE;
    s.disabled = arrows;
    s.autoDisabled = false;
  }
  UserScrollPaint(hwnd, bar, nullptr);
  return TRUE;
}

BOOL UserScrollGetBarInfo(HWND hwnd, int bar, SCROLLBARINFO* info) {
  if (!info || info->cbSize != sizeof(SCROLLBARINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT r;
  POINT origin;
  if (!BarRect(hwnd, bar, &r, &origin)) return FALSE;
  CBarState s = LoadState(hwnd, bar);
  bool enabled = BarEnabled(hwnd, s);
  CScrollLayout l = MakeLayout(r, IsVertical(hwnd, bar), s, enabled);
  // The rectangle is converted to screen coordinates, whereas the thumb's start and end stay
  // relative to the start of the bar.
  info->rcScrollBar = r;
  OffsetRect(&info->rcScrollBar, origin.x, origin.y);
  info->dxyLineButton = l.arrow;
  info->xyThumbTop = l.thumbLen ? l.thumbPos : 0;
  info->xyThumbBottom = l.thumbLen ? l.thumbPos + l.thumbLen : 0;
  info->reserved = 0;
  std::fill(std::begin(info->rgstate), std::end(info->rgstate), 0u);
  // Index 0 describes the bar as a whole; the other entries are indexed by the SBP_ values.
  if (!BarShown(hwnd, bar)) info->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (!enabled)
    for (DWORD& st : info->rgstate) st |= STATE_SYSTEM_UNAVAILABLE;
  if (s.disabled & ESB_DISABLE_LTUP) info->rgstate[SBP_ARROW1] |= STATE_SYSTEM_UNAVAILABLE;
  if (s.disabled & ESB_DISABLE_RTDN) info->rgstate[SBP_ARROW2] |= STATE_SYSTEM_UNAVAILABLE;
  if (!l.thumbLen) {
    info->rgstate[SBP_PAGE1] |= STATE_SYSTEM_INVISIBLE;
    info->rgstate[SBP_THUMB] |= STATE_SYSTEM_INVISIBLE;
    info->rgstate[SBP_PAGE2] |= STATE_SYSTEM_INVISIBLE;
  }
  if (s.pressed != SBP_NONE && s.pressedIn) info->rgstate[s.pressed] |= STATE_SYSTEM_PRESSED;
  return TRUE;
}

// With a null dc it finds its own way to the screen and, for window bars, calls itself again with
// a window DC. With a dc it draws at once and checks neither visibility nor style.
void UserScrollPaint(HWND hwnd, int bar, HDC dc) {
  if (!dc) {
    // A repaint outside the paint cycle: the control through its own WM_PAINT, window bars now.
    if (!IsWindowVisible(hwnd)) return;
    if (bar == SB_CTL) {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return;
    }
    if (!BarShown(hwnd, bar)) return;
    HDC wdc = GetWindowDC(hwnd);
    if (!wdc) return;
    UserScrollPaint(hwnd, bar, wdc);
    ReleaseDC(hwnd, wdc);
    return;
  }
  RECT r;
  if (!BarRect(hwnd, bar, &r, nullptr) || IsRectEmpty(&r)) return;
  CBarState s = LoadState(hwnd, bar);
  bool enabled = BarEnabled(hwnd, s);
  bool vert = IsVertical(hwnd, bar);
  CScrollLayout l = MakeLayout(r, vert, s, enabled);
  HBRUSH track = nullptr;
  // A control's parent may supply the track brush by answering WM_CTLCOLORSCROLLBAR; a null answer
  // falls back to the fixed grey.
  if (bar == SB_CTL)
    if (HWND parent = GetParent(hwnd))
      track = reinterpret_cast<HBRUSH>(
          SendMessageW(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  RECT page1 = l.PartRect(SBP_PAGE1), page2 = l.PartRect(SBP_PAGE2);
  if (!l.thumbLen) page1 = vert ? RECT{r.left, r.top + l.arrow, r.right, r.bottom - l.arrow}
                                : RECT{r.left + l.arrow, r.top, r.right - l.arrow, r.bottom};
  for (const RECT* pr : {&page1, &page2}) {
    if (IsRectEmpty(pr)) continue;
    if (track) FillRect(dc, pr, track);
    else CtlFillColor(dc, *pr, RGB(240, 240, 240));
  }
  bool p1 = s.pressed == SBP_ARROW1 && s.pressedIn, p2 = s.pressed == SBP_ARROW2 && s.pressedIn;
  DrawArrow(dc, l.PartRect(SBP_ARROW1), vert, true, p1, !enabled || ArrowDisabled(s, SBP_ARROW1));
  DrawArrow(dc, l.PartRect(SBP_ARROW2), vert, false, p2, !enabled || ArrowDisabled(s, SBP_ARROW2));
  if (l.thumbLen) {
    RECT t = l.PartRect(SBP_THUMB);
    if (vert) InflateRect(&t, -1, 0);
    else InflateRect(&t, 0, -1);
    // First the full thumb area in the track's grey, then the thumb one pixel narrower on both
    // long sides, which leaves a thin margin.
    CtlFillColor(dc, l.PartRect(SBP_THUMB), RGB(240, 240, 240));
    CtlFillColor(dc, t, s.pressed == SBP_THUMB ? RGB(96, 96, 96) : RGB(205, 205, 205));
  }
}

void UserPaintWindowScrollBars(HWND hwnd, HDC windowDc) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (style & WS_VSCROLL) UserScrollPaint(hwnd, SB_VERT, windowDc);
  if (style & WS_HSCROLL) UserScrollPaint(hwnd, SB_HORZ, windowDc);
  // With both bars present neither covers the square where they meet, so it is filled here from
  // the vertical bar's columns and the horizontal bar's rows.
  if ((style & (WS_VSCROLL | WS_HSCROLL)) == (WS_VSCROLL | WS_HSCROLL)) {
    RECT v, h;
    if (BarRect(hwnd, SB_VERT, &v, nullptr) && BarRect(hwnd, SB_HORZ, &h, nullptr)) {
      RECT corner{v.left, h.top, v.right, h.bottom};
      FillRect(windowDc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
}

void UserScrollNotify(HWND hwnd, int bar, int code, int pos) {
  UINT msg = IsVertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
  // The message has 16 bits for the position: 70000 arrives as 4464. A handler with larger ranges
  // can read the full value through GetScrollInfo with SIF_TRACKPOS during the drag.
  WPARAM wp = MAKEWPARAM(code, (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0);
  if (bar == SB_CTL) {
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, msg, wp, reinterpret_cast<LPARAM>(hwnd));
  } else {
    SendMessageW(hwnd, msg, wp, 0);
  }
}

// Runs its own message loop and returns when the button goes up, capture is lost, the window dies
// or WM_QUIT arrives. Handlers called from here can do anything to the window, so its existence
// and layout are checked again on each round.
void UserTrackScrollBar(HWND hwnd, int bar, POINT screenPt) {
  RECT r;
  POINT origin;
  if (!BarRect(hwnd, bar, &r, &origin)) return;
  bool vert = IsVertical(hwnd, bar);
  // Reads rectangle, origin and record afresh, so the loop follows a window that moves or a
  // program that changes the range while the button is held.
  auto layoutNow = [&] {
    BarRect(hwnd, bar, &r, &origin);
    CBarState s = LoadState(hwnd, bar);
    return MakeLayout(r, vert, s, BarEnabled(hwnd, s));
  };
  auto local = [&](POINT sp) { return POINT{sp.x - origin.x, sp.y - origin.y}; };
  CBarState s0 = LoadState(hwnd, bar);
  if (!BarEnabled(hwnd, s0)) return;
  CScrollLayout l = layoutNow();
  POINT p = local(screenPt);
  int part = HitPart(l, p);
  if (part == SBP_NONE || ArrowDisabled(s0, part)) return;
  if (bar == SB_CTL && (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP)) SetFocus(hwnd);
  // The distance from the thumb's start to the grab point, plus the bar's own offset, which
  // cancels out later. With the bar at y = 30, the thumb at 50 and a press at y = 85 it is 35;
  // moving to y = 95 puts the thumb at 60.
  int offset = (vert ? p.y : p.x) - l.thumbPos;
  {
    std::lock_guard<std::mutex> g(g_lock);
    CBarState& s = StateLocked(hwnd, bar);
    s.pressed = part;
    s.pressedIn = true;
    s.nTrackPos = s.nPos;
    // Pins the thumb where it is now, so the first repaint doesn't shift it.
    if (part == SBP_THUMB) s.dragThumb = l.thumbPos;
  }
  SetCapture(hwnd);
  UserScrollPaint(hwnd, bar, nullptr);
  int code = -1;
  switch (part) {
    case SBP_ARROW1: code = SB_LINEUP; break;
    case SBP_ARROW2: code = SB_LINEDOWN; break;
    case SBP_PAGE1: code = SB_PAGEUP; break;
    case SBP_PAGE2: code = SB_PAGEDOWN; break;
  }
  // Starts at the press point, so the repeats work even if the mouse never moves.
  POINT mouse = p;
  if (code >= 0) {
    // The first step comes at once; the timer adds further ones after the longer first delay. The
    // thumb has code -1 and gets neither.
    UserScrollNotify(hwnd, bar, code, 0);
    SetTimer(hwnd, kScrollTimer, kFirstDelay, nullptr);
  }
  bool firstRepeat = true;
  MSG msg;
  for (;;) {
    // Checked before waiting, because a handler called in the previous round may have destroyed
    // the window or taken the capture, and GetMessageW could then block without an end to the
    // drag.
    if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // This loop has consumed WM_QUIT, so it is posted again for the program's outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsWindow(hwnd) || GetCapture() != hwnd) {
      // The message was already taken from the queue; it is passed on so that it isn't lost when
      // tracking ends.
      DispatchMessageW(&msg);
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE) {
      mouse = local(msg.pt);
      l = layoutNow();
      if (part == SBP_THUMB) {
        int track = l.length - 2 * l.arrow;
        // The range may have become unscrollable during the drag; without a thumb there is no
        // position to compute.
        if (!l.thumbLen) continue;
        int lead = std::clamp((vert ? mouse.y : mouse.x) - offset, l.arrow, l.arrow + track - l.thumbLen);
        CBarState s = LoadState(hwnd, bar);
        int span = MaxPos(s) - s.nMin, room = track - l.thumbLen;
        // Maps pixels back to positions, rounding to the nearest. With nMin 0, an arrow of 17,
        // lead 51, room 100 and span 91 it is (34 * 91 + 50) / 100 = 31. If the thumb fills the
        // track, room is 0 and the position stays at nMin.
        int pos = s.nMin + (room > 0 ? static_cast<int>((static_cast<long long>(lead - l.arrow) * span + room / 2) / room) : 0);
        bool moved = false, changed = false;
        {
          std::lock_guard<std::mutex> g(g_lock);
          CBarState& st = StateLocked(hwnd, bar);
          moved = st.dragThumb != lead;
          st.dragThumb = lead;
          changed = st.nTrackPos != pos;
          st.nTrackPos = pos;
        }
        // Pixels and positions change separately: in a short range the thumb can move several
        // pixels within one position, which needs a repaint but no message.
        if (changed) UserScrollNotify(hwnd, bar, SB_THUMBTRACK, pos);
        if (moved) UserScrollPaint(hwnd, bar, nullptr);
      } else {
        // Leaving the pressed part shows it as released, yet tracking goes on and the part is
        // pressed again when the mouse returns.
        bool in = HitPart(l, mouse) == part;
        bool was;
        {
          std::lock_guard<std::mutex> g(g_lock);
          CBarState& st = StateLocked(hwnd, bar);
          was = st.pressedIn;
          st.pressedIn = in;
        }
        if (was != in) UserScrollPaint(hwnd, bar, nullptr);
      }
      continue;
    }
    // Just this loop's own timer is handled here; other timers are dispatched below as usual.
    if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kScrollTimer) {
      if (firstRepeat) {
        SetTimer(hwnd, kScrollTimer, kRepeatDelay, nullptr);
        firstRepeat = false;
      }
      // The last notification may have moved the thumb, so the hit test needs the current layout.
      l = layoutNow();
      // Page repeats stop once the thumb has reached the mouse.
      if (code >= 0 && HitPart(l, mouse) == part) UserScrollNotify(hwnd, bar, code, 0);
      continue;
    }
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
      continue;  // the bar owns the mouse and the keys until the button is released
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (IsWindow(hwnd)) KillTimer(hwnd, kScrollTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  int trackPos;
  {
    std::lock_guard<std::mutex> g(g_lock);
    CBarState& st = StateLocked(hwnd, bar);
    trackPos = st.nTrackPos;
  }
  // Sent while the record still says the thumb is pressed, so a handler asking for SIF_TRACKPOS
  // gets the final drag position.
  if (part == SBP_THUMB) UserScrollNotify(hwnd, bar, SB_THUMBPOSITION, trackPos);
  {
    std::lock_guard<std::mutex> g(g_lock);
    CBarState& st = StateLocked(hwnd, bar);
    st.pressed = SBP_NONE;
    st.pressedIn = false;
    // From here the thumb is placed by nPos again. If the program never set the position it was
    // told, the final repaint shows the thumb back at its old place.
    st.dragThumb = -1;
  }
  UserScrollNotify(hwnd, bar, SB_ENDSCROLL, 0);
  UserScrollPaint(hwnd, bar, nullptr);
}

// Needed because a new window could receive the same handle value and would inherit the old
// values. Erasing a bar that has no record does nothing.
void UserScrollBarsGone(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  for (int bar : {SB_HORZ, SB_VERT, SB_CTL}) g_bars.erase(std::make_pair(hwnd, bar));
}

// ---- The public calls ----

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  // A control is reached by message, so its own window procedure decides the answer.
  if (nBar == SB_CTL)
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  return UserScrollSetInfo(hwnd, nBar, lpsi, redraw);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  return UserScrollGetInfo(hwnd, nBar, lpsi);
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessageW(hWnd, SBM_SETPOS, nPos, bRedraw));
  // Must be read before the write, since UserScrollSetInfo returns the new position.
  int old = GetScrollPos(hWnd, nBar);
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, nPos, 0};
  UserScrollSetInfo(hWnd, nBar, &si, bRedraw);
  return old;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessageW(hWnd, SBM_GETPOS, 0, 0));
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  // A return of 0 can mean position 0 or a failed query.
  return UserScrollGetInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  // Subtracted in 64 bits: -2000000000 to 2000000000 is 4000000000 wide, which would overflow an
  // int and pass unnoticed.
  if (static_cast<long long>(nMaxPos) - nMinPos > 0x7FFFFFFFLL) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return FALSE;
  }
  if (nBar == SB_CTL) {
    SendMessageW(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, nMinPos, nMaxPos);
    return TRUE;
  }
  SCROLLINFO si{sizeof(si), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  UserScrollSetInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  if (!lpMinPos || !lpMaxPos) return FALSE;
  if (nBar == SB_CTL) {
    SendMessageW(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
    return TRUE;
  }
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  // A window without such a bar reports the range 0..0, and the call still succeeds.
  if (!UserScrollGetInfo(hWnd, nBar, &si)) si.nMin = si.nMax = 0;
  *lpMinPos = si.nMin;
  *lpMaxPos = si.nMax;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (wBar == SB_CTL) {
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = wBar == SB_HORZ ? WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool changed;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hWnd);
    if (!w) return FALSE;
    DWORD style = bShow ? (w->style | bits) : (w->style & ~bits);
    changed = style != w->style;
    w->style = style;
  }
  // SWP_FRAMECHANGED makes the window recompute its client area, which gains or loses the bar's
  // strip. The call runs after UserLock is released because it sends messages to the window; an
  // unchanged style skips it.
  if (changed)
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (wSBflags == SB_CTL) return static_cast<BOOL>(SendMessageW(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
  if (wSBflags == SB_BOTH) {
    // Both calls are made before the results are joined; written directly into the ||, a change of
    // the first bar would skip the second.
    BOOL a = UserScrollEnableArrows(hWnd, SB_HORZ, wArrows);
    BOOL b = UserScrollEnableArrows(hWnd, SB_VERT, wArrows);
    return a || b;
  }
  if (wSBflags != SB_HORZ && wSBflags != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return UserScrollEnableArrows(hWnd, static_cast<int>(wSBflags), wArrows);
}

BOOL WINAPI GetScrollBarInfo(HWND hwnd, LONG idObject, PSCROLLBARINFO psbi) {
  // OBJID_CLIENT means that hwnd is itself a scroll bar control.
  if (idObject == OBJID_CLIENT)
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(psbi)));
  if (idObject != OBJID_HSCROLL && idObject != OBJID_VSCROLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return UserScrollGetBarInfo(hwnd, idObject == OBJID_VSCROLL ? SB_VERT : SB_HORZ, psbi);
}
