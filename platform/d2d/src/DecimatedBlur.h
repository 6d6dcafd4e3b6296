// A wide Gaussian blur worked at a fraction of the resolution: the input is prefiltered by a
// tent of 2k - 1 taps and sampled every k pixels (k a power of two), the samples are blurred by
// the deviation that remains, and the result is interpolated back linearly. The tent and the
// interpolation each add (k^2 - 1) / 6 to the variance, which the low-resolution deviation leaves
// out, so the blur keeps its width. A deviation of at least four low-resolution pixels keeps the
// aliasing and the interpolation error well below an 8-bit level against the full filter; below
// that (deviations under 8) the full filter runs.
//
// The sample grid is anchored at absolute positions (sample j lies on pixel k j), so any
// sub-rectangle gives the whole picture's pixels cropped, on any thread count.
#pragma once

#include <functional>

#include "D2DInternal.h"

namespace d2dsw {

// The decimation step for a deviation: 1 when the full filter should run.
int DecimatedBlurStep(float sigma);

// How far beyond the output the decimated blur of this deviation reads its input (0 for step 1).
int DecimatedBlurReach(float sigma);

// The blur of `src` over `out` into `result` (already sized to `out`): outside src.rect the
// input is its nearest edge pixel (hard) or transparent (soft). False, with nothing written, for
// a step under 2 or a hard border whose input lies beside the columns it would read.
bool DecimatedBlur(const FImage& src, const IRect& out, float sigma, bool hard, FImage& result);
// The same rows, each made in a buffer of one row handed to `row` (on the workers, in any order)
// instead of into an image; false, with nothing handed on, where DecimatedBlur is false.
bool DecimatedBlurRows(const FImage& src, const IRect& out, float sigma, bool hard,
                       const std::function<void(int, const float*)>& row);

}  // namespace d2dsw
