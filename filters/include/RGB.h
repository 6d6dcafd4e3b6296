// CRGB (filter type 39, name 8163 "RGB"): scales the red, green and blue channels of a 24-bit BGR
// image (through three 256-entry tables) or a 64-bit RGBA image by 1 + percent / 100 each, held
// to the sample range; 64-bit alpha is copied. Runs in bands. Progress before each row:
// (data, row + 1, height).
#pragma once

#include "ImageFilter.h"

class CRGBParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRGBParams)
  int32_t RedPercent = 0;
  int32_t GreenPercent = 0;
  int32_t BluePercent = 0;
};

class CRGB : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 39; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8163; }
};
