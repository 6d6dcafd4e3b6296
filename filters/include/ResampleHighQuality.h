// The high-quality scaler of CResample method 7, for 24-bit BGR and 64-bit RGBA images.
//
// The scale pass makes every destination pixel from the source: for mild changes of size (the
// target more than two thirds of the source both ways) a 5 x 5 Mitchell-Netravali cubic whose
// shape follows `sharpness` (0 the cubic B-spline, 1 Mitchell, 1.5 Catmull-Rom); for stronger
// reductions a Catmull-Rom kernel stretched over the reduction (at most 16 source pixels), each
// pixel normalised by its weights. An enlargement then goes through the edge-directed refinement:
// where the local contrast and gradient are large a 6 x 6 Lanczos3 value is blended in and, on
// strong edges, a value interpolated along the edge that sharpens across it, held below the local
// maximum. With `hueAdaptive` the thresholds depend on a colour class of the pixel. The fourth
// channel of a 64-bit result is 0 (the filter's caller restores alpha). Destination rows run on
// an OpenMP team; every pixel is computed on its own, so any number of threads gives the same
// image.
#pragma once

#include <cstdint>

#include "Dib.h"
#include "FilterParams.h"

// 1 when the destination was written (a copy when both sizes are equal); 0 for other bit counts,
// differing bit counts, a side below 8 pixels, a sharpness outside 0 .. 1.5, or a cancelled run.
// Progress: (data, done, 5 x destination height).
int ResampleHighQuality(const CDIBHandle& source, const CDIBHandle& destination, float sharpness,
                        int32_t hueAdaptive, FilterProgressCallback progress, void* data);

// The process-wide tables (Lanczos3 and Catmull-Rom at 1/256 steps, the logarithm table of the
// colour class), built once on first use from any thread.
void BuildHQTables();
// Single-precision Lanczos3.
float Lanczos3f(float x);
// sqrt(a^2 + b^2) by the Moler-Morrison iteration, single precision.
float PythagoreanSum(float a, float b);
