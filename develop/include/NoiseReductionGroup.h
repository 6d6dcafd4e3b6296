// Noise reduction of a develop parameter set ("NoiseReduction." keys).
#pragma once

#include <cstdint>

struct NoiseReductionGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  double Luma = 0.0;
  double LumaStrength = 1.0;
  double Color = 0.0;
  double PreserveDetail = 0.0;
  double PreserveDetailThreshold = 0.85;

  void Reset() { *this = NoiseReductionGroup(); }
  bool IsEqual(const NoiseReductionGroup& other) const;
};
