// Black and white by hue band with a tint ("AdvancedBlackAndWhite." keys).
#pragma once

#include <cstdint>

struct AdvancedBlackAndWhiteGroup {
  enum { BandCount = 8 };

  int32_t Active = 0;
  int32_t Version = 9;
  int32_t BrightnessBandValues[BandCount] = {0, 0, 0, 0, 0, 0, 0, 0};
  int32_t TintAmount = 0;
  int32_t TintHue = 0;

  void Reset() { *this = AdvancedBlackAndWhiteGroup(); }
  bool IsEqual(const AdvancedBlackAndWhiteGroup& other) const;
};
