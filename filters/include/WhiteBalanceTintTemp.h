// CWhiteBalanceTintTemp: the temperature and tint white balance of 32-bit BGRA and 64-bit RGBA
// images (no filter type of its own, name 8134). Each colour channel v with its gain g becomes
// v + (v / g - v) x w, where w = (1 - (Y / max)^8) x strength keeps the correction away from the
// highlights (white stays white); alpha is copied. Rows run on an OpenMP team.
//
// Reads CWhiteBalanceTintTempParams and the base's progress callback (rows done of the height).
#pragma once

#include "ImageFilter.h"

class CWhiteBalanceTintTempParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CWhiteBalanceTintTempParams)
  float TemperatureOffset = 0.0f;  // the slider values as the GPU effect receives them, 0 neutral
  float TintOffset = 0.0f;
  float Strength = 1.0f;  // 0 leaves the image, 1 corrects dark and mid tones fully
};

class CWhiteBalanceTintTemp : public CImageFilter {
 public:
  CWhiteBalanceTintTemp();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;

  // The red, green and blue gains of a temperature and a tint offset (WhiteBalanceGains of the
  // colour-temperature model); uses no state of the object.
  void ComputeGains(float temperatureOffset, float tintOffset, float& red, float& green, float& blue) const;
};
