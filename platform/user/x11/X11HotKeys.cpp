// Global hot keys on a display: key grabs on the X root window through a connection of our own,
// read by a thread that posts WM_HOTKEY to the registering window. Loaded by the window system
// (GlobalHotKeys.cpp) when there is a display.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "WinUser.h"
#include "windows.h"

namespace {

struct CGrab {
  HWND hwnd;
  int id;
  UINT mods;  // MOD_* without MOD_NOREPEAT
  UINT vk;
  bool noRepeat;
  KeyCode keycode;
  unsigned int xmods;
  bool down = false;
};

// Lock and caps lock (and num lock) must not stop a hot key, so each grab is made for all four.
const unsigned int kLockVariants[4] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
const unsigned int kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

KeySym KeySymOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F24) return XK_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SNAPSHOT: return XK_Print;
    case VK_PAUSE: return XK_Pause;
    case VK_SCROLL: return XK_Scroll_Lock;
    case VK_SPACE: return XK_space;
    case VK_RETURN: return XK_Return;
    case VK_ESCAPE: return XK_Escape;
    case VK_TAB: return XK_Tab;
    case VK_BACK: return XK_BackSpace;
    case VK_INSERT: return XK_Insert;
    case VK_DELETE: return XK_Delete;
    case VK_HOME: return XK_Home;
    case VK_END: return XK_End;
    case VK_PRIOR: return XK_Prior;
    case VK_NEXT: return XK_Next;
    case VK_LEFT: return XK_Left;
    case VK_RIGHT: return XK_Right;
    case VK_UP: return XK_Up;
    case VK_DOWN: return XK_Down;
    case VK_MULTIPLY: return XK_KP_Multiply;
    case VK_ADD: return XK_KP_Add;
    case VK_SUBTRACT: return XK_KP_Subtract;
    case VK_DECIMAL: return XK_KP_Decimal;
    case VK_DIVIDE: return XK_KP_Divide;
    case VK_OEM_1: return XK_semicolon;
    case VK_OEM_PLUS: return XK_equal;
    case VK_OEM_COMMA: return XK_comma;
    case VK_OEM_MINUS: return XK_minus;
    case VK_OEM_PERIOD: return XK_period;
    case VK_OEM_2: return XK_slash;
    case VK_OEM_3: return XK_grave;
    case VK_OEM_4: return XK_bracketleft;
    case VK_OEM_5: return XK_backslash;
    case VK_OEM_6: return XK_bracketright;
    case VK_OEM_7: return XK_apostrophe;
    default: return NoSymbol;
  }
}

unsigned int XModifiersOf(UINT mods) {
  return ((mods & MOD_SHIFT) ? ShiftMask : 0) | ((mods & MOD_CONTROL) ? ControlMask : 0) |
         ((mods & MOD_ALT) ? Mod1Mask : 0) | ((mods & MOD_WIN) ? Mod4Mask : 0);
}

class CX11HotKeys {
 public:
  static CX11HotKeys* Get() {
    static CX11HotKeys* instance = [] {
      auto* keys = new CX11HotKeys();  // lives for the process: its thread reads until the end
      if (!keys->m_display) {
        delete keys;
        return (CX11HotKeys*)nullptr;
      }
      return keys;
    }();
    return instance;
  }

  DWORD Grab(HWND hwnd, int id, UINT mods, UINT vk) {
    KeySym sym = KeySymOf(vk);
    std::lock_guard<std::mutex> hold(m_lock);
    KeyCode code = sym != NoSymbol ? XKeysymToKeycode(m_display, sym) : 0;
    if (code == 0) return ERROR_SUCCESS;  // no such key here: the hot key stays in-process only
    CGrab grab{hwnd, id, mods & ~(UINT)MOD_NOREPEAT, vk, (mods & MOD_NOREPEAT) != 0, code, XModifiersOf(mods)};
    // A key another client holds answers BadAccess, which comes back with the round trip.
    g_failed = false;
    g_owner = m_display;
    XErrorHandler previous = XSetErrorHandler(OnError);
    for (unsigned int lockBits : kLockVariants)
      XGrabKey(m_display, code, grab.xmods | lockBits, DefaultRootWindow(m_display), False, GrabModeAsync,
               GrabModeAsync);
    XSync(m_display, False);
    bool failed = g_failed;
    if (failed) {
      // Only our own grabs go; the other client's stays.
      for (unsigned int lockBits : kLockVariants)
        XUngrabKey(m_display, code, grab.xmods | lockBits, DefaultRootWindow(m_display));
      XSync(m_display, False);
    }
    XSetErrorHandler(previous);
    g_owner = nullptr;
    Wake();
    if (failed) return ERROR_HOTKEY_ALREADY_REGISTERED;
    m_grabs.push_back(grab);
    return ERROR_SUCCESS;
  }

