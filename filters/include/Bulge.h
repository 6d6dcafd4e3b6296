// CBulge (filter type 20, name 8138): pushes the picture away from a centre (positive strength)
// or pulls it in (negative) inside a radius (per mille of the diagonal). 24-bit only; nearest,
// bilinear or bicubic; runs in bands into one shared output. Progress: (data, row, source height).
#pragma once

#include "ImageFilter.h"

class CBulgeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CBulgeParams)
  int32_t CenterX = 500;  // per mille of the width
  int32_t CenterY = 500;  // per mille of the height
  int32_t Radius = 500;   // per mille of the diagonal
  int32_t Strength = 0;   // negative pinches, positive bulges
  int32_t MoveHorizontally = 1;
  int32_t MoveVertically = 1;
  int32_t KeepAtEdge = 1;
  COLORREF BackgroundColor = 0;
  int32_t Interpolation = 1;  // 0 nearest, 1 bilinear, other bicubic
};

class CBulge : public CImageFilter {
 public:
  CBulge();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 20; }
  int32_t GetNameStringID() override { return 8138; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
};
