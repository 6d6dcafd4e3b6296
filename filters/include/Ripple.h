// CRipple (filter type 6, name 8164): circular waves around a centre move the picture along the
// radius by a sine of the distance and shade the slopes. 24-bit and 32-bit BGRA (alpha carried
// from the sampled pixel); not banded, rows on OpenMP threads. Progress: (data, row, height) from
// thread 0.
#pragma once

#include "ImageFilter.h"

class CRipple : public CImageFilter {
 public:
  CRipple();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 6; }
  int32_t GetNameStringID() override { return 8164; }
  bool CanRunInBands() override { return false; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
