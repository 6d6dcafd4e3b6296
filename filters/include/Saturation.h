// CSaturation (filter type 29, name 8165): raises or lowers the colour saturation of a 24-bit BGR
// or 64-bit RGBA image around a luminance weighted 79 / 156 / 21 by storage position (blue heavy
// in B, G, R rows, red heavy in R, G, B, A rows). Alpha comes back through Apply. Runs in bands.
// Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CSaturationParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CSaturationParams)
  int32_t Amount = 0;  // per cent: 0 keeps the image, -100 gives grey
};

class CSaturation : public CImageFilter {
 public:
  CSaturation();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 29; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8165; }
  bool PreservesAlpha(const CFilterParams*) override { return false; }
};
