/*
 * Removes noise by replacing a sample with a direction-aware median, provided the change stays
 * under a threshold. Radius and strength become a list of four entries, from wide and strict to
 * narrow and tolerant, and entries too wide for the image are dropped before filtering. Grey
 * images are filtered straight from their rows. Colour images pass through a sliding window of
 * YCbCr rows, with separate thresholds for luma and chroma, and are converted back row by row. A
 * cancelled run yields a null handle.
 */
#include "HybridNoiseRemoval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "FilterSupport.h"
#include "YCbCr.h"

namespace {

using filters::Med3;
using filters::Med5;

// Takes a median along each of four lines through the sample (vertical, horizontal and both
// diagonals), then merges them with the centre. Here rows points at the current row, so negative
// indexes reach the rows above it.
template <class T>
T HybridMedianT(const T* const* rows, int x, int y, int width, int height, int r) {
  const T c = rows[0][x];
  // Samples within r of an edge keep their value. This test must come before any neighbour is
  // read, because callers pass windows whose outer rows may not exist.
  if (x < r || x >= width - r || y < r || y >= height - r) return c;
  // Rounded up, so the inner pair is never the centre itself: r = 1 gives 1, r = 5 gives 3.
  const int h = (r + 1) / 2;
  const T v = Med5(c, rows[-r][x], rows[-h][x], rows[h][x], rows[r][x]);
  const T hz = Med5(c, rows[0][x - r], rows[0][x - h], rows[0][x + h], rows[0][x + r]);
  const T d1 = Med5(c, rows[-r][x - r], rows[-h][x - h], rows[h][x + h], rows[r][x + r]);
  const T d2 = Med5(c, rows[-r][x + r], rows[-h][x + h], rows[h][x - h], rows[r][x - r]);
  return Med3(c, Med3(c, d1, v), Med3(c, d2, hz));
}

// One row of a plane through the list: the widest entry whose change stays below its threshold.
template <class T>
void FilterRow(const T* const* rows, int y, int width, int height, const HybridFilterList& list, T* out) {
  for (int x = 0; x < width; ++x) {
    const T v = rows[0][x];
    T result = v;
    for (int k = 0; k < list.count; ++k) {
      if (list.radius[k] == 0) continue;
      const T m = HybridMedianT(rows, x, y, width, height, list.radius[k]);
      // An unchanged median, as near an edge, falls through to the next, narrower entry. With v =
      // 100 and thresholds 33 and 50, a first median of 140 is refused (40) and a second of 130 is
      // taken (30).
      if (m != v && std::abs(int(m) - int(v)) < list.threshold[k]) {
        result = m;
        break;
      }
    }
    out[x] = result;
  }
}

// Largest radius still in the list, or 0 if all were dropped; it sets how many rows around the
// current one are needed.
int Reach(const HybridFilterList& list) {
  int m = 0;
  for (int k = 0; k < list.count; ++k) m = std::max(m, list.radius[k]);
  return m;
}

// Maps step / height into the caller's share of the progress range. With a share of 0.5 to 1.0,
// step 50 of 200 reports 62 out of 100. False means the callback asked to stop.
bool Report(const CFilterParams& p, int step, int height) {
  if (!p.Progress) return true;
  const double f = double(step) / height;
  return p.Progress(p.ProgressData, int((f * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0), 100) != 0;
}

template <class T>
bool FilterGrey(const CDIBHandle& source, const CDIBHandle& output, const HybridFilterList& luma,
                const CFilterParams& p) {
  const int w = source->GetWidth(), h = source->GetHeight(), m = Reach(luma);
  std::vector<const T*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = reinterpret_cast<const T*>(source->GetScanLine(y));
  // Output lags m steps behind, the same step count as in the colour path; the first m steps only
  // report.
  for (int g = 0; g < m + h; ++g) {
    const int y = g - m;
    if (y >= 0) FilterRow(rows.data() + y, y, w, h, luma, reinterpret_cast<T*>(output->GetScanLine(y)));
    if (!Report(p, g, h)) return false;
  }
  return true;
}

// Colour images: rings of 2M + 1 converted rows per plane; the middle slot is the row filtered.
template <class T>
bool FilterColour(const CDIBHandle& source, const CDIBHandle& output, const HybridFilterList& luma,
                  const HybridFilterList& chroma, const CFilterParams& p) {
  const bool wide = sizeof(T) == 2;
  const int w = source->GetWidth(), h = source->GetHeight(), step = wide ? 4 : 3;
  const int m = std::max(Reach(luma), Reach(chroma)), slots = 2 * m + 1;
  // Slots not yet filled hold zeros. They stand for rows above the image, which the edge test
  // keeps from being read.
  std::vector<T> memory(size_t(3) * slots * w, T(0));
  std::vector<T*> ring[3];
  for (int c = 0; c < 3; ++c)
    for (int s = 0; s < slots; ++s) ring[c].push_back(memory.data() + (size_t(c) * slots + s) * w);
  std::vector<T> filtered(size_t(3) * w);
  T* fy = filtered.data();
  T* fcb = fy + w;
  T* fcr = fcb + w;
  std::unique_ptr<RGBToYCbCrTables8> toYCbCr;
  std::unique_ptr<YCbCrToRGBTables8> toRgb;
  if (!wide) toYCbCr = std::make_unique<RGBToYCbCrTables8>(), toRgb = std::make_unique<YCbCrToRGBTables8>();
  auto slot = [&](int c, int s) { return ring[c][size_t(s)]; };
  for (int i = 0; i < m + h; ++i) {
    // Past the last row nothing is converted and the newest slot keeps old data; the edge test
    // again keeps it from being used.
    if (i < h) {
      if constexpr (sizeof(T) == 2)
        RGBToYCbCr16(reinterpret_cast<const WORD*>(source->GetScanLine(i)), slot(0, slots - 1), slot(1, slots - 1),
                     slot(2, slots - 1), w, step);
      else
        RGBToYCbCr8(*toYCbCr, source->GetScanLine(i), slot(0, slots - 1), slot(1, slots - 1), slot(2, slots - 1), w,
                    step);
    }
    // Row i enters the last slot, 2m, so slot m holds row i - m. With m = 2, row 0 is filtered
    // once row 2 has been converted.
    const int o = i - m;
    if (o >= 0) {
      FilterRow(ring[0].data() + m, o, w, h, luma, fy);
      FilterRow(ring[1].data() + m, o, w, h, chroma, fcb);
      FilterRow(ring[2].data() + m, o, w, h, chroma, fcr);
      if constexpr (sizeof(T) == 2)
        YCbCrToRGB16(fy, fcb, fcr, reinterpret_cast<WORD*>(output->GetScanLine(o)), w, step);
      else
        YCbCrToRGB8(*toRgb, fy, fcb, fcr, output->GetScanLine(o), w, step);
    }
    // Moves only the row pointers: each row drops one slot and the oldest buffer becomes the next
    // to be overwritten.
    for (auto& r : ring) std::rotate(r.begin(), r.begin() + 1, r.end());
    if (!Report(p, i, h)) return false;
  }
  return true;
}

}  // namespace

bool CHybridNoiseRemovalParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CHybridNoiseRemovalParams*>(&other);
  return o && Radius == o->Radius && LumaStrength == o->LumaStrength && ChromaStrength == o->ChromaStrength;
}

