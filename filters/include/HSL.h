// CHSL (filter type 1, name 8153 "HSL"): shifts the hue, saturation and lightness of every pixel
// of a 24-bit BGR or 64-bit RGBA image, working on the filter base's cached hue, saturation and
// lightness of its source (kept between runs on the same image while SetKeepCaches holds it, made
// afresh for another image). Grey pixels stay grey; the alpha of a 64-bit pixel is kept. Runs in
// bands, each band on a filter object of its own. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CHSLParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CHSLParams)
  int32_t HueShift = 0;         // hundredths of the hue circle (100 = one turn)
  int32_t SaturationShift = 0;  // hundredths, added to the saturation 0 .. 1
  int32_t LightnessShift = 0;   // hundredths, added to the lightness 0 .. 1
};

class CHSL : public CImageFilter {
 public:
  CHSL();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 1; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8153; }

 private:
  CDIBHandle m_cacheSource;  // the image the cached values were made from
};
