// CColorize (filter type 18, name 8141): maps the brightness of every pixel of an 8-bit or 24-bit
// image onto one hue, giving a tinted monochrome 24-bit image: entry i of a 256-colour table is
// the HSL colour of the hue and saturation (per cent) at lightness i / 256; 24-bit pixels index it
// by (587 G + 299 R + 114 B + 500) / 1000, 8-bit pixels by their byte. Runs in bands. Progress:
// (data, row, height).
#pragma once

#include "ImageFilter.h"

class CColorize : public CImageFilter {
 public:
  CColorize();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 18; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8141; }
};
