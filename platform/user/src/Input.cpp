// Input: injection, hit testing, mouse and keyboard messages, capture, TrackMouseEvent, focus,
// activation, key state, cursors, caret, accelerators and hot keys.
#include <algorithm>
#include <cstring>

#include "UserPrivate.h"
#include "GdiXScreen.h"
#include "WinGdi.h"

// Resource cursors and icons (ResourceLoad.cpp).
HCURSOR UserLoadResourceCursor(HINSTANCE inst, LPCWSTR name, BOOL icon);
bool UserIsSharedImage(HANDLE h);

namespace {

// Builds the MK_ mask for mouse messages from a 256-entry key array. Only bit 0x80 (down) of an
// entry is tested, so the toggle bit 0x01 has no effect. Callers pass the queue's key state or a
// copy of it, not asyncKeys, so the flags agree with the events the thread has already retrieved.
WPARAM KeyFlags(const BYTE* keys) {
  WPARAM f = 0;
  if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  if (keys[VK_XBUTTON1] & 0x80) f |= MK_XBUTTON1;
  if (keys[VK_XBUTTON2] & 0x80) f |= MK_XBUTTON2;
  return f;
}

// Returns 0 for moves and wheel messages, which callers take as "no key to update". The X buttons
// share one message, so the high word of data tells them apart; a value other than XBUTTON2 counts
// as the first X button.
UINT ButtonVk(UINT msg, WPARAM data) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: return HIWORD(data) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
  }
  return 0;
}

// Double-click messages are not listed because UserProcessInput makes them out of plain presses,
// after its last use of this test.
bool IsDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
}

// Each entry holds 0x80 for down and 0x01 for toggled. From 0x00, a press gives 0x81, a repeated
// press leaves 0x81, the release gives 0x01 and the next press gives 0x80. The toggle must flip
// before the down bit is rewritten, because the old down bit is what tells a repeat from a new
// press.
void SetKey(BYTE* keys, UINT vk, bool down) {
  if (vk >= 256) return;
  if (down && !(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // toggle on each press
  keys[vk] = static_cast<BYTE>((keys[vk] & 0x01) | (down ? 0x80 : 0));
  // Keeps the generic modifier and its left and right keys in step. A generic event is also
  // recorded on the left key, and the generic key counts as down while either side is. With both
  // Shift keys held, releasing VK_LSHIFT therefore leaves VK_SHIFT down until VK_RSHIFT goes up
  // too.
  auto both = [&](UINT generic, UINT l, UINT r) {
    if (vk == l || vk == r || vk == generic) {
      if (vk == generic) keys[l] = static_cast<BYTE>((keys[l] & 0x01) | (down ? 0x80 : 0));
      bool d = ((keys[l] | keys[r]) & 0x80) != 0;
      keys[generic] = static_cast<BYTE>((keys[generic] & 0x01) | (d ? 0x80 : 0));
    }
  };
  both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  both(VK_MENU, VK_LMENU, VK_RMENU);
}

// One registration. RegisterHotKey keeps both the pair (vk, mods) and the pair (hwnd, id) unique
// in the list. mods is stored without MOD_NOREPEAT, since UserInjectKey compares it for equality
// with the modifiers held.
struct CHotKey {
  HWND hwnd;
  int id;
  UINT mods;
  UINT vk;
};
// Shared by all threads and guarded by UserLock.
std::vector<CHotKey> g_hotKeys;

// An HACCEL is the address of one of these. CreateAcceleratorTableW allocates it, and it lives
// until DestroyAcceleratorTable deletes it.
struct CAccelTable {
  std::vector<ACCEL> entries;
};

// System cursors are static objects; the handle is the address of the entry.
struct CSysCursor {
  UINT id;
};
// LoadCursorW hands out addresses of these entries and UserCursorId compares against them, so the
// array must keep its place for the life of the process.
CSysCursor g_sysCursors[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32642}, {32643}, {32644},
                             {32645}, {32646}, {32648}, {32649}, {32650}, {32651}, {32517}};
// When set, it answers every cursor and icon request that the system table does not, ahead of the
// module's own resources.
USER_CURSOR_LOADER g_cursorLoader = nullptr;

// Call with UserLock held. Input without a target, or whose target's queue is gone, is dropped
// without notice.
void QueueInputLocked(CUserWindow* target, const CUserInput& in) {
  if (!target || !target->queue || !target->queue->alive) return;
  target->queue->input.push_back(in);
  // Wheel messages are neither keys nor moves, so they wake the queue as QS_MOUSEBUTTON.
  UserWakeQueueLocked(*target->queue, (in.msg >= WM_KEYFIRST && in.msg <= WM_KEYLAST) ? QS_KEY
                                      : in.msg == WM_MOUSEMOVE                        ? QS_MOUSEMOVE
                                                                                      : QS_MOUSEBUTTON);
}

// The capture window gets the mouse wherever the point is. A capture handle that no longer names a
// window falls through to the ordinary hit test, which gives null when no window lies under the
// point. Call with UserLock held.
CUserWindow* MouseTargetLocked(POINT pt) {
  CUserState& s = UserState();
  if (s.capture)
    if (CUserWindow* c = UserWindowLocked(s.capture)) return c;
  return UserWindowFromPointLocked(s.desktop, pt, true);
}

}  // namespace

// ---- injection ----

