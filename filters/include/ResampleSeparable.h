// The separable filtered resampling engine behind CResample: a DIB is resized into a destination
// DIB with one of seven kernels (method 0 box, 1 triangle, 2 Hermite, 3 bell, 4 cubic B-spline,
// 5 and any other value Lanczos3, 6 Mitchell). Each output sample is a 16.16 fixed-point weighted
// sum of its contributors (weights normalised per sample, edges mirrored), and a sample whose
// contributors are all equal is that value itself, so flat areas stay exact. Every source row is
// first filtered horizontally into an intermediate row of the destination's width, then every
// destination row vertically from those; horizontal strips of the destination run on an OpenMP
// team, each with its own intermediate rows, and give the same pixels on any number of threads.
//
// Layouts: 1-, 4- and 8-bit sources into 8-bit grey or 24-bit destinations, 5-5-5 into 24-bit,
// 16-bit grey into 16-bit grey, 24 into 24, 32 into 32 (alpha rounded from the sum / 65535, the
// colours floored from the sum / 65536) and 64 into 64 (in single precision when the record's
// FloatAccumulation is set, else in integers). With a target DIB in the record only the rows
// [FirstRow, EndRow) are produced (both 0: every row), each equal to that row of a whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "Dib.h"
#include "FilterParams.h"

struct Contributor {
  int32_t index;   // source column or row
  int32_t weight;  // 16.16 fixed point, signed
};

typedef std::vector<Contributor> ContributorList;

typedef double (*ResampleKernel)(double x);

double BoxFilter(double x);
double TriangleFilter(double x);
double HermiteFilter(double x);
double BellFilter(double x);
double BSplineFilter(double x);
double Lanczos3Filter(double x);
double MitchellFilter(double x);

// The kernel and its support of a resample method.
void GetResampleKernel(int32_t method, ResampleKernel* kernel, double* support);

// The contributors of output position `i` at scale (output / input length) over a source of
// `length` samples. A shrink maps output 0 onto source 0; an enlargement centres the samples.
void CalcContributors(ContributorList& list, double scale, double support, int length, ResampleKernel kernel, int i);

// 1 when the destination was written, 0 for an unsupported layout or pairing, a failed
// allocation or a cancelled run (the rows already written stay). Progress goes to
// (data, percent, 100) within [progressStart, progressEnd].
int ResampleSeparable(const CDIBHandle& source, const CDIBHandle& destination, const CResampleParams& params,
                      FilterProgressCallback progress, void* data, double progressStart, double progressEnd);
