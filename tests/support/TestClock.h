// The test clock for the length of a scope: GetTickCount, wait time-outs and timers stand still
// until the test moves them (Advance, the driver's PumpFor, or an idle message loop jumping to
// its next timer), then fire at exact times whatever the machine's load.
#pragma once

#include "KernelClock.h"

class CTestClock {
 public:
  CTestClock() : m_wasManual(KernelClockIsManual() != FALSE) { KernelClockSetManual(TRUE); }
  ~CTestClock() {
    if (!m_wasManual) KernelClockSetManual(FALSE);  // an outer scope keeps it
  }
  CTestClock(const CTestClock&) = delete;
  CTestClock& operator=(const CTestClock&) = delete;

  static void Advance(DWORD milliseconds) { KernelClockAdvance(milliseconds); }
  // Moves the clock to the end of the next time-out that a thread is blocked on (a worker pacing
  // itself with waits), once one is; false when none began within realLimitMs of real time.
  static bool AdvanceToNextWait(DWORD realLimitMs = 10000) {
    ULONGLONG due = KernelClockNextTimedWait(realLimitMs);
    if (!due) return false;
    KernelClockAdvanceTo(due);
    return true;
  }

 private:
  bool m_wasManual;
};
