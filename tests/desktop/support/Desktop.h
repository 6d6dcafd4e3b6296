// The desktop tests' harness: the suite's programs as a person starts and uses them, on an X
// server of the test program's own, judged by what the server shows.
//
// - TestScreen(): one Xvfb (1920 x 1080) for the whole test program, started on first use, with
//   openbox on it when ORVANE_TEST_WM=openbox (the program's second CTest entry).
// - CProgram: a program of the build (found beside the test program) started with arguments and
//   a folder of its own for its registry, home, XDG folders, temporary files and session, so that
//   it never meets another instance or the user's settings; killed when the object goes.
// - Windows: the mapped top-level windows (a window manager's frames looked through), found by
//   the start of their title; the keyboard focus.
// - Input only through the X server (XTest): moves, clicks, drags, keys.
// - Pictures: a rectangle of the screen (XGetImage), colours compared within a tolerance.
// - WaitUntil: every wait is for a condition, with a bound only a hung program reaches.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestTempFolder.h"

namespace desktop {

using namespace std::chrono_literals;

// The test program's X server.
class CScreen {
 public:
  bool Ok() const { return m_x != nullptr; }
  const std::string& Name() const { return m_name; }
  Display* X() const { return m_x; }
  bool WindowManager() const { return m_windowManager; }
  int Width() const;
  int Height() const;

  CScreen();
  ~CScreen();
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

 private:
  struct CParts;
  std::unique_ptr<CParts> m_parts;
  std::string m_name;
  Display* m_x = nullptr;
  bool m_windowManager = false;
};

// Started on first use, ended when the test program ends.
CScreen& TestScreen();

// Polls the condition every few milliseconds; false when the bound passed first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 30s);

struct CRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct CWindow {
  Window id = 0;      // the program's own window (inside the manager's frame, when there is one)
  CRect rect;         // on the screen
  std::string title;  // empty for menus, tooltips and drag pictures
  bool overrideRedirect = false;
  explicit operator bool() const { return id != 0; }
};

// The mapped windows on the screen, top-most last.
std::vector<CWindow> Windows();
// The first mapped window whose title starts with the prefix, or none.
CWindow FindWindow(const std::string& titlePrefix);
// The windows of `now` that `before` did not hold.
std::vector<CWindow> NewWindows(const std::vector<CWindow>& before, const std::vector<CWindow>& now = Windows());
// The windows as a line each (id, place, size, title), for a failing check's message.
std::string Describe(const std::vector<CWindow>& windows);
// The window that has the keyboard focus (None or PointerRoot when no window has it).
Window Focus();

// Input as a person's mouse and keyboard give it; the server has taken it when these return.
void MoveTo(int x, int y);
void Press(int button = 1);
void Release(int button = 1);
void Click(int x, int y, int button = 1);
// A press at `from`, moves in `steps` equal steps with `pause` after each (the program sees each
// place) and the release at `to`; `during` runs after each step with the button still held.
void Drag(int fromX, int fromY, int toX, int toY, int steps, std::chrono::milliseconds pause,
          const std::function<void()>& during = nullptr);
// A key (an X key symbol, XK_space) with modifiers held (ShiftMask, ControlMask, Mod1Mask).
void Key(unsigned long keysym, unsigned modifiers = 0);

// A rectangle of the screen as 0xRRGGBB pixels, row by row (clipped to the screen).
struct CImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint64_t Hash() const;
};
CImage Grab(const CRect& rect);
uint32_t PixelAt(int x, int y);
// The whole screen as <name>.ppm into the folder ORVANE_DESKTOP_SHOTS names, when it is set (for
// looking at what a failing case saw); nothing otherwise.
void SaveScreen(const std::string& name);
// Whether each of red, green and blue is within the tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);

// A program of the build started as a person starts it.
class CProgram {
 public:
  // `name` is the program's file name beside the test program; `environment` adds or replaces
  // variables ("NAME=value").
  explicit CProgram(const std::string& name, const std::vector<std::string>& arguments = {},
                    const std::vector<std::string>& environment = {});
  ~CProgram();  // kills it when it still runs
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Its folder: registry.sqlite, home/, config/, data/, cache/, temp/, runtime/, and its output.
  const CTestTempFolder& Folder() const { return m_folder; }
  bool Running();
  // Waits for it to end (bounded); its wait status, or -1 when it still runs.
  int WaitForEnd(std::chrono::milliseconds bound = 30s);
  void Kill();
  // What it wrote on standard output and error.
  std::string Output() const;
  // Its window of that title once shown (bounded); none when it ended or the bound passed.
  CWindow WaitForWindow(const std::string& titlePrefix, std::chrono::milliseconds bound = 60s);

 private:
  CTestTempFolder m_folder;
  pid_t m_pid = -1;
  int m_status = -1;
};

}  // namespace desktop
