/*
 * Compares two groups: Active and Version must match exactly, while the four effect values go
 * through AreDevelopValuesEqual.
 */
#include "PostCropVignetteGroup.h"

#include "DevelopCompare.h"

bool PostCropVignetteGroup::IsEqual(const PostCropVignetteGroup& o) const {
  return Active == o.Active && Version == o.Version && AreDevelopValuesEqual(Strength, o.Strength) &&
         AreDevelopValuesEqual(Radius, o.Radius) && AreDevelopValuesEqual(Feathering, o.Feathering) &&
         AreDevelopValuesEqual(Roundness, o.Roundness);
}
