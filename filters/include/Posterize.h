// CPosterize (filter type 33, name 8158): every channel of a 24-bit BGR image reduced to `Levels`
// levels (held to 2 .. 255) through one 256-entry table. Runs in bands. Progress: (data, row,
// height).
#pragma once

#include "ImageFilter.h"

class CPosterizeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPosterizeParams)
  int32_t Levels = 4;
};

class CPosterize : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 33; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8158; }

  // The level table of a level count.
  static void BuildTable(int32_t levels, BYTE table[256]);
};
