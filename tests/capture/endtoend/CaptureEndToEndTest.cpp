// orvane-capture as a person uses it, on an X server of the test's own: the panel appears, collapses
// and expands on clicks, the start hot key pressed on the keyboard reaches it, a second start
// brings it back and ends, and closing it writes the options. Everything the program keeps lives
// in the test's folder.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QelVideoEngine.h"
#include "WinReg.h"
#include "support/MediaStreamTimes.h"
#include "support/TestToneDevice.h"
#include "support/XvfbDisplay.h"
#include "windows.h"

extern char** environ;

// The program's time code as the engine reads it (seconds, frame, rate).
class CTimeStamp {
 public:
  int32_t seconds = 0, frame = 0, rate = 30;
};
static_assert(sizeof(CTimeStamp) == 12);

namespace fs = std::filesystem;

namespace {

CXvfbDisplay g_display("1920x1080x24");

const char16_t kKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30\\Video Reocrder";

std::string BinFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? (size_t)n : 0);
  return p.substr(0, p.rfind('/'));
}

// Polls until the condition holds; false after the deadline, which only a hung program reaches
// (a sanitizer build on a loaded machine may take most of a minute to show its panel).
bool WaitFor(const std::function<bool()>& condition, int seconds = 90) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    usleep(20000);
  }
  return condition();
}

struct CWindowInfo {
  Window window;
  int x, y, width, height;
};

class CaptureEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display.Ok()) GTEST_SKIP() << "no Xvfb";
    if (access((BinFolder() + "/orvane-capture").c_str(), X_OK) != 0) GTEST_SKIP() << "no orvane-capture";
    char pattern[] = "/tmp/orvane-capture-e2e-XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const char* sub : {"/home", "/data", "/config", "/temp", "/out"}) fs::create_directories(m_folder + sub);
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    m_x = XOpenDisplay(g_display.Name().c_str());
    ASSERT_NE(m_x, nullptr);
    // A window may go between listing it and asking about it: that is no error of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    for (pid_t* pid : {&m_pid, &m_editor})
      if (*pid > 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
      }
    if (m_x) XCloseDisplay(m_x);
    std::error_code ignored;
    if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
  }

  void SetDword(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }
  void SetString(const char16_t* name, const std::string& value) {
    std::u16string wide(value.begin(), value.end());
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)wide.c_str(), (DWORD)((wide.size() + 1) * 2));
    RegCloseKey(key);
  }
  DWORD Dword(const char16_t* name) {
    HKEY key = nullptr;
    DWORD value = 0xDEADBEEF, size = sizeof value, type = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExW(key, name, nullptr, &type, (BYTE*)&value, &size) != ERROR_SUCCESS) value = 0xDEADBEEF;
      RegCloseKey(key);
    }
    return value;
  }

  // Starts the recorder with the test's own settings, folders and object namespace (and these
  // variables, which replace the defaults of the same names).
  pid_t Start(const std::vector<std::string>& extra = {}) {
    std::string program = BinFolder() + "/orvane-capture";
    std::vector<std::string> env = {"DISPLAY=" + g_display.Name(),
                                    "HOME=" + m_folder + "/home",
                                    "XDG_DATA_HOME=" + m_folder + "/data",
                                    "XDG_CONFIG_HOME=" + m_folder + "/config",
                                    "ORVANE_REGISTRY=" + m_folder + "/registry.sqlite",
                                    "ORVANE_OBJECT_NAMESPACE=" + Namespace(),
                                    "PATH=/usr/bin:/bin"};
    bool driver = false;
    for (const std::string& e : extra) driver = driver || e.rfind("SDL_AUDIODRIVER=", 0) == 0;
    if (!driver) env.push_back("SDL_AUDIODRIVER=dummy");
    env.insert(env.end(), extra.begin(), extra.end());
    if (const char* session = getenv("ORVANE_SESSION")) env.push_back(std::string("ORVANE_SESSION=") + session);
    // A sanitizer build's settings reach the program too.
    for (const char* name : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  }

  // The mapped top-level windows of the display.
  std::vector<CWindowInfo> Windows() {
    std::vector<CWindowInfo> list;
    Window root = DefaultRootWindow(m_x), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_x, root, &root, &parent, &children, &count)) return list;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(m_x, children[i], &a) && a.map_state == IsViewable)
        list.push_back({children[i], a.x, a.y, a.width, a.height});
    }
    if (children) XFree(children);
    return list;
  }
  std::string NameOf(Window w) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(m_x, w, &name) && name) text = name;
    if (name) XFree(name);
    return text;
  }
  bool FindPanel(CWindowInfo* out) {
    for (const CWindowInfo& w : Windows())
      if (NameOf(w.window) == "Orvane Video Recorder 3" && w.width > 600) {
        *out = w;
        return true;
      }
    return false;
  }
  Window WindowUnderPointer() {
    Window root, child = 0;
    int rx, ry, wx, wy;
    unsigned int mask;
    XQueryPointer(m_x, DefaultRootWindow(m_x), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
  }
  bool FindNamed(const char* name, CWindowInfo* out) {
    for (const CWindowInfo& w : Windows())
      if (NameOf(w.window) == name) {
        *out = w;
        return true;
      }
    return false;
  }
  // The window that has the keyboard focus (keys go to it).
  Window Focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus;
  }
  // A mapped window that was not in `before` and is not `except` (a popup the program has just
  // shown), or 0 while there is none.
  Window NewShownWindow(const std::vector<CWindowInfo>& before, Window except = 0) {
    for (const CWindowInfo& w : Windows()) {
      bool old = w.window == except;
      for (const CWindowInfo& b : before) old = old || b.window == w.window;
      if (!old) return w.window;
    }
    return 0;
  }
  // Tools, Options through the panel's menu bar (just above its client area): the first title
  // opened with a click, Right to the next title, Up to its last item. Each key waits for the
  // menu it is meant for to be shown (the keys go to the panel, whose menu loop takes them; a menu
  // never takes the keyboard).
  bool OpenOptions(int clientLeft, int clientTop, CWindowInfo* options) {
    const std::vector<CWindowInfo> before = Windows();
    Click(clientLeft + 20, clientTop - 10);
    Window first = 0;
    if (!WaitFor([&] { return (first = NewShownWindow(before)) != 0; })) return false;
    Press(XK_Right);
    if (!WaitFor([&] { return NewShownWindow(before, first) != 0; })) return false;
    Press(XK_Up);
    Press(XK_Return);
    return WaitFor([&] { return FindNamed("Options", options); });
  }
  bool FindRegion(CWindowInfo* out) {
    for (const CWindowInfo& w : Windows())
      if (NameOf(w.window) == "regionwnd") {
        *out = w;
        return true;
      }
    return false;
  }
  // A press, moves in steps and the release. The server keeps their order, and each reaches the
  // program before the next is made.
  void Drag(int x1, int y1, int x2, int y2) {
    XTestFakeMotionEvent(m_x, -1, x1, y1, 0);
    XTestFakeButtonEvent(m_x, 1, True, 0);
    for (int i = 1; i <= 5; ++i) XTestFakeMotionEvent(m_x, -1, x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5, 0);
    XTestFakeButtonEvent(m_x, 1, False, 0);
    XSync(m_x, False);
  }
  // The pointer arrives, then the press and the release, in this order on the server.
  void Click(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, 0);
    XTestFakeButtonEvent(m_x, 1, True, 0);
    XTestFakeButtonEvent(m_x, 1, False, 0);
    XSync(m_x, False);
  }
  void Press(KeySym key) {
    KeyCode code = XKeysymToKeycode(m_x, key);
    XTestFakeKeyEvent(m_x, code, True, 0);
    XTestFakeKeyEvent(m_x, code, False, 0);
    XSync(m_x, False);
  }
  void Close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(m_x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(m_x, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_x, w, False, NoEventMask, &e);
    XSync(m_x, False);
  }
  // One click, then the wait for what it does: a click is never given twice, as a second one
  // would undo the first (or make a double click) when the program is slow to show the first.
  bool ClickUntil(int x, int y, const std::function<bool()>& done) {
    Click(x, y);
    return WaitFor(done);
  }
  // A sum over a small square of the screen, to see that a click changed what is drawn there.
  unsigned long long Area(int x, int y, int size = 8) {
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x - size / 2, y - size / 2, size, size, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    unsigned long long sum = 0;
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) sum = sum * 31 + XGetPixel(image, i, j);
    XDestroyImage(image);
    return sum;
  }
  // Clicks at (x, y), then waits until the square around (ax, ay) looks different.
  bool ClickChanging(int x, int y, int ax, int ay) {
    const unsigned long long before = Area(ax, ay);
    return ClickUntil(x, y, [&] { return Area(ax, ay) != before; });
  }
  bool Exited(pid_t pid, int* status) { return waitpid(pid, status, WNOHANG) == pid; }
  static std::string Namespace() { return "e2e" + std::to_string(getpid()); }
  // The colour of a screen pixel.
  unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }

  std::string m_folder;
  Display* m_x = nullptr;
  pid_t m_pid = -1;
  pid_t m_editor = -1;  // a stand-in editor the recorder finds running
};

}  // namespace

