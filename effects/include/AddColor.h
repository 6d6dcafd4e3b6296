// CAddColor (filter type 68, name 8226): a solid colour (CAddSolidColorParams::Color, COLORREF)
// laid over the image through the GPU add-colour effect at strength 0.3, on 64-bit RGBA and 32-bit
// BGRA images. GPU only: any failure gives an empty result.
#pragma once

#include "ImageFilter.h"

class CAddColor : public CImageFilter {
 public:
  CAddColor();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 68; }
  int32_t GetNameStringID() override { return 8226; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
