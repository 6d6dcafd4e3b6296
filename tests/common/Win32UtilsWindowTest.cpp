/*
 * Checks window placement, style changes and class registration. The placement arithmetic is
 * tested first on plain rectangles, including screens with negative origins that a test machine
 * may not have, and then once on real windows. The remaining test registers a class twice and
 * creates a window from it.
 */
#include <gtest/gtest.h>

#include "Win32Utils.h"
#include "WinUser.h"

namespace {

TEST(Win32UtilsWindow, CentringStaysInsideTheVirtualScreen) {
  struct Row {
    RECT window, parent, screen;
    POINT expected;
  };
  const Row rows[] = {
      // Centred: w = 101, h = 51.
      {{0, 0, 100, 50}, {100, 100, 500, 400}, {0, 0, 1920, 1080}, {250, 225}},
      // Wider than the screen: x = 0.
      {{0, 0, 2500, 50}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 515}},
      // A parent on a monitor left of the primary one stays there.
      {{0, 0, 100, 50}, {-1600, 100, -800, 700}, {-1920, 0, 1920, 1080}, {-1250, 375}},
      // A parent above the primary monitor.
      {{0, 0, 100, 50}, {0, -900, 800, -100}, {0, -1080, 1920, 1080}, {350, -525}},
      // Off the right edge: pulled back inside.
      {{0, 0, 100, 50}, {1800, 0, 2000, 100}, {0, 0, 1920, 1080}, {1819, 25}},
      // Wider than a screen with a negative origin: its left edge.
      {{0, 0, 5000, 50}, {-100, 0, 100, 100}, {-1920, 0, 1920, 1080}, {-1920, 25}},
  };
  for (const Row& r : rows) {
    // The window is centred on the parent and then pushed back inside the screen. For the parent
    // at 1800 to 2000 the centre gives 1900 - 50 = 1850, but a width of 101 allows at most 1920 -
    // 101 = 1819. When the window is wider than the screen, the left edge wins.
    POINT p = CenterRectInParent(r.window, r.parent, r.screen);
    EXPECT_EQ(p.x, r.expected.x) << r.parent.left;
    EXPECT_EQ(p.y, r.expected.y) << r.parent.top;
  }
}

TEST(Win32UtilsWindow, CentresARealWindowOnItsParent) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Win32UtilsTestClass";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, u"Win32UtilsTestClass", u"", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  // Created as a popup without a parent, so its position is in screen coordinates like the
  // parent's.
  HWND child = CreateWindowExW(0, u"Win32UtilsTestClass", u"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(child, nullptr);
  CenterWindowOnParent(child, parent);
  RECT r;
  GetWindowRect(child, &r);
  // The parent spans 100 to 500 and 100 to 400, so its centre is (300, 250); half the child's size
  // is taken off.
  EXPECT_EQ(r.left, 300 - 50);
  EXPECT_EQ(r.top, 250 - 25);
  EXPECT_EQ(r.right - r.left, 100);
  // The first mask is removed and the second added. WS_BORDER is in both and must end up set, so
  // adding has to win over removing.
  EXPECT_TRUE(ModifyWindowStyle(child, WS_POPUP | WS_BORDER, WS_BORDER));
  DWORD style = (DWORD)GetWindowLongW(child, GWL_STYLE);
  EXPECT_TRUE(style & WS_BORDER);
  EXPECT_FALSE(style & WS_POPUP);
  DestroyWindow(child);
  DestroyWindow(parent);
}

TEST(Win32UtilsWindow, RegisterWindowClassOnceRegistersOnce) {
  EXPECT_TRUE(RegisterWindowClassOnce(u"Win32UtilsOnceClass"));
  // Registering an existing class again must count as success, although RegisterClassW itself
  // would fail.
  EXPECT_TRUE(RegisterWindowClassOnce(u"Win32UtilsOnceClass"));
  WNDCLASSW wc = {};
  ASSERT_TRUE(GetClassInfoW((HINSTANCE)GetModuleHandleW(nullptr), u"Win32UtilsOnceClass", &wc));
  EXPECT_EQ(wc.style, (UINT)CS_DBLCLKS);
  // A system colour index plus one serves as a brush handle in a window class.
  EXPECT_EQ(wc.hbrBackground, (HBRUSH)(COLOR_BTNFACE + 1));
  HWND w = CreateWindowExW(0, u"Win32UtilsOnceClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           (HINSTANCE)GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(w, nullptr);
  DestroyWindow(w);
}

}  // namespace
