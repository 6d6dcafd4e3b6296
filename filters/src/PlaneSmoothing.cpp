/*
 * Smooths single-channel planes of 8 or 16 bits by three routes: a blended hybrid median, coring
 * of values near mid-level, and a bilateral mean with tabulated weights. Templates hold the
 * arithmetic, and the exported functions only pick the pixel type. Median and bilateral read a
 * window of source around each pixel they write, so source and destination must be different
 * buffers, or later pixels would see smoothed neighbours. Coring looks at one pixel at a time and
 * so works in place. A RangeWeightTable has to be built before WeightedMean is asked for a pixel.
 */
#include "PlaneSmoothing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "FilterSupport.h"

namespace {

using filters::Med3;
using filters::Med5;

// The stride counts bytes, not pixels, hence the detour through BYTE pointers. The size_t product
// keeps the offset in a large plane from overflowing int.
template <class T>
inline const T* Row(const T* plane, int stride, int y) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(plane) + size_t(stride) * y);
}
template <class T>
inline T* Row(T* plane, int stride, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(plane) + size_t(stride) * y);
}

// Takes a median of five along the vertical, the horizontal and both diagonals, each with the
// centre in it, then joins them in pairs. A vertical line of 200 on 100, one pixel wide, gives v =
// 200 and 100 for the rest; the inner medians are 200 and 100, and the result stays 200. A lone
// pixel of 200 gets 100 from all four directions and becomes 100.
template <class T>
T HybridMedian5x5T(const T* plane, int stride, int x, int y, SIZE size) {
  const int w = size.cx, h = size.cy;
  // Positions outside the plane repeat the nearest edge pixel, so border pixels still get full
  // sets of five.
  auto at = [&](int xx, int yy) {
    xx = std::clamp(xx, 0, w - 1);
    yy = std::clamp(yy, 0, h - 1);
    return Row(plane, stride, yy)[xx];
  };
  const T c = at(x, y);
  const T v = Med5(c, at(x, y - 2), at(x, y - 1), at(x, y + 1), at(x, y + 2));
  const T hz = Med5(c, at(x - 2, y), at(x - 1, y), at(x + 1, y), at(x + 2, y));
  const T d1 = Med5(c, at(x - 2, y - 2), at(x - 1, y - 1), at(x + 1, y + 1), at(x + 2, y + 2));
  const T d2 = Med5(c, at(x + 2, y - 2), at(x + 1, y - 1), at(x - 1, y + 1), at(x - 2, y + 2));
  return Med3(c, Med3(c, v, d1), Med3(c, hz, d2));
}

// Mixes each pixel with its hybrid median. Neither buffer passes a stride: both must be laid out
// as PlaneStride computes it for this width.
template <class T>
bool MedianSmoothPlaneT(SIZE size, const T* source, T* destination, double strength, FilterProgressCallback progress,
                        void* data, double lo, double hi) {
  if (size.cx <= 0 || size.cy <= 0 || !source || !destination) return false;
  const int stride = PlaneStride(size.cx, 8 * int(sizeof(T)));
  // The strength becomes a count of 65536ths: 0.5 gives 32768.
  const int64_t s = int64_t(strength * 65536.0 + 0.5);
  const int64_t top = std::numeric_limits<T>::max();
  return filters::ForRows(size.cx, size.cy, progress, data, lo, hi, [&](int y) {
    const T* in = Row(source, stride, y);
    T* out = Row(destination, stride, y);
    for (int x = 0; x < size.cx; ++x) {
      const int64_t m = HybridMedian5x5T(source, stride, x, y, size);
      // The added 32768 is half a unit for rounding. With s = 32768, a pixel of 100 and a median
      // of 110 give 105.5, stored as 105. The products need 64 bits, since 65536 times a 16-bit
      // value exceeds int. The clamp matters when strength lies outside 0 to 1 and the mix
      // overshoots.
      out[x] = T(std::clamp(((65536 - s) * in[x] + s * m + 32768) >> 16, int64_t(0), top));
    }
  });
}

