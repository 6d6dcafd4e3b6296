// CAntialiasAroundCircle (filter type 32, name 8136): keeps the centred disc of radius
// min(width, height) / 2.1 of a 24-bit BGR image, paints the rest in a background colour and blends
// a one-pixel ring between them. Runs in bands into one shared output. Progress: (data, row,
// height).
#pragma once

#include "ImageFilter.h"

class CAntialiasAroundCircleParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CAntialiasAroundCircleParams)
  COLORREF BackgroundColor = 0;
};

class CAntialiasAroundCircle : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 32; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
  int32_t GetNameStringID() override { return 8136; }
};
