/*
 * Decides whether two exposure groups match, sending some fields through AreDevelopValuesEqual and
 * comparing the rest directly. Active counts too, but two inactive groups still differ if another
 * field does.
 */
#include "ExposureGroup.h"

#include "DevelopCompare.h"

bool ExposureGroup::IsEqual(const ExposureGroup& o) const {
  return Active == o.Active && Version == o.Version && Treatment == o.Treatment &&
         AreDevelopValuesEqual(Exposure, o.Exposure) && AreDevelopValuesEqual(HighlightRecovery, o.HighlightRecovery) &&
         AreDevelopValuesEqual(FillLight, o.FillLight) && Contrast == o.Contrast && BlackLevel == o.BlackLevel &&
         WhiteLevel == o.WhiteLevel && Saturation == o.Saturation && Vibrance == o.Vibrance &&
         AreDevelopValuesEqual(ClarityStrength, o.ClarityStrength) && Dehaze == o.Dehaze;
}
