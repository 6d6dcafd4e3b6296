// Soft focus of a develop parameter set ("SoftFocus." keys). Same layout and comparison as the
// post-crop vignette group.
#pragma once

#include <cstdint>

struct SoftFocusGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  double Strength = 0.0;
  double Brightness = 0.0;
  double Contrast = 0.0;
  double TonalWidth = 0.5;

  void Reset() { *this = SoftFocusGroup(); }
  bool IsEqual(const SoftFocusGroup& other) const;
};
