// CPyramidNoiseRemoval (filter type 37, name 8159): removes noise per scale. A colour image is split
// into Y, Cb and Cr planes (a grey image is its own plane); each plane becomes a five-level
// pyramid whose detail levels are cored and whose reconstructed levels are median- and
// bilateral-smoothed on the way back down. Luma and chroma have their own settings for levels
// 0 .. 3, scaled by the record's factors; an image at a reduced scale drops the finest settings.
// Format 24-bit BGR (direct runs also 8- and 16-bit grey and 64-bit RGBA, whose alpha comes back
// 0). Not banded. Progress: (data, percent, 100) within the record's range.
#pragma once

#include "ImageFilter.h"

struct PyramidLevelSettings {
  double Amount = 0.0;           // coring amount and bilateral blend, 0 .. 1
  double CoringThreshold = 0.0;  // 8-bit sample units
  double MedianStrength = 0.0;   // blend of the 5x5 hybrid median, 0 .. 1
  double Reserved = 0.0;
  double RangeScale = 0.0;  // bilateral range scale; on level 0 also the pre-sharpening amount
  int32_t Radius = 0;       // bilateral disc radius
  int32_t Passes = 0;       // smoothing passes of the level
};

class CPyramidNoiseRemovalParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPyramidNoiseRemovalParams)
  double Scale = 1.0;  // image size relative to full resolution
  double LumaFactor = 1.0;
  double ChromaFactor = 1.0;
  double AmountFactor = 1.0;
  PyramidLevelSettings LumaLevels[4];
  PyramidLevelSettings ChromaLevels[4];
};

class CPyramidNoiseRemoval : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  // The band worker's code, so that it re-creates this filter.
  int32_t GetFilterType() override { return 37; }
  int32_t GetNameStringID() override { return 8159; }
};

// The denoised plane (8 or 16 bits) for `levels` level settings: the plane itself when no level has
// work; with `inPlace` 0 the plane is never written. A sharpen radius above 0 is refused (empty)
// until this library has the unsharp mask.
CDIBHandle DenoisePlanePyramid(const CDIBHandle& plane, const PyramidLevelSettings* settings, int levels,
                               int sharpenRadius, FilterProgressCallback progress, void* data, double lo, double hi,
                               int inPlace);
// The same for a 24-bit BGR or 64-bit RGBA image through its YCbCr planes; the output is the image
// itself with `inPlace` set. A 64-bit output's fourth word is 0.
CDIBHandle DenoiseColorPyramid(const CDIBHandle& image, const PyramidLevelSettings* luma,
                               const PyramidLevelSettings* chroma, int levels, int sharpenRadius,
                               FilterProgressCallback progress, void* data, double lo, double hi, int inPlace);
