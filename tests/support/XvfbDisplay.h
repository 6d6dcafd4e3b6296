// An X server of the test's own: Xvfb on a free display that the server picks (-displayfd),
// started before the window system is first used and ended with the object (or by End(), as a
// display that goes away under its programs). DISPLAY is set for this process and the programs it
// starts; ORVANE_HEADLESS is cleared. No screen: no server (the process uses the DISPLAY it has).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class CXvfbDisplay {
 public:
  explicit CXvfbDisplay(const char* screen = "1920x1080x24") {
    if (!screen || access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      std::string fd = std::to_string(fds[1]);
      fcntl(fds[1], F_SETFD, 0);  // the server writes its display number here
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      // -noreset: without it the server resets each time its last client goes, and a test that
      // connects during that reset is refused.
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
            "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    // The server answers once it accepts connections; a server that dies closes the pipe.
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return;
    }
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    unsetenv("ORVANE_HEADLESS");
  }
  ~CXvfbDisplay() { Stop(); }
  CXvfbDisplay(const CXvfbDisplay&) = delete;
  CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;

  bool Ok() const { return !m_display.empty(); }
  const std::string& Name() const { return m_display; }
  void End() { Stop(); }

 private:
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

  pid_t m_pid = -1;
  std::string m_display;
};