// Treats a pixel as signed detail around mid and pulls it towards mid, with amount as the share of
// the cored value. Mode 0 flattens what lies under the threshold, mode 1 shrinks every deviation
// by it, and the remaining mode attenuates small ones by a parabola.
template <class T>
void CorePlaneT(const CDIBHandle& plane, double threshold, double amount, int mode) {
  const bool wide = sizeof(T) == 2;
  const int mid = wide ? 32767 : 127;
  int T0 = int(threshold + 0.5);
  // The threshold is given in 8-bit steps, so 3 becomes 768 for 16-bit planes.
  if (wide) T0 <<= 8;
  const int w = plane->GetWidth(), h = plane->GetHeight();
  const double r = amount;
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    T* row = reinterpret_cast<T*>(plane->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const int b = row[x], e = b - mid, f = std::abs(e);
      if (mode == 0) {
        if (f < T0) row[x] = T((1 - r) * b + r * mid);
      } else if (mode == 1) {
        // The limits at 0 stop a small deviation from changing sign. With T0 = 4 and mid = 127, a
        // pixel of 133 shrinks to 129, while 124 lands on 127 and not beyond it.
        const int shrunk = e < 0 ? std::min(e + T0, 0) : e > 0 ? std::max(e - T0, 0) : 0;
        row[x] = T((mid + shrunk) * r + (1 - r) * b);
      } else if (f < T0) {
        // The deviation becomes e * e / T0, rounded, which meets the untouched values smoothly at
        // T0. With T0 = 4, a deviation of 3 becomes 2 and a deviation of 1 becomes 0. A threshold
        // that rounds to 0 can't cause a division by zero, because f < 0 is never true.
        const int g = int((int64_t(e) * e + (T0 >> 1)) / T0);
        const int cored = e < 0 ? mid - g : mid + g;
        row[x] = T((1 - r) * b + cored * r);
      }
    }
  }
}

// Builds one weight table and one mask for the whole plane, then has WeightedMean compute each
// pixel and blends it with the source. A positive spatialScale selects weights that also fall with
// distance; otherwise the value difference alone decides.
template <class T>
bool BilateralT(SIZE size, const T* source, T* destination, double blend, double rangeScale, double spatialScale,
                int32_t radius, int32_t centreWeight, FilterProgressCallback progress, void* data, double lo,
                double hi) {
  if (size.cx <= 0 || size.cy <= 0 || !source || !destination || radius < 0) return false;
  const bool wide = sizeof(T) == 2;
  const int stride = PlaneStride(size.cx, 8 * int(sizeof(T)));
  const int64_t s = int64_t(blend * 65536.0 + 0.5);
  const int64_t top = std::numeric_limits<T>::max();
  RangeWeightTable table(wide ? 65535 : 255);
  const double used = wide ? rangeScale * 256.0 : rangeScale;
  if (spatialScale > 0)
    table.BuildGaussianJoint(12, 2.718281828459045, used * 0.5, 2 * spatialScale, radius);
  else
    table.BuildCauchy(12, used);
  const int side = 2 * radius + 1;
  std::vector<int32_t> mask(size_t(side) * side, 0);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (std::sqrt(double(dx * dx + dy * dy)) <= radius) mask[size_t(dy + radius) * side + dx + radius] = 1;
  // WeightedMean only tests mask entries for zero: 0 leaves the centre out of its own mean, and
  // any other value lets it in.
  mask[size_t(radius) * side + radius] = centreWeight;
  return filters::ForRows(size.cx, size.cy, progress, data, lo, hi, [&](int y) {
    const T* in = Row(source, stride, y);
    T* out = Row(destination, stride, y);
    for (int x = 0; x < size.cx; ++x) {
      const int64_t m = table.WeightedMean(source, stride, x, y, size, radius, mask.data());
      // At full blend the mean is stored directly; a weighted mean of pixels can't leave their
      // range, so no clamp is needed.
      out[x] = s == 65536 ? T(m) : T(std::clamp(((65536 - s) * in[x] + s * m + 32768) >> 16, int64_t(0), top));
    }
  });
}

