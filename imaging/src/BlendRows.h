// The blend's row loops, for tests that hold them against each other.
#pragma once

#include "Dib.h"

// One row of 8-bit channels blended in place with strength `a` (0..255) in a mode whose result
// needs only the two channel values; null for other modes. The AVX2 form (only where the
// processor has AVX2) gives the same bytes as the portable one.
using BlendChannelRowFn = void (*)(BYTE* destination, const BYTE* overlay, int n, int a);
BlendChannelRowFn GetBlendChannelRow(int mode, bool avx2);
// The same for modes whose result needs the whole pixel, over n 24-bit pixels.
BlendChannelRowFn GetBlendPixelRow(int mode, bool avx2);
// The same over n 64-bit pixels, colour only (alpha kept), strength 0..65535.
BlendChannelRowFn GetBlendWordRow(int mode, bool avx2);

// Off: every blend runs the generic per-pixel loop that reads the mode at each pixel, the
// reference for the loops made per mode and format. On by default.
void SetBlendRowsSpecialised(bool specialised);
