// The CPU denoise of one plane and of a colour image. A plane (8- or 16-bit grey) is moved toward
// its multistage median (pre-filter strength c), cut into a Laplacian pyramid of up to `levels`
// levels and denoised coarse to fine with NLMDenoiseLevel: level l gets the threshold
// min(a^2 x factor^l, 1) and the mix b (finest) or min(1.2 b, 1). A colour image (24/32-bit, or
// 64-bit) is split into Y, Cb and Cr planes (CLumaChromaConverter), each denoised, and joined
// again into the source's format with its alpha kept. Progress arguments: callback, data and a
// slice start .. end of 0 .. 1; a stop or a failed allocation gives an empty handle.
#pragma once

#include "FilterParams.h"

// Levels of a plane's pyramid: `levels`, lowered to trunc(log2(smaller side)) when that is not
// larger, and at least 1.
int PyramidLevelCount(int width, int height, int levels);

// The plane unchanged when there is nothing to do (neither a > 0 and b > 0 nor c > 0). Without
// `mayOverwrite` the plane's own pixels stay untouched.
CDIBHandle PyramidDenoisePlane(const CDIBHandle& plane, float a, float b, float c, int patchRadius, float searchRadius,
                               int spread, int tableMode, int levels, float levelFactor,
                               FilterProgressCallback progress, void* data, double start, double end,
                               bool mayOverwrite);
// Luminance: patch radius 2, spread, mix by brightness; chroma (16-bit): threshold from 2a, patch
// radius 1, mix by distance from neutral. Both search max(4 sqrt(a), 2) pixels, over 4 levels with
// factor 0.15; `detailView` replaces the result by its fine detail view.
CDIBHandle DenoiseLumaPlane(const CDIBHandle& plane, float a, float mix, float prefilter, int detailView,
                            FilterProgressCallback progress, void* data, double start, double end, bool mayOverwrite);
CDIBHandle DenoiseChromaPlane(const CDIBHandle& plane, float a, float mix, float prefilter, int detailView,
                              FilterProgressCallback progress, void* data, double start, double end,
                              bool mayOverwrite);
// Replaces the plane by mid grey plus `gain` times its finest detail band. 1, or 0 on failure.
int32_t PreviewFineDetail(CDIBHandle& plane, int gain, FilterProgressCallback progress, void* data);

// The planes of a colour denoise kept for a second run over the same picture (the lighter denoise
// of detail preservation): a plane is taken only at the same size.
struct ChromaSlots {
  CDIBHandle Cb;
  CDIBHandle Cr;
};

CDIBHandle DenoiseColorImage(const CDIBHandle& image, float lumaAmount, float lumaMix, float lumaPrefilter,
                             float colorAmount, float colorMix, float chromaPrefilter, int lumaView, int colorView,
                             FilterProgressCallback progress, void* data, double start, double end,
                             bool mayOverwriteSource, bool storeChroma, ChromaSlots& slots);
