// Split toning of a develop parameter set ("SplitTone." keys). Version and Active come last in
// this record.
#pragma once

#include <cstdint>

struct SplitToneGroup {
  int32_t ShadowsHue = 0;
  int32_t ShadowsSaturation = 0;
  int32_t HighlightsHue = 0;
  int32_t HighlightsSaturation = 0;
  int32_t Balance = 0;
  int32_t Version = 9;
  int32_t Active = 0;

  void Reset() { *this = SplitToneGroup(); }
  bool IsEqual(const SplitToneGroup& other) const;
};
