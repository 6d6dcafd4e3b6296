// What the X server shows of the window system's windows, read back through a connection of the
// test's own, with and without a window manager: changed windows reach the screen at a steady pace
// whatever their queue holds; windows shown without activation never take the keyboard, a click
// gives a top-level window the keyboard, top-most windows stay above, the capture holds the
// pointer, a window asked to the front comes over another program's window, and a program whose
// display goes away ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "UserTestDriver.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "support/TestTempFolder.h"
#include "support/TestWindowManager.h"
#include "support/XDisplay.h"
#include "support/XvfbDisplay.h"
#include "windows.h"

// After the window system's headers: X's names (KeyPress, Window, ...) are macros and types there.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern CXvfbDisplay g_display;
extern CTestWindowManager g_windowManager;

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

struct CKeyNote {
  HWND hwnd;
  WPARAM key;
};
std::vector<CKeyNote> g_keys;
std::vector<POINT> g_moves;  // the screen points of the mouse moves

LRESULT CALLBACK KeyNotingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN) g_keys.push_back({hwnd, wParam});
  if (msg == WM_MOUSEMOVE) {
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ClientToScreen(hwnd, &p);
    g_moves.push_back(p);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool KeyReached(HWND hwnd, WPARAM key) {
  for (const CKeyNote& k : g_keys)
    if (k.hwnd == hwnd && k.key == key) return true;
  return false;
}

class DisplayRules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
    m_x = XOpenDisplay(g_display.Name().c_str());
    ASSERT_NE(m_x, nullptr);
    g_keys.clear();
    g_moves.clear();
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

  // A window of a class of its own (its background `colour`) that notes the keys it is given.
  HWND Make(const std::string& title, DWORD style, DWORD ex, RECT r, COLORREF colour) {
    const std::u16string cls = u"DisplayRules" + std::u16string(title.begin(), title.end());
    WNDCLASSW wc{};
    wc.lpfnWndProc = KeyNotingProc;
    wc.lpszClassName = cls.c_str();
    wc.hbrBackground = CreateSolidBrush(colour);
    RegisterClassW(&wc);
    const std::u16string text(title.begin(), title.end());
    HWND hwnd = CreateWindowExW(ex, cls.c_str(), text.c_str(), style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  // Asks about windows that may go meanwhile (a window manager's frames): no error then.
  template <class F>
  auto Quietly(F ask) {
    XSync(m_x, False);
    XErrorHandler previous = XSetErrorHandler(xdisplay::IgnoreErrors);
    auto answer = ask();
    XSync(m_x, False);
    XSetErrorHandler(previous);
    return answer;
  }
  // The display window of one of ours, found by its title as the desktop sees it; 0 when unshown.
  ::Window XOf(const std::string& title) {
    return Quietly([&] { return xdisplay::FindTitled(m_x, DefaultRootWindow(m_x), title); });
  }
  unsigned long PixelOf(::Window window, int x, int y) {
    return Quietly([&] { return xdisplay::PixelOf(m_x, window, x, y); });
  }
  ::Window Focus() {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus;
  }
  // Pumps until `done` holds, with a bound far beyond what the display and its window manager
  // take; false when the bound passed.
  template <class F>
  bool PumpUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      CUserTestDriver::PumpUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Input of another client of the server, as a person's mouse and keyboard give it.
  void ServerMove(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, 0);
    XSync(m_x, False);
  }
  void ServerClick(int x, int y) {
    ServerMove(x, y);
    XTestFakeButtonEvent(m_x, 1, True, 0);
    XTestFakeButtonEvent(m_x, 1, False, 0);
    XSync(m_x, False);
  }
  void ServerKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    XTestFakeKeyEvent(m_x, code, True, 0);
    XTestFakeKeyEvent(m_x, code, False, 0);
    XSync(m_x, False);
  }
  // Whether the pointer is held by a client: another client's grab is then refused.
  bool PointerHeld() {
    const int result = XGrabPointer(m_x, DefaultRootWindow(m_x), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(m_x, CurrentTime);
    XSync(m_x, False);
    return result == AlreadyGrabbed;
  }
  bool HasState(::Window window, const char* state) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    const Atom wanted = XInternAtom(m_x, state, False);
    if (XGetWindowProperty(m_x, window, XInternAtom(m_x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      for (unsigned long i = 0; i < count; ++i) found |= reinterpret_cast<Atom*>(data)[i] == wanted;
      XFree(data);
    }
    return found;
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

namespace {

// The ways a window is shown without being activated.
struct CInactiveShow {
  const char* title;
  DWORD style, ex;
  enum { kShowNoActivate, kPosNoActivate, kShow } how;
};

const CInactiveShow kInactiveShows[] = {
    {"rules-tip", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CInactiveShow::kPosNoActivate},
    {"rules-picture", WS_POPUP, WS_EX_TOOLWINDOW, CInactiveShow::kShowNoActivate},
    {"rules-noactivate", WS_POPUP, WS_EX_NOACTIVATE, CInactiveShow::kShow},
    {"rules-panel", WS_OVERLAPPEDWINDOW, 0, CInactiveShow::kShowNoActivate},
};

}  // namespace

TEST_F(DisplayRules, WindowsShownWithoutActivationNeverTakeTheKeyboard) {
  HWND main = Make("rules-main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {20, 200, 220, 340}, RGB(0, 0x80, 0));
  ::Window mainX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (mainX = XOf("rules-main")) && Focus() == mainX; }))
      << "the active window has the keyboard";
  for (const CInactiveShow& c : kInactiveShows) {
    SCOPED_TRACE(c.title);
    HWND shown = Make(c.title, c.style, c.ex, {60, 240, 180, 300}, RGB(0xC0, 0xC0, 0));
    if (c.how == CInactiveShow::kShowNoActivate) ShowWindow(shown, SW_SHOWNOACTIVATE);
    if (c.how == CInactiveShow::kPosNoActivate)
      SetWindowPos(shown, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (c.how == CInactiveShow::kShow) ShowWindow(shown, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return XOf(c.title) != 0; }));
    // What the window manager does with a new window it has done once the window is drawn.
    ASSERT_TRUE(PumpUntil([&] { return PixelOf(XOf(c.title), 60, 45) == 0xC0C000u; }));
    EXPECT_EQ(Focus(), mainX);
    EXPECT_EQ(GetActiveWindow(), main);
    ShowWindow(shown, SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return XOf(c.title) == 0; }));
    EXPECT_EQ(Focus(), mainX) << "the keyboard stays where it was when the window goes";
    const size_t before = g_keys.size();
    ServerKey(XK_a);
    EXPECT_TRUE(PumpUntil([&] { return g_keys.size() > before; }));
    EXPECT_TRUE(KeyReached(main, 'A'));
    g_keys.clear();
  }
}