TEST_F(CaptureEndToEnd, PanelCollapsesExpandsDragsTheRegionAndKeepsItAcrossARestart) {
  // A custom region; it is shown by the region window around it.
  SetDword(u"ScreenCaptureIsFullScreen", 0);
  SetDword(u"ScreenCaptureDimensionSel", 1);
  SetDword(u"ScreenCaptureLastSrcX", 100);
  SetDword(u"ScreenCaptureLastSrcY", 50);
  SetDword(u"ScreenCaptureLastRecordWidth", 640);
  SetDword(u"ScreenCaptureLastRecordHeight", 300);
  SetString(u"ScreenCaptureTempFolder", m_folder + "/temp");
  SetString(u"ScreenCaptureOutputFolder", m_folder + "/out");
  m_pid = Start();
  ASSERT_GT(m_pid, 0);

  CWindowInfo panel{};
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  // Expanded at first: 410 of client area below the frame (a border of 3 at the bottom).
  const int frameCy = panel.height - 410;
  ASSERT_GT(frameCy, 0);
  const int clientLeft = panel.x + 3, clientTop = panel.y + frameCy - 3;
  const int expanded = panel.height, collapsed = 125 + frameCy;

  // The collapse button at (333, 100)-(359, 121); the expand button takes its place.
  ASSERT_TRUE(ClickUntil(clientLeft + 346, clientTop + 110,
                         [&] { return FindPanel(&panel) && panel.height == collapsed; }))
      << panel.height;
  ASSERT_TRUE(ClickUntil(clientLeft + 346, clientTop + 110,
                         [&] { return FindPanel(&panel) && panel.height == expanded; }))
      << panel.height;

  // The region window's bottom-right handle, dragged by 100 x 50 through the move and size loop.
  CWindowInfo region{};
  ASSERT_TRUE(WaitFor([&] { return FindRegion(&region) && region.width == 640 && region.height == 300; }));
  EXPECT_EQ(region.x, 100);
  EXPECT_EQ(region.y, 50);
  Drag(100 + 635, 50 + 295, 100 + 735, 50 + 345);
  ASSERT_TRUE(WaitFor([&] { return FindRegion(&region) && region.width == 740 && region.height == 350; }))
      << region.width << "x" << region.height;

  // Only the outline and the handles are the region window's: inside it the pointer is over
  // whatever lies below, while on the outline it is over the region window.
  XTestFakeMotionEvent(m_x, -1, 100 + 200, 50 + 100, 0);
  XSync(m_x, False);
  EXPECT_NE(WindowUnderPointer(), region.window);
  XTestFakeMotionEvent(m_x, -1, 100 + 5, 50 + 5, 0);
  XSync(m_x, False);
  EXPECT_EQ(WindowUnderPointer(), region.window);

  // Closing the panel ends the program, which writes its options on the way out.
  ASSERT_TRUE(FindPanel(&panel));
  Close(panel.window);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Dword(u"ScreenCaptureLastSrcX"), 100u);
  EXPECT_EQ(Dword(u"ScreenCaptureLastRecordWidth"), 740u);
  EXPECT_EQ(Dword(u"ScreenCaptureLastRecordHeight"), 350u);
  EXPECT_EQ(Dword(u"ScreenCaptureIsFullScreen"), 0u);
  EXPECT_EQ(Dword(u"ScreenCaptureDimensionSel"), 1u);  // Custom Dimension
  EXPECT_EQ(Dword(u"ScreenCaptureHotkeyStartCtrl"), 0u);  // the hot-key group was read, so it is saved
  EXPECT_EQ(Dword(u"ScreenCaptureVideoFrameRateSel"), 0xDEADBEEFu);  // the input group was never asked for

  // The next start brings the region back.
  m_pid = Start();
  ASSERT_GT(m_pid, 0);
  ASSERT_TRUE(WaitFor([&] { return FindRegion(&region) && region.width == 740 && region.height == 350; }));
  EXPECT_EQ(region.x, 100);
  EXPECT_EQ(region.y, 50);
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  Close(panel.window);
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
}

