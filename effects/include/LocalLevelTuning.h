// Tuning of the local level maps and the local contrast stage. The values are built in; a
// developer may name an INI file in HKCU "Software\Qel Systems\Develop Mode", value
// "LCETuningFile", whose sections "LocalLevels", "Sigma", "GIWO" and "SMCM" replace them (read
// again at every run). Values that would make the radius schedule endless or a weight undefined
// (a schedule divisor below 2, or 2 with a smallest radius below 2, a smallest radius below 1,
// a box or step factor below 1, a zero difference divisor or Gaussian width, a centre weight of 0)
// keep the built-in value.
#pragma once

#include <cstdint>

#include "windows.h"

struct LocalLevelTuning {
  int32_t IterDivFac = 5;
  int32_t IterMinRad = 1;
  int32_t MFac = 2;
  int32_t DFac = 2;
  int32_t Sigma = 30;
  int32_t SigmaCenterWeight = 10;
  int32_t GiwoDivFac = 120;
  int32_t GiwoExp = 600000;
  int32_t GiwoPow = 100000;
  int32_t GiwoCenterWeight = 10;
  int32_t SmcmE = 271828;
  int32_t SmcmT = 35;
  int32_t SmcmCenterWeight = 10;
  int32_t Debug = 0;                  // "LocalLevels" "Debug": 1 black map, 2 white map
  int32_t BlackClippingType = -1;     // -1: by level source mode
  int32_t WhiteClippingType = -1;

  // The built-in values, replaced by those of the file the developer setting names.
  static LocalLevelTuning Read();
  static LocalLevelTuning ReadFile(LPCWSTR file);
};
