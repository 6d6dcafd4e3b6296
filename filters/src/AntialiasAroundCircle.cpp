/*
 * Keeps the picture inside a centred circle, fills the outside with the background colour and
 * blends the two over a ring one pixel wide. The circle comes from the full image size and rows
 * keep their whole-image numbers, so bands written into a shared target join without a seam.
 */
#include "AntialiasAroundCircle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FilterSupport.h"

bool CAntialiasAroundCircleParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CAntialiasAroundCircleParams*>(&other);
  return o && BackgroundColor == o->BackgroundColor;
}

CDIBHandle& CAntialiasAroundCircle::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CAntialiasAroundCircleParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  const bool banded = !p->Target.IsNull();
  CDIBHandle output = banded ? p->Target : filters::NewDIBLike(source);
  const int w = source->GetWidth(), h = source->GetHeight();
  if (output.IsNull() || output->GetBitCount() != 24 || output->GetWidth() != w || output->GetHeight() != h)
    return out;
  const int first = banded ? std::clamp(p->FirstRow, 0, h) : 0;
  const int end = banded ? std::clamp(p->EndRow, first, h) : h;
  const double R = std::min(w, h) * 0.47619047619047616, cx = w * 0.5, cy = h * 0.5;
  const int ri = int(R), cxi = int(cx), cyi = int(cy);
  // A COLORREF holds red in its low byte; the bytes are turned round to match B, G, R pixels.
  const BYTE colour[3] = {BYTE(p->BackgroundColor >> 16), BYTE(p->BackgroundColor >> 8), BYTE(p->BackgroundColor)};
  for (int y = first; y < end; ++y) {
    const BYTE* s = source->GetScanLine(y);
    BYTE* d = output->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      const BYTE* sp = s + 3 * x;
      BYTE* dp = d + 3 * x;
      double t = 1.0;
      // Pixels at least ri away from the centre both ways are corners and take the background
      // without a square root.
      if (std::abs(x - cxi) < ri || std::abs(y - cyi) < ri) {
        const double d2 = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        // The distance past R is the background's share: at R + 0.25, a background of 200 over a
        // source of 100 gives 125.
        t = d2 >= R + 1 ? 1.0 : d2 - R;
      }
      for (int c = 0; c < 3; ++c)
        dp[c] = t >= 1.0 ? colour[c] : t <= 0 ? sp[c] : BYTE(colour[c] * t + sp[c] * (1 - t));
    }
    if (p->Progress && p->Progress(p->ProgressData, y, h) == 0) return out;
  }
  out = output;
  return out;
}