// A weight as an integer; out-of-range and undefined values are held to the int range.
int32_t Weight(double v) {
  // The negated test also catches NaN, for which v > 0 is false.
  if (!(v > 0)) return 0;
  return v >= 2147483647.0 ? 2147483647 : int32_t(v);
}

}  // namespace

// Bytes per row, rounded up to a multiple of four as DIB rows require. Five pixels take 8 bytes at
// 8 bits and 12 bytes at 16 bits.
int PlaneStride(int width, int bits) { return ((width * bits + 31) >> 3) & ~3; }

BYTE HybridMedian5x5(const BYTE* plane, int stride, int x, int y, SIZE size) {
  return HybridMedian5x5T(plane, stride, x, y, size);
}
WORD HybridMedian5x5(const WORD* plane, int stride, int x, int y, SIZE size) {
  return HybridMedian5x5T(plane, stride, x, y, size);
}

bool MedianSmoothPlane8(SIZE size, const BYTE* source, BYTE* destination, double strength,
                        FilterProgressCallback progress, void* data, double lo, double hi) {
  return MedianSmoothPlaneT(size, source, destination, strength, progress, data, lo, hi);
}
bool MedianSmoothPlane16(SIZE size, const WORD* source, WORD* destination, double strength,
                         FilterProgressCallback progress, void* data, double lo, double hi) {
  return MedianSmoothPlaneT(size, source, destination, strength, progress, data, lo, hi);
}

// Changes the plane in place. A threshold or amount that is zero, negative or NaN leaves it as it
// is, and so do an unknown mode and other bit depths.
void CorePlaneDetail(const CDIBHandle& plane, double threshold, double amount, int mode) {
  if (plane.IsNull() || !(threshold > 0) || !(amount > 0) || mode < 0 || mode > 2) return;
  if (plane->GetBitCount() == 8)
    CorePlaneT<BYTE>(plane, threshold, amount, mode);
  else if (plane->GetBitCount() == 16)
    CorePlaneT<WORD>(plane, threshold, amount, mode);
}

// Differences run from -maxValue to maxValue and are stored shifted by maxValue: 511 entries for 8
// bits, 131071 for 16.
RangeWeightTable::RangeWeightTable(int32_t maxValue) : max(maxValue), range(size_t(2 * maxValue + 1), 0) {}

void RangeWeightTable::Release() {
  range = {};
  joint = {};
}

// Fills the range table with a Lorentz curve that drops to half its height where |u| is half the
// scale. With 12 fraction bits and scale 1, the weight is 2607 at difference 0 and 1303 near u =
// 0.5. The height needs no normalising, since WeightedMean divides by the sum of weights.
void RangeWeightTable::BuildCauchy(int fractionBits, double scale) {
  mode = 0;
  const double pi = 3.14159265358979323846, unit = std::ldexp(1.0, fractionBits);
  for (int d = -max; d <= max; ++d) {
    const double u = double(d) / max, denominator = pi * u * u + pi / 4 * scale * scale;
    // A scale of 0 is the limit of a spike at 0: no neighbour weighs anything, the centre stays.
    range[size_t(d + max)] = denominator > 0 ? Weight(scale / denominator * 0.5 * unit) : 0;
  }
}

