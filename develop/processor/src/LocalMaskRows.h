// Reading local-adjustment masks at a mask position (column, row counted from the top), each
// position held to the mask's own size: shared by the per-pixel passes of the tone stages.
#pragma once

#include <algorithm>

#include "Dib.h"
#include "LocalMaskSet.h"

// The first byte of the mask's pixel.
inline BYTE LocalMaskByte(const CDIB* mask, int column, int row) {
  const int w = mask->GetWidth(), h = mask->GetHeight();
  return mask->GetScanLine(h - 1 - std::clamp(row, 0, h - 1))[std::clamp(column, 0, w - 1)];
}

// The set's contribution: each mask's value / 255 times its setting (doubles or integers),
// masks whose value is 0 left out.
inline double LocalMaskSum(const LocalMaskSet* set, bool doubles, int column, int row) {
  if (!set) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < set->Count; ++i) {
    const CDIB* mask = set->Masks[i].Get();
    if (!mask) continue;
    const BYTE v = LocalMaskByte(mask, column, row);
    if (v == 0) continue;
    const double value = doubles ? (set->DoubleValues ? set->DoubleValues[i] : 0.0)
                                 : (set->Values ? double(set->Values[i]) : 0.0);
    sum += value * v * 0.00392156862745098;
  }
  return sum;
}
