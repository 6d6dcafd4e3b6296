// CMedian (filter type 31, name 8155): every sample becomes the median of a small window, channel
// by channel: a 3 x 3 square (shape 0), a plus (1: the sample and its four side neighbours) or a
// diagonal cross (2: the sample and its four diagonal neighbours). Windows are clipped to the
// image (the lower middle value of an even count); the diagonal cross has no window at the
// corners, which keep the source pixel. 8- and 16-bit grey, 24-bit BGR and 64-bit RGBA, whose
// fourth sample is copied. Runs in bands into one shared output. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CMedianParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CMedianParams)
  int32_t Shape = 0;  // 0 square, 1 plus, 2 diagonal; others fail the run
};

class CMedian : public CImageFilter {
 public:
  CMedian();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 31; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
  int32_t GetNameStringID() override { return 8155; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
