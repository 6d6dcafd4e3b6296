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

namespace filters {

// One output row of a rotation of a contiguous 24-bit image, bicubic. Pixel j has the offsets
// dx = dx0 + j (a running single-precision value) and dy from the rotated picture's centre, and
// the source position xs = c dx + s dy + hw - left, ys = c dy - s dx + hh - bottom in single
// precision. A position is sampled when `edges` is set or when it rounds (to nearest, even) to a
// pixel of the source; the others take `background` (3 bytes). Sampling is SampleBicubicRow24's:
// footprints inside the picture in single precision, the others by SampleBicubic24 with
// `edgeMode` and `colour`. The AVX2 form computes eight positions and weights at a time and gives
// the same bytes.
struct RotateRow24 {
  const BYTE* first;
  int stride, width, height;
  float c, s, dx0, dy, hw, hh, left, bottom;
  bool edges;
  BOOL edgeMode;
  DWORD colour;
  const BYTE* background;
};
void RotateRowBicubic24(const RotateRow24& row, int count, BYTE* out);

}  // namespace filters