CHybridNoiseRemoval::CHybridNoiseRemoval() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

// The widest entry reaches Radius / 2 rows, and the extra row covers the fixed entry of radius 1
// when that is larger: Radius 20 gives 11, Radius 1 gives 1.
int32_t CHybridNoiseRemoval::GetBandOverlap(int, const CFilterParams* params) {
  const auto* p = dynamic_cast<const CHybridNoiseRemovalParams*>(params);
  return p && p->Radius > 0 ? p->Radius / 2 + 1 : 0;
}

// Radius 20 and threshold 100 give radii 10, 4, 2, 1 with thresholds 33, 50, 200, 1000. Widest
// must come first, since the row filter stops at the first entry that accepts. Small radii divide
// to 0, which marks an entry as skipped.
HybridFilterList MakeHybridFilterList(int32_t radius, int32_t threshold) {
  HybridFilterList list;
  list.count = 4;
  const int32_t radii[4] = {radius / 2, radius / 5, radius / 9, 1};
  const int32_t thresholds[4] = {threshold / 3, threshold / 2, threshold * 2, threshold * 10};
  for (int k = 0; k < 4; ++k) list.radius[k] = radii[k], list.threshold[k] = thresholds[k];
  return list;
}

namespace {

// trunc(strength x 100 + 0.5) for the sample depth, held within 2^19 either way: beyond it every
// entry already accepts (or, negative, refuses) any change of a 16-bit sample, and the list's
// products stay within 32 bits.
int32_t ThresholdOf(double strength, bool wide) {
  double t = std::trunc(strength * 100 + 0.5);
  // The clamp would let NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(t)) t = 0;
  t = std::clamp(t, -524288.0, 524288.0);
  // Scales an 8-bit threshold to 16-bit samples: strength 0.05 gives 5, or 1280 when wide. The
  // largest value times 10 is 1342177280, which still fits.
  return int32_t(t) * (wide ? 256 : 1);
}

// An entry reaching half the image or more changes no sample of it (every sample lies within its
// radius of an edge); dropped, it holds no rows.
void DropUnreachable(HybridFilterList& list, int width, int height) {
  // With a shorter side of 20, radius 10 leaves no sample 10 away from both edges.
  for (int k = 0; k < list.count; ++k)
    if (int64_t(list.radius[k]) * 2 >= std::min(width, height)) list.radius[k] = 0;
}

}  // namespace

