// Global hot keys on a display of the test's own: real X key events reach the registering window
// as WM_HOTKEY, and a key another X client holds cannot be registered.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <vector>

#include "WinUser.h"
#include "support/XvfbDisplay.h"
#include "windows.h"

extern CXvfbDisplay g_display;

namespace {

class GlobalHotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
    m_x = XOpenDisplay(g_display.Name().c_str());
    ASSERT_NE(m_x, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"HotKeyTestWindow";
    RegisterClassW(&wc);
    m_hwnd = CreateWindowExW(0, u"HotKeyTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hwnd, nullptr);
  }
  void TearDown() override {
    if (m_hwnd) DestroyWindow(m_hwnd);
    if (m_x) XCloseDisplay(m_x);
  }

  // Presses the keys in order and lets them go in reverse, as a person would.
  void Press(std::vector<KeySym> keys) {
    for (KeySym k : keys) XTestFakeKeyEvent(m_x, XKeysymToKeycode(m_x, k), True, 0);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) XTestFakeKeyEvent(m_x, XKeysymToKeycode(m_x, *it), False, 0);
    XSync(m_x, False);
  }

  // The next WM_HOTKEY of this thread; false when none comes within a few seconds.
  bool WaitHotKey(MSG* out) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_HOTKEY) {
          *out = msg;
          return true;
        }
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
  }

  // Whether this second client can grab the key now (a grab held elsewhere answers BadAccess).
  bool OtherClientCanGrab(KeySym key, unsigned int mods) {
    s_badAccess = false;
    XErrorHandler previous = XSetErrorHandler(OnError);
    KeyCode code = XKeysymToKeycode(m_x, key);
    XGrabKey(m_x, code, mods, DefaultRootWindow(m_x), False, GrabModeAsync, GrabModeAsync);
    XSync(m_x, False);
    XSetErrorHandler(previous);
    if (!s_badAccess) XUngrabKey(m_x, code, mods, DefaultRootWindow(m_x));
    XSync(m_x, False);
    return !s_badAccess;
  }

  static int OnError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) s_badAccess = true;
    return 0;
  }
  static inline bool s_badAccess = false;

  Display* m_x = nullptr;
  HWND m_hwnd = nullptr;
};

}  // namespace

TEST_F(GlobalHotKeys, XKeyEventsOfRegisteredKeysPostWmHotKey) {
  ASSERT_TRUE(RegisterHotKey(m_hwnd, 5001, MOD_CONTROL | MOD_SHIFT, VK_F9));
  ASSERT_TRUE(RegisterHotKey(m_hwnd, 5002, 0, VK_SNAPSHOT));
  // Caps lock on does not stop it.
  Press({XK_Caps_Lock});
  Press({XK_Control_L, XK_Shift_L, XK_F9});
  MSG msg{};
  ASSERT_TRUE(WaitHotKey(&msg));
  EXPECT_EQ(msg.hwnd, m_hwnd);
  EXPECT_EQ(msg.wParam, 5001u);
  EXPECT_EQ(msg.lParam, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F9));
  Press({XK_Caps_Lock});
  Press({XK_Print});
  ASSERT_TRUE(WaitHotKey(&msg));
  EXPECT_EQ(msg.wParam, 5002u);
  EXPECT_EQ(msg.lParam, MAKELPARAM(0, VK_SNAPSHOT));
  // F9 without the modifiers is not the hot key, nor Print once unregistered: the next hot key
  // to come is the one pressed after them.
  ASSERT_TRUE(UnregisterHotKey(m_hwnd, 5002));
  Press({XK_F9});
  Press({XK_Print});
  Press({XK_Shift_L, XK_Control_L, XK_F9});
  ASSERT_TRUE(WaitHotKey(&msg));
  EXPECT_EQ(msg.wParam, 5001u);
}

TEST_F(GlobalHotKeys, KeyHeldByAnotherClientIsAlreadyRegistered) {
  KeyCode f10 = XKeysymToKeycode(m_x, XK_F10);
  XGrabKey(m_x, f10, ControlMask, DefaultRootWindow(m_x), False, GrabModeAsync, GrabModeAsync);
  XSync(m_x, False);
  SetLastError(0);
  EXPECT_FALSE(RegisterHotKey(m_hwnd, 5002, MOD_CONTROL, VK_F10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HOTKEY_ALREADY_REGISTERED);
  EXPECT_TRUE(OtherClientCanGrab(XK_F10, ControlMask | LockMask));  // nothing of ours was left behind

  XUngrabKey(m_x, f10, ControlMask, DefaultRootWindow(m_x));
  XSync(m_x, False);
  ASSERT_TRUE(RegisterHotKey(m_hwnd, 5002, MOD_CONTROL, VK_F10));
  EXPECT_FALSE(OtherClientCanGrab(XK_F10, ControlMask));
  ASSERT_TRUE(UnregisterHotKey(m_hwnd, 5002));
  EXPECT_TRUE(OtherClientCanGrab(XK_F10, ControlMask));

  // A window that goes takes its grabs along.
  ASSERT_TRUE(RegisterHotKey(m_hwnd, 5001, MOD_ALT, 'R'));
  EXPECT_FALSE(OtherClientCanGrab(XK_r, Mod1Mask));
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  EXPECT_TRUE(OtherClientCanGrab(XK_r, Mod1Mask));
}