void UserInjectMouse(UINT msg, POINT pt, WPARAM data, ULONG_PTR extra) {
  // The low-level hook runs before the lock is taken and before any state changes. A nonzero
  // answer swallows the event whole: the cursor does not move and the button state stays as it
  // was.
  if (UserHasHooks(WH_MOUSE_LL)) {
    MSLLHOOKSTRUCT ll{pt, 0, LLMHF_INJECTED, static_cast<DWORD>(UserTicks()), extra};
    // The wheel delta travels in the low word of data, but the hook structure carries it in the
    // high word: 120 becomes 0x00780000. X button numbers are in the high word already, so the
    // next line only clears the low half.
    if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) ll.mouseData = static_cast<DWORD>(data) << 16;
    if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP) ll.mouseData = static_cast<DWORD>(HIWORD(data)) << 16;
    if (UserCallHooks(WH_MOUSE_LL, HC_ACTION, msg, reinterpret_cast<LPARAM>(&ll))) return;
  }
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    // The right and bottom edges are exclusive, hence the -1: a clip from 100 to 200 allows x up
    // to 199. The screen clamp comes second so that a clip rectangle reaching past the screen
    // cannot carry the cursor off it.
    if (s.clipped) {
      pt.x = std::clamp<LONG>(pt.x, s.clipCursor.left, s.clipCursor.right - 1);
      pt.y = std::clamp<LONG>(pt.y, s.clipCursor.top, s.clipCursor.bottom - 1);
    }
    pt.x = std::clamp<LONG>(pt.x, 0, s.screenWidth - 1);
    pt.y = std::clamp<LONG>(pt.y, 0, s.screenHeight - 1);
    s.cursor = pt;
    // asyncKeys changes at injection, while a queue's keyState changes when its thread retrieves
    // the event. That gap is the difference between GetAsyncKeyState and GetKeyState.
    if (UINT vk = ButtonVk(msg, data)) SetKey(s.asyncKeys, vk, IsDown(msg));
    CUserWindow* target = MouseTargetLocked(pt);
    if (!target && s.trackHwnd && (s.trackFlags & TME_LEAVE)) {
      // Off every window: the tracked window hears that the mouse left.
      if (CUserWindow* t = UserWindowLocked(s.trackHwnd)) {
        MSG m{t->hwnd, (s.trackFlags & TME_NONCLIENT) ? (UINT)WM_NCMOUSELEAVE : (UINT)WM_MOUSELEAVE, 0, 0,
              static_cast<DWORD>(UserTicks()), pt, 0};
        t->queue->posted.push_back(m);
        UserWakeQueueLocked(*t->queue, QS_POSTMESSAGE);
      }
      // Tracking ends with one notice. Clearing the flags also drops a hover still pending for
      // that window.
      s.trackHwnd = nullptr;
      s.trackFlags = 0;
    }
    // Off every window: the thread that saw the mouse last decides at retrieval time (by then
    // it may hold the capture, as a drag that leaves the window does).
    if (!target && s.mouseHwnd) target = UserWindowLocked(s.mouseHwnd);
    QueueInputLocked(target, CUserInput{msg, pt, data, 0, static_cast<DWORD>(UserTicks()), extra});
  }
  // Called once the lock's scope has ended. UserInjectKey keeps the same order, unlocking by hand
  // before its early return.
  UserAfterWake();
}

// The event passes through the low-level hook, then the key state, then the hot keys, and only
// then becomes a message for the focus window. Each earlier stage can end the path, except the key
// state update, which happens for every event the hook lets through.
void UserInjectKey(UINT vk, bool up, UINT scan, bool extended, ULONG_PTR extra) {
  if (UserHasHooks(WH_KEYBOARD_LL)) {
    KBDLLHOOKSTRUCT ll{vk, scan, LLKHF_INJECTED | (extended ? LLKHF_EXTENDED : 0u) | (up ? LLKHF_UP : 0u),
                       static_cast<DWORD>(UserTicks()), extra};
    if (UserCallHooks(WH_KEYBOARD_LL, HC_ACTION, up ? WM_KEYUP : WM_KEYDOWN, reinterpret_cast<LPARAM>(&ll))) return;
  }
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    // Must be read before SetKey overwrites it. It becomes the "previous state" bit of lParam,
    // which marks auto-repeat.
    bool wasDown = (s.asyncKeys[vk & 0xFF] & 0x80) != 0;
    SetKey(s.asyncKeys, vk & 0xFF, !up);
    // Read after SetKey, so the event itself counts: alt is true on the press of Alt and false on
    // its release.
    bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
    bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    if (!up) {
      // The held modifiers must match a registration exactly. A hot key with MOD_CONTROL alone
      // does not fire while Shift is held as well.
      UINT mods = (alt ? MOD_ALT : 0) | (ctrl ? MOD_CONTROL : 0) | ((s.asyncKeys[VK_SHIFT] & 0x80) ? MOD_SHIFT : 0) |
                  (((s.asyncKeys[VK_LWIN] | s.asyncKeys[VK_RWIN]) & 0x80) ? MOD_WIN : 0);
      for (auto& hk : g_hotKeys)
        if (hk.vk == vk && hk.mods == mods) {
          CUserWindow* w = hk.hwnd ? UserWindowLocked(hk.hwnd) : nullptr;
          auto q = w ? w->queue : nullptr;
          if (q) {
            q->posted.push_back(MSG{hk.hwnd, WM_HOTKEY, static_cast<WPARAM>(hk.id), MAKELPARAM(mods, vk),
                                    static_cast<DWORD>(UserTicks()), s.cursor, 0});
            UserWakeQueueLocked(*q, QS_HOTKEY);
          }
          // A matching press is consumed here and no key message is queued for it, although
          // asyncKeys already shows the key as down.
          lock.unlock();
          UserAfterWake();
          return;
        }
    }
    // Alt together with Ctrl gives ordinary key messages. The Alt keys are named explicitly
    // because alt is already false when Alt itself is released, and F10 is a system key without
    // any modifier.
    bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10;
    UINT msg = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // A caller without a scan code gets the one from kScan. It stays 0 for a key the table lacks.
    if (!scan) scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // Layout: repeat count 1 in the low word, scan code in bits 16 to 23, extended key in 24, Alt
    // held in 29, previously down in 30, release in 31. A first press of A (scan 0x1E) gives
    // 0x001E0001 and its release gives 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (extended ? (1L << 24) : 0) |
                ((alt && !(vk == VK_MENU && !up)) ? (1L << 29) : 0) | ((up || wasDown) ? (1L << 30) : 0) |
                (up ? (1L << 31) : 0);
    if (vk == VK_MENU && !up) lp |= 1L << 29;
    // Where long has 32 bits, 1L << 31 is negative and would fill the upper half of a 64-bit
    // LPARAM with ones. The mask keeps the 32 bits that carry meaning.
    lp &= 0xFFFFFFFF;
    // This choice only decides which queue holds the input. UserProcessInput looks up focus and
    // active window again at retrieval, since both may change in between.
    CUserWindow* target = s.focus ? UserWindowLocked(s.focus) : nullptr;
    if (!target && s.active) target = UserWindowLocked(s.active);
    QueueInputLocked(target, CUserInput{msg, s.cursor, vk, lp, static_cast<DWORD>(UserTicks()), extra});
  }
  UserAfterWake();
}

// ---- delivery on the owning thread ----

