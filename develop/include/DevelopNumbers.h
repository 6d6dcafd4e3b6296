// Number conversions of values that come from settings texts, which may hold any number: nothing
// here is undefined for NaN, infinities or values beyond the target's range.
#pragma once

#include <cstdint>

// Out-of-range magnitudes become infinities of their sign, NaN stays NaN.
float NarrowToFloat(double value);
// Truncated toward zero and held to the int32 range; NaN gives 0.
int32_t TruncateToInt32(double value);
