// CHybridNoiseRemoval (filter type 9, name 8154): removes noise with hybrid medians of four radii
// (R / 2, R / 5, R / 9 and 1). Each sample of the luma plane (grey images: the image) and of the two
// chroma planes takes the median of the largest radius whose change stays below that radius's
// threshold, so wide smoothing is accepted only for small deviations. Formats 24-bit BGR and 64-bit
// RGBA (direct runs also 8- and 16-bit grey); alpha comes back through Apply. Runs in bands with
// R / 2 + 1 rows of overlap. Progress: (data, percent, 100) within the record's range.
#pragma once

#include "ImageFilter.h"

class CHybridNoiseRemovalParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CHybridNoiseRemovalParams)
  int32_t Radius = 0;          // the widest median reaches about Radius / 2 pixels
  double LumaStrength = 0.0;   // threshold scale of luma (and grey), in units of 100 levels
  double ChromaStrength = 0.0;  // threshold scale of the two chroma planes
};

// Up to 10 (radius, threshold) pairs, tried in order.
struct HybridFilterList {
  int32_t count = 0;
  int32_t radius[10] = {};
  int32_t threshold[10] = {};
};

class CHybridNoiseRemoval : public CImageFilter {
 public:
  CHybridNoiseRemoval();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 9; }
  bool CanRunInBands() override { return true; }
  int32_t GetNameStringID() override { return 8154; }
  bool PreservesAlpha(const CFilterParams*) override { return false; }
  int32_t GetBandOverlap(int height, const CFilterParams* params) override;
};

// The four-entry lists for a radius and a threshold (already scaled for the sample depth).
HybridFilterList MakeHybridFilterList(int32_t radius, int32_t threshold);

// The median of five samples.
BYTE Median5(BYTE a, BYTE b, BYTE c, BYTE d, BYTE e);
WORD Median5(WORD a, WORD b, WORD c, WORD d, WORD e);

// The hybrid median of radius r at (x, y) of a plane `width` x `height`: `rows` points at the row
// pointer of row y, so rows[-r] .. rows[r] are rows y - r .. y + r. Within r of an edge the centre
// comes back unchanged.
BYTE HybridMedian(const BYTE* const* rows, int x, int y, int width, int height, int r);
WORD HybridMedian(const WORD* const* rows, int x, int y, int width, int height, int r);
