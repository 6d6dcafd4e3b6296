// CAddNoise (filter type 30, name 8135): random grain on a 24-bit BGR image. Each pixel, with a
// probability set by the amount (and lowered far from a reference colour when asked), gets uniform
// integer noise of +-level per channel (with an optional one-sided tint per channel) or as one
// grey value. Runs in bands. The generator (values 0 .. 32767) is seeded for every stored row
// from the seed and the row's place in the whole image, so a band, a whole run and any number of
// threads give the same image.
#pragma once

#include "ImageFilter.h"

class CAddNoiseParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CAddNoiseParams)
  int32_t Amount = 500;     // 1 .. 1000: the noise probability threshold of draw / 32 (0 .. 1023)
  int32_t Level = 30;       // 1 .. 255: the noise half-range
  int32_t Tint = 0;         // non-zero adds the one-sided tint
  int32_t LimitToColour = 0;  // non-zero lowers the probability with the distance from ReferenceRGB
  int32_t Monochrome = 0;   // non-zero: one grey value per pixel, from the red channel
  COLORREF TintRGB = 0;     // tint amplitude per channel (0 counts as 1)
  COLORREF ReferenceRGB = 0;
  int32_t Seed = 1;         // 1 .. 999
};

class CAddNoise : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 30; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8135; }
};

// The noise of one image or band; `firstRow` is the stored row of the whole image that the band's
// row 0 is. 1 when every row was done, 0 on a bad argument or cancellation.
int AddNoiseRGB24(const CDIB* destination, const CDIB* source, const CAddNoiseParams& params, int firstRow);