bool UserProcessInput(CUserQueue& q, CUserInput in, MSG* out) {
  // Turns one raw input into a message for a window of the calling thread. False means there is
  // nothing to deliver: the input was dropped, swallowed by a hook or passed on to another
  // thread's queue. Messages are sent along the way with the lock released, so handlers may change
  // windows, focus or capture between the steps.
  CUserState& s = UserState();
  bool keyboard = in.msg >= WM_KEYFIRST && in.msg <= WM_KEYLAST;
  if (keyboard) {
    HWND hwnd;
    UINT msg = in.msg;
    {
      auto lock = UserLock();
      // The key state moves forward as events are retrieved, so GetKeyState answers for the
      // message being handled even when more keys have been injected since.
      SetKey(q.keyState, static_cast<UINT>(in.wParam) & 0xFF, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
      CUserWindow* target = s.focus ? UserWindowLocked(s.focus) : nullptr;
      if (!target && s.active) {
        target = UserWindowLocked(s.active);
        // Keys that reach the active window because nothing has the focus arrive as system key
        // messages.
        if (msg == WM_KEYDOWN) msg = WM_SYSKEYDOWN;
        if (msg == WM_KEYUP) msg = WM_SYSKEYUP;
      }
      if (!target) return false;
      // The focus moved to another thread after injection. The input is passed on as it came, not
      // with the message changed above, so that thread makes its own decision.
      if (target->threadId != q.threadId) {
        QueueInputLocked(target, in);
        return false;
      }
      hwnd = target->hwnd;
    }
    if (UserHasHooks(WH_KEYBOARD) && UserCallHooks(WH_KEYBOARD, HC_ACTION, in.wParam, in.lParam)) return false;
    *out = MSG{hwnd, msg, in.wParam, in.lParam, in.time, in.pt, 0};
    return true;
  }

  HWND hwnd;
  bool captured;
  {
    auto lock = UserLock();
    if (UINT vk = ButtonVk(in.msg, in.wParam)) SetKey(q.keyState, vk, IsDown(in.msg));
    // The target is worked out afresh, because capture and window positions may have changed since
    // the input was queued.
    CUserWindow* target = MouseTargetLocked(in.pt);
    if (!target) return false;
    if (target->threadId != q.threadId) {
      QueueInputLocked(target, in);
      return false;
    }
    captured = s.capture == target->hwnd;
    hwnd = target->hwnd;
    // A disabled window gets no mouse messages. A press still sends it WM_SETCURSOR with HTERROR,
    // so that it can react to the refused click. The lock is released first because sending can
    // run a window procedure.
    if (target->style & WS_DISABLED) {
      lock.unlock();
      if (IsDown(in.msg)) SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTERROR, in.msg));
      return false;
    }
  }
  LPARAM screen = MAKELPARAM(in.pt.x, in.pt.y);
  int hit = HTCLIENT;
  // With capture, the point counts as client area without asking the window, unless the capture
  // was taken for the non-client area.
  if (!captured || s.captureNonClient) {
    hit = static_cast<int>(static_cast<LRESULT>(SendMessageW(hwnd, WM_NCHITTEST, 0, screen)));
    // A window answering HTTRANSPARENT (a group box, a static without SS_NOTIFY) lets the point
    // through to the windows of this thread below it: siblings lower in the z-order, else the parent.
    std::vector<CUserWindow*> passed;
    // Each round adds the window that let the point through to the skip list, so the next lookup
    // finds what lies below it. The loop ends when a window gives another answer. The input is
    // dropped when nothing is left, or when the window below is disabled or belongs to another
    // thread.
    while (hit == HTTRANSPARENT) {
      HWND next = nullptr;
      {
        auto lock = UserLock();
        if (CUserWindow* w = UserWindowLocked(hwnd)) passed.push_back(w);
        CUserWindow* under = UserWindowFromPointLocked(s.desktop, in.pt, true, &passed);
        if (under && under->threadId == q.threadId && !(under->style & WS_DISABLED)) next = under->hwnd;
      }
      if (!next) return false;
      hwnd = next;
      hit = static_cast<int>(SendMessageW(hwnd, WM_NCHITTEST, 0, screen));
    }
  }
  bool client = hit == HTCLIENT;
  UINT msg = in.msg;
  WPARAM wParam;
  LPARAM lParam;
  POINT cp = in.pt;
  // Converted only now, because the loop above may have replaced hwnd.
  ScreenToClient(hwnd, &cp);
  BYTE keys[256];
  {
    auto lock = UserLock();
    // A copy, so the flags describe this event even if a handler run by the sends below retrieves
    // further input and changes keyState.
    memcpy(keys, q.keyState, sizeof keys);
    // Leave tracking: the tracked window hears that the mouse is gone.
    if (s.trackHwnd && (s.trackFlags & TME_LEAVE)) {
      bool nc = (s.trackFlags & TME_NONCLIENT) != 0;
      // The mouse has left when it is over another window, or over the wrong part of the same one:
      // non-client tracking with a client hit, or client tracking with a hit on the frame.
      if (s.trackHwnd != hwnd || nc == client) {
        if (CUserWindow* t = UserWindowLocked(s.trackHwnd)) {
          t->queue->posted.push_back(MSG{t->hwnd, nc ? (UINT)WM_NCMOUSELEAVE : (UINT)WM_MOUSELEAVE, 0, 0, in.time,
                                         in.pt, 0});
          UserWakeQueueLocked(*t->queue, QS_POSTMESSAGE);
        }
        s.trackHwnd = nullptr;
        s.trackFlags = 0;
      }
    }
    // The hover time restarts only when the mouse strays more than 2 pixels from the reference
    // point on either axis. From (100,100), a move to (102,101) keeps the clock running and a move
    // to (103,100) restarts it.
    if (msg == WM_MOUSEMOVE && (std::abs(in.pt.x - s.hoverPt.x) > 2 || std::abs(in.pt.y - s.hoverPt.y) > 2)) {
      s.hoverPt = in.pt;
      s.hoverStart = UserTicks();
    }
    // TrackMouseEvent uses these two to tell whether the mouse is over the requested area,
    // UserHoverDue reports the hit code, and UserInjectMouse falls back on the window when the
    // cursor is over none.
    s.mouseHwnd = hwnd;
    s.mouseHit = hit;
  }
  // Wheel input ends here: it carries screen coordinates whatever was hit and neither activates
  // the window, sets the cursor shape nor reaches the WH_MOUSE hook. The delta moves from the low
  // word to the high word, making room for the key flags.
  if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) {
    wParam = MAKEWPARAM(KeyFlags(keys), in.wParam);
    *out = MSG{hwnd, msg, wParam, screen, in.time, in.pt, 0};
    return true;
  }
  // Activation and cursor shape on presses and moves.
  if (IsDown(msg)) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    // The window hit, possibly a child, is asked whether the click may activate its top-level
    // window. An answer of 0 counts as MA_ACTIVATE. The two "eat" answers drop the press,
    // MA_ACTIVATEANDEAT only after the activation is done.
    if (top && top != GetActiveWindow()) {
      LRESULT ma = SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, msg));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) UserActivateWindow(top, true);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (!captured && (msg == WM_MOUSEMOVE || IsDown(msg))) {
    {
      // The cursor is chosen for this input: GetMessagePos answers its position meanwhile.
      auto lock = UserLock();
      q.msgPos = in.pt;
      q.msgTime = in.time;
    }
    SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, msg));
  }
  // The handlers run by the sends above may have destroyed the window.
  if (!IsWindow(hwnd)) return false;
  // Double clicks.
  if (IsDown(msg)) {
    bool dbl = false;
    UINT style = static_cast<UINT>(GetClassLongPtrW(hwnd, GCL_STYLE));
    auto lock = UserLock();
    // Unsigned subtraction survives the wrap of the tick count: a click at 5 after one at
    // 0xFFFFFFFB gives 10.
    DWORD dt = in.time - s.lastClickTime;
    // A pair needs the same button, the same window, a short enough gap and a distance within half
    // the system rectangle on each axis. In the client area the class must also have CS_DBLCLKS;
    // non-client areas give double clicks regardless.
    if (s.lastClickMsg == msg && s.lastClickHwnd == hwnd && dt <= s.doubleClickTime &&
        std::abs(in.pt.x - s.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(in.pt.y - s.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2)
      dbl = !client || (style & CS_DBLCLKS);
    if (dbl) {
      // The messages of each button run down, up, double click, so one offset of 2 serves all:
      // WM_RBUTTONDOWN 0x204 becomes 0x206.
      msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      // Forgets the pair, so a third quick click starts a new one instead of making a second
      // double click.
      s.lastClickMsg = 0;
    } else {
      s.lastClickMsg = msg;
      s.lastClickHwnd = hwnd;
      s.lastClickTime = in.time;
      s.lastClickPt = in.pt;
    }
  }
  if (client) {
    wParam = KeyFlags(keys);
    // The range reaches the double-click message because msg may have been changed just above.
    if (msg >= WM_XBUTTONDOWN && msg <= WM_XBUTTONDBLCLK) wParam |= static_cast<WPARAM>(HIWORD(in.wParam)) << 16;
    lParam = MAKELPARAM(cp.x, cp.y);
  } else {
    // Non-client messages follow the same order as the client ones, so the distance from
    // WM_MOUSEMOVE carries over: WM_LBUTTONDOWN 0x201 becomes 0xA1. They carry the hit code and
    // screen coordinates in place of key flags and client coordinates.
    msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    if (in.msg >= WM_XBUTTONDOWN) return false;  // no non-client x buttons here
    wParam = static_cast<WPARAM>(hit);
    lParam = screen;
  }
  // The hook sees the final message, double clicks and non-client forms included. By then
  // activation and the click record are done, and swallowing the message does not undo them.
  if (UserHasHooks(WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh{in.pt, hwnd, static_cast<UINT>(hit), in.extra};
    if (UserCallHooks(WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mh))) return false;
  }
  *out = MSG{hwnd, msg, wParam, lParam, in.time, in.pt, 0};
  return true;
}

bool UserHoverDue(CUserQueue& q, ULONGLONG now, ULONGLONG* due) {
  // Posts the hover message once its time has come and then returns true. While the time is still
  // ahead it returns false and stores the deadline in *due; in the other false cases *due is left
  // alone, so the caller must set it beforehand.
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.trackHwnd || !(s.trackFlags & TME_HOVER)) return false;
  CUserWindow* w = UserWindowLocked(s.trackHwnd);
  if (!w || w->threadId != q.threadId) return false;
  // With a start at 1000 and a hover time of 400 the deadline is 1400: a call at 1399 reports it
  // and a call at 1400 posts the message.
  ULONGLONG at = s.hoverStart + s.hoverTime;
  if (now < at) {
    *due = at;
    return false;
  }
  bool nc = (s.trackFlags & TME_NONCLIENT) != 0;
  POINT o = UserClientOriginLocked(w);
  MSG m{w->hwnd, nc ? (UINT)WM_NCMOUSEHOVER : (UINT)WM_MOUSEHOVER,
        nc ? static_cast<WPARAM>(s.mouseHit) : KeyFlags(q.keyState),
        nc ? MAKELPARAM(s.cursor.x, s.cursor.y) : MAKELPARAM(s.cursor.x - o.x, s.cursor.y - o.y),
        static_cast<DWORD>(now), s.cursor, 0};
  // A hover is reported once per request, while leave tracking for the same window goes on.
  s.trackFlags &= ~TME_HOVER;
  if (!s.trackFlags) s.trackHwnd = nullptr;
  q.posted.push_back(m);
  return true;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  // There is one tracking slot for all windows and threads. A request for another window replaces
  // the current one.
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool leaveNow = false;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    // A query is answered before hwndTrack is looked at, since that field is output here.
    if (tme->dwFlags & TME_QUERY) {
      tme->dwFlags = s.trackHwnd ? s.trackFlags : 0;
      tme->hwndTrack = s.trackHwnd;
      tme->dwHoverTime = s.hoverTime;
      return TRUE;
    }
    CUserWindow* w = UserWindowLocked(tme->hwndTrack);
    if (!w) return FALSE;
    DWORD kinds = tme->dwFlags & (TME_HOVER | TME_LEAVE);
    // Cancelling for a window that is not the tracked one changes nothing and still succeeds.
    if (tme->dwFlags & TME_CANCEL) {
      if (s.trackHwnd == tme->hwndTrack) {
        s.trackFlags &= ~kinds;
        if (!(s.trackFlags & (TME_HOVER | TME_LEAVE))) s.trackHwnd = nullptr;
      }
      return TRUE;
    }
    bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
    CUserWindow* under = UserWindowFromPointLocked(s.desktop, s.cursor, true);
    // The cursor must be over the window itself. If the last mouse input also went there, its hit
    // code must agree with the requested area; otherwise no hit code for this window is at hand
    // and the window alone decides.
    bool over = under == w && ((s.mouseHit == HTCLIENT) != nc || s.mouseHwnd != w->hwnd);
    if (s.mouseHwnd == w->hwnd) over = under == w && ((s.mouseHit == HTCLIENT) == !nc);
    // When the mouse is already outside, the leave notice is posted at once after the lock is
    // released, and no leave tracking is stored.
    if ((kinds & TME_LEAVE) && !over) {
      leaveNow = true;
      kinds &= ~TME_LEAVE;
    }
    // Flags of another window are discarded, while requests for the same window add up: asking for
    // hover after leave keeps both. The client or non-client choice comes from the latest request.
    if (s.trackHwnd != tme->hwndTrack) s.trackFlags = 0;
    s.trackHwnd = tme->hwndTrack;
    s.trackFlags = (s.trackFlags & (TME_HOVER | TME_LEAVE)) | kinds | (nc ? TME_NONCLIENT : 0);
    if (kinds & TME_HOVER) {
      s.hoverTime = (tme->dwHoverTime == HOVER_DEFAULT) ? 400 : tme->dwHoverTime;
      s.hoverStart = UserTicks();
      s.hoverPt = s.cursor;
      // Wakes the owning thread so that a wait already under way does not overlook the new
      // deadline.
      if (w->queue) UserWakeQueueLocked(*w->queue, QS_TIMER);
    }
    if (!(s.trackFlags & (TME_HOVER | TME_LEAVE))) s.trackHwnd = nullptr;
  }
  if (leaveNow) PostMessageW(tme->hwndTrack, (tme->dwFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
  return TRUE;
}

// ---- capture ----

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    // Null is accepted and clears the capture; a handle that names no window changes nothing.
    if (hwnd && !UserWindowLocked(hwnd)) return nullptr;
    old = s.capture;
    s.capture = hwnd;
    // A new capture treats all mouse input as client input, as UserProcessInput skips the hit test
    // while this is false.
    s.captureNonClient = false;
  }
  // Sent after the state has changed and the lock is released, so a handler that calls GetCapture
  // sees the new owner. Capturing again for the same window sends nothing.
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND WINAPI GetCapture() {
  auto lock = UserLock();
  return UserState().capture;
}

