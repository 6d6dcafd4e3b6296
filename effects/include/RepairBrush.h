// CRepairBrush: heals one retouch stroke. The stroke's surroundings are grown inward
// (COutsideIn), blurred, given the fine texture of the source area (the target area moved by
// sourceOffset; CExtractTexture, CRepair) and blended back through the feathered stroke mask.
// 24- and 64-bit images; with the in-place flag the source itself is healed. Strokes with a
// diameter of 0 or below are ignored (the image comes back unchanged).
#pragma once

#include "ImageFilter.h"

class CRepairBrush : public CImageFilter {
 public:
  CRepairBrush();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;

  // The target and source rectangles clipped to the image and to each other (equal sizes); a
  // source moved inside at the left or top moves the target with it and back. `valid` is 0 when
  // nothing is left to repair.
  static void ComputeRegions(RECT& target, RECT& sourceRect, const CDIBHandle& image, const CRepairBrushParams& params,
                             int32_t& valid);
};
