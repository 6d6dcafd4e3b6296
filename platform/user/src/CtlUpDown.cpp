// The up-down control ("msctls_updown32"): a pair of arrow buttons that step a value in a range,
// optionally shown as text in a buddy window. Each step asks the parent first (UDN_DELTAPOS,
// non-zero cancels), then reports with WM_VSCROLL/WM_HSCROLL SB_THUMBPOSITION; the release ends
// with SB_ENDSCROLL. Held buttons repeat, with the accelerations of UDM_SETACCEL.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CommCtrl.h"
#include "ControlPrivate.h"

namespace {

// Drives the repeat while a button is held: the first tick after kUpDownFirstDelay, later ones at
// kUpDownRepeatDelay. Timer ids belong to a window, so the same number in another control does not
// clash.
const UINT_PTR kUpDownRepeatTimer = 1;
const UINT kUpDownFirstDelay = 500;
const UINT kUpDownRepeatDelay = 50;
// Window properties on the buddy: the first holds the window procedure that BuddyProc replaced,
// the second the up-down control that receives its arrow keys.
const char16_t kBuddyProp[] = u"OrvaneUpDownBuddyProc";
const char16_t kUpDownOwnerProp[] = u"OrvaneUpDownOwner";

// Per-window state, created in WM_NCCREATE and deleted in WM_NCDESTROY. nMin may be greater than
// nMax, which reverses the direction of the arrows, so code that needs ordered limits goes through
// Lower and Upper.
struct CUpDown {
  int nMin = 100;  // the control's own default: 100 down to 0
  int nMax = 0;
  int nPos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and step size: 1 at first, 5 from two seconds on, 20 from five seconds
  // on.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  int pressed = 0;  // +1 up/right, -1 down/left, 0 none
  // Whether the mouse is still over the pressed button. Sliding off pauses the repeat without
  // ending the press.
  bool pressedIn = false;
  // Start of the current hold, from which Increment picks the step. BuddyProc sets it too, for
  // keys held in the buddy.
  ULONGLONG pressStart = 0;
  bool hot = false;
};

CUpDown* UpDownData(HWND hwnd) { return CtlData<CUpDown>(hwnd); }
bool Horizontal(HWND hwnd) { return (CtlStyle(hwnd) & UDS_HORZ) != 0; }

int Lower(const CUpDown& u) { return std::min(u.nMin, u.nMax); }
int Upper(const CUpDown& u) { return std::max(u.nMin, u.nMax); }

// Base 16 gives at least four digits, so 255 becomes 0x00FF, and a negative value shows its
// unsigned 32-bit pattern. Base 10 gives an optional sign and, unless UDS_NOTHOUSANDS is set,
// commas between groups of three.
std::u16string FormatValue(HWND hwnd, const CUpDown& u, int v) {
  std::u16string out;
  if (u.base == 16) {
    char buf[16];
    snprintf(buf, sizeof(buf), "0x%04X", static_cast<unsigned>(v));
    for (char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
    return out;
  }
  // Negated as a 64-bit number because the lowest int has no positive counterpart in 32 bits.
  std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
  bool group = !(CtlStyle(hwnd) & UDS_NOTHOUSANDS);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three. For 1234567 that is at i =
    // 1 with six left and at i = 4 with three left, giving 1,234,567. The sign is added afterwards
    // so that it does not count as a digit.
    if (group && i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += static_cast<char16_t>(digits[i]);
  }
  if (v < 0) out.insert(out.begin(), u'-');
  return out;
}

// Reads the buddy's text as a number (thousands separators allowed); false when it is none.
bool ParseValue(const std::u16string& text, int base, int* out) {
  // Accepts spaces around the number, a sign, and in base 16 an optional 0x. Commas are skipped in
  // base 10 wherever they stand. Thus "-1,234" gives -1234, while "12 3" and an empty text fail.
  // On failure *out is left untouched.
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) neg = text[i++] == u'-';
  if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  long long v = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else if (c == u',' && base == 10) continue;
    else if (c == u' ') break;
    else return false;
    v = v * base + d;
    // Tested after each digit, so v stays far below the 64-bit limit however long the text is.
    if (v > 0x7FFFFFFFLL) return false;
    any = true;
  }
  for (; i < text.size(); ++i)
    if (text[i] != u' ') return false;
  if (!any) return false;
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

void UpdateBuddy(HWND hwnd, const CUpDown& u) {
  // The buddy is another window that may have been destroyed since it was set, hence the IsWindow
  // test.
  if (!u.buddy || !IsWindow(u.buddy) || !(CtlStyle(hwnd) & UDS_SETBUDDYINT)) return;
  std::u16string text = FormatValue(hwnd, u, u.nPos);
  SetWindowTextW(u.buddy, text.c_str());
}

// The position as the buddy shows it (when it shows the value); *error when its text is no number in range.
int CurrentPos(HWND hwnd, CUpDown& u, bool* error) {
  if (error) *error = false;
  if (u.buddy && IsWindow(u.buddy) && (CtlStyle(hwnd) & UDS_SETBUDDYINT)) {
    int len = GetWindowTextLengthW(u.buddy);
    // One extra character makes room for the terminator that GetWindowTextW writes; the resize
    // below drops it again.
    std::u16string text(static_cast<size_t>(len) + 1, u'\0');
    GetWindowTextW(u.buddy, text.data(), len + 1);
    text.resize(static_cast<size_t>(len));
    int v;
    // A valid text becomes the stored position, so a number typed by the user is where the next
    // step starts. Otherwise nPos keeps its last good value and that value is returned along with
    // the error.
    if (ParseValue(text, u.base, &v) && v >= Lower(u) && v <= Upper(u)) u.nPos = v;
    else if (error) *error = true;
  }
  return u.nPos;
}

// Sets the position for the UDM_SETPOS messages without notifying the parent. The value returned
// is the previously stored one, not what the buddy's text says.
int SetPosition(HWND hwnd, CUpDown& u, int pos) {
  int old = u.nPos;
  u.nPos = std::clamp(pos, Lower(u), Upper(u));
  UpdateBuddy(hwnd, u);
  return old;
}

void NotifyUpDown(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  UINT msg = Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL;
  // The position travels in the high word, so only its low 16 bits reach the parent.
  SendMessageW(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

// The last entry whose time has passed wins, so the table has to be in ascending order of nSec.
// With the default table, a hold of 3 seconds matches 0 and 2 and gives 5. The final std::max
// prevents a step of zero or less.
int Increment(const CUpDown& u) {
  ULONGLONG held = (UserTicks() - u.pressStart) / 1000;
  int inc = 1;
  for (const UDACCEL& a : u.accel)
    if (held >= a.nSec) inc = static_cast<int>(a.nInc);
  return std::max(inc, 1);
}

// One step in direction dir (+1 up/right): asks the parent, applies, reports.
void Step(HWND hwnd, CUpDown& u, int dir) {
  // Takes over what the user typed in the buddy before the step is computed.
  CurrentPos(hwnd, u, nullptr);
  int delta = dir * Increment(u);
  // With the default range of 100 down to 0, the up arrow thus turns +1 into -1 and moves towards
  // nMax, which is 0.
  if (u.nMin > u.nMax) delta = -delta;  // a reversed range counts down on the up arrow
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = u.nPos;
  nm.iDelta = delta;
  HWND parent = GetParent(hwnd);
  LRESULT cancel = parent ? SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
  // The parent's handler can destroy this control, which would leave u dangling. The state is
  // looked up again before u is touched.
  CUpDown* live = UpDownData(hwnd);
  if (!live) return;  // destroyed by the parent
  if (!cancel) {
    // Uses nm.iDelta rather than delta, because the parent may have changed the step in its
    // handler. The 64-bit sum cannot overflow near the ends of the int range.
    long long next = static_cast<long long>(u.nPos) + nm.iDelta;
    int lo = Lower(u), hi = Upper(u);
    // Wrapping goes to the opposite limit and does not carry the excess over: in 0 to 10, a step
    // of 5 from 8 gives 13 and lands on 0. Without UDS_WRAP it stops at 10.
    if (next > hi) next = (CtlStyle(hwnd) & UDS_WRAP) ? lo : hi;
    else if (next < lo) next = (CtlStyle(hwnd) & UDS_WRAP) ? hi : lo;
    u.nPos = static_cast<int>(next);
    UpdateBuddy(hwnd, u);
  }
  // Sent after a cancelled step as well, with the unchanged position.
  NotifyUpDown(hwnd, SB_THUMBPOSITION, u.nPos);
}

// +1 for the up (right) button, -1 for the down (left) one.
int HitButton(HWND hwnd, POINT pt) {
  // Returns 0 outside the control, which does happen, as captured mouse moves arrive from
  // anywhere. With a height of 21 the split is at 10, so rows 0 to 9 are up and 10 to 20 are down.
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (!PtInRect(&rc, pt)) return 0;
  if (Horizontal(hwnd)) return pt.x >= rc.right / 2 ? 1 : -1;
  return pt.y < rc.bottom / 2 ? 1 : -1;
}

// Draws the border by filling the whole rectangle and then an inset one over it. r is a copy, so
// shrinking it does not affect the caller. Pressed colours take precedence over hot ones.
void PaintButton(HDC dc, RECT r, int dir, bool horz, bool pressed, bool hot, bool enabled) {
  CtlFillColor(dc, r, pressed ? RGB(0, 84, 153) : hot ? RGB(0, 120, 215) : RGB(173, 173, 173));
  InflateRect(&r, -1, -1);
  CtlFillColor(dc, r, pressed ? RGB(204, 228, 247) : hot ? RGB(229, 241, 251) : RGB(225, 225, 225));
  COLORREF glyph = enabled ? RGB(0, 0, 0) : RGB(160, 160, 160);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The arrow's height is a third of the shorter inner side, at least 1 so that it does not
  // vanish. A button of 16 by 11 has 14 by 9 inside, which gives 3.
  int h = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 3);
  if (!horz) {
    int tip = dir > 0 ? cy - h / 2 : cy + h / 2, base = dir > 0 ? tip + h : tip - h;
    CtlFillTriangle(dc, true, cx, tip, base, h, glyph);
  } else {
    int tip = dir > 0 ? cx + h / 2 : cx - h / 2, base = dir > 0 ? tip - h : tip + h;
    CtlFillTriangle(dc, false, cy, tip, base, h, glyph);
  }
}

void PaintUpDown(HWND hwnd, HDC dc) {
  CUpDown* u = UpDownData(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool horz = Horizontal(hwnd), enabled = IsWindowEnabled(hwnd);
  RECT up = rc, down = rc;
  if (horz) {
    // Split at the same midpoint as in HitButton, so that the drawn halves match the clickable
    // ones.
    down.right = up.left = rc.right / 2;
  } else {
    up.bottom = down.top = rc.bottom / 2;
  }
  // Hot tracking is kept for the control as a whole, so both buttons light up together.
  bool hot = u->hot && (CtlStyle(hwnd) & UDS_HOTTRACK);
  PaintButton(dc, up, 1, horz, u->pressed == 1 && u->pressedIn, hot, enabled);
  PaintButton(dc, down, -1, horz, u->pressed == -1 && u->pressedIn, hot, enabled);
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void Unhook(HWND buddy, HWND updown) {
  if (!buddy || !IsWindow(buddy)) return;
  // Another up-down may have become the owner of this buddy since. Its hook must then stay in
  // place.
  if (reinterpret_cast<HWND>(GetPropW(buddy, kUpDownOwnerProp)) != updown) return;
  auto old = reinterpret_cast<WNDPROC>(GetPropW(buddy, kBuddyProp));
  // Only put the old procedure back when nobody subclassed the buddy after us.
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)) == BuddyProc)
    SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropW(buddy, kUpDownOwnerProp);
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)) != BuddyProc) RemovePropW(buddy, kBuddyProp);
}

