// The step runner of modal-loop tests on the test clock: a step waiting for a worker's timed
// wait gets all the test-clock time the worker needs, a loop nothing ends is ended by the
// fallback after a minute of the test clock (however long that takes in real time), and a
// thread that runs is seen as running.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UserTestDriver.h"
#include "WinUser.h"
#include "support/TestClock.h"
#include "support/TimerSteps.h"
#include "windows.h"

namespace {

void CloseBox() {
  if (HWND box = CUserTestDriver::FindDialog()) EndDialog(box, IDCANCEL);
}

}  // namespace

TEST(TimerSteps, AStepWaitingForAWorkersTimedWaitGetsTheTimeItNeeds) {
  CTestClock clock;
  std::atomic<bool> done{false};
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    WaitForSingleObject(never, 45000);  // on the test clock: the box's idle loop moves it there
    done = true;
  });
  const DWORD start = GetTickCount();
  CTimerSteps steps({[&] {
                      HWND box = CUserTestDriver::FindDialog();
                      return done && box && CUserTestDriver::PressDialogButton(box, IDOK);
                    }},
                    CloseBox);
  EXPECT_EQ(MessageBoxW(nullptr, u"Waiting", u"Box", MB_OK), IDOK);
  worker.join();
  CloseHandle(never);
  EXPECT_FALSE(steps.FellBack());
  EXPECT_GE(GetTickCount() - start, 45000u);
}

TEST(TimerSteps, ALoopNothingEndsIsEndedAfterAMinuteOfTheTestClock) {
  CTestClock clock;
  // While a step waits, and after the last step: the loop may go on by itself for a while (as a
  // countdown does), but not for ever.
  for (bool stepDone : {false, true}) {
    const DWORD start = GetTickCount();
    CTimerSteps steps({[stepDone] { return stepDone; }}, CloseBox);
    EXPECT_EQ(MessageBoxW(nullptr, u"Nobody answers", u"Box", MB_OK), IDCANCEL);
    EXPECT_TRUE(steps.FellBack());
    EXPECT_EQ(steps.Done(), stepDone);
    EXPECT_GE(GetTickCount() - start, 60000u);
    EXPECT_LT(GetTickCount() - start, 61000u);
  }
}

TEST(TimerSteps, AThreadThatRunsIsSeenRunning) {
  std::atomic<bool> started{false}, stop{false};
  std::thread spinner([&] {
    started = true;
    while (!stop) {
    }
  });
  while (!started) std::this_thread::yield();
  EXPECT_TRUE(CTimerSteps::OtherThreadRuns());
  stop = true;
  spinner.join();
}
