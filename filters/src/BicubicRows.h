// Bicubic sampling of 24-bit pixels along a row of positions, for the geometric filters: a
// footprint inside the picture is weighed in single precision (its four rows summed column by
// column, then the columns), in AVX2 where the processor has it; any other position goes to
// SampleBicubic24 with the given edge mode and background colour. Both forms give the same bytes.
#pragma once

#include "DibTypes.h"

namespace filters {

// Samples positions (xs[i], ys[i]), i < count, of a contiguous 24-bit image (row y at
// first + y * stride) into out, 3 bytes each. Rounds in the thread's current rounding mode.
void SampleBicubicRow24(const BYTE* first, int stride, int width, int height, const float* xs, const float* ys,
                        int count, BOOL edgeMode, DWORD colour, BYTE* out);

}  // namespace filters
