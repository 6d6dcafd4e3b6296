// Sharpening of a develop parameter set ("Sharpening." keys). A reset for a RAW image switches it
// on with amount 75.
#pragma once

#include <cstdint>

struct SharpeningGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Amount = 0;
  int32_t Radius = 2;
  int32_t Threshold = 0;
  int32_t MaskAmount = 0;
  int32_t Detail = 50;

  void Reset(int32_t raw);
  bool IsEqual(const SharpeningGroup& other) const;
};
