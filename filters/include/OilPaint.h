// COilPaint (filter type 17, name 8156): every pixel of a 24-bit BGR image becomes the mean colour
// of the pixels of the most frequent brightness level in its (2 radius + 1)^2 window (levels
// 2 .. 255; 256 or more count as 8), with an optional colour boost. Runs in bands with the radius
// as overlap. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class COilPaintParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(COilPaintParams)
  int32_t Radius = 2;   // pixels; also the band overlap
  int32_t Levels = 32;  // brightness levels of the histogram
  int32_t Boost = 0;    // colour boost; positive brightens, negative darkens
};

class COilPaint : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 17; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8156; }
  int32_t GetBandOverlap(int height, const CFilterParams* params) override;
};
