/*
 * Checks the table of display scale steps, the canvas size presets, and the zoom choice that
 * builds on the steps. The expected steps sit in one table whose types run from 1 to 14 without a
 * gap, so type n is found at index n - 1. In fit mode the zoom starts from the fit percent,
 * otherwise from the step that was set.
 */
#include <gtest/gtest.h>

#include "CanvasDimensionSettings.h"
#include "DimensionPreset.h"

namespace {

struct Step {
  int type, percent;
  const char16_t* text;
};

// Compares all three fields, so a step with the right percent and a wrong label still fails.
void ExpectStep(const DisplayScaleStep& actual, const Step& expected) {
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.percent, expected.percent);
  EXPECT_EQ(actual.text, CString(expected.text));
}

// The rows must stay in order of type, because the tests find neighbours and expected results by
// index.
const Step kTable[] = {{1, 10, u"10%"},   {2, 25, u"25%"},   {3, 35, u"35%"},   {4, 50, u"50%"},
                       {5, 60, u"60%"},   {6, 75, u"75%"},   {7, 85, u"85%"},   {8, 100, u"100%"},
                       {9, 125, u"125%"}, {10, 150, u"150%"}, {11, 175, u"175%"}, {12, 200, u"200%"},
                       {13, 250, u"250%"}, {14, 300, u"300%"}};

}  // namespace

TEST(DisplayScaleStepTest, EveryTypeHasItsStepAndOthersAreInvalid) {
  for (const Step& step : kTable) {
    SCOPED_TRACE(step.type);
    ExpectStep(GetDisplayScaleStep(step.type), step);
  }
  // 0 and 15 lie just outside the valid types at either end.
  for (int type : {0, 15, -1}) {
    SCOPED_TRACE(type);
    ExpectStep(GetDisplayScaleStep(type), {0, 0, u"Invalid Scale Value"});
  }
}

TEST(DisplayScaleStepTest, NextAndPreviousStopAtTheEndsAndKeepUnknownSteps) {
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    DisplayScaleStep step = GetDisplayScaleStep(kTable[i].type);
    // Neighbours are clamped at the ends: type 14 is its own next step and type 1 its own previous
    // one.
    ExpectStep(GetNextDisplayScaleStep(step), kTable[i < 13 ? i + 1 : 13]);
    ExpectStep(GetPreviousDisplayScaleStep(step), kTable[i > 0 ? i - 1 : 0]);
  }
  // Type 20 is not in the table. The step comes back as it was given, not as the invalid step.
  DisplayScaleStep unknown{20, 42, CString(u"42%")};
  ExpectStep(GetNextDisplayScaleStep(unknown), {20, 42, u"42%"});
  ExpectStep(GetPreviousDisplayScaleStep(unknown), {20, 42, u"42%"});
}

TEST(DisplayScaleStepTest, StepAboveAndBelowAPercent) {
  struct Case {
    int percent;
    int above, below;  // expected types
  };
  // Above and below are strict: 100 is itself a step, yet it gives type 9 (125%) and type 7 (85%).
  // Between steps the nearest on each side is taken, so 11 gives 25% and 10%. Past an end the last
  // step is used, so 0 gives type 1 both ways and 1000 gives type 14.
  const Case cases[] = {{100, 9, 7}, {99, 8, 7}, {300, 14, 13}, {1000, 14, 14}, {10, 2, 1},
                        {0, 1, 1},   {11, 2, 1}, {1, 1, 1},     {301, 14, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    ExpectStep(GetDisplayScaleStepAbove(c.percent), kTable[c.above - 1]);
    ExpectStep(GetDisplayScaleStepBelow(c.percent), kTable[c.below - 1]);
  }
}

TEST(DimensionPresetTest, PresetsByIdAndTheInvalidResult) {
  struct Case {
    int id;
    int expectedId;
    const char16_t* name;
    int width, height;
  };
  // Custom is a valid preset without a size. An unknown id such as 5 also has no size, but comes
  // back with id 0, so the id tells them apart.
  const Case cases[] = {{1, 1, u"1080p HD (1920x1080)", 1920, 1080},
                        {2, 2, u"720p HD (1280x720)", 1280, 720},
                        {3, 3, u"480p HD (854x480)", 854, 480},
                        {4, 4, u"Custom", 0, 0},
                        {5, 0, u"Invalid Dim Value", 0, 0},
                        {0, 0, u"Invalid Dim Value", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DimensionPreset preset = GetDimensionPreset(c.id);
    EXPECT_EQ(preset.id, c.expectedId);
    EXPECT_EQ(preset.name, CString(c.name));
    EXPECT_EQ(preset.width, c.width);
    EXPECT_EQ(preset.height, c.height);
  }
}

TEST(CanvasDimensionSettingsTest, ZoomStepsFollowTheFitPercentOrTheFixedStep) {
  CCanvasDimensionSettings settings;
  ExpectStep(settings.GetScale(), {8, 100, u"100%"});
  // Fresh: fit mode with a fit percent of 1 zooms in and out to 10 %.
  EXPECT_EQ(settings.IsFitToWindow(), 1);
  EXPECT_EQ(settings.GetFitPercent(), 1);
  ExpectStep(settings.GetZoomInStep(), {1, 10, u"10%"});
  ExpectStep(settings.GetZoomOutStep(), {1, 10, u"10%"});
  settings.SetFitPercent(100);
  ExpectStep(settings.GetZoomInStep(), {9, 125, u"125%"});
  ExpectStep(settings.GetZoomOutStep(), {7, 85, u"85%"});
  // A fixed step walks the table from itself, whatever the fit percent, and stops at its ends.
  settings.SetFitToWindow(0);
  settings.SetScale(GetDisplayScaleStep(4));
  // The fit percent is still 100, which would lead to 125%. The result of 60% shows that the walk
  // started from the 50% step.
  ExpectStep(settings.GetZoomInStep(), {5, 60, u"60%"});
  ExpectStep(settings.GetZoomOutStep(), {3, 35, u"35%"});
  settings.SetScale(GetDisplayScaleStep(14));
  ExpectStep(settings.GetZoomInStep(), {14, 300, u"300%"});
  ExpectStep(settings.GetZoomOutStep(), {13, 250, u"250%"});
  // Setting the scale to its own current value must leave it unchanged.
  settings.SetScale(settings.GetScale());
  ExpectStep(settings.GetScale(), {14, 300, u"300%"});
}
