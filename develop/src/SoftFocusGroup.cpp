/*
 * Compares two groups: Active and Version exactly, the four effect values through
 * AreDevelopValuesEqual.
 */
#include "SoftFocusGroup.h"

#include "DevelopCompare.h"

bool SoftFocusGroup::IsEqual(const SoftFocusGroup& o) const {
  return Active == o.Active && Version == o.Version && AreDevelopValuesEqual(Strength, o.Strength) &&
         AreDevelopValuesEqual(Brightness, o.Brightness) && AreDevelopValuesEqual(Contrast, o.Contrast) &&
         AreDevelopValuesEqual(TonalWidth, o.TonalWidth);
}
