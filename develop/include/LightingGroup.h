// Tonal lift and lighting of a develop parameter set ("Lighting." keys): two explicit 256-gain
// curves, or three simple values, or up to 16 band amounts, with the tuning of the automatic
// curves.
#pragma once

#include <cstdint>

struct LightingGroup {
  enum { CurveLength = 256, MaxEQPoints = 16 };

  LightingGroup();

  struct SimpleValues {
    double Shadows = 0.0;
    double Midtones = 0.0;
    double Highlights = 0.0;
  };
  struct TonalLiftValues {
    double Brightening = 0.0;
    double Darkening = 0.0;
    int32_t NumEQPoints = 0;  // 0..MaxEQPoints
    double BrighteningEQPoints[MaxEQPoints] = {};
    double DarkeningEQPoints[MaxEQPoints] = {};
    int32_t IsAutoBrightenCurve = 1;
    int32_t IsAutoDarkenCurve = 1;
  };
  struct AdvancedValues {
    double BrighteningComp = 0.0;
    double DarkeningComp = 0.0;
    double BrighteningAmp = 1.0;
    double DarkeningAmp = 1.0;
    int32_t IsAutoBrightenCurve = 1;
    int32_t IsAutoDarkenCurve = 1;
  };

  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Mode = -1;  // -1: not set
  int32_t HasCurves = 1;  // the two curves hold explicit values
  double BrighteningCurve[CurveLength];
  double DarkeningCurve[CurveLength];
  int32_t UseResponseCurves = 0;
  SimpleValues Simple;
  TonalLiftValues TonalLift;
  AdvancedValues Advanced;

  void Reset() { *this = LightingGroup(); }
  // With HasCurves 1 the curves compare, otherwise the simple values; the tonal-lift and advanced
  // values take no part.
  bool IsEqual(const LightingGroup& other) const;
};
