// CChannelMixer (filter type 26, name 8139): a grey image made of a weighted sum of the red, blue
// and green channels plus an offset, kept in the source's format (24-bit BGR, 32-bit BGRA or
// 64-bit RGBA; alpha passes through). Rows run on an OpenMP team. Progress: (data, row, height).
#pragma once

#include "ImageFilter.h"

class CChannelMixerParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CChannelMixerParams)
  int32_t RedPercent = 30;  // note the order: blue before green
  int32_t BluePercent = 11;
  int32_t GreenPercent = 59;
  int32_t Offset = 0;  // 8-bit units (x 256 for 64-bit images)
};

class CChannelMixer : public CImageFilter {
 public:
  CChannelMixer();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 26; }
  int32_t GetNameStringID() override { return 8139; }
};
