/*
 * Gives an oil-paint look to uncompressed 24-bit images: each pixel becomes the mean colour of
 * those neighbours that fall in the window's most common brightness bin. Run first builds a
 * brightness plane, then scans each window twice, once to find the bin and once to average it, and
 * Boost may finally shift the strongest channel.
 */
#include "OilPaint.h"

#include <algorithm>
#include <vector>

#include "FilterSupport.h"

namespace {

// The colour boost of one average, in 8-bit arithmetic (the sum wraps).
void Boost(int e, BYTE& B, BYTE& G, BYTE& R) {
  const bool brighten = e > 0, darken = e < 0;
  // Brightening acts on values below low, darkening on values above high. The tighter limits are
  // tried first and give the larger step: with e = 3, blue 130 becomes 160, but blue 150 only 165.
  auto first = [&](int v, int low, int high) { return (v < low && brighten) || (v > high && darken); };
  // Only one channel changes. Blue must exceed both others; a tie of blue and red above green goes
  // to red, and grey goes to green.
  if (B > R && B > G) {
    if (first(B, 140, 100))
      B = BYTE(B + 10 * e);
    else if (first(B, 180, 60))
      B = BYTE(B + 5 * e);
  } else if (R > G) {
    if (first(R, 140, 100))
      R = BYTE(R + 6 * e);
    else if (first(R, 180, 60))
      R = BYTE(R + 3 * e);
  } else {
    if (first(G, 140, 100))
      G = BYTE(G + 3 * e);
    else if (first(G, 180, 60))
      G = BYTE(G + e);
  }
}

}  // namespace

bool COilPaintParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const COilPaintParams*>(&other);
  return o && Radius == o->Radius && Levels == o->Levels && Boost == o->Boost;
}

// A window reaches Radius rows up and down, so a band needs that many rows of its neighbours.
int32_t COilPaint::GetBandOverlap(int, const CFilterParams* params) {
  const auto* p = dynamic_cast<const COilPaintParams*>(params);
  return p ? std::max(0, p->Radius) : 0;
}

CDIBHandle& COilPaint::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<COilPaintParams>(params);
  if (source.IsNull() || !p || !source->GetHeader()) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetHeader()->bmiHeader.biCompression != BI_RGB || source->GetBitCount() != 24) return out;
  // Levels is rounded up to a power of two: 20 gives shift 3 and bins 0 to 31. Above 255 it acts
  // as 8. The histogram is cleared and searched up to top inclusive, which covers the highest bin,
  // 255 >> shift.
  const int levels = p->Levels;
  int shift, top;
  if (levels <= 2) shift = 7, top = 2;
  else if (levels <= 4) shift = 6, top = 4;
  else if (levels <= 8) shift = 5, top = 8;
  else if (levels <= 16) shift = 4, top = 16;
  else if (levels <= 32) shift = 3, top = 32;
  else if (levels <= 64) shift = 2, top = 64;
  else if (levels <= 128) shift = 1, top = 128;
  else if (levels <= 255) shift = 0, top = 255;
  else shift = 5, top = 8;
  const int w = source->GetWidth(), h = source->GetHeight(), radius = std::max(0, p->Radius);
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  std::vector<BYTE> lum(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const BYTE* s = source->GetScanLine(y);
    // The weights add up to 8, so the result fits a byte: B = 40, G = 100, R = 200 gives 940 >> 3
    // = 117.
    for (int x = 0; x < w; ++x)
      lum[size_t(y) * w + x] = BYTE((2 * s[x * 3 + 2] + 5 * s[x * 3 + 1] + s[x * 3]) >> 3);
  }
  int histogram[256];
  for (int i = 0; i < h; ++i) {
    BYTE* d = output->GetScanLine(i);
    const int y0 = std::max(0, i - radius), y1 = std::min(h - 1, i + radius);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
      std::fill(histogram, histogram + top + 1, 0);
      for (int y = y0; y <= y1; ++y)
        for (int c = x0; c <= x1; ++c) ++histogram[lum[size_t(y) * w + c] >> shift];
      // On a tie the darkest bin wins, since a later one must be strictly larger.
      int mode = 0;
      for (int b = 1; b <= top; ++b)
        if (histogram[b] > histogram[mode]) mode = b;
      int sums[3] = {0, 0, 0}, count = 0;
      for (int y = y0; y <= y1; ++y) {
        const BYTE* s = source->GetScanLine(y);
        for (int c = x0; c <= x1; ++c)
          if ((lum[size_t(y) * w + c] >> shift) == mode) {
            sums[0] += s[c * 3], sums[1] += s[c * 3 + 1], sums[2] += s[c * 3 + 2];
            ++count;
          }
      }
      // count is at least 1: the window holds its own pixel, so the winning bin is not empty.
      BYTE B = BYTE(sums[0] / count), G = BYTE(sums[1] / count), R = BYTE(sums[2] / count);
      if (p->Boost) Boost(p->Boost, B, G, R);
      d[x * 3] = B, d[x * 3 + 1] = G, d[x * 3 + 2] = R;
    }
    // On a cancel the caller gets the released handle, not a half-painted image.
    if (p->Progress && p->Progress(p->ProgressData, i, h) == 0) return out;
  }
  out = output;
  return out;
}
