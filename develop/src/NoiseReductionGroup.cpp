/*
 * Compares two groups member by member, Active and Version exactly and the amounts through
 * AreDevelopValuesEqual, and stops at the first difference found.
 */
#include "NoiseReductionGroup.h"

#include "DevelopCompare.h"

bool NoiseReductionGroup::IsEqual(const NoiseReductionGroup& o) const {
  return Active == o.Active && Version == o.Version && AreDevelopValuesEqual(Luma, o.Luma) &&
         AreDevelopValuesEqual(LumaStrength, o.LumaStrength) && AreDevelopValuesEqual(Color, o.Color) &&
         AreDevelopValuesEqual(PreserveDetail, o.PreserveDetail) &&
         AreDevelopValuesEqual(PreserveDetailThreshold, o.PreserveDetailThreshold);
}
