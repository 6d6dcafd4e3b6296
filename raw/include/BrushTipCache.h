// CBrushTipCache: the soft round brush tip of clone and heal strokes (a filled disc softened by a
// Gaussian blur, on a square grey image of side diameter + 2 x feather), keeping the last tip made
// so that the points of a stroke reuse one image. One thread at a time.
#pragma once

#include "DibHandle.h"

class CBrushTipCache {
 public:
  CBrushTipCache() = default;
  // bitCount 8 or 16; empty when no tip could be made.
  CDIBHandle& GetTip(CDIBHandle& out, int diameter, int feather, int bitCount);

 private:
  CDIBHandle m_tip;
  int m_nDiameter = 0;
  int m_nFeather = 0;
};
