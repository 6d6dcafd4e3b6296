// Cross-processing and the three style effects (photo effect, added colour, gradient map) of a
// develop parameter set ("Style." keys; the version is stored as "CrossProcess.Version").
#pragma once

#include <cstdint>

struct StyleGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  double CrossProcessStrength = 0.0;
  int32_t EnablePhotoEffect = 0;
  int32_t PhotoEffectOpacity = 100;
  int32_t PhotoEffectBlendMode = 0;
  int32_t PhotoEffect = 0;
  int32_t EnableAddColor = 0;
  int32_t AddColorOpacity = 100;
  int32_t AddColorBlendMode = 0;
  int32_t AddColorColor = 0;
  int32_t EnableGradientMap = 0;
  int32_t GradientMapOpacity = 100;
  int32_t GradientMapBlendMode = 0;
  int32_t GradientMapColorDark = 0xFF0000;
  int32_t GradientMapColorLight = 0x7CFF;

  void Reset() { *this = StyleGroup(); }
  bool IsEqual(const StyleGroup& other) const;
};
