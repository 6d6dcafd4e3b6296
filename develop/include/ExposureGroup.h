// Exposure, contrast, levels, saturation, clarity and dehaze of a develop parameter set
// ("Exposure." keys).
#pragma once

#include <cstdint>

struct ExposureGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Treatment = 0;
  double Exposure = 0.0;  // stops
  double HighlightRecovery = 0.0;
  double FillLight = 0.0;
  int32_t Contrast = 0;
  int32_t BlackLevel = 0;
  int32_t WhiteLevel = 255;
  int32_t Saturation = 0;
  int32_t Vibrance = 0;
  double ClarityStrength = 0.0;
  int32_t Dehaze = 0;

  void Reset() { *this = ExposureGroup(); }
  bool IsEqual(const ExposureGroup& other) const;
};