// Stands in for the buddy's own window procedure: arrow keys step the owning up-down, and other
// messages pass on to the saved procedure.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Read before anything else, because the WM_NCDESTROY branch removes the properties and still
  // has to forward the message to the saved procedure.
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kBuddyProp));
  HWND updown = reinterpret_cast<HWND>(GetPropW(hwnd, kUpDownOwnerProp));
  if (msg == WM_KEYDOWN && updown && IsWindow(updown) && IsWindowEnabled(updown) &&
      (CtlStyle(updown) & UDS_ARROWKEYS)) {
    bool horz = Horizontal(updown);
    int dir = 0;
    if (wParam == static_cast<WPARAM>(horz ? VK_RIGHT : VK_UP)) dir = 1;
    if (wParam == static_cast<WPARAM>(horz ? VK_LEFT : VK_DOWN)) dir = -1;
    if (dir && UpDownData(updown)) {
      CUpDown& u = *UpDownData(updown);
      // Bit 30 is set when the key was already down. Leaving pressStart alone for those repeats
      // lets the acceleration build up while the key is held.
      if (!(lParam & 0x40000000)) u.pressStart = UserTicks();  // first press, not a repeat
      Step(updown, u, dir);
      // The key is consumed, so an edit control does not move its caret as well.
      return 0;
    }
  }
  if (msg == WM_KEYUP && updown && IsWindow(updown) && (CtlStyle(updown) & UDS_ARROWKEYS) &&
      (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)) {
    LRESULT r = old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : 0;
    // The state is looked up again here, since the procedure called just above may have destroyed
    // the up-down.
    NotifyUpDown(updown, SB_ENDSCROLL, UpDownData(updown) ? UpDownData(updown)->nPos : 0);
    return r;
  }
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kUpDownOwnerProp);
    RemovePropW(hwnd, kBuddyProp);
    if (old) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Places the control at the buddy's left or right edge, narrowing the buddy by its width.