TEST_F(DisplayRules, AClickGivesATopLevelWindowTheKeyboard) {
  HWND left = Make("rules-left", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {20, 40, 220, 200}, RGB(0x80, 0, 0));
  HWND right = Make("rules-right", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {320, 40, 520, 200}, RGB(0, 0, 0x80));
  ::Window leftX = 0, rightX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (leftX = XOf("rules-left")) && (rightX = XOf("rules-right")); }));
  ASSERT_TRUE(PumpUntil([&] { return Focus() == rightX; })) << "the window shown last is active";
  struct {
    HWND hwnd;
    ::Window x;
    POINT at;
  } const clicks[] = {{left, leftX, {120, 150}}, {right, rightX, {420, 150}}, {left, leftX, {100, 120}}};
  for (const auto& c : clicks) {
    ServerClick(c.at.x, c.at.y);
    EXPECT_TRUE(PumpUntil([&] { return Focus() == c.x && GetActiveWindow() == c.hwnd; }))
        << "clicked at " << c.at.x << "," << c.at.y;
    g_keys.clear();
    ServerKey(XK_b);
    EXPECT_TRUE(PumpUntil([&] { return !g_keys.empty(); }));
    EXPECT_TRUE(KeyReached(c.hwnd, 'B'));
  }
}

TEST_F(DisplayRules, ATopMostWindowStaysAboveTheWindowsClickedBelowIt) {
  Make("rules-above", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOPMOST, {100, 60, 300, 220}, RGB(0xE0, 0, 0));
  HWND below = Make("rules-below", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {20, 100, 260, 300}, RGB(0, 0xE0, 0));
  ::Window aboveX = 0, belowX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (aboveX = XOf("rules-above")) && (belowX = XOf("rules-below")); }));
  if (g_windowManager.Runs()) {
    EXPECT_TRUE(PumpUntil([&] { return HasState(aboveX, "_NET_WM_STATE_ABOVE"); }));
  }
  ServerClick(60, 260);  // on the lower window, outside the top-most one
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == below && Focus() == belowX; }));
  // Where both are, the top-most one shows.
  EXPECT_TRUE(PumpUntil([&] { return PixelOf(aboveX, 100, 100) == 0xE00000u; }));
}

