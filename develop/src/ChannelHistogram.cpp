/*
 * Keeps bin counts for several channels together with each channel's largest count and a validity
 * flag. The usual order is Reset, fill the bins, ReduceTo256 for 65536 bins, then ComputeMaxima,
 * since neither filling nor reducing refreshes Maxima.
 */
#include "ChannelHistogram.h"

#include <algorithm>
#include <iterator>

ChannelHistogram::ChannelHistogram(int32_t binCount) {
  Reset(binCount);
}

void ChannelHistogram::Reset(int32_t binCount) {
  binCount = std::max(binCount, 0);
  if (binCount != BinCount) {
    BinCount = binCount;
    for (std::vector<int32_t>& bins : Bins)
      bins.assign(size_t(binCount), 0);
  } else {
    for (std::vector<int32_t>& bins : Bins)
      std::fill(bins.begin(), bins.end(), 0);
  }
  std::fill(std::begin(Maxima), std::end(Maxima), 0);
  Valid = 1;
}

bool ChannelHistogram::ReduceTo256() {
  if (BinCount != 65536)
    return false;
  // Old bin k * 256 + j goes to new bin k, the high byte: 0x1234 lands in 0x12.
  for (std::vector<int32_t>& bins : Bins) {
    std::vector<int32_t> reduced(256, 0);
    for (size_t k = 0; k < 256; ++k) {
      int64_t sum = 0;
      for (size_t j = 0; j < 256; ++j)
        sum += bins[k * 256 + j];
      // The sum of 256 counts can exceed 32 bits, so it is saturated rather than wrapped.
      reduced[k] = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
    bins.swap(reduced);
  }
  BinCount = 256;
  return true;
}

void ChannelHistogram::ComputeMaxima() {
  for (int c = 0; c < ChannelCount; ++c) {
    int32_t largest = 0;
    for (int32_t count : Bins[c])
      largest = std::max(largest, count);
    Maxima[c] = largest;
  }
}

// Invalidating also leaves 256 empty bins. The flag must be stored last, because Reset sets Valid
// to 1.
void ChannelHistogram::SetValid(int32_t valid) {
  if (valid == 0)
    Reset(256);
  Valid = valid;
}
