// What the X server shows of the window system's windows, read back through a connection of the
// test's own: changed windows reach the screen at a steady pace whatever their queue holds.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "UserTestDriver.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "support/XvfbDisplay.h"
#include "windows.h"

// After the window system's headers: X's names (KeyPress, Window, ...) are macros and types there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern CXvfbDisplay g_display;

namespace {

int g_paints = 0;

// Each paint fills the window with a colour of its own and asks for the next paint, as a view
// playing pictures does: its thread's queue never empties.
LRESULT CALLBACK RepaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ++g_paints;
  HBRUSH brush = CreateSolidBrush(RGB(g_paints & 0xFF, (g_paints >> 8) & 0xFF, 0x80));
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

class DisplayRules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
    m_x = XOpenDisplay(g_display.Name().c_str());
    ASSERT_NE(m_x, nullptr);
  }
  void TearDown() override {
    for (HWND w : m_windows) DestroyWindow(w);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
    if (m_x) XCloseDisplay(m_x);
  }
  HWND Popup(const char16_t* cls, WNDPROC proc, int x, int y, int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  // The screen's colour at a point (0xRRGGBB).
  unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  Display* m_x = nullptr;
  std::vector<HWND> m_windows;
};

}  // namespace

TEST_F(DisplayRules, AWindowPaintedAgainAndAgainReachesTheScreenWhileItsQueueNeverEmpties) {
  g_paints = 0;
  Popup(u"DisplayRulesRepainting", RepaintingProc, 40, 40, 60, 60);
  // Only messages are taken here, never an idle wait: what reaches the screen comes from the
  // display's own pace. Several pictures must show, well within the bound.
  std::set<unsigned long> seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG msg;
  while (seen.size() < 4 && std::chrono::steady_clock::now() < end) {
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    const unsigned long pixel = ScreenPixel(70, 70);
    if ((pixel & 0xFF) == 0x80) seen.insert(pixel);
  }
  EXPECT_GE(seen.size(), 4u) << g_paints << " paints";
}

TEST_F(DisplayRules, DrawingThroughADcOutsideAPaintReachesTheScreenAndLeavesTheRestAsItWas) {
  HWND hwnd = Popup(u"DisplayRulesPlain", DefWindowProcW, 140, 40, 80, 60);
  HDC dc = GetDC(hwnd);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 0xFF));
  RECT all{0, 0, 80, 60};
  FillRect(dc, &all, blue);
  ReleaseDC(hwnd, dc);
  CUserTestDriver::Present();
  ASSERT_EQ(ScreenPixel(150, 50), 0x0000FFu);
  // A corner only: what the DC drew on goes to the screen, the rest is not redrawn from nothing.
  dc = GetDC(hwnd);
  HBRUSH red = CreateSolidBrush(RGB(0xFF, 0, 0));
  RECT corner{60, 40, 80, 60};
  FillRect(dc, &corner, red);
  ReleaseDC(hwnd, dc);
  CUserTestDriver::Present();
  EXPECT_EQ(ScreenPixel(210, 90), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(150, 50), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(190, 90), 0x0000FFu);
  DeleteObject(blue);
  DeleteObject(red);
}