BOOL WINAPI ReleaseCapture() {
  HWND old;
  {
    auto lock = UserLock();
    old = UserState().capture;
    // Cleared before the message goes out, so the handler of WM_CAPTURECHANGED finds no capture.
    UserState().capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

void UserWindowGone(HWND hwnd) {
  // Removes a window's handle from the shared input state and sends no messages. It takes no lock
  // itself although it changes state and hot keys that UserLock guards, so the caller must hold
  // it.
  CUserState& s = UserState();
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.trackHwnd == hwnd) {
    s.trackHwnd = nullptr;
    s.trackFlags = 0;
  }
  if (s.mouseHwnd == hwnd) s.mouseHwnd = nullptr;
  if (s.lastClickHwnd == hwnd) s.lastClickHwnd = nullptr;
  if (s.caretHwnd == hwnd) s.caretHwnd = nullptr;
  size_t before = g_hotKeys.size();
  g_hotKeys.erase(std::remove_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const CHotKey& h) { return h.hwnd == hwnd; }),
                  g_hotKeys.end());
  // The size comparison limits the ungrab to windows that had a hot key registered.
  if (g_hotKeys.size() != before) UserGlobalHotKeyUngrab(hwnd, 0, true);
}

// ---- focus and activation ----

namespace {

// Focus and activation messages to a window of another thread are queued for it, not waited for:
// that thread may itself be waiting for this one (as a thread that starts a window and waits for
// it to be ready does), and it handles them in order when it next takes its messages.
void SendActivation(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  if (!thread || thread == UserThreadId()) SendMessageW(hwnd, msg, wParam, lParam);
  else SendNotifyMessageW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND WINAPI SetFocus(HWND hwnd) {
  HWND old;
  HWND top = nullptr;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    old = s.focus;
    if (hwnd) {
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return nullptr;
      // Setting the focus where it already is runs no hook and sends no messages.
      if (hwnd == old) return old;
      // A disabled ancestor below the desktop refuses the focus. The window's own WS_DISABLED bit
      // is not what this loop tests.
      for (CUserWindow* a = w; a && !a->IsDesktop(); a = a->parent)
        if ((a->style & WS_DISABLED) && a != w) return nullptr;
      top = UserTopLevelLocked(w)->hwnd;
    }
  }
  if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd),
                                            reinterpret_cast<LPARAM>(old)))
    return nullptr;
  // The top-level window becomes active first. Handlers run by that may set the focus themselves:
  // if they chose hwnd the work is done, otherwise the previous holder is read again so that
  // WM_KILLFOCUS goes to the window that has the focus now.
  if (top && top != GetActiveWindow()) {
    UserActivateWindow(top, false);
    if (GetFocus() == hwnd) return old;
    old = GetFocus();
  }
  {
    auto lock = UserLock();
    UserState().focus = hwnd;
  }
  if (old && IsWindow(old)) SendActivation(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. The check keeps WM_SETFOCUS from
  // a window that no longer has it.
  if (hwnd && GetFocus() == hwnd) SendActivation(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus() {
  auto lock = UserLock();
  return UserState().focus;
}

HWND WINAPI GetActiveWindow() {
  auto lock = UserLock();
  return UserState().active;
}

void UserActivateWindow(HWND hwnd, bool mouse) {
  HWND old;
  DWORD oldThread = 0, newThread = 0;
  bool oldMin = false, newMin = false;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    old = s.active;
    // Also ends recursion: the new window is stored before messages are sent, so a WM_ACTIVATE
    // handler that activates it again, or sets the focus inside it, returns here or never calls
    // in.
    if (old == hwnd) return;
    if (hwnd) {
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return;
      newThread = w->threadId;
      newMin = (w->style & WS_MINIMIZE) != 0;
    }
    if (CUserWindow* o = old ? UserWindowLocked(old) : nullptr) {
      oldThread = o->threadId;
      oldMin = (o->style & WS_MINIMIZE) != 0;
    } else {
      // A handle whose window is gone counts as no previous window, so nothing is sent to it.
      old = nullptr;
    }
  }
  // The hook can refuse while nothing has changed yet. It runs without the lock, which is why the
  // window is looked up again below.
  if (UserHasHooks(WH_CBT)) {
    CBTACTIVATESTRUCT cbt{mouse, old};
    if (UserCallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) return;
  }
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    s.active = hwnd;
    if (CUserWindow* w = hwnd ? UserWindowLocked(hwnd) : nullptr) {
      w->shownInactive = false;
      // Activation raises a top-level window above the desktop's other children. Child windows
      // keep their place.
      if (w->parent && w->parent->IsDesktop()) UserInsertChildLocked(w->parent, w, HWND_TOP);
      if (w->owner)
        if (CUserWindow* o = UserWindowLocked(w->owner)) o->lastActivePopup = hwnd;
    }
  }
  // The old window hears of its deactivation before the new one hears of its activation.
  // WM_ACTIVATEAPP is sent only when the two belong to different threads or one side is missing.
  // The high word of WM_ACTIVATE tells whether the receiving window is minimized.
  if (old) {
    SendActivation(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    SendActivation(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldMin), reinterpret_cast<LPARAM>(hwnd));
    if (!hwnd || oldThread != newThread) SendActivation(old, WM_ACTIVATEAPP, FALSE, newThread);
  }
  // Without an active window there is no focus either, so it is cleared and its holder told.
  if (!hwnd) {
    HWND focus = GetFocus();
    if (focus) {
      {
        auto lock = UserLock();
        UserState().focus = nullptr;
      }
      SendActivation(focus, WM_KILLFOCUS, 0, 0);
    }
    return;
  }
  if (!old || oldThread != newThread) SendActivation(hwnd, WM_ACTIVATEAPP, TRUE, oldThread);
  SendActivation(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
  SendActivation(hwnd, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, newMin),
                 reinterpret_cast<LPARAM>(old));
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  // A child handle is accepted and stands for its root window.
  UserActivateWindow(hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr, false);
  return old;
}

