// White balance of a develop parameter set ("WhiteBalance." keys): the camera's own balance, or a
// temperature in kelvin and a tint.
#pragma once

#include <cstdint>

struct WhiteBalanceGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t AsShot = 1;
  int32_t Temperature = 4990;
  int32_t Tint = 0;
  int32_t Strength = 100;

  void Reset() { *this = WhiteBalanceGroup(); }
  // Temperature and tint take part only when AsShot is 0.
  bool IsEqual(const WhiteBalanceGroup& other) const;
};
