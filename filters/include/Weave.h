// CWeave (filter type 35, name 8193): a basket weave of a 24-bit BGR picture: horizontal and
// vertical ribbons of the picture pass over and under each other, separated by gaps of a plain
// colour and darkened where they dive under a crossing ribbon. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CWeaveParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CWeaveParams)
  int32_t RibbonWidth = 50;  // thousandths of the shorter image side
  int32_t GapWidth = 10;     // units of 0.4 % of the ribbon width; the gap is even and at least 2
  COLORREF GapColor = 0;
};

class CWeave : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 35; }
  int32_t GetNameStringID() override { return 8193; }
};
