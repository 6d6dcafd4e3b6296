// CEdgeDetect (no filter type, name 8196): the 8-neighbour Laplacian (1 1 1 / 1 -8 1 / 1 1 1) of
// a 24-bit image through CConvolve: flat areas and a one-pixel border come out black, negative
// responses 0. Reads CEdgeDetectParams' progress callback and slice.
#pragma once

#include "ImageFilter.h"

class CEdgeDetect : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetNameStringID() override { return 8196; }
};
