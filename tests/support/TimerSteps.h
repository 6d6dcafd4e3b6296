// Steps of a UI test run from a thread timer while a modal loop (a dialog's, a message box's)
// runs. One step runs per 20-ms tick; a step returning false runs again on the next tick. After
// the steps, if the loop is still running two seconds later, or after five seconds at the
// latest, `fallback` runs once to end it. The ticks run on the test clock (an idle loop goes
// straight to the next one), while the fallback, a guard against hanging that only a broken test
// reaches, counts real time: a step waiting for another thread is neither rushed nor cut short.
#pragma once

#include <chrono>
#include <functional>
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
    if (m_steps.empty()) m_doneAt = m_start;  // nothing to do: the two seconds count from now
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

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CTimerSteps* self = s_current;
    // A step that pumps messages must not be run again from inside itself.
    if (self == nullptr || self->m_running) return;
    auto now = std::chrono::steady_clock::now();
    if (self->m_next < self->m_steps.size() && now - self->m_start < kMaxWait) {
      self->m_running = true;
      bool done = self->m_steps[self->m_next]();
      self->m_running = false;
      if (done && ++self->m_next == self->m_steps.size()) self->m_doneAt = now;
      if (!done) std::this_thread::yield();  // waiting for another thread: let it run
      return;
    }
    if (self->m_fellBack) return;
    if (now - self->m_start >= kMaxWait || (self->Done() && now - self->m_doneAt > kWaitAfterDone)) {
      self->m_fellBack = true;
      self->m_fallback();
      return;
    }
    std::this_thread::yield();
  }

  static constexpr std::chrono::seconds kMaxWait{5}, kWaitAfterDone{2};
  static inline CTimerSteps* s_current = nullptr;
  CTestClock m_clock;
  std::vector<std::function<bool()>> m_steps;
  std::function<void()> m_fallback;
  size_t m_next = 0;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now(), m_doneAt;
  bool m_fellBack = false;
  bool m_running = false;
  UINT_PTR m_timer = 0;
};
