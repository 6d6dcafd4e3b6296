// CShear (filter type 24, name 8166): slants the picture, rows sliding sideways (direction 0) or
// columns up and down, around a pivot at the middle scaled by the pivot scale; what leaves the
// picture takes the background. 24-bit only; runs in bands into one shared output. Progress:
// (data, row, output height).
#pragma once

#include "ImageFilter.h"

class CShearParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CShearParams)
  int32_t Amount = 0;      // x 0.003 pixels per pixel
  int32_t PivotScale = 0;  // the pivot sits at half the size times (1 + this x 0.002)
  int32_t Direction = 0;   // 0 horizontal, other vertical
  int32_t Interpolation = 1;  // 0 nearest, 1 bilinear, other bicubic
  COLORREF BackgroundColor = 0;
};

class CShear : public CImageFilter {
 public:
  CShear();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 24; }
  int32_t GetNameStringID() override { return 8166; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
};