// Stores a full difference table for each pair of absolute offsets; the other quadrants share them
// by symmetry. Memory grows with (r + 1) squared: radius 2 at 16 bits takes 9 * 131071 entries.
// WeightedMean must not be called with a window wider than the radius given here.
void RangeWeightTable::BuildGaussianJoint(int fractionBits, double base, double rangeSigma, double spatialSigma,
                                          int32_t r) {
  mode = 1;
  radius = std::max(r, 0);
  // The lower bounds keep zero or negative sigmas from dividing by zero; such a sigma gives an
  // extremely narrow curve.
  const double sr = std::max(rangeSigma, 0.000001), ss = std::max(spatialSigma, 0.000001);
  const double reach = std::max(radius, 1), unit = std::ldexp(1.0, fractionBits);
  const size_t n = size_t(2 * max + 1);
  joint.assign(size_t(radius + 1) * (radius + 1) * n, 0);
  for (int dy = 0; dy <= radius; ++dy)
    for (int dx = 0; dx <= radius; ++dx) {
      int32_t* t = joint.data() + (size_t(dy) * (radius + 1) + dx) * n;
      // Distance is measured relative to the radius. With radius 2, spatialSigma 1 and an offset
      // of two columns, this is 4 / 8 = 0.5; base e then gives 0.607, or 2484 in 12-bit fixed
      // point for equal pixels.
      const double spatial = double(dy * dy + dx * dx) / (2 * ss * ss * reach * reach);
      for (int d = -max; d <= max; ++d) {
        const double u = double(d) / max;
        t[d + max] = Weight(std::pow(base, -spatial - u * u / (sr * sr)) * unit);
      }
    }
}

// Averages the neighbours that the mask admits, weighted by how close their values are to the
// centre's. Neighbours outside the plane are skipped, not repeated as in the median, so border
// pixels average fewer samples.
template <class T>
T RangeWeightTable::WeightedMean(const T* plane, int stride, int x, int y, SIZE size, int q,
                                 const int32_t* mask) const {
  const int c = Row(plane, stride, y)[x], side = 2 * q + 1;
  const size_t n = size_t(2 * max + 1);
  uint64_t W = 0, N = 0;
  for (int dy = -q; dy <= q; ++dy) {
    const int yy = y + dy;
    if (yy < 0 || yy >= size.cy) continue;
    const T* row = Row(plane, stride, yy);
    // Points at the middle of the mask row, so that m[dx] is valid for negative dx as well.
    const int32_t* m = mask + size_t(dy + q) * side + q;
    const int32_t* t = range.data();
    for (int dx = -q; dx <= q; ++dx) {
      const int xx = x + dx;
      if (xx < 0 || xx >= size.cx || m[dx] == 0) continue;
      const int v = row[xx];
      if (mode == 1) t = joint.data() + (size_t(std::abs(dy)) * (radius + 1) + std::abs(dx)) * n;
      // The index stays inside the table only while pixels don't exceed max, so the table must be
      // built for the plane's own depth.
      const uint64_t weight = uint32_t(t[c - v + max]);
      W += weight;
      // A weight is below 2^31 and a pixel below 2^16, so a 64-bit sum has room for 131072
      // neighbours.
      N += weight * uint64_t(v);
    }
  }
  // Without any weight the centre is kept, which also avoids dividing by zero. W / 2 rounds to
  // nearest.
  return W == 0 ? T(c) : T((N + W / 2) / W);
}

// The template body is in a source file, so other translation units can link only against the
// pixel types instantiated here.
template BYTE RangeWeightTable::WeightedMean(const BYTE*, int, int, int, SIZE, int, const int32_t*) const;
template WORD RangeWeightTable::WeightedMean(const WORD*, int, int, int, SIZE, int, const int32_t*) const;

bool BilateralSmoothPlane(SIZE size, const BYTE* source, BYTE* destination, double blend, double rangeScale,
                          double spatialScale, int32_t radius, int32_t centreWeight, FilterProgressCallback progress,
                          void* data, double lo, double hi) {
  return BilateralT(size, source, destination, blend, rangeScale, spatialScale, radius, centreWeight, progress, data,
                    lo, hi);
}
bool BilateralSmoothPlane(SIZE size, const WORD* source, WORD* destination, double blend, double rangeScale,
                          double spatialScale, int32_t radius, int32_t centreWeight, FilterProgressCallback progress,
                          void* data, double lo, double hi) {
  return BilateralT(size, source, destination, blend, rangeScale, spatialScale, radius, centreWeight, progress, data,
                    lo, hi);
}
