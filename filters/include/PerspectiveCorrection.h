// CPerspectiveCorrection (filter type 36, name 8157): the projective warp that carries the four
// corners of the source to four given points (keystone correction), and the point functions of
// the same mapping. A quadrilateral that fails the validity test (concave, or corners swapped
// left for right) gives a copy of the source unless the record says to warp anyway. 8-bit grey,
// 24-, 32- and 64-bit; nearest, bilinear or bicubic; not banded, rows on OpenMP threads.
// Progress: (data, percent, 100) from thread 0.
#pragma once

#include "ImageFilter.h"

class CPerspectiveCorrection : public CImageFilter {
 public:
  CPerspectiveCorrection();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 36; }
  int32_t GetNameStringID() override { return 8157; }
  bool CanRunInBands() override { return false; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
  SIZE GetOutputSize(const CDIBHandle& source, const CFilterParams* params) override;

 private:
  double m_v[4] = {0, 0, 0, 0};  // normalised corners of the current run, v up
  double m_u[4] = {0, 0, 0, 0};
};

// Image points of an image of `size` to where the warp onto `corners` (top-left, top-right,
// bottom-right, bottom-left) puts them, rounded; in place.
void TransformPointsPerspective(SIZE size, const POINT corners[4], POINT* points, int count);
// The inverse: warped positions back to image points, rounded; in place.
void UntransformPointsPerspective(SIZE size, const POINT corners[4], POINT* points, int count);
// The forward mapping on double coordinates, unrounded; in place.
void TransformCoordsPerspective(SIZE size, const double cornerX[4], const double cornerY[4], double* xs, double* ys,
                                int count);
