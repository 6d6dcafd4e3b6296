// CThreshold (filter type 14, name 8170): black at or below the threshold, above it white or
// (KeepColour) the pixel itself; 24-bit BGR by the brightness (B + G + R) / 3, 8-bit grey by the
// grey value (the result keeps the grey palette). Rows run on an OpenMP team. Progress every
// tenth row from the first thread: (data, percent of the record's slice, 100).
#pragma once

#include "ImageFilter.h"

class CThresholdParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CThresholdParams)
  int32_t Threshold = 128;  // used as it is
  int32_t KeepColour = 0;
};

class CThreshold : public CImageFilter {
 public:
  CThreshold();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 14; }
  int32_t GetNameStringID() override { return 8170; }
};
