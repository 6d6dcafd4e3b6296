/*
 * Compares numbers by relative difference, so that small rounding errors do not count as changes.
 */
#include "DevelopCompare.h"

#include <cmath>

bool AreDevelopValuesEqual(double a, double b) {
  // Also settles equal infinities, whose difference would be NaN.
  if (a == b)
    return true;
  const double difference = std::fabs(a - b);
  if (difference < 1e-37)
    return true;
  const double larger = std::fmax(std::fabs(a), std::fabs(b));
  // 1000 and 1000.005 are equal, 1000 and 1000.02 are not; NaN equals nothing.
  return difference / larger <= 1e-5;
}

bool AreDevelopArraysEqual(const double* a, const double* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!AreDevelopValuesEqual(a[i], b[i]))
      return false;
  return true;
}