TEST_F(CaptureEndToEnd, ASecondStartBringsTheFirstBackAndEnds) {
  SetString(u"ScreenCaptureTempFolder", m_folder + "/temp");
  SetString(u"ScreenCaptureOutputFolder", m_folder + "/out");
  m_pid = Start();
  ASSERT_GT(m_pid, 0);
  CWindowInfo panel{};
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  // The caption's minimise button, third of the 36-wide buttons from the right: the panel goes.
  ASSERT_TRUE(ClickUntil(panel.x + panel.width - 3 - 36 * 2 - 18, panel.y + 3 + 11, [&] { return !FindPanel(&panel); }));

  pid_t second = Start();
  ASSERT_GT(second, 0);
  int status = 0;
  bool ended = WaitFor([&] { return Exited(second, &status); });
  if (!ended) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The first panel is back, and it is the only one.
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  int panels = 0;
  for (const CWindowInfo& w : Windows()) panels += NameOf(w.window) == "Orvane Video Recorder 3";
  EXPECT_EQ(panels, 1);

  Close(panel.window);
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CaptureEndToEnd, OptionsChangedOnThreePagesComeBackAfterARestart) {
  SetString(u"ScreenCaptureTempFolder", m_folder + "/temp");
  SetString(u"ScreenCaptureOutputFolder", m_folder + "/out");
  m_pid = Start();
  ASSERT_GT(m_pid, 0);
  CWindowInfo panel{};
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  const int frameCy = panel.height - 410;
  const int clientLeft = panel.x + 3, clientTop = panel.y + frameCy - 3;
  CWindowInfo options{};
  ASSERT_TRUE(OpenOptions(clientLeft, clientTop, &options));
  ASSERT_EQ(options.width, 546);
  // Each click waits until it shows: a check box its mark, a tree item its highlight (left of its text).
  auto at = [&](int x, int y) { return ClickChanging(options.x + x, options.y + y, options.x + x, options.y + y); };
  auto item = [&](int x, int y) { return ClickChanging(options.x + x, options.y + y, options.x + 28, options.y + y); };
  // General: screensaver off; time stamp: transparent background; caption: prompt before recording.
  ASSERT_TRUE(at(214, 83));
  ASSERT_TRUE(item(95, 148));
  ASSERT_TRUE(at(353, 158));
  ASSERT_TRUE(item(60, 172));
  ASSERT_TRUE(at(211, 391));
  Click(options.x + 403, options.y + 450);  // OK
  ASSERT_TRUE(WaitFor([&] { return !FindNamed("Options", &options); }));

  ASSERT_TRUE(FindPanel(&panel));
  Close(panel.window);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_EQ(Dword(u"ScreenCaptureScreensaver"), 0u);
  EXPECT_EQ(Dword(u"ScreenCaptureTimeStampBkTransparent"), 1u);
  EXPECT_EQ(Dword(u"ScreenCaptureCaptionPrompt"), 1u);

  // The next run reads them and writes them back as they are.
  m_pid = Start();
  ASSERT_GT(m_pid, 0);
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  Close(panel.window);
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_EQ(Dword(u"ScreenCaptureScreensaver"), 0u);
  EXPECT_EQ(Dword(u"ScreenCaptureTimeStampBkTransparent"), 1u);
  EXPECT_EQ(Dword(u"ScreenCaptureCaptionPrompt"), 1u);
}

