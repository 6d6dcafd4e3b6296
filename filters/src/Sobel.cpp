/*
 * Marks edges in a 24-bit picture by measuring, per channel, how strongly the 3 by 3 neighbourhood
 * changes across and along the rows. Run writes either into a new image or into the Target given
 * by the caller, optionally for a band of rows only. Neighbours are read from the source, so a
 * band needs no results from other bands, but Target must not share its pixels with the source.
 */
#include "Sobel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FilterSupport.h"

CDIBHandle& CSobel::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  if (source.IsNull() || !params || !source->GetHeader()) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  const int w = source->GetWidth(), h = source->GetHeight();
  CDIBHandle output;
  int first = 0, end = h;
  if (!params->Target.IsNull()) {
    const CDIB* t = params->Target.Get();
    if (t->GetBitCount() != 24 || t->GetWidth() != w || t->GetHeight() != h) return out;
    output = params->Target;
    // Both values at 0 mean the whole picture. Otherwise the clamps keep the band inside the
    // image, and an EndRow before FirstRow gives an empty band.
    if (params->FirstRow != 0 || params->EndRow != 0) {
      first = std::clamp(int(params->FirstRow), 0, h);
      end = std::clamp(int(params->EndRow), first, h);
    }
  } else {
    output = filters::NewDIBLike(source);
  }
  if (output.IsNull()) return out;
  const CDIB* s = source.Get();
  for (int i = first; i < end; ++i) {
    BYTE* o = output->GetScanLine(i);
    // Pixels on the picture's border lack a full neighbourhood, so they are set to black instead
    // of being computed.
    if (i == 0 || i == h - 1) {
      std::memset(o, 0, size_t(w) * 3);
    } else {
      const BYTE* below = s->GetScanLine(i - 1);
      const BYTE* row = s->GetScanLine(i);
      const BYTE* above = s->GetScanLine(i + 1);
      std::memset(o, 0, 3);
      std::memset(o + size_t(w - 1) * 3, 0, 3);
      for (int x = 1; x < w - 1; ++x)
        for (int c = 0; c < 3; ++c) {
          auto P = [&](const BYTE* r, int dx) { return int(r[(x + dx) * 3 + c]); };
          const int gy = (P(above, -1) + 2 * P(above, 0) + P(above, 1)) - (P(below, -1) + 2 * P(below, 0) + P(below, 1));
          const int gx = (P(below, 1) + 2 * P(row, 1) + P(above, 1)) - (P(below, -1) + 2 * P(row, -1) + P(above, -1));
          // The larger of the two gradients is used, not their sum, and capped to fit a byte. A
          // vertical step from 0 to 50 gives gx = 200 and gy = 0, so 200; a step to 100 gives 400,
          // stored as 255.
          o[x * 3 + c] = BYTE(std::min(255, std::max(std::abs(gx), std::abs(gy))));
        }
    }
    if (params->Progress && i % 10 == 0 && params->Progress(params->ProgressData, i, h) == 0) return out;
  }
  out = output;
  return out;
}
