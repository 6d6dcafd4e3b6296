// A window manager (openbox) on a test's X server, as a user's desktop has one: started when the
// environment asks for it (ORVANE_TEST_WM=openbox, the second CTest entry of a display test
// program), with its settings and log in a folder of its own, and ended with the object. Tests
// that judge what a window manager changes ask Runs().
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "support/TestTempFolder.h"

namespace testwm {

// Whether the environment asks the test program for a window manager.
inline bool Wanted() {
  const char* wm = getenv("ORVANE_TEST_WM");
  return wm && std::strcmp(wm, "openbox") == 0;
}

// Whether a window manager manages the display now (its check window, as the desktop standards
// say).
inline bool Manages(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    found = count == 1 && *reinterpret_cast<Window*>(data) != 0;
    XFree(data);
  }
  return found;
}

}  // namespace testwm

class CTestWindowManager {
 public:
  // Starts openbox on the display when `start` (by default when the environment asks) and waits,
  // with a bound, until it manages the display.
  explicit CTestWindowManager(const std::string& display, bool start = testwm::Wanted()) {
    if (!start || display.empty() || access("/usr/bin/openbox", X_OK) != 0) return;
    m_folder = std::make_unique<CTestTempFolder>("orvane-wm");
    const std::string home = m_folder->Path();
    m_pid = fork();
    if (m_pid == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      setenv("XDG_CACHE_HOME", home.c_str(), 1);
      setenv("XDG_DATA_HOME", home.c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execl("/usr/bin/openbox", "openbox", "--sm-disable", (char*)nullptr);
      _exit(127);
    }
    if (m_pid < 0) return;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!testwm::Manages(x) && std::chrono::steady_clock::now() < until && waitpid(m_pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The manager says it runs before it handles the windows mapped meanwhile (openbox forgets
    // those): it runs once it has taken a window of its own in hand.
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    while (!m_runs && std::chrono::steady_clock::now() < until && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      XMapWindow(x, probe);
      for (int i = 0; i < 50 && !m_runs; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, probe, &root, &parent, &children, &count)) m_runs = parent != root;
        if (children) XFree(children);
      }
      if (!m_runs) XUnmapWindow(x, probe);
    }
    XDestroyWindow(x, probe);
    XCloseDisplay(x);
  }
  ~CTestWindowManager() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CTestWindowManager(const CTestWindowManager&) = delete;
  CTestWindowManager& operator=(const CTestWindowManager&) = delete;

  bool Runs() const { return m_runs; }

 private:
  std::unique_ptr<CTestTempFolder> m_folder;
  pid_t m_pid = -1;
  bool m_runs = false;
};
