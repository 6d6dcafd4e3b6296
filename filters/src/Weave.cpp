/*
 * Redraws a 24-bit picture as woven ribbons with a plain colour in the gaps. Run derives ribbon
 * and gap widths from the picture's shorter side, then decides for each pixel whether the upright
 * ribbon, the level one or the gap shows. Source pixels keep their place and are only darkened
 * towards the edges where their ribbon dives under another, using a table indexed by the result of
 * DistanceToEdges. `out` is set only at the end, so a cancelled run returns it empty.
 */
#include "Weave.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "FilterSupport.h"

namespace {

// Distance from v to the nearest member of {a + 2Pm} and {b + 2Pm}, m >= 0.
int DistanceToEdges(int v, int a, int b, int period) {
  // Past `start`, v lies between two members one period apart, and the closer one counts.
  auto nearest = [&](int start) {
    if (v <= start) return start - v;
    const int m = (v - start) / period;
    const int below = start + m * period;
    return std::min(v - below, below + period - v);
  };
  return std::min(nearest(a), nearest(b));
}

}  // namespace

bool CWeaveParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CWeaveParams*>(&other);
  return o && RibbonWidth == o->RibbonWidth && GapWidth == o->GapWidth && GapColor == o->GapColor;
}

CDIBHandle& CWeave::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CWeaveParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const int W = source->GetWidth(), H = source->GetHeight();
  const BYTE gap[3] = {GetBValue(p->GapColor), GetGValue(p->GapColor), GetRValue(p->GapColor)};
  // For 1000 x 800 pixels, RibbonWidth 100 and GapWidth 10 give rw = 80, g0 = 3 made even to 4,
  // and P = 84. If rw comes out as 0, the whole output is gap colour.
  const int rw = int(std::min(W, H) * double(p->RibbonWidth) * 0.001);
  int g0 = int(p->GapWidth * (rw * 0.004));
  if (g0 > 0 && g0 % 2 == 1) ++g0;
  const int gw = std::max(2, g0), hv = int(rw * 0.5), P = rw + gw;
  // The darkening at each distance from an edge that crosses over a ribbon.
  std::vector<int> shade(size_t(std::max(hv, 0)));
  // Falls off steeply: -204 at the edge, -18 halfway to `hv`.
  for (int d = 0; d < hv; ++d)
    shade[size_t(d)] = int(std::pow(0.3, 4.0 - (1.0 - double(d) / hv) * 4.0) * 0.8 * -255.0);
  for (int y = 0; y < H; ++y) {
    BYTE* d = output->GetScanLine(y);
    const BYTE* s = source->GetScanLine(y);
    const int k = rw > 0 ? y / P : 0;
    const bool ribbonRow = rw > 0 && y % P < rw;
    for (int x = 0; x < W; ++x) {
      const int j = rw > 0 ? x / P : 0;
      const bool ribbonColumn = rw > 0 && x % P < rw;
      bool vertical;
      if (ribbonRow && ribbonColumn)
        vertical = (k + j) % 2 == 0;
      else if (ribbonRow)
        vertical = false;
      else if (ribbonColumn)
        vertical = true;
      else {
        d[x * 3] = gap[0], d[x * 3 + 1] = gap[1], d[x * 3 + 2] = gap[2];
        continue;
      }
      // Vertical ribbon j dives under the odd horizontal ribbons when j is even, under the even
      // ones when j is odd; horizontal ribbons alike.
      const bool even = (vertical ? j : k + 1) % 2 == 0;
      // With rw = 80 and P = 84, upright ribbon 0 dives under level ribbon 1, whose edges are 84
      // and 164. At y = 60 the distance is 24, which darkens by 11.
      const int distance = even ? DistanceToEdges(vertical ? y : x, P, P + rw, 2 * P)
                                : DistanceToEdges(vertical ? y : x, rw, 2 * P, 2 * P);
      const int offset = distance < hv ? shade[size_t(distance)] : 0;
      for (int c = 0; c < 3; ++c) d[x * 3 + c] = filters::ClampByte(s[x * 3 + c] + offset);
    }
    if (p->Progress && p->Progress(p->ProgressData, y, H) == 0) return out;
  }
  out = output;
  return out;
}
