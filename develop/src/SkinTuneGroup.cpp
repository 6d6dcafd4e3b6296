/*
 * Compares two groups member by member with no tolerance.
 */
#include "SkinTuneGroup.h"

bool SkinTuneGroup::IsEqual(const SkinTuneGroup& o) const {
  return Active == o.Active && Version == o.Version && Smoothing == o.Smoothing && Glow == o.Glow && Radius == o.Radius;
}
