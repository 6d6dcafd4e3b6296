// CCrosshatch (filter type 12, name 8144): CConvolve of a 24-bit image with the fixed 5 x 5
// crosshatch kernel (1 0 -1 0 1 / 0 0 1 0 0 / -1 1 1 1 -1 / 0 0 1 0 0 / 1 0 -1 0 1). Runs in
// bands with 3 rows of overlap. Reads the base's progress callback.
#pragma once

#include "ImageFilter.h"

class CCrosshatch : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 12; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8144; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 3; }
};
