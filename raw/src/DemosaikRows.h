// The per-row steps of the Bayer demosaic, shared by the pass pipeline of CDemosaik and by the
// split-band route: each step works on one stored row of a working image of four 16-bit channels
// per pixel (channel index = colour code) and on the two colour-difference planes (green - red,
// green - blue), which are either two arrays of their own or the members of interleaved pairs.
#pragma once

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FilterParams.h"
#include "windows.h"

namespace raw {

// Indices of CDemosaikParams::Settings.
enum { kPattern, kPatternMode, kMethod, kRowDuplication, kColumnDuplication, kColourCount };

// Colour code of the photosite at stored row r, column c of a CFA pattern word (8 rows x 2 columns).
inline int CfaColour(uint32_t pattern, int r, int c) {
  return int((pattern >> ((((r << 1) & 14) + (c & 1)) << 1)) & 3);
}

inline int Clamp16(int64_t v) { return v < 0 ? 0 : (v > 65535 ? 65535 : int(v)); }

// A float sample rounded to the nearest (ties to even) and kept inside 0 .. 65535; a NaN gives 0.
int RoundClamp16(float v);

class CDemosaikRows {
 public:
  WORD** Rows = nullptr;  // stored rows, Rows[r] points at pixel 0 of row r
  int Width = 0;
  int Height = 0;
  uint32_t Pattern = 0;
  // The planes by rows: row r's entry for column c at PlaneRows0[r][c x PlaneStride].
  int32_t* const* PlaneRows0 = nullptr;  // green - red
  int32_t* const* PlaneRows2 = nullptr;  // green - blue
  int PlaneStride = 1;                   // 1 for two planes, 2 for interleaved pairs
  // The split-band variant: code-3 sites are greens (copied into channel 1, interpolated at like
  // code-1 sites, counted as greens at the border) and the forward balance keeps channel 3.
  bool CodeThreeIsGreen = false;
  float Forward[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float Inverse[4] = {1.0f, 1.0f, 1.0f, 1.0f};

  // h = 1 / max(m0, m1, m2); forward fk = h mk and inverse 1 / fk, all in single precision.
  void SetMultipliers(const double multipliers[4]);

  void BalanceRow(int r) const;
  void InverseBalanceRow(int r) const;
  void InterpolateGreenRow(int r) const;
  void RedAtBlueBlueAtRedRow(int r) const;
  void RedAndBlueAtGreenRow(int r) const;
  void EnhanceGreenRow(int r) const;
  // Clamps each difference into the range of its four line medians and applies both.
  void DirectionalMedianRow(int r) const;
  // The 5 x 5 median by two sliding histograms of 131,072 bins (bin = difference + 65535), which
  // are all zero before and after the row.
  void HistogramMedianRow(int r, int32_t* bins0, int32_t* bins2) const;
  // The same medians by min / max networks eight columns at a time, where SiteLanesFit; scratch
  // holds ten rows of Width entries.
  void SortedMedianRow(int r, int32_t* scratch) const;
  // Whether the interpolation steps and the 5 x 5 median run eight sites at a time in AVX2 (the
  // same results): two planes of their own and the processor's AVX2.
  bool SiteLanesFit() const;
  // In-place a x a median of the pairs over columns a + 2 .. width - a - 3 (later windows see
  // the values already filtered).
  void TrueMedianRow(int r, int a) const;
  void ApplyDifferencesRow(int r) const;
  // The three outermost rows (of the image at the top, of the band `end` at the bottom) and columns:
  // missing colours from the 3 x 3 neighbourhood's own samples.
  void InterpolateBorderRow(int r, int end) const;

  // The bin holding the 13th smallest of 25 counted values: `level` and `below` (the count of
  // values in bins under `level`) come in as the last answer and go out updated.
  static void SeekMedian(const int32_t* bins, int& level, int& below);

 private:
  WORD* Px(int r, int c) const { return Rows[r] + size_t(c) * 4; }
  int Code(int r, int c) const { return CfaColour(Pattern, r, c); }
  int Own(int r, int c) const { return Px(r, c)[Code(r, c)]; }
  int32_t& D0(int r, int c) const { return PlaneRows0[r][size_t(c) * PlaneStride]; }
  int32_t& D2(int r, int c) const { return PlaneRows2[r][size_t(c) * PlaneStride]; }
  int32_t& D(int k, int r, int c) const { return k == 0 ? D0(r, c) : D2(r, c); }
  void ApplyPixel(int r, int c, int d0, int d2) const;
};

// The row table of a plane stored row after row from `base`, `stride` entries a column.
std::vector<int32_t*> PlaneRowTable(int32_t* base, int width, int height, int stride);

// One pass over rows first .. end - 1 on the default OpenMP team in static blocks. After each of its
// rows thread 0 reports round(((finished + offset) / total x (slice) + start) x 100) of 100, where
// finished counts the rows of every worker; a 0 answer stops the pass. False when stopped. Small
// images run on the calling thread alone (the same results without waking a team).
template <class RowStep>
bool ForPassRows(const CFilterParams& p, int first, int end, int width, int offset, int total, RowStep&& step) {
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
#pragma omp parallel for schedule(static) if (int64_t(end - first) * width >= (int64_t(1) << 16))
  for (int r = first; r < end; ++r) {
    if (stop.load(std::memory_order_relaxed)) continue;
    step(r);
    const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
    if (p.Progress && omp_get_thread_num() == 0) {
      const double share = double(done + offset) / total;
      const auto percent = int32_t(std::round((share * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0));
      if (p.Progress(p.ProgressData, percent, 100) == 0) stop.store(true, std::memory_order_relaxed);
    }
  }
  return !stop.load();
}

// The same pass on the calling thread alone, reporting trunc(((r + offset) / total x (slice) +
// start) x 100) after each row r.
template <class RowStep>
bool ForPlainRows(const CFilterParams& p, int first, int end, int offset, int total, RowStep&& step) {
  for (int r = first; r < end; ++r) {
    step(r);
    if (p.Progress) {
      const double share = double(r + offset) / total;
      const auto percent = int32_t((share * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0);
      if (p.Progress(p.ProgressData, percent, 100) == 0) return false;
    }
  }
  return true;
}

}  // namespace raw
