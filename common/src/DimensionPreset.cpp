/*
 * Serves zoom steps and canvas size presets from two fixed tables. Steps can be looked up by type,
 * by neighbour of a known step, or by the nearest percentage above or below a free value. Results
 * are copies, and lookups past either end stay at the last valid step.
 */
#include "DimensionPreset.h"

#include <iterator>

namespace {

struct StepEntry {
  int type;
  int percent;
  const char16_t* text;
};

struct PresetEntry {
  int id;
  const char16_t* name;
  int width;
  int height;
};

// Ascending percent: the lookups above and below rely on the order.
const StepEntry kSteps[] = {{1, 10, u"10%"},   {2, 25, u"25%"},   {3, 35, u"35%"},   {4, 50, u"50%"},
                            {5, 60, u"60%"},   {6, 75, u"75%"},   {7, 85, u"85%"},   {8, 100, u"100%"},
                            {9, 125, u"125%"}, {10, 150, u"150%"}, {11, 175, u"175%"}, {12, 200, u"200%"},
                            {13, 250, u"250%"}, {14, 300, u"300%"}};

// Custom carries 0 by 0, so its real size has to come from elsewhere.
const PresetEntry kPresets[] = {{1, u"1080p HD (1920x1080)", 1920, 1080},
                                {2, u"720p HD (1280x720)", 1280, 720},
                                {3, u"480p HD (854x480)", 854, 480},
                                {4, u"Custom", 0, 0}};

const int kStepCount = (int)std::size(kSteps);

DisplayScaleStep MakeStep(const StepEntry& entry) { return {entry.type, entry.percent, CString(entry.text)}; }

int IndexOfStep(int type) {
  for (int i = 0; i < kStepCount; ++i)
    if (kSteps[i].type == type) return i;
  return -1;
}

}  // namespace

// An unknown type gives type 0, which no table row uses.
DisplayScaleStep GetDisplayScaleStep(int type) {
  int i = IndexOfStep(type);
  return i < 0 ? DisplayScaleStep{0, 0, CString(u"Invalid Scale Value")} : MakeStep(kSteps[i]);
}

// The last step and an unknown type come back unchanged, so repeated calls stop at 300%.
DisplayScaleStep GetNextDisplayScaleStep(const DisplayScaleStep& step) {
  int i = IndexOfStep(step.type);
  return i < 0 || i + 1 >= kStepCount ? step : MakeStep(kSteps[i + 1]);
}

DisplayScaleStep GetPreviousDisplayScaleStep(const DisplayScaleStep& step) {
  int i = IndexOfStep(step.type);
  return i <= 0 ? step : MakeStep(kSteps[i - 1]);
}

// Strictly above: 100 and 110 both give 125%, while 300 or more gives 300%.
DisplayScaleStep GetDisplayScaleStepAbove(int percent) {
  for (const StepEntry& entry : kSteps)
    if (entry.percent > percent) return MakeStep(entry);
  return MakeStep(kSteps[kStepCount - 1]);
}

// Strictly below, searched from the top: 110 gives 100%, 100 gives 85%, and 10 or less gives 10%.
DisplayScaleStep GetDisplayScaleStepBelow(int percent) {
  for (int i = kStepCount - 1; i >= 0; --i)
    if (kSteps[i].percent < percent) return MakeStep(kSteps[i]);
  return MakeStep(kSteps[0]);
}

DimensionPreset GetDimensionPreset(int id) {
  for (const PresetEntry& entry : kPresets)
    if (entry.id == id) return {entry.id, CString(entry.name), entry.width, entry.height};
  return {0, CString(u"Invalid Dim Value"), 0, 0};
}
