// Perspective correction of a develop parameter set ("Perspective." keys).
#pragma once

#include <cstdint>

struct PerspectiveGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Vertical = 0;
  int32_t Horizontal = 0;
  int32_t TrapezoidH = 0;
  int32_t TrapezoidV = 0;

  void Reset() { *this = PerspectiveGroup(); }
  bool IsEqual(const PerspectiveGroup& other) const;
};
