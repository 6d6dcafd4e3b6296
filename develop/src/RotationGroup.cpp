/*
 * Compares two groups; only the straighten angle goes through AreDevelopValuesEqual, the rest
 * exactly.
 */
#include "RotationGroup.h"

#include "DevelopCompare.h"

bool RotationGroup::IsEqual(const RotationGroup& o) const {
  return Active == o.Active && Version == o.Version && Rotate90 == o.Rotate90 &&
         AreDevelopValuesEqual(StraightenAngle, o.StraightenAngle);
}
