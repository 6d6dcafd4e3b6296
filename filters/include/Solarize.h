// CSolarize (filter type 11, name 8168): inverts the pixels of a 24-bit BGR image whose brightness
// (B + G + R) / 3 lies above the threshold (InvertAbove set) or below it (clear); a pixel at the
// threshold is kept. Runs in bands. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CSolarizeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CSolarizeParams)
  int32_t Threshold = 128;  // used held to 0 .. 255
  int32_t InvertAbove = 1;
};

class CSolarize : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 11; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8168; }
};
