// The row kernels of the level-map passes: box means along a row and down column blocks, the
// multistage median of box means along a row, and the channel minimum and maximum of 24-bit rows.
// Each has a portable form and an AVX2 form chosen at run time (filters::UseAvx2); both give the
// same bytes, since every result is an exact integer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DibTypes.h"

namespace locallevels {

// The divisions of box means of half-width e: a complete window of n = 2e + 1 samples gives
// (sum + e + 1) / n (the sample itself when e = 0), a clipped one sum / count.
struct BoxDivision {
  explicit BoxDivision(int e);
  // The mean of `count` samples summing to `sum`.
  uint32_t Mean(uint32_t sum, int count) const {
    if (count == n) return e == 0 ? sum : (sum + uint32_t(e) + 1) / uint32_t(n);
    return sum / uint32_t(count);
  }
  int e, n;
  // Complete windows in 16 bits (e > 0 and 255 n + e + 1 below 2^16): (sum + e + 1) / n is
  // ((sum + e + 1) x magic) >> (16 + shift) for every sum of n bytes.
  bool narrow = false;
  uint16_t magic = 0;
  int shift = 0;
};

// out[x] = the box mean of in[x - e .. x + e] clipped to the row.
void BoxMeanRow(const BYTE* in, BYTE* out, int width, const BoxDivision& d);

// Running sums down columns x0 .. x1 - 1 of row means (16-bit when the division is narrow).
class CColumnSums {
 public:
  CColumnSums(const BoxDivision& d, int x0, int x1);
  // Adds a row (pointing at column 0).
  void Add(const BYTE* row);
  // Writes the means of the current sums, windows of `count` rows, into out[x0 .. x1 - 1], then
  // adds `enter` and takes away `leave` (either may be null).
  void Step(BYTE* out, int count, const BYTE* enter, const BYTE* leave);

 private:
  const BoxDivision& m_d;
  int m_x0, m_x1;
  std::vector<uint32_t> m_wide;
  std::vector<uint16_t> m_narrow;
};

// The number of samples of the window of half-width e at `at`, clipped to 0 .. length - 1.
inline int WindowCount(int at, int e, int length) { return std::min(at + e, length - 1) - std::max(at - e, 0) + 1; }

// Box means down columns x0 .. x1 - 1 of a plane of `height` rows `stride` bytes apart, from the
// row means `in` into `out`.
void BoxMeanColumns(const BYTE* in, BYTE* out, size_t stride, int height, int x0, int x1, const BoxDivision& d);

// The multistage median of one row: the pixel `v`, the box means of its row `my` and of the rows
// `mn` (north) and `ms` (south) at distance r, their west and east columns clipped to the row.
void MedianOfMeansRow(const BYTE* v, const BYTE* mn, const BYTE* my, const BYTE* ms, BYTE* out, int width, int r);

// One row y of the weighted pass: for every pixel, the mean of the box means M (rows `stride`
// apart, `height` rows) sampled every `step` rows and columns from -r to r about it (cut at the
// plane's edges), each weighted by table[256 + sample - pixel], with the pixel itself weighted
// `centre`; rounded. `maxWeight` is the table's largest entry.
void WeightedRow(const BYTE* in, BYTE* out, const BYTE* M, size_t stride, int width, int height, int y, int r,
                 int step, const uint32_t* table, uint32_t maxWeight, uint64_t centre);

// The minimum and maximum of B, G, R of every pixel of a row of `step` bytes per pixel (3 or 4);
// either output may be null.
void ChannelMinMaxRow(const BYTE* row, int width, int step, BYTE* minimum, BYTE* maximum);

}  // namespace locallevels