TEST_F(CaptureEndToEnd, AHotkeyAnotherClientHoldsIsRefusedAndCancelKeepsTheStoredOne) {
  SetString(u"ScreenCaptureTempFolder", m_folder + "/temp");
  SetString(u"ScreenCaptureOutputFolder", m_folder + "/out");
  // The test's own X connection holds Ctrl+F9.
  KeyCode f9 = XKeysymToKeycode(m_x, XK_F9);
  XGrabKey(m_x, f9, ControlMask, DefaultRootWindow(m_x), False, GrabModeAsync, GrabModeAsync);
  XSync(m_x, False);
  m_pid = Start();
  ASSERT_GT(m_pid, 0);
  CWindowInfo panel{};
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  const int frameCy = panel.height - 410;
  CWindowInfo options{};
  ASSERT_TRUE(OpenOptions(panel.x + 3, panel.y + frameCy - 3, &options));
  ASSERT_TRUE(ClickChanging(options.x + 88, options.y + 308, options.x + 28, options.y + 308));  // Hotkey Settings
  ASSERT_TRUE(ClickChanging(options.x + 222, options.y + 109, options.x + 222, options.y + 109));  // Ctrl+F9
  Click(options.x + 403, options.y + 450);  // OK
  // The conflict message comes up above the dialog, which stays.
  auto messageBox = [&] {
    for (const CWindowInfo& w : Windows())
      if (w.width == 366 && w.height == 154) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor(messageBox));
  // Escape goes to the box once it holds the focus.
  ASSERT_TRUE(WaitFor([&] {
    for (const CWindowInfo& w : Windows())
      if (w.width == 366 && w.height == 154) return w.window == Focus();
    return false;
  }));
  Press(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return !messageBox(); }));
  EXPECT_TRUE(FindNamed("Options", &options));
  Click(options.x + 490, options.y + 450);  // Cancel
  ASSERT_TRUE(WaitFor([&] { return !FindNamed("Options", &options); }));
  ASSERT_TRUE(FindPanel(&panel));
  Close(panel.window);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_EQ(Dword(u"ScreenCaptureHotkeyStartCtrl"), 0u);
  XUngrabKey(m_x, f9, ControlMask, DefaultRootWindow(m_x));
  XSync(m_x, False);
}

namespace {

// A camera for the recorder: a YUV4MPEG2 file of one colour, 160 x 120 at 2 pictures a second,
// long enough for the whole run (limited-range red: Y 81, Cb 90, Cr 240).
void WriteCameraFile(const std::string& path, int seconds) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("YUV4MPEG2 W160 H120 F2:1 Ip A1:1 C420jpeg\n", f);
  std::vector<unsigned char> picture(160 * 120, 81);
  picture.insert(picture.end(), 80 * 60, 90);
  picture.insert(picture.end(), 80 * 60, 240);
  for (int i = 0; i < seconds * 2; ++i) {
    std::fputs("FRAME\n", f);
    std::fwrite(picture.data(), 1, picture.size(), f);
  }
  std::fclose(f);
}

}  // namespace