// There is one active window for all threads, so the foreground window is the same thing.
HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  UserActivateWindow(GetAncestor(hwnd, GA_ROOT), false);
  UserPresentRaise(hwnd);
  return TRUE;
}

BOOL WINAPI AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }  // one input state for all threads

// ---- key state ----

SHORT WINAPI GetKeyState(int vk) {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  BYTE k = q->keyState[vk & 0xFF];
  // A key that is down must give a negative value, as TranslateAcceleratorW tests for < 0: down
  // gives 0xFF80, down and toggled gives 0xFF81.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  auto lock = UserLock();
  BYTE k = UserState().asyncKeys[vk & 0xFF];
  return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(PBYTE keys) {
  if (!keys) return FALSE;
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  // The caller's buffer must hold 256 bytes.
  memcpy(keys, q->keyState, 256);
  return TRUE;
}

namespace {

// Characters for the keys that UserVkToChar cannot compute from the key code, unlike letters and
// digits.
struct CKeyChar {
  UINT vk;
  char16_t plain;
  char16_t shifted;
};
const CKeyChar kChars[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
                           {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                           {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},    {VK_OEM_5, '\\', '|'},
                           {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},   {VK_SPACE, ' ', ' '},
                           {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},   {VK_TAB, '\t', '\t'},
                           {VK_ESCAPE, 0x1B, 0x1B}};
// Indexed by digit, starting at 0, so Shift+0 gives ')' and Shift+2 gives '@'.
const char16_t kShiftDigits[] = u")!@#$%^&*(";

// Scan codes of the first set for the keys the programs use.
const std::pair<UINT, UINT> kScan[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02},       {'2', 0x03},        {'3', 0x04},      {'4', 0x05},       {'5', 0x06},
    {'6', 0x07},       {'7', 0x08},       {'8', 0x09},        {'9', 0x0A},      {'0', 0x0B},       {VK_OEM_MINUS, 0x0C},
    {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E}, {VK_TAB, 0x0F},     {'Q', 0x10},      {'W', 0x11},       {'E', 0x12},
    {'R', 0x13},       {'T', 0x14},       {'Y', 0x15},        {'U', 0x16},      {'I', 0x17},       {'O', 0x18},
    {'P', 0x19},       {VK_OEM_4, 0x1A},  {VK_OEM_6, 0x1B},   {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {'A', 0x1E},
    {'S', 0x1F},       {'D', 0x20},       {'F', 0x21},        {'G', 0x22},      {'H', 0x23},       {'J', 0x24},
    {'K', 0x25},       {'L', 0x26},       {VK_OEM_1, 0x27},   {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29},  {VK_SHIFT, 0x2A},
    {VK_OEM_5, 0x2B},  {'Z', 0x2C},       {'X', 0x2D},        {'C', 0x2E},      {'V', 0x2F},       {'B', 0x30},
    {'N', 0x31},       {'M', 0x32},       {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},  {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B},
    {VK_F2, 0x3C},     {VK_F3, 0x3D},     {VK_F4, 0x3E},      {VK_F5, 0x3F},    {VK_F6, 0x40},     {VK_F7, 0x41},
    {VK_F8, 0x42},     {VK_F9, 0x43},     {VK_F10, 0x44},     {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47},
    {VK_UP, 0x48},     {VK_PRIOR, 0x49},  {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_CLEAR, 0x4C},  {VK_RIGHT, 0x4D},
    {VK_ADD, 0x4E},    {VK_END, 0x4F},    {VK_DOWN, 0x50},    {VK_NEXT, 0x51},  {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    {VK_F11, 0x57},    {VK_F12, 0x58},    {VK_LSHIFT, 0x2A},  {VK_LCONTROL, 0x1D}, {VK_LMENU, 0x38}};

}  // namespace

// Returns 1 with the character in *out, or 0 with *out left as it was. It reads nothing but the
// key array passed in and takes no lock.
int UserVkToChar(UINT vk, const BYTE* keys, char16_t* out) {
  bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  // Caps Lock counts by its toggle bit, not by being held down.
  bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
  bool ctrl = (keys[VK_CONTROL] & 0x80) != 0;
  // Ctrl with a letter gives a control character, so Ctrl+C is 3. Otherwise Shift and Caps Lock
  // cancel each other out: the capital code is used when exactly one of them is on, and adding 32
  // makes it lower case (65 to 97).
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) {
      *out = static_cast<char16_t>(vk - 'A' + 1);
      return 1;
    }
    *out = static_cast<char16_t>((shift != caps) ? vk : vk + 32);
    return 1;
  }
  // Stands after the letters because they alone have Ctrl characters here. Ctrl with Enter, Tab or
  // a digit gives none.
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    *out = shift ? kShiftDigits[vk - '0'] : static_cast<char16_t>(vk);
    return 1;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    *out = static_cast<char16_t>('0' + vk - VK_NUMPAD0);
    return 1;
  }
  for (auto& k : kChars)
    if (k.vk == vk) {
      *out = shift ? k.shifted : k.plain;
      return 1;
    }
  return 0;
}

