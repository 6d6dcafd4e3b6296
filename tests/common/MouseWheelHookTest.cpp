/*
 * Feeds CMouseWheelHook::HookProc a hand-built mouse record and watches, through globals filled by
 * the window's procedure, what reaches a real window. The class is used through static calls, so
 * the second test begins with Init(nullptr) rather than relying on what the first one left.
 */
#include <gtest/gtest.h>

#include "MouseWheelHook.h"

namespace {

UINT g_msg = 0;
WPARAM g_wParam = 0;
LPARAM g_lParam = 0;

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEWHEEL) {
    g_msg = m;
    g_wParam = w;
    g_lParam = l;
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(MouseWheelHook, WheelGoesToTheWindowUnderThePoint) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"MouseWheelHookTestClass";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"MouseWheelHookTestClass", u"", WS_POPUP | WS_VISIBLE, 200, 100, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  CMouseWheelHook::Init(w);
  MSLLHOOKSTRUCT rec = {};
  // Inside the window, which covers x 200 to 500 and y 100 to 300 on the screen.
  rec.pt = POINT{250, 150};
  // The WORD cast keeps the sign from spreading: -120 becomes 0xFF88, and the shift gives
  // 0xFF880000.
  rec.mouseData = (DWORD)(WORD)(short)-120 << 16;
  rec.flags = 0;
  g_msg = 0;
  EXPECT_EQ(CMouseWheelHook::HookProc(0, WM_MOUSEWHEEL, (LPARAM)&rec), 1);
  EXPECT_EQ(g_msg, (UINT)WM_MOUSEWHEEL);
  EXPECT_EQ((short)HIWORD(g_wParam), -120);
  EXPECT_EQ(LOWORD(g_lParam), 250);
  EXPECT_EQ(HIWORD(g_lParam), 150);
  // Other messages pass on untouched.
  g_msg = 0;
  CMouseWheelHook::HookProc(0, WM_MOUSEMOVE, (LPARAM)&rec);
  EXPECT_EQ(g_msg, 0u);
  DestroyWindow(w);
}

TEST(MouseWheelHook, ToggleInstallsAndRemoves) {
  CMouseWheelHook::Init(nullptr);
  EXPECT_FALSE(CMouseWheelHook::IsInstalled());
  CMouseWheelHook::Toggle();
  EXPECT_TRUE(CMouseWheelHook::IsInstalled());
  CMouseWheelHook::Toggle();
  EXPECT_FALSE(CMouseWheelHook::IsInstalled());
}

}  // namespace
