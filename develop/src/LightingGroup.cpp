/*
 * Starts the lighting group with neutral curves of 1.0 and compares two groups by the data in use:
 * the curves when HasCurves is 1, otherwise the simple sliders.
 */
#include "LightingGroup.h"

#include <algorithm>
#include <iterator>

#include "DevelopCompare.h"

LightingGroup::LightingGroup() {
  std::fill(std::begin(BrighteningCurve), std::end(BrighteningCurve), 1.0);
  std::fill(std::begin(DarkeningCurve), std::end(DarkeningCurve), 1.0);
}

bool LightingGroup::IsEqual(const LightingGroup& o) const {
  if (Active != o.Active || Version != o.Version)
    return false;
  // A differing HasCurves is tolerated when the other group's Mode is -1; this group's flag then
  // picks what is compared.
  if (HasCurves != o.HasCurves && o.Mode != -1)
    return false;
  if (HasCurves == 1) {
    if (!AreDevelopArraysEqual(BrighteningCurve, o.BrighteningCurve, CurveLength) ||
        !AreDevelopArraysEqual(DarkeningCurve, o.DarkeningCurve, CurveLength))
      return false;
  } else if (!AreDevelopValuesEqual(Simple.Shadows, o.Simple.Shadows) ||
             !AreDevelopValuesEqual(Simple.Midtones, o.Simple.Midtones) ||
             !AreDevelopValuesEqual(Simple.Highlights, o.Simple.Highlights)) {
    return false;
  }
  return UseResponseCurves == o.UseResponseCurves;
}
