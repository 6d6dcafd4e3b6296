// The local black and white level maps: two 8-bit planes (rows of W bytes rounded up to 4, stored
// row order) of a picture's darkest and brightest channel, or two smoothings of one grey image,
// each smoothed edge-preservingly over a schedule of radii from the smallest up to the full one.
//
// Level source mode: 1 the per-pixel minimum and maximum of the colour channels (24-, 32- and
// 64-bit sources, on two worker threads); 0 luminance; other values the maximum only. Filter
// type: 0 multistage median of box means, 1 range-threshold, 2 inverse-power, 3 Gaussian range
// weights. Tuning comes from LocalLevelTuning. Both outputs are required; a cancelled or failed
// run returns 0 and leaves the outputs partly written.
#pragma once

#include <cstdint>
#include <vector>

#include "DibHandle.h"
#include "FilterParams.h"
#include "LocalLevelTuning.h"
#include "ScratchBlock.h"

int32_t IP_LocalMinMax(const CDIBHandle& source, BYTE* firstOutput, BYTE* secondOutput, int32_t firstRadius,
                       int32_t secondRadius, int32_t levelSourceMode, int32_t filterType,
                       FilterProgressCallback progress, void* data, float progressStart, float progressEnd);

namespace locallevels {

// The radii of a schedule, list[0] = radius; the passes run from the back.
std::vector<int32_t> RadiusSchedule(int32_t radius, int32_t filterType, const LocalLevelTuning& tuning);

// One row's box mean of half-width e (complete windows rounded through the table rule).
void BoxFilterRow(const BYTE* in, BYTE* out, int width, int e);

// The intermediate planes of a pass (row means, box means), kept for the passes of a schedule.
struct PassPlanes {
  CScratchBlock<BYTE> rows, means;
};

// One pass from `in` to `out` (planes of the level layout); `rowDone` (rows done, rows) answers
// false to stop. False when stopped or when the intermediate planes cannot be made; `planes`
// (optional) lends them.
typedef bool (*PassCallback)(void* record, int32_t done, int32_t rows);
bool LocalMedianPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, PassCallback callback,
                     void* record, PassPlanes* planes = nullptr);
bool WeightedLocalPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, int32_t filterType,
                       const LocalLevelTuning& tuning, PassCallback callback, void* record,
                       PassPlanes* planes = nullptr);

}  // namespace locallevels
