#include <gtest/gtest.h>
#include <stdlib.h>

#include "DpiScale.h"

namespace {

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
                                           DpiCase{72, 16, 22, 7, 10, 300, 72, 100}));

TEST(DpiScale, SelectByDpiFallsThroughNonPositiveAlternatives) {
  CDpiScale::OverrideDpi(144, 144);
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
  EXPECT_EQ(CDpiScale::ScaleX(-3), -3);
  EXPECT_EQ(CDpiScale::ScaleX(1), 1);
  CDpiScale::OverrideDpi(96, 96);
}

TEST(DpiScale, ScreenDpiComesFromTheEnvironment) {
  setenv("ORVANE_DPI", "144", 1);
  EXPECT_EQ(CDpiScale::ReadScreenDpi(), 144);
  for (const char* bad : {"", "abc", "12", "99999", "120dpi"}) {
    setenv("ORVANE_DPI", bad, 1);
    EXPECT_EQ(CDpiScale::ReadScreenDpi(), 96) << bad;
  }
  unsetenv("ORVANE_DPI");
  EXPECT_EQ(CDpiScale::ReadScreenDpi(), 96);
}
