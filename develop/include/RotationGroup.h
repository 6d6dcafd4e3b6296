// Quarter turns and straightening of a develop parameter set ("Rotation." keys).
#pragma once

#include <cstdint>

struct RotationGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Rotate90 = 0;  // -1, 1 or 2: -90, 90 or 180 degrees
  double StraightenAngle = 0.0;  // degrees

  void Reset() { *this = RotationGroup(); }
  bool IsEqual(const RotationGroup& other) const;
};