  void Ungrab(HWND hwnd, int id, bool all) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_grabs.size();) {
      CGrab g = m_grabs[i];
      if (g.hwnd != hwnd || (!all && g.id != id)) {
        ++i;
        continue;
      }
      m_grabs.erase(m_grabs.begin() + (long)i);
      if (!SharedByOther(g.keycode, g.xmods))
        for (unsigned int lockBits : kLockVariants)
          XUngrabKey(m_display, g.keycode, g.xmods | lockBits, DefaultRootWindow(m_display));
    }
    XSync(m_display, False);  // the key is free for others once UnregisterHotKey returns
    Wake();
  }

 private:
  // The round trips above may have queued events the reader's poll would not see.
  void Wake() {
    char c = 1;
    if (write(m_wake[1], &c, 1) < 0) {
    }
  }

  CX11HotKeys() {
    XInitThreads();
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return;
    // Held keys repeat as presses alone, so a repeat can be told from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    XSelectInput(m_display, DefaultRootWindow(m_display), KeyPressMask | KeyReleaseMask);
    XFlush(m_display);
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      XCloseDisplay(m_display);
      m_display = nullptr;
      return;
    }
    std::thread([this] { Read(); }).detach();
  }

  // Whether another registration of this process holds the same key and modifiers.
  bool SharedByOther(KeyCode code, unsigned int xmods) const {
    for (const CGrab& g : m_grabs)
      if (g.keycode == code && g.xmods == xmods) return true;
    return false;
  }

  void Read() {
    int fd = ConnectionNumber(m_display);
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) continue;
      if (p[0].revents & (POLLERR | POLLHUP)) return;
      char drain[64];
      while (read(m_wake[0], drain, sizeof drain) > 0) {
      }
      std::vector<MSG> posts;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        while (XPending(m_display)) {
          XEvent event;
          XNextEvent(m_display, &event);
          if (event.type != KeyPress && event.type != KeyRelease) continue;
          unsigned int state = event.xkey.state & kModifierMask;
          for (CGrab& g : m_grabs) {
            if (g.keycode != event.xkey.keycode || g.xmods != state) continue;
            if (event.type == KeyRelease) {
              g.down = false;
              continue;
            }
            bool repeat = g.down;
            g.down = true;
            if (repeat && g.noRepeat) continue;
            posts.push_back(MSG{g.hwnd, WM_HOTKEY, (WPARAM)g.id, MAKELPARAM(g.mods, g.vk), 0, {0, 0}, 0});
          }
        }
      }
      // Posted without the lock: the window system may be calling Grab or Ungrab meanwhile.
      for (const MSG& m : posts) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
    }
  }

  static int OnError(Display* display, XErrorEvent* error) {
    if (display == g_owner && error->error_code == BadAccess) g_failed = true;
    return 0;
  }

  static inline bool g_failed = false;
  static inline Display* g_owner = nullptr;

  Display* m_display = nullptr;
  int m_wake[2] = {-1, -1};
  std::mutex m_lock;
  std::vector<CGrab> m_grabs;
};

}  // namespace

extern "C" {

// 0 (the grab is made, or the key has no X key code), ERROR_HOTKEY_ALREADY_REGISTERED when
// another client holds the key, ERROR_NOT_SUPPORTED when there is no display connection.
__attribute__((visibility("default"))) DWORD UserX11GrabHotKey(HWND hwnd, int id, UINT mods, UINT vk) {
  CX11HotKeys* keys = CX11HotKeys::Get();
  return keys ? keys->Grab(hwnd, id, mods, vk) : ERROR_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) void UserX11UngrabHotKey(HWND hwnd, int id, BOOL all) {
  if (CX11HotKeys* keys = CX11HotKeys::Get()) keys->Ungrab(hwnd, id, all != FALSE);
}

}
