// Steps of a UI test run from a thread timer while a modal loop (a dialog's, a message box's)
// runs. One step runs per 20-ms tick; a step returning false runs again on the next tick. After
// the steps, if the loop is still running two seconds later, or after five seconds at the
// latest, `fallback` runs once to end it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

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

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CTimerSteps* self = s_current;
    // A step that pumps messages must not be run again from inside itself.
    if (self == nullptr || self->m_running) return;
    ++self->m_ticks;
    if (self->m_next < self->m_steps.size() && self->m_ticks < kMaxTicks) {
      self->m_running = true;
      bool done = self->m_steps[self->m_next]();
      self->m_running = false;
      if (done && ++self->m_next == self->m_steps.size()) self->m_doneTick = self->m_ticks;
      return;
    }
    if (self->m_fellBack) return;
    if (self->m_ticks >= kMaxTicks || (self->Done() && self->m_ticks - self->m_doneTick > kTicksAfterDone)) {
      self->m_fellBack = true;
      self->m_fallback();
    }
  }

  static constexpr int kMaxTicks = 250, kTicksAfterDone = 100;
  static inline CTimerSteps* s_current = nullptr;
  std::vector<std::function<bool()>> m_steps;
  std::function<void()> m_fallback;
  size_t m_next = 0;
  int m_ticks = 0;
  int m_doneTick = 0;
  bool m_fellBack = false;
  bool m_running = false;
  UINT_PTR m_timer = 0;
};
