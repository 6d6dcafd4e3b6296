/*
 * Compares two sets of black and white settings value by value, so a single differing band makes
 * them unequal.
 */
#include "AdvancedBlackAndWhiteGroup.h"

#include <algorithm>
#include <iterator>

bool AdvancedBlackAndWhiteGroup::IsEqual(const AdvancedBlackAndWhiteGroup& o) const {
  return Active == o.Active && Version == o.Version &&
         std::equal(std::begin(BrightnessBandValues), std::end(BrightnessBandValues), std::begin(o.BrightnessBandValues)) &&
         TintAmount == o.TintAmount && TintHue == o.TintHue;
}