UINT WINAPI MapVirtualKeyW(UINT code, UINT type) {
  if (type == MAPVK_VK_TO_VSC) {
    for (auto& [vk, sc] : kScan)
      if (vk == code) return sc;
    return 0;
  }
  if (type == MAPVK_VSC_TO_VK) {
    // The first match wins, so table order matters: 0x2A gives VK_SHIFT because that entry stands
    // before VK_LSHIFT, and 0x1D gives VK_CONTROL.
    for (auto& [vk, sc] : kScan)
      if (sc == code) return vk;
    return 0;
  }
  if (type == MAPVK_VK_TO_CHAR) {
    // An all-zero key array means nothing is held, so the unshifted character is found. Letters
    // are then turned back into capitals, and a key without a character gives 0.
    BYTE keys[256] = {};
    char16_t c;
    return UserVkToChar(code, keys, &c) ? (c >= 'a' && c <= 'z' ? c - 32 : c) : 0;
  }
  return 0;
}

int WINAPI ToUnicode(UINT vk, UINT, const BYTE* keys, LPWSTR buf, int cch, UINT) {
  if (!keys || !buf || cch < 1) return 0;
  char16_t c;
  if (!UserVkToChar(vk, keys, &c)) return 0;
  buf[0] = c;
  // The terminator is written only if there is room, and the return value does not count it.
  if (cch > 1) buf[1] = 0;
  return 1;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  auto q = UserCurrentQueue();
  char16_t c;
  {
    auto lock = UserLock();
    // Uses the queue's key state, which stands at the key events this thread has retrieved, so
    // Shift is judged as of this message even if it has been released since.
    if (!UserVkToChar(static_cast<UINT>(msg->wParam), q->keyState, &c)) return FALSE;
    UINT m = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character comes before anything else already posted.
    q->posted.push_front(MSG{msg->hwnd, m, c, msg->lParam, msg->time, msg->pt, 0});
    UserWakeQueueLocked(*q, QS_POSTMESSAGE);
  }
  return TRUE;
}

