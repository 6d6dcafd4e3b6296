// Windows on a display of the test's own, on the test clock: an idle modal loop moves the clock
// as it does headless; input another X client gives reaches the window system by the next pump,
// at its true screen point (also a press that comes with the window's focus, and moves far
// outside the window that holds the pointer); the test driver's own input takes the same way.
#include <gtest/gtest.h>

#include <vector>

#include "UserTestDriver.h"
#include "WinUser.h"
#include "support/TestClock.h"
#include "support/TimerSteps.h"
#include "support/XvfbDisplay.h"
#include "windows.h"

// After the window system's headers: X's names (KeyPress, Window, ...) are macros and types there.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern CXvfbDisplay g_display;

namespace {

struct CMouseRecord {
  UINT message;
  POINT screen;
};

std::vector<CMouseRecord> g_mouse;
HWND g_shownOnPress = nullptr;  // the window a press shows, as a splitter shows its tracking bar

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(hwnd, &p);
      g_mouse.push_back({msg, p});
      if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
      if (msg == WM_LBUTTONDOWN && g_shownOnPress) ShowWindow(g_shownOnPress, SW_SHOWNOACTIVATE);
      if (msg == WM_LBUTTONUP) ReleaseCapture();
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

class OnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
    m_x = XOpenDisplay(g_display.Name().c_str());
    ASSERT_NE(m_x, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"DisplayInputTestWindow";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    g_mouse.clear();
    g_shownOnPress = nullptr;
  }
  void TearDown() override {
    for (HWND w : m_windows) DestroyWindow(w);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
    if (m_x) XCloseDisplay(m_x);
  }
  HWND Show(int x, int y, int w, int h, bool visible = true) {
    HWND hwnd = CreateWindowExW(0, u"DisplayInputTestWindow", u"", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h,
                                nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  // Input of another client of the server (as a person's mouse gives it); the server has taken
  // it when this returns.
  void ServerMove(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, 0);
    XSync(m_x, False);
  }
  void ServerButton(bool down) {
    XTestFakeButtonEvent(m_x, 1, down ? True : False, 0);
    XSync(m_x, False);
  }
  POINT ServerPointer() {
    ::Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned mask;
    XQueryPointer(m_x, DefaultRootWindow(m_x), &root, &child, &x, &y, &wx, &wy, &mask);
    return POINT{x, y};
  }
  static std::vector<CMouseRecord> Of(UINT message) {
    std::vector<CMouseRecord> found;
    for (const CMouseRecord& r : g_mouse)
      if (r.message == message) found.push_back(r);
    return found;
  }

  CTestClock m_clock;
  Display* m_x = nullptr;
  std::vector<HWND> m_windows;
};

}  // namespace

TEST_F(OnDisplay, AnIdleModalLoopMovesTheTestClockToItsTimers) {
  Show(50, 50, 200, 100);
  CUserTestDriver::PumpUntilIdle();
  const DWORD start = GetTickCount();
  DWORD answeredAt = 0;
  // The step answers the box once three seconds of the test clock have gone: only the box's
  // idle loop moves the clock there.
  CTimerSteps steps({[&] {
                      HWND box = CUserTestDriver::FindDialog();
                      if (!box || GetTickCount() - start < 3000) return false;
                      answeredAt = GetTickCount();
                      return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                    }},
                    [] {
                      if (HWND box = CUserTestDriver::FindDialog()) EndDialog(box, IDCANCEL);
                    });
  EXPECT_EQ(MessageBoxW(m_windows[0], u"On the display", u"Box", MB_OK), IDOK);
  EXPECT_FALSE(steps.FellBack());
  EXPECT_GE(answeredAt - start, 3000u);
  EXPECT_LT(answeredAt - start, 3100u);
}

TEST_F(OnDisplay, APressThatComesWithTheFocusOfANewWindowIsKept) {
  Show(100, 100, 200, 100);
  CUserTestDriver::PumpUntilIdle();  // shown, and the focus it takes on the server handled
  ServerMove(150, 130);
  ServerButton(true);
  ServerButton(false);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(WM_LBUTTONDOWN)[0].screen.x, 150);
  EXPECT_EQ(Of(WM_LBUTTONDOWN)[0].screen.y, 130);
  EXPECT_EQ(Of(WM_LBUTTONUP).size(), 1u);
}

TEST_F(OnDisplay, MovesKeepTheirScreenPointOverAWindowShownDuringTheDragAndOffEveryWindow) {
  Show(100, 100, 200, 100);
  g_shownOnPress = Show(100, 300, 300, 4, false);  // a thin bar under the drag's path
  CUserTestDriver::PumpUntilIdle();
  ServerMove(150, 150);
  ServerButton(true);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(IsWindowVisible(g_shownOnPress));
  ServerMove(160, 302);  // over the bar
  CUserTestDriver::PumpUntilIdle();
  ServerMove(170, 420);  // below every window
  CUserTestDriver::PumpUntilIdle();
  ServerButton(false);
  CUserTestDriver::PumpUntilIdle();
  std::vector<CMouseRecord> moves = Of(WM_MOUSEMOVE);
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[moves.size() - 2].screen.x, 160);
  EXPECT_EQ(moves[moves.size() - 2].screen.y, 302);
  EXPECT_EQ(moves.back().screen.x, 170);
  EXPECT_EQ(moves.back().screen.y, 420);
  ASSERT_EQ(Of(WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Of(WM_LBUTTONUP)[0].screen.y, 420);
}

TEST_F(OnDisplay, TheDriversClicksGoThroughTheServer) {
  Show(100, 100, 200, 100);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::Click(210, 160);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(ServerPointer().x, 210);
  EXPECT_EQ(ServerPointer().y, 160);
  ASSERT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(WM_LBUTTONDOWN)[0].screen.x, 210);
  // Off every window the driver's input still arrives: the window system queues it itself.
  CUserTestDriver::MouseMove(500, 400);
  CUserTestDriver::PumpUntilIdle();
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 500);
  EXPECT_EQ(cursor.y, 400);
}
