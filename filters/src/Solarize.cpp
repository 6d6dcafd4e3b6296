/*
 * Inverts the pixels of a 24-bit picture whose mean brightness lies on the chosen side of a
 * threshold, and copies the rest. The result goes into a new image that reaches the caller only
 * after the last row, so a cancelled run leaves out empty.
 */
#include "Solarize.h"

#include <algorithm>

#include "FilterSupport.h"

bool CSolarizeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CSolarizeParams*>(&other);
  return o && Threshold == o->Threshold && InvertAbove == o->InvertAbove;
}

CDIBHandle& CSolarize::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CSolarizeParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const int t = std::clamp(p->Threshold, 0, 255);
  const bool above = p->InvertAbove != 0;
  const int w = source->GetWidth(), h = source->GetHeight();
  for (int i = 0; i < h; ++i) {
    const BYTE* s = source->GetScanLine(i);
    BYTE* d = output->GetScanLine(i);
    for (int x = 0; x < w * 3; x += 3) {
      const int m = (s[x] + s[x + 1] + s[x + 2]) / 3;
      // Both comparisons are strict, so a pixel whose mean equals t is unchanged in either mode.
      // The whole pixel is inverted or kept together: with t = 128 and above set, 200, 150, 100
      // has mean 150 and becomes 55, 105, 155.
      const bool invert = above ? m > t : m < t;
      for (int c = 0; c < 3; ++c) d[x + c] = BYTE(invert ? 255 - s[x + c] : s[x + c]);
    }
    if (p->Progress && p->Progress(p->ProgressData, i, h) == 0) return out;
  }
  out = output;
  return out;
}
