// Steps of a UI test run from a thread timer while a modal loop (a dialog's, a message box's)
// runs. One step runs per 20-ms tick of the test clock (an idle loop goes straight to the next
// tick); a step returning false runs again on the next tick. `fallback` runs once to end a loop
// that a broken test would leave running: after a minute of the test clock in idle ticks while
// steps are left, or after the last step (a loop may go on by itself for a while, as a countdown
// does). A tick is idle when its step waits and no other thread of the process is running. A
// tick that finds one running is not counted, and holds the clock until that thread stops, so a
// step waiting for another thread's work is neither rushed nor cut short, whatever the load.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestClock.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

class CTimerSteps {
 public:
  CTimerSteps(std::vector<std::function<bool()>> steps, std::function<void()> fallback)
      : m_steps(std::move(steps)), m_fallback(std::move(fallback)) {
    s_current = this;
    m_timer = ::SetTimer(nullptr, 0, 20, &CTimerSteps::Tick);
  }
  ~CTimerSteps() {
    ::KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  CTimerSteps(const CTimerSteps&) = delete;
  CTimerSteps& operator=(const CTimerSteps&) = delete;

  bool FellBack() const { return m_fellBack; }
  bool Done() const { return m_next >= m_steps.size(); }
  size_t Next() const { return m_next; }

  // Whether a thread of this process other than the caller is running or ready to run (or in a
  // disk wait): it has work to finish before the test clock may move on.
  static bool OtherThreadRuns() {
    const long self = syscall(SYS_gettid);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool runs = false;
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.' || std::strtol(entry->d_name, nullptr, 10) == self) continue;
      const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;  // it just ended
      char text[512];
      const ssize_t n = read(fd, text, sizeof text - 1);
      close(fd);
      if (n <= 0) continue;
      text[n] = 0;
      // "tid (name) state ...": the name may hold spaces and parentheses, the state follows the last.
      const char* name = std::strrchr(text, ')');
      if (name && name[1] == ' ' && (name[2] == 'R' || name[2] == 'D')) {
        runs = true;
        break;
      }
    }
    closedir(tasks);
    return runs;
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CTimerSteps* self = s_current;
    // A step that pumps messages must not be run again from inside itself.
    if (self == nullptr || self->m_running) return;
    if (!self->Done() && self->m_idleTicks < kMaxIdleTicks) {
      self->m_running = true;
      const bool done = self->m_steps[self->m_next]();
      self->m_running = false;
      if (done) {
        if (++self->m_next == self->m_steps.size()) self->m_idleTicks = 0;
        return;
      }
      if (!HoldWhileOthersRun()) ++self->m_idleTicks;
      return;
    }
    if (self->m_fellBack || HoldWhileOthersRun()) return;
    if (++self->m_idleTicks >= kMaxIdleTicks) {
      self->m_fellBack = true;
      self->m_fallback();
    }
  }

  // Holds this thread (and with it the test clock) while another thread runs, looking again each
  // time the processor comes back; false when none ran. The limit only stops a thread that never
  // stops running (a busy wait) from holding the test for ever: such a tick still does not count.
  static bool HoldWhileOthersRun() {
    if (!OtherThreadRuns()) return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (OtherThreadRuns() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    return true;
  }

  static constexpr int kMaxIdleTicks = 60000 / 20;
  static inline CTimerSteps* s_current = nullptr;
  CTestClock m_clock;
  std::vector<std::function<bool()>> m_steps;
  std::function<void()> m_fallback;
  size_t m_next = 0;
  int m_idleTicks = 0;  // since the start, and again from the last step on
  bool m_fellBack = false;
  bool m_running = false;
  UINT_PTR m_timer = 0;
};
