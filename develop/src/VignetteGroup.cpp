/*
 * Compares two vignette settings member by member; one difference makes them unequal.
 */
#include "VignetteGroup.h"

bool VignetteGroup::IsEqual(const VignetteGroup& o) const {
  return Active == o.Active && Version == o.Version && Radius == o.Radius && Strength == o.Strength;
}
