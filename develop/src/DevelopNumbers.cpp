/*
 * Narrows doubles to float or int32_t with a defined result for NaN and out-of-range input, where
 * a plain cast could be undefined behaviour.
 */
#include "DevelopNumbers.h"

#include <cfloat>
#include <cmath>
#include <limits>

float NarrowToFloat(double value) {
  if (std::isnan(value))
    return std::numeric_limits<float>::quiet_NaN();
  if (value > double(FLT_MAX))
    return std::numeric_limits<float>::infinity();
  if (value < -double(FLT_MAX))
    return -std::numeric_limits<float>::infinity();
  return float(value);
}

// The cast drops the fraction towards zero, so -1.9 gives -1, while 3e9 saturates to INT32_MAX.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0)
    return INT32_MAX;
  if (value <= -2147483648.0)
    return INT32_MIN;
  return int32_t(value);
}
