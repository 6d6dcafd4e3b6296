// NLMDenoiseLevel: a non-local-means average with weights 0 or 1 on one single-channel image of
// 8 or 16 bits per sample, in place. Every pixel is averaged with the pixels of a half disc of
// search offsets (both members of a pair are updated, which covers the whole disc) whose
// (2r + 1)^2 patch differs from its own by less than the threshold; with spread (and r > 1) a
// similar pair also pairs the pixels of the inner (2r - 1)^2 windows around the two centres. The
// mean is mixed with the pixel by a table of its brightness (mode 0) or of its distance from
// neutral (other modes). The search radius is capped at kMaxSearchRadius so that the run time
// stays bounded whatever the amount; sums are 64-bit. Result 1, or 0 when the progress callback
// stopped it (the image is then partly processed) or the image is not 8- or 16-bit.
#pragma once

#include <cstdint>

#include "FilterParams.h"

const float kMaxSearchRadius = 8.0f;

int32_t NLMDenoiseLevel(CDIBHandle image, float threshold, float strength, float searchRadius, int32_t patchRadius,
                        int32_t spread, int32_t tableMode, FilterProgressCallback progress, void* data, double start,
                        double end);
