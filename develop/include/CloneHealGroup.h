// Clone and heal retouching of a develop parameter set ("CloneHeal." and "CloneHealBrushes."
// keys): one stroke text per stroke, and the last replay's result kept for reuse.
#pragma once

#include <cstdint>
#include <vector>

#include "afx.h"
#include "DibHandle.h"
#include "DibTypes.h"

struct CloneHealGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  std::vector<CString> Strokes;
  // The cache shares its image with every copy and takes no part in comparisons.
  CDIBHandle CacheImage;
  RECT CacheRect = {0, 0, 0, 0};
  POINT CachePoint1 = {0, 0};
  POINT CachePoint2 = {0, 0};

  void Reset() { *this = CloneHealGroup(); }
  // Active and the strokes; the version and the cache take no part.
  bool IsEqual(const CloneHealGroup& other) const;
};