void AlignToBuddy(HWND hwnd, const CUpDown& u) {
  DWORD s = CtlStyle(hwnd);
  if (!u.buddy || !(s & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
  HWND parent = GetParent(hwnd);
  RECT br, mine;
  GetWindowRect(u.buddy, &br);
  GetWindowRect(hwnd, &mine);
  // GetWindowRect gives screen coordinates, while SetWindowPos expects a child's position relative
  // to its parent.
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
  int w = mine.right - mine.left;
  // A buddy no wider than the control would be left with no width, so both windows stay where they
  // are.
  if (w <= 0 || br.right - br.left <= w) return;
  int x;
  if (s & UDS_ALIGNRIGHT) {
    // A buddy from 100 to 200 and a control 16 wide end up as 100 to 184 and 184 to 200. The right
    // edge wins when both alignment styles are set.
    x = br.right - w;
    br.right -= w;
  } else {
    x = br.left;
    br.left += w;
  }
  SetWindowPos(u.buddy, nullptr, br.left, br.top, br.right - br.left, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(hwnd, nullptr, x, br.top, w, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SetBuddy(HWND hwnd, CUpDown& u, HWND buddy) {
  HWND old = u.buddy;
  // The old buddy is released first, while its owner property still names this control.
  Unhook(old, hwnd);
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!u.buddy) return old;
  if (CtlStyle(hwnd) & UDS_ARROWKEYS) {
    // An already hooked buddy keeps its saved procedure. Hooking it again would save BuddyProc as
    // the procedure to forward to, and it would then call itself without end.
    if (!GetPropW(u.buddy, kBuddyProp)) {
      LONG_PTR prev = SetWindowLongPtrW(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
      SetPropW(u.buddy, kBuddyProp, reinterpret_cast<HANDLE>(prev));
    }
    // Written even when the hook was already there, so the up-down attached last gets the keys.
    SetPropW(u.buddy, kUpDownOwnerProp, reinterpret_cast<HANDLE>(hwnd));
  }
  AlignToBuddy(hwnd, u);
  UpdateBuddy(hwnd, u);
  return old;
}

// Ends a press once, whichever of release, lost capture or cancel comes first. pressed is cleared
// before ReleaseCapture because that call sends WM_CAPTURECHANGED at once, which would otherwise
// come back here and report SB_ENDSCROLL twice.
void EndPress(HWND hwnd, CUpDown& u) {
  if (!u.pressed) return;
  KillTimer(hwnd, kUpDownRepeatTimer);
  u.pressed = 0;
  u.pressedIn = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyUpDown(hwnd, SB_ENDSCROLL, u.nPos);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CUpDown* u = UpDownData(hwnd);
  if (!u && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CtlCreateData<CUpDown>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // The previous window in z-order is normally the sibling created just before this control.
      if (CtlStyle(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, *u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    // Done here rather than in WM_NCDESTROY, which deletes the state that holds the buddy's
    // handle.
    case WM_DESTROY: Unhook(u->buddy, hwnd); return 0;
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, u);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) { PaintUpDown(hwnd, dc); });
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int dir = HitButton(hwnd, pt);
      // A second press is ignored until the first has ended.
      if (!dir || u->pressed) return 0;
      if (u->buddy && IsWindow(u->buddy) && GetFocus() != u->buddy) SetFocus(u->buddy);
      u->pressed = dir;
      u->pressedIn = true;
      u->pressStart = UserTicks();
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      Step(hwnd, *u, dir);
      // Step calls out to the parent, which may destroy the control or make it lose the capture.
      // The state is looked up first, since u may be dangling, and no timer starts for a press
      // that is already over.
      if (UpDownData(hwnd) && u->pressed) SetTimer(hwnd, kUpDownRepeatTimer, kUpDownFirstDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT rc;
      GetClientRect(hwnd, &rc);
      bool over = PtInRect(&rc, pt) != FALSE;
      if (over != u->hot && (CtlStyle(hwnd) & UDS_HOTTRACK)) InvalidateRect(hwnd, nullptr, FALSE);
      u->hot = over;
      if (over && GetCapture() != hwnd) {
        // A leave request serves only once, so it is renewed on moves. During a capture it is not
        // needed.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
      }
      if (u->pressed) {
        bool in = HitButton(hwnd, pt) == u->pressed;
        if (in != u->pressedIn) InvalidateRect(hwnd, nullptr, FALSE);
        u->pressedIn = in;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (u->hot && (CtlStyle(hwnd) & UDS_HOTTRACK)) InvalidateRect(hwnd, nullptr, FALSE);
      u->hot = false;
      return 0;
    case WM_TIMER:
      if (wParam == kUpDownRepeatTimer && u->pressed) {
        // Re-armed before Step, because Step may end the press and kill the timer, and arming it
        // afterwards would revive it. Ticks continue while the mouse is off the button, so
        // stepping resumes when it returns.
        SetTimer(hwnd, kUpDownRepeatTimer, kUpDownRepeatDelay, nullptr);
        if (u->pressedIn) Step(hwnd, *u, u->pressed);
        return 0;
      }
      break;
    case WM_LBUTTONUP: EndPress(hwnd, *u); return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // When the capture has moved to another window the press ends here. WM_CANCELMODE ends it
      // even while this window still holds the capture.
      if (u->pressed && GetCapture() != hwnd) EndPress(hwnd, *u);
      else if (msg == WM_CANCELMODE) EndPress(hwnd, *u);
      return 0;

    case UDM_SETRANGE:
      // The maximum is in the low word and the minimum in the high one, both signed 16-bit. The
      // clamp below uses Lower and Upper because a reversed range is allowed.
      u->nMax = static_cast<SHORT>(LOWORD(lParam));
      u->nMin = static_cast<SHORT>(HIWORD(lParam));
      u->nPos = std::clamp(u->nPos, Lower(*u), Upper(*u));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->nMax), static_cast<WORD>(u->nMin));
    case UDM_SETRANGE32:
      u->nMin = static_cast<int>(wParam);
      u->nMax = static_cast<int>(lParam);
      u->nPos = std::clamp(u->nPos, Lower(*u), Upper(*u));
      return 0;
    case UDM_GETRANGE32:
      if (auto* p = reinterpret_cast<int*>(wParam)) *p = u->nMin;
      if (auto* p = reinterpret_cast<int*>(lParam)) *p = u->nMax;
      return 0;
    case UDM_SETPOS: {
      int old = SetPosition(hwnd, *u, static_cast<SHORT>(LOWORD(lParam)));
      return static_cast<WORD>(old);
    }
    case UDM_GETPOS: {
      bool error;
      int pos = CurrentPos(hwnd, *u, &error);
      // The low word holds the position and the high word is 1 when the buddy's text was no number
      // in range.
      return MAKELONG(static_cast<WORD>(pos), error ? 1 : 0);
    }
    case UDM_SETPOS32: return SetPosition(hwnd, *u, static_cast<int>(lParam));
    case UDM_GETPOS32: {
      bool error;
      int pos = CurrentPos(hwnd, *u, &error);
      if (auto* e = reinterpret_cast<BOOL*>(lParam)) *e = error ? TRUE : FALSE;
      return pos;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(hwnd, *u, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      // Accepts 1 to 64 entries and otherwise leaves the table as it was. The entries are copied,
      // so the caller's array need not outlive the call.
      if (!a || wParam == 0 || wParam > 64) return FALSE;
      u->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      // Copies no more than the caller's array holds but returns the full count, so a call with a
      // null array tells how much room is needed.
      size_t n = std::min<size_t>(wParam, u->accel.size());
      if (a) std::copy(u->accel.begin(), u->accel.begin() + static_cast<long>(n), a);
      return static_cast<LRESULT>(u->accel.size());
    }
    case UDM_SETBASE: {
      // Only decimal and hexadecimal are supported. Any other base returns 0 and changes nothing,
      // while success returns the previous base and rewrites the buddy's text in the new one.
      if (wParam != 10 && wParam != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wParam);
      UpdateBuddy(hwnd, *u);
      return old;
    }
    case UDM_GETBASE: return u->base;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterUpDownClass() { UserRegisterControlClass(UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW); }
