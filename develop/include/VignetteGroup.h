// Lens vignetting correction of a develop parameter set ("Vignette." keys).
#pragma once

#include <cstdint>

struct VignetteGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Radius = 50;
  int32_t Strength = 0;

  void Reset() { *this = VignetteGroup(); }
  bool IsEqual(const VignetteGroup& other) const;
};
