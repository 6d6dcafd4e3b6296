/*
 * Checks two kinds of scaling: the exact one multiplies by DPI/96 and drops the fraction, the step
 * one first rounds the DPI down to 96, 120, 144 or 192. The DPI is state of the whole process, so
 * tests set it through OverrideDpi and put 96 back. The first reading from the environment shows
 * only where nothing has set the DPI yet, so one test starts this program again for it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "DpiScale.h"

namespace {

// One screen and its expected results. At 168 DPI the exact 22 is 22 * 168 / 96 = 38.5, cut to 38,
// while the step one uses 144 and gives 33. Below 96 the step functions leave sizes as they are.
struct DpiCase {
  int dpi;
  int scaleX22, scaleXStep22, scaleX10, scaleXStep10, unscaleYStep300, dpiStep, percent;
};

class DpiScaleTest : public ::testing::TestWithParam<DpiCase> {
 protected:
  void SetUp() override { CDpiScale::OverrideDpi(GetParam().dpi, GetParam().dpi); }
  void TearDown() override { CDpiScale::OverrideDpi(96, 96); }
};

}  // namespace

TEST_P(DpiScaleTest, ScalesExactlyAndByStep) {
  const DpiCase& c = GetParam();
  EXPECT_EQ(CDpiScale::ScaleX(22), c.scaleX22);
  EXPECT_EQ(CDpiScale::ScaleY(22), c.scaleX22);
  EXPECT_EQ(CDpiScale::ScaleXStep(22), c.scaleXStep22);
  EXPECT_EQ(CDpiScale::ScaleX(10), c.scaleX10);
  EXPECT_EQ(CDpiScale::ScaleXStep(10), c.scaleXStep10);
  EXPECT_EQ(CDpiScale::UnscaleYStep(300), c.unscaleYStep300);
  EXPECT_EQ(CDpiScale::GetDpiStep(), c.dpiStep);
  EXPECT_EQ(CDpiScale::GetScalePercent(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(Screens, DpiScaleTest,
                         ::testing::Values(DpiCase{96, 22, 22, 10, 10, 300, 96, 100},
                                           DpiCase{120, 27, 27, 12, 12, 240, 120, 125},
                                           DpiCase{144, 33, 33, 15, 15, 200, 144, 150},
                                           DpiCase{168, 38, 33, 17, 15, 200, 144, 150},
                                           DpiCase{240, 55, 44, 25, 20, 150, 192, 200},
                                           DpiCase{72, 16, 22, 7, 10, 300, 72, 100}),
                         [](const ::testing::TestParamInfo<DpiCase>& info) {
                           return "Dpi" + std::to_string(info.param.dpi);
                         });

TEST(DpiScale, SelectByDpiFallsThroughNonPositiveAlternatives) {
  CDpiScale::OverrideDpi(144, 144);
  // The third value belongs to 144 DPI; being 0, it is passed over for the next lower one, 10002.
  EXPECT_EQ(CDpiScale::SelectByDpi(10001, 10002, 0, 10004), 10002);
  EXPECT_EQ(CDpiScale::SelectByDpi(10001, -1, 0, 10004), 10001);
  CDpiScale::OverrideDpi(192, 192);
  EXPECT_EQ(CDpiScale::SelectByDpi(10001, 10002, 10003, 10004), 10004);
  CDpiScale::OverrideDpi(96, 96);
  EXPECT_EQ(CDpiScale::SelectByDpi(10001, 10002, 10003, 10004), 10001);
  // Only the vertical DPI picks the step.
  CDpiScale::OverrideDpi(96, 144);
  EXPECT_EQ(CDpiScale::GetScalePercent(), 150);
  EXPECT_EQ(CDpiScale::ScaleX(10), 10);
  CDpiScale::OverrideDpi(120, 120);
  // -3 * 120 / 96 is -3.75, so the fraction is cut towards zero, not downwards.
  EXPECT_EQ(CDpiScale::ScaleX(-3), -3);
  EXPECT_EQ(CDpiScale::ScaleX(1), 1);
  CDpiScale::OverrideDpi(96, 96);
}

// Run only by the test below, in a fresh process whose ORVANE_DPI is 144.
TEST(DpiScaleChild, DISABLED_ReadsOnce) {
  // The step functions are the first callers, from several threads at once: each sees 144.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&wrong, i] {
      int got = i % 2 ? CDpiScale::ScaleXStep(22) : CDpiScale::UnscaleXStep(33);
      if (got != (i % 2 ? 33 : 22)) ++wrong;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(CDpiScale::ScaleXStep(22), 33);
  EXPECT_EQ(CDpiScale::GetDpiStep(), 144);
  setenv("ORVANE_DPI", "96", 1);  // never read again
  EXPECT_EQ(CDpiScale::GetScalePercent(), 150);
  EXPECT_EQ(CDpiScale::ScaleX(10), 15);
}

TEST(DpiScale, ReadsTheScreenDpiOnceInAFreshProcess) {
  pid_t child = fork();
  if (child == 0) {
    setenv("ORVANE_DPI", "144", 1);
    // The exec replaces the forked copy's memory, and with it any DPI already stored there; the
    // environment set above survives.
    execl("/proc/self/exe", "test_ui", "--gtest_also_run_disabled_tests",
          "--gtest_filter=DpiScaleChild.DISABLED_ReadsOnce", (char*)nullptr);
    // Reached only when execl fails; 127 makes the parent's check fail, and _exit skips the exit
    // handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
