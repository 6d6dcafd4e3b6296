// The histograms of a develop: three independent sets of red, green, blue and luma counts
// (256 bins each once stored), filled by counting an image or from counts a pixel pass gathered,
// and the fractions of clipped highlights and shadows. Set numbers are 0, 1 and 2; -1 is the
// current set.
#pragma once

#include <cstdint>

#include "ChannelHistogram.h"

class DevelopHistogramSet {
 public:
  enum { SetCount = 3 };

  DevelopHistogramSet();

  // Counts every pixel of the image into the set: grey images (8-bit with a grey palette, 16-bit
  // grey) into luma only, 1- to 32-bit images through their palette or bytes, 64-bit images at
  // 16 bits reduced to 256 bins. False, with the set cleared and invalid, for an empty image or
  // any other layout.
  bool ComputeFromImage(const CDIBHandle& image, int set);
  // Copies gathered counts of 256 or 65536 bins (reduced to 256); other bin counts fail as above.
  bool SetFromCounts(const int32_t* red, const int32_t* green, const int32_t* blue, const int32_t* luma, int32_t bins,
                     int32_t pixels, int set);
  // Sets 0..2 only; others are ignored.
  void SetValid(int set, int32_t valid);
  // Top and bottom bin fractions of the current set; nothing written when it is not valid.
  void GetClippedFractions(double& high, double& low) const;

  ChannelHistogram& GetSet(int set) { return m_sets[Choose(set)]; }
  const ChannelHistogram& GetSet(int set) const { return m_sets[Choose(set)]; }

  int32_t BinCount = 256;
  int32_t PixelCount = 0;
  int32_t LumaOnly = 0;
  int32_t CurrentSet = 0;

 private:
  // 1 and 2 pick that set, -1 the current one, anything else set 0.
  int Choose(int set) const;
  bool CountColour(const CDIB& image, ChannelHistogram& histogram);
  bool CountGrey16(const CDIB& image, ChannelHistogram& histogram);
  bool Finish(ChannelHistogram& histogram);

  ChannelHistogram m_sets[SetCount];
};
