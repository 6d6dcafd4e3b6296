// CGradientMap (filter type 60, name 8236): every pixel replaced by the colour of a two-colour
// gradient (CGradientMapParams: DarkColor at luminance 0, LightColor at 1, COLORREFs) at its
// luminance (0.3 R + 0.59 G + 0.11 B), on 24-bit, 32-bit (alpha kept) and 64-bit images (colours
// times 255, alpha kept). Writes into the record's target when one is given. Progress: (data,
// rows done, height).
#pragma once

#include "ImageFilter.h"

class CGradientMap : public CImageFilter {
 public:
  CGradientMap();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 60; }
  int32_t GetNameStringID() override { return 8236; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
