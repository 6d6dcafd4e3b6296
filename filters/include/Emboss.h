// CEmboss (filter type 13, name 8150): a grey relief of an image lit from the azimuth and
// elevation of a CEmbossParams (degrees), the surface normal of every inner pixel from its 3 x 3
// neighbours with depth Depth (below 1 counts as 1); flat areas and the border take the light's
// own level trunc(sin(elevation) x 255.9). Non-grey sources are made 8-bit grey first and, with
// ConvertBack, the relief comes back in their format. Runs in bands with 3 rows of overlap.
// Progress: (data, row + 1, height).
#pragma once

#include "ImageFilter.h"

class CEmboss : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 13; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8150; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 3; }
};
