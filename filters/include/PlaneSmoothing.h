// Smoothing of one grey plane with 8 or 16 bits per sample, the per-scale tools of the pyramid
// noise removal and of the RAW denoiser: the 5x5 hybrid median blended with each sample, coring of
// detail planes stored around a mid value, and bilateral smoothing over a disc with range weights.
// Planes are raw memory of `size` with the DIB row stride ((width * bits + 31) >> 3 rounded down
// to a multiple of 4); source and destination must be different memory. Progress is reported by
// OpenMP thread 0 as trunc((rows done / height * (hi - lo) + lo) * 100) of 100; a 0 answer cancels
// (rows not yet started are skipped) and the operation returns false.
#pragma once

#include <cstdint>
#include <vector>

#include "Dib.h"
#include "FilterParams.h"

// Bytes of one stored row of a plane.
int PlaneStride(int width, int bits);

// The hybrid median of the 5x5 neighbourhood of (x, y): the median of the centre and the medians
// of five along the vertical, horizontal and diagonal lines; indices are clamped into the plane.
BYTE HybridMedian5x5(const BYTE* plane, int stride, int x, int y, SIZE size);
WORD HybridMedian5x5(const WORD* plane, int stride, int x, int y, SIZE size);

// destination = source blended with its hybrid median by `strength` (0 copies, 1 the median).
bool MedianSmoothPlane8(SIZE size, const BYTE* source, BYTE* destination, double strength,
                        FilterProgressCallback progress, void* data, double lo, double hi);
bool MedianSmoothPlane16(SIZE size, const WORD* source, WORD* destination, double strength,
                         FilterProgressCallback progress, void* data, double lo, double hi);

// Pulls the samples of a detail plane (8 or 16 bits, stored around 127 or 32767) toward the mid
// value where they lie closer than `threshold` (8-bit units), by `amount`. Mode 0 blends with the
// mid value, 1 shrinks every value by the threshold, 2 maps a small detail e to the signed square
// e^2 / T. Other modes, other bit counts, a threshold or amount not above 0 change nothing.
void CorePlaneDetail(const CDIBHandle& plane, double threshold, double amount, int mode);

// The range weights of the bilateral smoothing, 12 fraction bits: one table over the differences
// -max .. max (mode 0), or one per window offset (|dy|, |dx|) (mode 1).
struct RangeWeightTable {
  explicit RangeWeightTable(int32_t maxValue);
  void Release();
  // The Cauchy density with scale `scale` / 2 over u = d / max.
  void BuildCauchy(int fractionBits, double scale);
  // base^(-(dy^2 + dx^2) / (2 spatial^2 radius^2) - (d / max)^2 / range^2).
  void BuildGaussianJoint(int fractionBits, double base, double rangeSigma, double spatialSigma, int32_t radius);
  // The weighted mean of the disc around (x, y); positions outside the plane and where the mask is
  // 0 take no part; the centre itself when no weight is left.
  template <class T>
  T WeightedMean(const T* plane, int stride, int x, int y, SIZE size, int radius, const int32_t* mask) const;

  int32_t mode = 0;
  int32_t max;
  int32_t radius = 0;
  std::vector<int32_t> range;  // 2 max + 1 weights, difference d at d + max
  std::vector<int32_t> joint;  // (radius + 1)^2 tables of 2 max + 1 weights
};

// destination = source blended by `blend` with the range-weighted mean of the disc of `radius`
// (the centre taking part when `centreWeight` is not 0). The range scale is `rangeScale` for 8-bit
// samples and 256 times it for 16-bit ones; a spatial scale above 0 uses Gaussian joint weights
// instead of the Cauchy range weights.
bool BilateralSmoothPlane(SIZE size, const BYTE* source, BYTE* destination, double blend, double rangeScale,
                          double spatialScale, int32_t radius, int32_t centreWeight, FilterProgressCallback progress,
                          void* data, double lo, double hi);
bool BilateralSmoothPlane(SIZE size, const WORD* source, WORD* destination, double blend, double rangeScale,
                          double spatialScale, int32_t radius, int32_t centreWeight, FilterProgressCallback progress,
                          void* data, double lo, double hi);
