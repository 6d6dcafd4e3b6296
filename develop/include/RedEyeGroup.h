// Red-eye removal of a develop parameter set ("RedEye." keys): one position, size and darkening
// amount per eye, in the same order.
#pragma once

#include <cstdint>
#include <vector>

#include "FilterParams.h"

struct RedEyeGroup {
  enum { MaxEyes = 256 };  // eyes a settings text may carry

  std::vector<DoublePoint> EyePositions;
  std::vector<double> EyeSizes;
  std::vector<double> EyeDarkeningAmounts;
  int32_t Active = 0;
  int32_t Version = 9;

  void Reset() { *this = RedEyeGroup(); }
  // Positions within 0.001 (absolute), sizes and amounts exactly.
  bool IsEqual(const RedEyeGroup& other) const;
};