// ---- accelerators and hot keys ----

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* t = new CAccelTable;
  t->entries.assign(entries, entries + count);
  return reinterpret_cast<HACCEL>(t);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL h) {
  delete reinterpret_cast<CAccelTable*>(h);
  return h != nullptr;
}

int WINAPI CopyAcceleratorTableW(HACCEL h, LPACCEL out, int count) {
  if (!h) return 0;
  auto* t = reinterpret_cast<CAccelTable*>(h);
  // Without a buffer the call answers the number of entries, so the caller can allocate one.
  if (!out) return static_cast<int>(t->entries.size());
  int n = std::min<int>(count, static_cast<int>(t->entries.size()));
  std::copy(t->entries.begin(), t->entries.begin() + n, out);
  return n;
}

int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL h, LPMSG msg) {
  if (!hwnd || !h || !msg) return 0;
  auto* t = reinterpret_cast<CAccelTable*>(h);
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  // Modifiers come from the thread's key state, not from the message.
  BYTE mods = 0;
  if (GetKeyState(VK_SHIFT) < 0) mods |= FSHIFT;
  if (GetKeyState(VK_CONTROL) < 0) mods |= FCONTROL;
  if (GetKeyState(VK_MENU) < 0) mods |= FALT;
  for (const ACCEL& a : t->entries) {
    bool virt = (a.fVirt & FVIRTKEY) != 0;
    // Virtual-key entries match key presses with exactly the listed modifiers, so Ctrl+S does not
    // fire while Shift is held. Character entries compare only Alt, because the character already
    // reflects Shift and Ctrl.
    if (virt && key && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods) {
    } else if (!virt && chr && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == ((mods & FALT) != 0)) {
    } else {
      continue;
    }
    // The 1 in the high word marks the command as coming from an accelerator. It is sent, not
    // posted, so the command has been handled on return. The first matching entry wins.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT mods, UINT vk) {
  auto lock = UserLock();
  // The display grab gets the modifiers as requested. The list and the duplicate check work
  // without MOD_NOREPEAT, so two requests that differ only in that flag collide.
  const UINT asked = mods;
  mods &= ~MOD_NOREPEAT;
  for (auto& h : g_hotKeys)
    if ((h.vk == vk && h.mods == mods) || (h.hwnd == hwnd && h.id == id)) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  // On a display the key is also grabbed for the whole screen; a key another client holds fails.
  if (DWORD error = UserGlobalHotKeyGrab(hwnd, id, asked, vk)) {
    SetLastError(error);
    return FALSE;
  }
  // Added only after the grab succeeds, so a failure leaves the list unchanged.
  g_hotKeys.push_back(CHotKey{hwnd, id, mods, vk});
  return TRUE;
}

BOOL WINAPI UnregisterHotKey(HWND hwnd, int id) {
  auto lock = UserLock();
  auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const CHotKey& h) { return h.hwnd == hwnd && h.id == id; });
  if (it == g_hotKeys.end()) return FALSE;
  g_hotKeys.erase(it);
  UserGlobalHotKeyUngrab(hwnd, id, false);
  return TRUE;
}

// ---- cursor position and shape ----

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  auto lock = UserLock();
  *p = UserState().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  // Takes the path of real mouse input: hooks may swallow it, the clip rectangle applies, and the
  // window underneath gets WM_MOUSEMOVE.
  UserInjectMouse(WM_MOUSEMOVE, POINT{x, y}, 0, 0);
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* r) {
  auto lock = UserLock();
  CUserState& s = UserState();
  // The cursor stays where it is until the next mouse input is clamped to the new rectangle.
  s.clipped = r != nullptr;
  if (r) s.clipCursor = *r;
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT r) {
  if (!r) return FALSE;
  auto lock = UserLock();
  CUserState& s = UserState();
  *r = s.clipped ? s.clipCursor : RECT{0, 0, s.screenWidth, s.screenHeight};
  return TRUE;
}

BOOL WINAPI DragDetect(HWND, POINT) { return FALSE; }

HCURSOR WINAPI LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  // The name is compared as a number only if it is an integer resource; otherwise it is a pointer
  // to text. An id missing from the table goes on to the loader.
  if (!inst && IS_INTRESOURCE(name)) {
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : g_sysCursors)
      if (c.id == id) return reinterpret_cast<HCURSOR>(&c);
  }
  if (g_cursorLoader) return g_cursorLoader(inst, name);
  if (inst) return UserLoadResourceCursor(inst, name, FALSE);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
  // Other icon requests share the cursor path, so a system id with a null instance can give an
  // entry of g_sysCursors.
  if (inst && !g_cursorLoader) return UserLoadResourceCursor(inst, name, TRUE);
  return LoadCursorW(inst, name);
}

// Returns 0 for a handle that is not a system cursor, which DestroyCursor relies on to spare the
// static entries.
UINT UserCursorId(HCURSOR h) {
  for (auto& c : g_sysCursors)
    if (reinterpret_cast<HCURSOR>(&c) == h) return c.id;
  return 0;
}

void UserSetCursorLoader(USER_CURSOR_LOADER loader) { g_cursorLoader = loader; }

HCURSOR WINAPI SetCursor(HCURSOR h) {
  auto lock = UserLock();
  HCURSOR old = UserState().currentCursor;
  UserState().currentCursor = h;
  return old;
}

HCURSOR WINAPI GetCursor() {
  auto lock = UserLock();
  return UserState().currentCursor;
}

int WINAPI ShowCursor(BOOL show) {
  auto lock = UserLock();
  // Calls nest: the cursor shows while the counter is 0 or more, so two hides need two shows.
  return show ? ++UserState().cursorShow : --UserState().cursorShow;
}

BOOL WINAPI DestroyCursor(HCURSOR h) {
  if (!h) return FALSE;
  // System and shared cursors stay; loaded ones are GDI icons.
  if (UserCursorId(h) || UserIsSharedImage(h)) return TRUE;
  return DestroyIcon(h);
}

