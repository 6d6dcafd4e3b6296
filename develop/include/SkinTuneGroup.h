// Skin smoothing and glow of a develop parameter set ("SkinTune." keys).
#pragma once

#include <cstdint>

struct SkinTuneGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Smoothing = 0;
  int32_t Glow = 0;
  int32_t Radius = 50;

  void Reset() { *this = SkinTuneGroup(); }
  bool IsEqual(const SkinTuneGroup& other) const;
};
