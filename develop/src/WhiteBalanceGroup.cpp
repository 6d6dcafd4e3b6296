/*
 * Compares two settings, leaving out the members that a nonzero AsShot overrides.
 */
#include "WhiteBalanceGroup.h"

bool WhiteBalanceGroup::IsEqual(const WhiteBalanceGroup& o) const {
  if (Active != o.Active || Version != o.Version || AsShot != o.AsShot)
    return false;
  // AsShot is already equal here: with 1 on both sides, temperatures 5000 and 6500 still match.
  if (AsShot == 0 && (Temperature != o.Temperature || Tint != o.Tint))
    return false;
  return Strength == o.Strength;
}
