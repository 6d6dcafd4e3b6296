/*
 * Compares crop settings, with a small tolerance on the four edges and exact equality elsewhere.
 */
#include "CropGroup.h"

#include "DevelopCompare.h"

bool CropGroup::IsEqual(const CropGroup& o) const {
  if (Active != o.Active || Version != o.Version || Automatic != o.Automatic || !AreDevelopValuesEqual(Left, o.Left) ||
      !AreDevelopValuesEqual(Top, o.Top) || !AreDevelopValuesEqual(Right, o.Right) ||
      !AreDevelopValuesEqual(Bottom, o.Bottom) || ProportionConstrained != o.ProportionConstrained ||
      ProportionConstrainedOriginal != o.ProportionConstrainedOriginal ||
      ProportionOrientation != o.ProportionOrientation)
    return false;
  // The numerator and denominator matter only when the original proportions are not in use.
  // Testing one side is enough, since both flags were found equal above.
  return ProportionConstrainedOriginal != 0 || (ProportionNum == o.ProportionNum && ProportionDen == o.ProportionDen);
}