TEST_F(CaptureEndToEnd, RecordsARegionWithTheMicrophoneAndTheWebcamByItsHotkeysAndHandsTheFileOver) {
  // A 640 x 480 region at (100, 100); the microphone on; the webcam bottom right at a quarter.
  SetDword(u"ScreenCaptureIsFullScreen", 0);
  SetDword(u"ScreenCaptureDimensionSel", 1);
  SetDword(u"ScreenCaptureLastSrcX", 100);
  SetDword(u"ScreenCaptureLastSrcY", 100);
  SetDword(u"ScreenCaptureLastRecordWidth", 640);
  SetDword(u"ScreenCaptureLastRecordHeight", 480);
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  SetDword(u"ScreenCapturePrompt", 0);
  SetDword(u"ScreenCaptureWebCamPosition", 9);
  SetDword(u"ScreenCaptureWebCamSize", 25);
  SetString(u"ScreenCaptureTempFolder", m_folder + "/temp");
  SetString(u"ScreenCaptureOutputFolder", m_folder + "/out");
  WriteCameraFile(m_folder + "/camera.y4m", 120);
  // The tone at SDL's own pace (the variables are handed to the program).
  std::vector<std::string> env = {"ORVANE_CAMERA_SOURCE=" + m_folder + "/camera.y4m", "ORVANE_SHELL_OPEN=/bin/true"};
  {
    CTestToneDevice tone(m_folder, 1000, 48000, 2, 120.0);
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE"})
      env.push_back(std::string(name) + "=" + getenv(name));
  }
  // An editor runs (by its name; it only waits), so the recorder hands the file over without
  // starting one. It runs in the recorder's namespace, where the recorder's process list looks.
  const std::string editor = m_folder + "/OrvaneMontrix 3.exe";
  fs::copy_file("/bin/sleep", editor);
  const std::string editorNamespace = "ORVANE_OBJECT_NAMESPACE=" + Namespace();
  m_editor = fork();
  if (m_editor == 0) {
    char* editorEnv[] = {const_cast<char*>(editorNamespace.c_str()), nullptr};
    execle(editor.c_str(), "OrvaneMontrix 3.exe", "120", (char*)nullptr, editorEnv);
    _exit(1);
  }
  ASSERT_GT(m_editor, 0);
  m_pid = Start(env);
  ASSERT_GT(m_pid, 0);
  CWindowInfo panel{};
  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  const int frameCy = panel.height - 410;
  const int clientLeft = panel.x + 3, clientTop = panel.y + frameCy - 3;

  // The webcam switch: the live picture fills the picture area (11, 134)-(365, 398).
  auto red = [](unsigned long p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60; };
  ASSERT_TRUE(ClickUntil(clientLeft + 652, clientTop + 153,
                         [&] { return red(ScreenPixel(clientLeft + 188, clientTop + 266)); }))
      << std::hex << ScreenPixel(clientLeft + 188, clientTop + 266);

  // F9 starts (after the countdown), pauses and resumes; F10 saves. About 3 s are recorded.
  Press(XK_F9);
  CWindowInfo mask{};
  ASSERT_TRUE(WaitFor([&] { return FindNamed("maskwnd", &mask); }, 30));
  usleep(1500000);
  Press(XK_F9);
  usleep(1000000);
  Press(XK_F9);
  usleep(1500000);
  Press(XK_F10);
  const std::string output = m_folder + "/out/Capture-1.mp4";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(output); }, 60));

  // The hand-off holds the path, its event set.
  setenv("ORVANE_OBJECT_NAMESPACE", Namespace().c_str(), 1);
  std::u16string handed;
  ASSERT_TRUE(WaitFor([&] {
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"QELMX3Event");
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, u"QELMX3Map");
    bool set = event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    if (set && mapping)
      if (auto* view = static_cast<const char16_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        handed = view;
        UnmapViewOfFile(view);
      }
    if (event) CloseHandle(event);
    if (mapping) CloseHandle(mapping);
    return set && !handed.empty();
  }));
  unsetenv("ORVANE_OBJECT_NAMESPACE");
  EXPECT_EQ(handed, std::u16string(output.begin(), output.end()));

  // H.264 at the region's size, about the unpaused 3 s, AAC with the tone.
  using namespace QELVE;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
  const std::u16string path(output.begin(), output.end());
  QELVEMediaInfo* info = engine->OpenMediaInfo(path.c_str(), 0);
  ASSERT_NE(info, nullptr);
  QELVEVideoInfo* video = info->GetVideoInfo();
  QELVEAudioInfo* audio = info->GetAudioInfo();
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(std::u16string(video->GetCodecName()), u"h264");
  EXPECT_EQ(video->GetWidth(), 640);
  EXPECT_EQ(video->GetHeight(), 480);
  // The unpaused time from the start, the encoder's opening included (the first picture stands
  // for it): the start comes before the marks show, the pause and the resume are keys alike.
  EXPECT_GT(info->GetDuration(), 2.95);
  EXPECT_LT(info->GetDuration(), 4.5);
  EXPECT_EQ(std::u16string(audio->GetCodecName()), u"aac");
  EXPECT_GT(audio->GetDuration(), 2.95);
  EXPECT_LT(audio->GetDuration(), 4.5);
  info->Release();
  // Sound and picture begin together: the streams start at the same time and, from the first
  // frame on, last the same (within a frame and the AAC encoder's leading and last blocks).
  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(output));
  ASSERT_GE(times.videoStart, 0);
  ASSERT_GE(times.audioStart, 0);
  EXPECT_NEAR(times.videoStart, times.audioStart, 1.0 / 30);
  EXPECT_NEAR(times.VideoEnd(), times.AudioEnd(), 1.0 / 30 + 2 * 1024.0 / 48000 + 0.01)
      << "video " << times.videoLength << " audio " << times.audioLength;
  std::vector<int16_t> pcm;
  ASSERT_TRUE(engine->DecodeAudio(path.c_str(), 0.5, 1.5, 48000, 1, &pcm));
  EXPECT_NEAR(TestToneFrequency(pcm.data(), pcm.size(), 1, 48000), 1000, 20);

  // The webcam picture in the frame: 160 x 120 from (479, 359); the rest is the empty screen.
  CTimeStamp at;
  at.seconds = 1;
  int format = 21;  // B, G, R, A
  QELVESize size{0, 0};
  QELVEMediaSample* frame = nullptr;
  ASSERT_TRUE(engine->GetVideoFrame(path.c_str(), &at, &format, &size, &frame));
  ASSERT_EQ(size.width, 640);
  auto pixel = [&](int x, int y) {  // rows bottom-up, B G R A
    const uint8_t* p = frame->GetBuffer() + (size_t)(size.height - 1 - y) * frame->GetStride() + x * 4;
    return (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0];
  };
  EXPECT_TRUE(red(pixel(559, 419))) << std::hex << pixel(559, 419);
  EXPECT_TRUE(red(pixel(485, 365))) << std::hex << pixel(485, 365);
  EXPECT_FALSE(red(pixel(470, 419))) << std::hex << pixel(470, 419);
  EXPECT_FALSE(red(pixel(320, 240))) << std::hex << pixel(320, 240);
  frame->Release();

  ASSERT_TRUE(WaitFor([&] { return FindPanel(&panel); }));
  Close(panel.window);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(m_pid, &status); }));
  m_pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
