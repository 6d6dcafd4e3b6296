// CExtractTexture: a 24- or 64-bit image as grey detail around mid-grey: every pixel's channel
// mean + mid-grey - CExtractTextureParams::referenceGrey, held to the sample range. A stage of the
// repair brush. Progress: (data, row, height) from the first worker.
#pragma once

#include "ImageFilter.h"

class CExtractTexture : public CImageFilter {
 public:
  CExtractTexture();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
};
