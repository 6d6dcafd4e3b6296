// Hue, saturation and brightness by hue band ("AdvancedHSL." keys): eight sliders per property,
// node curves, and 256-entry curves that are kept but not compared.
#pragma once

#include <cstdint>

struct AdvancedHSLGroup {
  enum { CurveLength = 256, SliderCount = 8, MaxNodes = 256 };

  AdvancedHSLGroup();

  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Mode = -1;  // -1: not set
  int32_t SaturationCurve[CurveLength];
  int32_t HueCurve[CurveLength];
  int32_t BrightnessCurve[CurveLength];
  int32_t SaturationSliders[SliderCount];
  int32_t BrightnessSliders[SliderCount];
  int32_t HueSliders[SliderCount];
  int32_t NumSaturationNodes = 2;
  int32_t iNumBrightnessNodes = 2;
  int32_t iNumHueNodes = 2;
  double SaturationNodesX[MaxNodes];
  double SaturationNodesY[MaxNodes];
  double BrightnessNodesX[MaxNodes];
  double BrightnessNodesY[MaxNodes];
  double HueNodesX[MaxNodes];
  double HueNodesY[MaxNodes];
  int32_t VerticalSaturation = 0;
  int32_t VerticalBrightness = 0;
  int32_t VerticalHue = 0;

  void Reset() { *this = AdvancedHSLGroup(); }
  // A Mode of -1 on either side matches any mode; node lists compare over their counts.
  bool IsEqual(const AdvancedHSLGroup& other) const;
};
