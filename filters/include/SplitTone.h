// CSplitTone (filter type 43, name 8200): tints the dark pixels of a 64-bit RGBA or 24-bit BGR
// image with one hue and the bright ones with another; the balance moves the crossover (-50 and
// +50: one tint over the whole range). Both amounts 0 return the source itself. Rows run on an
// OpenMP team; 64-bit alpha is copied. Progress: (data, rows done, height).
#pragma once

#include "ImageFilter.h"

class CSplitToneParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CSplitToneParams)
  int32_t ShadowHue = 0;         // degrees
  int32_t ShadowAmount = 0;      // units of 0.75 % (100 = a 75 % mix)
  int32_t HighlightHue = 0;      // degrees
  int32_t HighlightAmount = 0;
  int32_t Balance = 0;           // -50 .. 50
};

class CSplitTone : public CImageFilter {
 public:
  CSplitTone();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 43; }
  int32_t GetNameStringID() override { return 8200; }
};