namespace {

// The X pointer as a cursor handle: its image on a canvas of at least 32 x 32 (the default size
// cursors are drawn at), remade when the image's serial changes.
struct CXCursorCache {
  // Separate from UserLock. It is held while the image is fetched and the handle remade, so two
  // callers cannot replace the handle at once.
  std::mutex lock;
  GDI_X_CURSOR cursor;
  HCURSOR handle = nullptr;
};

HCURSOR XCursorHandle(CXCursorCache& c) {
  // The image goes to the top left corner and the rest stays fully transparent, so the hot spot
  // needs no adjustment.
  int w = std::max(c.cursor.width, 32), h = std::max(c.cursor.height, 32);
  std::vector<DWORD> canvas((size_t)w * h, 0);
  for (int y = 0; y < c.cursor.height; ++y)
    std::copy_n(c.cursor.pixels.begin() + (size_t)y * c.cursor.width, c.cursor.width, canvas.begin() + (size_t)y * w);
  HBITMAP color = CreateBitmap(w, h, 1, 32, canvas.data());
  // Rows of a one-bit bitmap are padded to 16 bits: a width of 33 needs 3 words, or 6 bytes.
  std::vector<BYTE> zeros((size_t)((w + 15) / 16 * 2) * h, 0);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, zeros.data());
  ICONINFO info = {FALSE, (DWORD)c.cursor.hotSpot.x, (DWORD)c.cursor.hotSpot.y, mask, color};
  HCURSOR cursor = CreateIconIndirect(&info);
  // The cursor has its own copies of both bitmaps, so these are freed here.
  DeleteObject(color);
  DeleteObject(mask);
  return cursor;
}

}  // namespace

BOOL WINAPI GetCursorInfo(PCURSORINFO ci) {
  if (!ci || ci->cbSize != sizeof(CURSORINFO)) return FALSE;
  if (GdiXScreenAvailable()) {
    // Allocated once and not destroyed at exit, so late callers still find it intact.
    static CXCursorCache& cache = *new CXCursorCache;
    std::lock_guard<std::mutex> hold(cache.lock);
    // Without a handle the serial passed is 0, so an old serial does not stand for an image that
    // has no handle.
    unsigned long known = cache.handle ? cache.cursor.serial : 0;
    if (GdiXScreenCursor(&cache.cursor, known)) {
      if (!cache.handle || cache.cursor.serial != known) {
        // The cache owns the handle. One returned by an earlier call stops being valid when the
        // pointer's image changes.
        if (cache.handle) DestroyIcon(cache.handle);
        cache.handle = cache.cursor.width > 0 && cache.cursor.height > 0 ? XCursorHandle(cache) : nullptr;
      }
      ci->flags = cache.cursor.visible && cache.handle ? CURSOR_SHOWING : 0;
      ci->hCursor = cache.handle;
      ci->ptScreenPos = cache.cursor.position;
      return TRUE;
    }
  }
  // Reached when there is no X screen or it gives no pointer. The answer then comes from the state
  // kept by SetCursor, ShowCursor and mouse input.
  auto lock = UserLock();
  CUserState& s = UserState();
  ci->flags = s.cursorShow >= 0 ? CURSOR_SHOWING : 0;
  ci->hCursor = s.currentCursor;
  ci->ptScreenPos = s.cursor;
  return TRUE;
}

// ---- caret ----

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP, int w, int h) {
  auto lock = UserLock();
  if (!UserWindowLocked(hwnd)) return FALSE;
  CUserState& s = UserState();
  s.caretHwnd = hwnd;
  // A width or height of 0 means the system border thickness. There is one caret for all windows,
  // so creating one replaces the last.
  s.caretSize = SIZE{w ? w : GetSystemMetrics(SM_CXBORDER), h ? h : GetSystemMetrics(SM_CYBORDER)};
  s.caretPos = POINT{0, 0};
  // A new caret starts hidden and needs one ShowCaret.
  s.caretHide = 1;
  return TRUE;
}

BOOL WINAPI DestroyCaret() {
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.caretHwnd) return FALSE;
  s.caretHwnd = nullptr;
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.caretHwnd || (hwnd && hwnd != s.caretHwnd)) return FALSE;
  // Hides add up while shows stop at 0: two hides need two shows, but extra shows do not offset a
  // later hide.
  if (s.caretHide > 0) s.caretHide--;
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.caretHwnd || (hwnd && hwnd != s.caretHwnd)) return FALSE;
  s.caretHide++;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.caretHwnd) return FALSE;
  s.caretPos = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT p) {
  if (!p) return FALSE;
  auto lock = UserLock();
  CUserState& s = UserState();
  if (!s.caretHwnd) return FALSE;
  *p = s.caretPos;
  return TRUE;
}

// ---- synthesized input ----

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type == INPUT_MOUSE) {
      const MOUSEINPUT& mi = in.mi;
      POINT pt;
      // Read again for each entry, so a relative move starts from where the previous entry left
      // the cursor.
      GetCursorPos(&pt);
      if (mi.dwFlags & MOUSEEVENTF_MOVE) {
        if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
          // Absolute coordinates divide the screen into 65536 steps: 32768 on a screen 1920 wide
          // gives 960. The product is formed in 64 bits so that it cannot overflow.
          pt.x = static_cast<LONG>(static_cast<long long>(mi.dx) * UserState().screenWidth / 65536);
          pt.y = static_cast<LONG>(static_cast<long long>(mi.dy) * UserState().screenHeight / 65536);
        } else {
          pt.x += mi.dx;
          pt.y += mi.dy;
        }
        // The move goes first, so buttons and wheel in the same entry act at the new position.
        UserInjectMouse(WM_MOUSEMOVE, pt, 0, mi.dwExtraInfo);
      }
      const std::pair<DWORD, UINT> buttons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN}, {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
                                                {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN}, {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
                                                {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
      // Down stands before up for each button, so one entry with both flags makes a complete
      // click.
      for (auto& [flag, m] : buttons)
        if (mi.dwFlags & flag) UserInjectMouse(m, pt, 0, mi.dwExtraInfo);
      // The delta is cut to the low word that UserInjectMouse expects; -120 travels as 0xFF88.
      if (mi.dwFlags & MOUSEEVENTF_WHEEL)
        UserInjectMouse(WM_MOUSEWHEEL, pt, static_cast<WORD>(static_cast<SHORT>(mi.mouseData)), mi.dwExtraInfo);
    } else if (in.type == INPUT_KEYBOARD) {
      const KEYBDINPUT& ki = in.ki;
      UserInjectKey(ki.wVk, (ki.dwFlags & KEYEVENTF_KEYUP) != 0, ki.wScan, (ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0,
                    ki.dwExtraInfo);
    }
  }
  // Entries swallowed by a hook are counted as well.
  return count;
}

void WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  // The casts bring back negative relative moves, which arrive here as large unsigned values.
  in.mi = MOUSEINPUT{static_cast<LONG>(dx), static_cast<LONG>(dy), data, flags, 0, extra};
  SendInput(1, &in, sizeof in);
}

void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki = KEYBDINPUT{vk, scan, flags, 0, extra};
  SendInput(1, &in, sizeof in);
}