TEST_F(DisplayRules, TheCaptureHoldsThePointerUntilItIsReleased) {
  HWND hwnd = Make("rules-capture", WS_POPUP | WS_VISIBLE, 0, {40, 40, 140, 140}, RGB(0, 0, 0xE0));
  ASSERT_TRUE(PumpUntil([&] { return XOf("rules-capture") != 0; }));
  SetCapture(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return PointerHeld(); })) << "the capture is a grab of the pointer";
  // Far off the window, no button held: the moves still come to the window.
  ServerMove(400, 380);
  ServerMove(420, 400);
  const auto reached = [&] {
    for (const POINT& p : g_moves)
      if (p.x == 420 && p.y == 400) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(reached));
  ReleaseCapture();
  EXPECT_TRUE(PumpUntil([&] { return !PointerHeld(); })) << "let go of with the capture";
  g_moves.clear();
  ServerMove(430, 410);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(g_moves.empty());
}

TEST_F(DisplayRules, AWindowAskedToTheFrontComesOverAnotherProgramsWindow) {
  HWND ours = Make("rules-ours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {40, 40, 240, 200}, RGB(0, 0xE0, 0xE0));
  ::Window oursX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (oursX = XOf("rules-ours")) && Focus() == oursX; }));
  // Another program's window over ours, with the keyboard.
  ::Window other = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 400, 300, 0, 0, 0x404040);
  XStoreName(m_x, other, "rules-other");
  XSizeHints hints{};
  hints.flags = USPosition | USSize;  // where it asks to be, also under a window manager
  hints.width = 400;
  hints.height = 300;
  XSetWMNormalHints(m_x, other, &hints);
  XMapRaised(m_x, other);
  ASSERT_TRUE(PumpUntil([&] { return XOf("rules-other") != 0; }));
  XSetInputFocus(m_x, other, RevertToParent, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return Focus() == other && PixelOf(oursX, 100, 100) == 0x404040u; }));
  SetForegroundWindow(ours);
  EXPECT_TRUE(PumpUntil([&] { return Focus() == oursX && PixelOf(oursX, 100, 100) == 0x00E0E0u; }));
  XDestroyWindow(m_x, other);
  XSync(m_x, False);
}

// The program of the test below: a window on the display it is given, its timer running, until
// the display goes. It tells the test it is ready by making a file.
TEST(DisplayGoesProgram, DISABLED_ShowsAWindowUntilItsDisplayGoes) {
  const char* ready = getenv("ORVANE_TEST_DISPLAY_GOES");
  ASSERT_NE(ready, nullptr);
  HWND hwnd = CreateWindowExW(0, u"Static", u"display-goes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetTimer(hwnd, 1, 20, nullptr);
  CUserTestDriver::PumpUntilIdle();
  std::ofstream(ready) << "ready\n";
  MSG msg;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
}

TEST(DisplayGoes, AProgramWhoseDisplayGoesEndsAndSaysWhy) {
  if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
  CTestTempFolder folder("orvane-display-goes");
  const std::string ours = getenv("DISPLAY");
  CXvfbDisplay server("320x240x24");  // the program's own, to go away under it
  setenv("DISPLAY", ours.c_str(), 1);
  ASSERT_TRUE(server.Ok());
  const std::string ready = folder.File("ready"), said = folder.File("stderr");
  const std::string filter = "--gtest_filter=DisplayGoesProgram.*";
  const std::string displayVar = "DISPLAY=" + server.Name(), readyVar = "ORVANE_TEST_DISPLAY_GOES=" + ready;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  env.push_back(displayVar);
  env.push_back(readyVar);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe", alsoDisabled[] = "--gtest_also_run_disabled_tests";
  std::string filterArg = filter;
  char* argv[] = {self, filterArg.data(), alsoDisabled, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t program = -1;
  ASSERT_EQ(posix_spawn(&program, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Bounds far beyond what starting and ending take.
  const auto waitFor = [](const auto& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  int status = 0;
  bool ended = false;
  const auto hasEnded = [&] { return ended || (ended = waitpid(program, &status, WNOHANG) == program); };
  ASSERT_TRUE(waitFor([&] { return access(ready.c_str(), F_OK) == 0 || hasEnded(); }));
  ASSERT_FALSE(ended) << "the program ended before its display went";
  server.End();
  EXPECT_TRUE(waitFor(hasEnded)) << "the program goes on without its display";
  if (!ended) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  std::ifstream in(said);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("display connection is lost"), std::string::npos) << text;
}
