// The counts of one histogram: four channels of bins (256 or 65536 each), the largest bin of each
// channel and a valid flag. In a develop histogram set the channels are red, green, blue and luma.
#pragma once

#include <cstdint>
#include <vector>

#include "DibHandle.h"

class ChannelHistogram {
 public:
  enum { ChannelCount = 4 };

  explicit ChannelHistogram(int32_t binCount = 256);

  // New arrays when the count changes; every bin and maximum 0, valid 1.
  void Reset(int32_t binCount);
  // 65536 bins become 256, bin k the sum of old bins 256 k .. 256 k + 255; false (nothing done)
  // for any other bin count. Valid and the maxima stay.
  bool ReduceTo256();
  void ComputeMaxima();
  // 0 first clears the record to 256 empty bins.
  void SetValid(int32_t valid);

  int32_t GetBinCount() const { return BinCount; }
  int32_t* GetBins(int channel) { return Bins[channel].data(); }
  const int32_t* GetBins(int channel) const { return Bins[channel].data(); }

  int32_t BinCount = 0;
  int32_t Valid = 1;
  std::vector<int32_t> Bins[ChannelCount];
  int32_t Maxima[ChannelCount] = {0, 0, 0, 0};
  CDIBHandle Image;
};
