// The denoise pyramid's rebuild of a level in one pass: the level's image (input 0), the coarser
// level denoised (input 1) and the coarser level as it was (input 2), both coarser ones scaled up
// by (sx, sy) with linear taps and a hard border, as the Scale effect does. Out comes
//   up(input 1) + 2 (0.5 input 0 - 0.5 up(input 2) + 0.5) - 1
// channel by channel (premultiplied), the sums of the two arithmetic composites of the pyramid,
// over the union of the three images' extents (each scaled one transparent beyond its own).
// Constant buffer: sx, sy.
#pragma once

#include <d2dbasetypes.h>

extern const char kDenoiseRebuildKernel[];

// Registers the kernel with the renderer (again is harmless); false when it was refused.
bool RegisterDenoiseFusedKernels();

// The extent of an image of extent `bounds` scaled by (sx, sy) about the origin, as the Scale
// effect reports it (empty for an empty image).
D2D1_RECT_L DenoiseScaledBounds(const D2D1_RECT_L& bounds, float sx, float sy);