BYTE Median5(BYTE a, BYTE b, BYTE c, BYTE d, BYTE e) { return Med5(a, b, c, d, e); }
WORD Median5(WORD a, WORD b, WORD c, WORD d, WORD e) { return Med5(a, b, c, d, e); }

BYTE HybridMedian(const BYTE* const* rows, int x, int y, int width, int height, int r) {
  return HybridMedianT(rows, x, y, width, height, r);
}
WORD HybridMedian(const WORD* const* rows, int x, int y, int width, int height, int r) {
  return HybridMedianT(rows, x, y, width, height, r);
}

CDIBHandle& CHybridNoiseRemoval::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CHybridNoiseRemovalParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 64) return out;
  // A negative radius has no median; its entries would read rows outside the image.
  if (p->Radius < 0) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const bool wide = bits == 16 || bits == 64;
  const int32_t tl = ThresholdOf(p->LumaStrength, wide), tc = ThresholdOf(p->ChromaStrength, wide);
  HybridFilterList luma = MakeHybridFilterList(p->Radius, tl), chroma = MakeHybridFilterList(p->Radius, tc);
  // Must precede the filtering, which sizes its row window from the radii that remain.
  DropUnreachable(luma, source->GetWidth(), source->GetHeight());
  DropUnreachable(chroma, source->GetWidth(), source->GetHeight());
  bool ok = false;
  switch (bits) {
    case 8: ok = FilterGrey<BYTE>(source, output, luma, *p); break;
    case 16: ok = FilterGrey<WORD>(source, output, luma, *p); break;
    case 24: ok = FilterColour<BYTE>(source, output, luma, chroma, *p); break;
    default: ok = FilterColour<WORD>(source, output, luma, chroma, *p); break;
  }
  // The output is handed over only when complete, so a cancel leaves out released.
  if (ok) out = output;
  return out;
}
