/*
 * Compares eye positions within a tolerance of 0.001 per axis and the size and darkening lists bit
 * by bit; order matters in all three lists.
 */
#include "RedEyeGroup.h"

#include <cmath>
#include <cstring>

namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool SamePositions(const std::vector<DoublePoint>& a, const std::vector<DoublePoint>& b) {
  if (a.size() != b.size())
    return false;
  // Each test is negated so that a NaN coordinate makes the lists differ.
  for (size_t i = 0; i < a.size(); ++i)
    if (!(std::fabs(a[i].x - b[i].x) < 0.001) || !(std::fabs(a[i].y - b[i].y) < 0.001))
      return false;
  return true;
}

}  // namespace

bool RedEyeGroup::IsEqual(const RedEyeGroup& o) const {
  return Active == o.Active && SamePositions(EyePositions, o.EyePositions) &&
         SameBits(EyeDarkeningAmounts, o.EyeDarkeningAmounts) && SameBits(EyeSizes, o.EyeSizes) &&
         Version == o.Version;
}
