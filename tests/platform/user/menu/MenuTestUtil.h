// Menu tests: a script of steps run from a thread timer inside a menu's modal loop, with a
// fallback that ends the menu after a few seconds so no test can hang. The ticks run on the test
// clock, so that machine load cannot bring the fallback before the steps.
#pragma once

#include <functional>
#include <vector>

#include "../UserTestUtil.h"
#include "support/TestClock.h"

class CMenuScript {
 public:
  using Step = std::function<void()>;
  // Starts the timer; each tick runs the next step (input injected by a step is handled before
  // the next tick). After the last step the ticks go on until the fallback ends the menu.
  explicit CMenuScript(std::vector<Step> steps, int fallbackTicks = 300) {
    State() = {std::move(steps), 0, 0, fallbackTicks};
    m_timer = SetTimer(nullptr, 0, 10, Tick);
  }
  ~CMenuScript() { KillTimer(nullptr, m_timer); }
  static int StepsRun() { return static_cast<int>(State().next); }
  static bool FellBack() { return State().ticks > State().fallback; }

 private:
  struct CState {
    std::vector<Step> steps;
    size_t next;
    int ticks;
    int fallback;
  };
  static CState& State() {
    static CState state;
    return state;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CState& s = State();
    if (++s.ticks > s.fallback) {
      EndMenu();
      return;
    }
    if (s.next < s.steps.size()) {
      Step step = s.steps[s.next++];
      step();
    }
  }
  CTestClock m_clock;  // made before the timer is set
  UINT_PTR m_timer;
};

// The popup menu window shown now (the newest one when submenus are open).
inline HWND ShownPopup(int depth = 0) {
  HWND found[8] = {};
  int n = 0;
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, u"#32768", nullptr)) != nullptr && n < 8)
    if (IsWindowVisible(h)) found[n++] = h;
  // Newer popups are above older ones in z-order, so they come first.
  return depth < n ? found[n - 1 - depth] : nullptr;
}

inline POINT ItemCentre(HWND owner, HMENU menu, UINT pos) {
  RECT r{};
  GetMenuItemRect(owner, menu, pos, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
