// CRadialWaves (filter type 23, name 8161): waves like the spokes of a wheel move the picture
// along the radius by a sine of the angle around a centre and shade them. 24-bit and 32-bit
// BGRA (alpha carried from the sampled pixel); not banded, rows on OpenMP threads. Progress:
// (data, row, height) from thread 0.
#pragma once

#include "ImageFilter.h"

class CRadialWaves : public CImageFilter {
 public:
  CRadialWaves();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 23; }
  int32_t GetNameStringID() override { return 8161; }
  bool CanRunInBands() override { return false; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
