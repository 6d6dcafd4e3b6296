// CSwirl (filter type 19, name 8169): turns the picture around a centre by an angle that fades
// out towards a radius (per mille of the diagonal); 200 is half a turn at the centre. 24-bit only;
// runs in bands into one shared output. Progress: (data, row, source height) after each row.
#pragma once

#include "ImageFilter.h"

class CSwirlParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CSwirlParams)
  int32_t CenterX = 500;   // per mille of the width, clamped 0..1000
  int32_t CenterY = 500;   // per mille of the height, clamped 0..1000
  int32_t Radius = 500;    // per mille of the diagonal, clamped 0..1000
  int32_t Amount = 0;      // clamped -200..200
  int32_t Falloff = 1;     // power, 1..100
  int32_t MoveHorizontally = 1;
  int32_t MoveVertically = 1;
  int32_t KeepAtEdge = 1;
  COLORREF BackgroundColor = 0;
};

class CSwirl : public CImageFilter {
 public:
  CSwirl();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 19; }
  int32_t GetNameStringID() override { return 8169; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
};
