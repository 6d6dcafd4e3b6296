/*
 * Resizes 24-bit and 64-bit images. ResampleHighQuality checks its input, builds the shared weight
 * tables once and picks a scale pass: CubicPass when both sides keep more than two thirds of their
 * size, AreaPass for stronger reductions. When no side shrinks, RefinePass then goes over the
 * destination, reads the source samples again and rewrites the channels that lie on edges, so it
 * needs the finished cubic result beneath it. The passes work out their taps per column and row,
 * share the work among OpenMP threads and stop early through RowProgress. The 24-bit path mostly
 * uses fixed-point weights x 1024, the 64-bit path floating point.
 */
#include "ResampleHighQuality.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "FilterSupport.h"

namespace {


// Kernel values in steps of 1/256 sample, as fixed point x 1024 and as float. The Lanczos table
// ends at 737 / 256 = 2.88, so larger distances count as 0 although the kernel runs to 3; the 512
// cubic entries cover 0 up to 2.
struct HQTables {
  int32_t lanczos[738];
  float lanczosF[738];
  int32_t catmullRom[512];
  float catmullRomF[512];
  int32_t logarithm[256];
};

// Written once by BuildHQTables and only read afterwards, so the worker threads need no lock.
HQTables g_tables;
std::once_flag g_tablesOnce;

// The Keys cubic with a = -0.5 (Catmull-Rom).
float Keys(float t) {
  if (t < 1.0f) return (1.5f * t - 2.5f) * t * t + 1.0f;
  if (t < 2.0f) return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
  return 0.0f;
}

// The scale pass's cubic of sharpness s (Mitchell-Netravali with B = 1 - 2s/3, C = s/3).
float SharpCubic(float t, float s) {
  // s = 0 gives the smooth cubic B-spline (centre weight 2/3), s = 1.5 gives Catmull-Rom (centre
  // weight 1) with negative outer lobes. At whole-sample spacing the weights add up to 1 for any
  // s, so CubicPass need not divide by their sum. t is a distance and must not be negative.
  const float s3 = s * 0.33333334f;
  const float c0 = 2.0f * s3 * 0.33333334f + 0.6666667f;
  if (t < 1.0f) return (2.0f * s3 + 0.5f) * t * t * t - (3.0f * s3 + 1.0f) * t * t + c0;
  if (t < 2.0f)
    return ((-4.0f * s3 - 1.0f) * 0.16666667f) * t * t * t + (3.0f * s3 + 1.0f) * t * t + (-4.0f * s3 - 2.0f) * t +
           2.0f * c0;
  return 0.0f;
}

// The bell (quadratic B-spline) of the refinement, in double precision.
double Bell(double d) {
  // The two pieces meet at d = 0.5 with the value 0.5, and samples one step apart add up to 1: a
  // position right on a sample weighs its neighbourhood 0.125, 0.75, 0.125.
  d = std::fabs(d);
  if (d < 0.5) return 0.75 - d * d;
  if (d < 1.5) return 0.5 * (1.5 - d) * (1.5 - d);
  return 0.0;
}

// Truncates the distance to a table step. The bounds test gives distances past the table the
// weight 0: 2.75 reads entry 704, while 2.9 makes index 742 and returns 0. The tables must have
// been built first.
int32_t LanczosInt(float d) {
  const int i = int(d * 256.0f);
  return i >= 0 && i <= 737 ? g_tables.lanczos[i] : 0;
}
float LanczosFloat(float d) {
  const int i = int(d * 256.0f);
  return i >= 0 && i <= 737 ? g_tables.lanczosF[i] : 0.0f;
}

// The nearest source index of a position: halves rounded up, held to the image.
int Nearest(float position, int n) { return std::clamp(int(std::floor(position + 0.5f)), 0, n - 1); }

// Pixel layout by sample type: uint8_t for 24-bit images, uint16_t for 64-bit ones. The scale
// passes compute the first three samples of a pixel and store 0 in the fourth where there is one.
template <class T>
struct Samples {
  static constexpr bool kWide = sizeof(T) == 2;
  static constexpr int kStep = kWide ? 4 : 3;  // samples per pixel
  static constexpr int kMax = kWide ? 65535 : 255;
};

template <class T>
const T* RowOf(const CDIB* dib, int y) {
  return reinterpret_cast<const T*>(dib->GetScanLine(y));
}
template <class T>
T* RowOf(CDIB* dib, int y) {
  return reinterpret_cast<T*>(dib->GetScanLine(y));
}

// Progress of the row loops: rows done, reported by thread 0; a 0 answer stops the workers.
struct RowProgress {
  FilterProgressCallback progress;
  void* data;
  // A report is base + scale * rows out of total, which lets two passes share one count. With 100
  // destination rows the scale pass reports up to 100 of 500 and the refinement goes on from 100
  // to 500.
  int32_t base, scale, total;
  std::atomic<int> done{0};
  // Cleared on cancel. The loops test it and skip their remaining iterations, because an OpenMP
  // loop cannot be left with break.
  std::atomic<bool> running{true};
  void Row() { Parts(1, 1); }
  // `count` more of the rows' `parts` parts each (pieces of rows cut into column groups).
  void Parts(int count, int parts) {
    // The counter holds parts, so the division gives whole rows: with 4 column groups, 10 finished
    // parts report 2 rows. A pass must therefore use the same `parts` throughout.
    const int n = done.fetch_add(count) + count;
    // Thread 0 is the one that entered the parallel region, so a pass calls back on its caller's
    // thread and never on two at once. The last rows may be finished by another thread and then go
    // unreported.
    if (progress && omp_get_thread_num() == 0 && progress(data, base + scale * (n / parts), total) == 0)
      running = false;
  }
};

// ---- the cubic mode of the scale pass ----

struct CubicTaps {
  // Five taps suffice: the nearest sample is at most half a step away, so one three steps off is
  // at least 2.5 away, past the cubic's reach of 2.
  int index[5];
  int32_t weight[5];
  float weightF[5];
};

// Position 2.25 gives X = 2 and the distances 0.25, 1.25, 0.75, 2.25, 1.75 for samples 2, 1, 3, 0,
// 4. Distances are taken before the indices are clamped, so at a border the edge sample stands in
// for the outside one with that one's weight, and the total weight is kept.
CubicTaps MakeCubicTaps(float position, int n, float s) {
  const int X = Nearest(position, n);
  const float d0 = std::fabs(position - float(X)), d1 = std::fabs(position - float(X - 1)),
              d2 = std::fabs(position - float(X + 1));
  const float d[5] = {d0, d1, d2, d1 + 1.0f, d2 + 1.0f};
  const int offset[5] = {0, -1, 1, -2, 2};
  CubicTaps t;
  for (int k = 0; k < 5; ++k) {
    t.index[k] = std::clamp(X + offset[k], 0, n - 1);
    const float v = SharpCubic(d[k], s);
    t.weightF[k] = v;
    t.weight[k] = int32_t(v * 1024.0f + 0.5f);
  }
  return t;
}

template <class T>
bool CubicPass(const CDIB* source, CDIB* dest, float s, RowProgress& progress) {
  const int sw = source->GetWidth(), sh = source->GetHeight(), dw = dest->GetWidth(), dh = dest->GetHeight();
  const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
  std::vector<CubicTaps> columns(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
  // Maps pixel centres to pixel centres: enlarging 8 columns to 16 gives sx = 0.5 and the
  // positions -0.25, 0.25, 0.75 and so on. RefinePass uses the same formula and must stay in step,
  // since it mixes its values with those stored here.
  for (int c = 0; c < dw; ++c) columns[size_t(c)] = MakeCubicTaps(float(c) * sx + (sx - 1.0f) * 0.5f, sw, s);
  for (int r = 0; r < dh; ++r) rows[size_t(r)] = MakeCubicTaps(float(r) * sy + (sy - 1.0f) * 0.5f, sh, s);
  constexpr int step = Samples<T>::kStep;
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(dw) * dh))
  for (int r = 0; r < dh; ++r) {
    if (!progress.running.load(std::memory_order_relaxed)) continue;
    const CubicTaps& rt = rows[size_t(r)];
    const T* in[5];
    for (int k = 0; k < 5; ++k) in[k] = RowOf<T>(source, rt.index[k]);
    T* out = RowOf<T>(dest, r);
    for (int c = 0; c < dw; ++c) {
      const CubicTaps& ct = columns[size_t(c)];
      for (int ch = 0; ch < 3; ++ch) {
        if constexpr (Samples<T>::kWide) {
          float sum = 0.0f;
          for (int k = 0; k < 5; ++k) {
            float line = 0.0f;
            for (int m = 0; m < 5; ++m) line += ct.weightF[m] * float(in[k][ct.index[m] * step + ch]);
            sum += rt.weightF[k] * line;
          }
          sum = std::min(std::max(sum, 0.0f), 65535.0f);
          out[c * step + ch] = T(sum);
        } else {
          int64_t sum = 0;
          for (int k = 0; k < 5; ++k) {
            int64_t line = 0;
            for (int m = 0; m < 5; ++m) line += int64_t(ct.weight[m]) * in[k][ct.index[m] * step + ch];
            sum += rt.weight[k] * line;
          }
          // Row and column weights are both x 1024, so the sum carries 1024 x 1024 = 1048576.
          // Negative lobes can push the result below 0 or above 255, hence the clamp before
          // narrowing.
          const int64_t v = sum / 1048576;
          out[c * step + ch] = T(v < 1 ? 0 : v > 255 ? 255 : v);
        }
      }
      if constexpr (Samples<T>::kWide) out[c * step + 3] = 0;
    }
    progress.Row();
  }
  return progress.running;
}

// ---- the area mode of the scale pass ----

struct AreaTap {
  int32_t index;
  float weight;
};
typedef std::vector<AreaTap> AreaTaps;

// The Catmull-Rom window of a position at radius `radius` over n samples.
AreaTaps MakeAreaTaps(float position, float radius, int n, bool wide) {
  // The radius is spread over the table's 512 steps: position 10, radius 4 and sample 11 give k =
  // 128, which is Catmull-Rom at 0.5, so 0.5625 or 576 in fixed point. Weights are not normalised
  // here; AreaRowBody divides by their sum, which also cancels the factor 1024.
  AreaTaps taps;
  const int first = std::max(int(position - radius) + 1, 0), last = std::min(int(position + radius), n - 1);
  for (int i = first; i <= last; ++i) {
    const int k = int(std::fabs(float(i) - position) * 512.0f / radius);
    float w = 0.0f;
    if (k >= 0 && k < 512) w = wide ? g_tables.catmullRomF[k] : float(g_tables.catmullRom[k]);
    taps.push_back(AreaTap{i, w});
  }
  return taps;
}

// 32 lanes hold 10 source rows of 3 channels, with 2 lanes to spare. A block column takes 128
// bytes, so if the block starts on a 32-byte boundary, each of its columns does too.
constexpr int kAreaLanes = 32;
// Destination columns per piece of a block: their source columns stay in the first-level cache.
constexpr int kAreaColumns = 64;

// The horizontal sums of a block of source rows transposed so that every lane is one channel of
// one row: block[(x - xlo) * kAreaLanes + r * 3 + ch], each sum taken from the first column to
// the last. Destination columns [c0, c1) go to out[r].
inline __attribute__((always_inline)) void AreaBlockBody(const float* __restrict block, int xlo, int rows,
                                                         const AreaTaps* columns, int c0, int c1,
                                                         float* const* out) {
  // All 32 lanes are summed even when the block has fewer rows. Lanes from rows * 3 on may hold
  // leftovers and are dropped when the sums are copied out.
  for (int c = c0; c < c1; ++c) {
    alignas(32) float acc[kAreaLanes];
    for (int j = 0; j < kAreaLanes; ++j) acc[j] = 0.0f;
    for (const AreaTap& t : columns[c]) {
      const float* __restrict v = block + size_t(t.index - xlo) * kAreaLanes;
      const float w = t.weight;
      for (int j = 0; j < kAreaLanes; ++j) acc[j] = acc[j] + w * v[j];
    }
    for (int r = 0; r < rows; ++r)
      for (int ch = 0; ch < 3; ++ch) out[r][c * 3 + ch] = acc[r * 3 + ch];
  }
}

// The sums of AreaBlockBody in four registers. Multiply and add are separate and the taps keep
// their order, so rounding follows the portable form; a fused multiply-add would change results.
// The aligned loads need `block` on a 32-byte boundary.
__attribute__((target("avx2"))) void AreaBlockAvx2(const float* block, int xlo, int rows, const AreaTaps* columns,
                                                    int c0, int c1, float* const* out) {
  for (int c = c0; c < c1; ++c) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (const AreaTap& t : columns[c]) {
      const float* v = block + size_t(t.index - xlo) * kAreaLanes;
      const __m256 w = _mm256_set1_ps(t.weight);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_load_ps(v)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_load_ps(v + 8)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, _mm256_load_ps(v + 16)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, _mm256_load_ps(v + 24)));
    }
    alignas(32) float acc[kAreaLanes];
    _mm256_store_ps(acc, a0);
    _mm256_store_ps(acc + 8, a1);
    _mm256_store_ps(acc + 16, a2);
    _mm256_store_ps(acc + 24, a3);
    for (int r = 0; r < rows; ++r)
      for (int ch = 0; ch < 3; ++ch) out[r][c * 3 + ch] = acc[r * 3 + ch];
  }
}
void AreaBlockPortable(const float* b, int xlo, int rows, const AreaTaps* columns, int c0, int c1, float* const* out) {
  AreaBlockBody(b, xlo, rows, columns, c0, c1, out);
}

// Source columns [xlo, xhi] of `row` into lanes r * 3 .. r * 3 + 2 of the block as floats. The
// vector form writes four lanes a pixel (the fourth lands on the next row's first lane, written
// after, or on the padding) and reads bytes past a 3-byte pixel only where the row has them.
template <class T>
void TransposeRow(const T* row, int xlo, int xhi, int width, int r, float* block) {
  constexpr int step = Samples<T>::kStep;
  for (int x = xlo; x <= xhi; ++x)
    for (int ch = 0; ch < 3; ++ch) block[size_t(x - xlo) * kAreaLanes + r * 3 + ch] = float(row[x * step + ch]);
  (void)width;
}
template <class T>
__attribute__((target("avx2"))) void TransposeRowAvx2(const T* row, int xlo, int xhi, int width, int r, float* block) {
  float* b = block + r * 3;
  int x = xlo;
  if constexpr (sizeof(T) == 1) {
    // Two pixels a step where the row has two bytes after them: bytes 0-3 and 3-6 of eight.
    const __m128i pairs = _mm_setr_epi8(0, 1, 2, 3, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1);
    // The load takes 8 bytes though two pixels fill only 6, so the loop ends before the row does:
    // with 100 pixels the last pair starts at x = 96 at the latest and reads bytes 288 to 295 of
    // 300.
    for (const int end = std::min(xhi, width - 3); x + 1 <= end; x += 2, b += 2 * kAreaLanes) {
      const __m128i bytes = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 3 * x)), pairs);
      const __m256 f = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
      _mm_storeu_ps(b, _mm256_castps256_ps128(f));
      _mm_storeu_ps(b + kAreaLanes, _mm256_extractf128_ps(f, 1));
    }
    // Reads four bytes for a three-byte pixel, which fits up to the last pixel but one. The row's
    // last pixel is left to the scalar loop at the end.
    for (const int end = std::min(xhi, width - 2); x <= end; ++x, b += kAreaLanes) {
      int32_t word;
      std::memcpy(&word, row + 3 * x, 4);
      _mm_storeu_ps(b, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word))));
    }
  } else {
    // A 64-bit pixel is exactly the 8 bytes loaded, so this needs no margin at the end of the row.
    for (; x <= xhi; ++x, b += kAreaLanes)
      _mm_storeu_ps(b, _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * x)))));
  }
  for (; x <= xhi; ++x, b += kAreaLanes)
    for (int ch = 0; ch < 3; ++ch) b[ch] = float(row[x * Samples<T>::kStep + ch]);
}

// out[j] = the sum over the taps of weight x inner[index][offset + j], for 32 lanes, each in the
// taps' order.
__attribute__((target("avx2"))) void Accumulate32Avx2(const float* const* inner, const AreaTaps& taps, size_t offset,
                                                       float* out) {
  // Taps carry absolute source row numbers, so `inner` must hold a valid pointer for each of them.
  // The loads are unaligned because the sums lie in an ordinary vector with no 32-byte guarantee.
  __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
  for (const AreaTap& t : taps) {
    const float* v = inner[t.index] + offset;
    const __m256 w = _mm256_set1_ps(t.weight);
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_loadu_ps(v)));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_loadu_ps(v + 8)));
    a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, _mm256_loadu_ps(v + 16)));
    a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, _mm256_loadu_ps(v + 24)));
  }
  _mm256_storeu_ps(out, a0);
  _mm256_storeu_ps(out + 8, a1);
  _mm256_storeu_ps(out + 16, a2);
  _mm256_storeu_ps(out + 24, a3);
}
void Accumulate32Portable(const float* const* inner, const AreaTaps& taps, size_t offset, float* out) {
  float acc[32];
  for (int j = 0; j < 32; ++j) acc[j] = 0.0f;
  for (const AreaTap& t : taps) {
    const float* v = inner[t.index] + offset;
    const float w = t.weight;
    for (int j = 0; j < 32; ++j) acc[j] = acc[j] + w * v[j];
  }
  for (int j = 0; j < 32; ++j) out[j] = acc[j];
}

// S = sum over the rows of wy x I and T = sum of wy x Tx, then the stored value per lane.
template <class T, bool Avx2>
inline __attribute__((always_inline)) void AreaRowBody(const float* const* inner, const AreaTaps& taps,
                                                       const float* columnSums, int dw, T* out) {
  constexpr int kPixels = 64, kChunk = kPixels * 3;
  constexpr int step = Samples<T>::kStep;
  constexpr float maxValue = float(Samples<T>::kMax);
  for (int c0 = 0; c0 < dw; c0 += kPixels) {
    const int pixels = std::min(kPixels, dw - c0), lanes = pixels * 3;
    alignas(32) float S[kChunk + 32], W[kPixels];
    // Lanes in groups of 32 held across every tap (each lane's sum in the taps' order); the rows
    // and the column sums are padded, so every group and pixel block runs whole.
    for (int g = 0; g < lanes; g += 32) (Avx2 ? Accumulate32Avx2 : Accumulate32Portable)(inner, taps, c0 * 3 + g, S + g);
    for (int p = 0; p < kPixels; ++p) W[p] = 0.0f;
    // W is a pixel's total weight: the vertical weights times its column's own weight sum.
    // Dividing S by it normalises both directions at once, so windows cut off at the image border
    // do not darken the result.
    for (const AreaTap& t : taps) {
      const float w = t.weight;
      const float* __restrict sums = columnSums + c0;
      for (int p = 0; p < kPixels; ++p) W[p] = W[p] + w * sums[p];
    }
    for (int p = 0; p < pixels; ++p) {
      // A pixel that no tap reaches has W = 0; the inverse 0 makes it store 0 rather than divide
      // by zero.
      const float inv = W[p] != 0.0f ? 1.0f / W[p] : 0.0f;
      T* d = out + (c0 + p) * step;
      for (int ch = 0; ch < 3; ++ch) {
        // Adding 0.5 turns the truncating cast into rounding: 99.5 is stored as 100. The clamp
        // catches what the negative weights push out of range.
        const float v = S[p * 3 + ch] * inv + 0.5f;
        d[ch] = T(v < 1.0f ? 0.0f : v > maxValue ? maxValue : v);
      }
      if constexpr (Samples<T>::kWide) d[3] = 0;
    }
  }
}

template <class T>
__attribute__((target("avx2"))) void AreaRowAvx2(const float* const* inner, const AreaTaps& taps, const float* sums,
                                                  int dw, T* out) {
  // The body is forced inline, so it is compiled for AVX2 here and for the default target in
  // AreaRowPortable.
  AreaRowBody<T, true>(inner, taps, sums, dw, out);
}
template <class T>
void AreaRowPortable(const float* const* inner, const AreaTaps& taps, const float* sums, int dw, T* out) {
  AreaRowBody<T, false>(inner, taps, sums, dw, out);
}

template <class T>
bool AreaPass(const CDIB* source, CDIB* dest, RowProgress& progress) {
  const int sw = source->GetWidth(), sh = source->GetHeight(), dw = dest->GetWidth(), dh = dest->GetHeight();
  constexpr bool wide = Samples<T>::kWide;
  constexpr int step = Samples<T>::kStep;
  const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
  // The window reaches two destination pixels either way, but at most 16 source samples and less
  // than half the image: 800 columns to 100 give min(16, 399, 16) = 16, and stronger reductions
  // stay at 16. With sides of at least 8 the middle limit is never under 3, so the radius stays
  // positive.
  const float rx = std::min(std::min(2.0f * float(sw) / float(dw), float(sw) * 0.5f - 1.0f), 16.0f);
  const float ry = std::min(std::min(2.0f * float(sh) / float(dh), float(sh) * 0.5f - 1.0f), 16.0f);
  std::vector<AreaTaps> columns(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
  // The 64 extra zeros let AreaRowBody read whole runs of 64 sums beyond the last column.
  std::vector<float> columnSums(size_t(dw) + 64, 0.0f);
  for (int c = 0; c < dw; ++c) {
    columns[size_t(c)] = MakeAreaTaps(float(c) * sx, rx, sw, wide);
    float t = 0.0f;
    for (const AreaTap& a : columns[size_t(c)]) t = t + a.weight;
    columnSums[size_t(c)] = t;
  }
  for (int r = 0; r < dh; ++r) rows[size_t(r)] = MakeAreaTaps(float(r) * sy, ry, sh, wide);

  // Pieces of destination rows and columns; the horizontal sums of a piece's source rows are made
  // once. Column groups of whole 64-column pieces keep a piece's sums within the second-level
  // cache and give every thread many pieces, so that one the machine holds back is made up for.
  constexpr int kGroupColumns = 4 * kAreaColumns;
  const int threads = std::max(1, omp_get_max_threads());
  const int groups = (dw + kGroupColumns - 1) / kGroupColumns;
  // Aims at 16 jobs or more per thread: 1000 columns make 4 groups, so 8 threads ask for (128 + 3)
  // / 4 = 32 strips.
  const int fewestStrips = (16 * threads + groups - 1) / groups;
  const size_t rowFloats = size_t(kGroupColumns) * 3 + 32;  // with the padding the vertical sums read
  // A strip's sums, kept by the thread after the run, stay near 2 MB however strong the reduction.
  const double budgetRows = double(2 << 20) / double(rowFloats * sizeof(float));
  // A strip of n rows draws on about n * sy + 2 * ry source rows. At 800 floats a row the budget
  // is 655.36 rows, so sy = 4 and ry = 8 allow 639.36 / 4 = 159 destination rows. The max leaves
  // one row when the budget would allow none.
  const int most = std::max(1, int((budgetRows - 2.0 * double(ry)) / double(sy)));
  // 4 to 64 rows unless the memory limit asks for fewer; 1000 rows in 32 strips give 32. Source
  // rows under the windows of two strips are summed once for each, so thinner strips repeat more
  // work.
  const int per = std::min(most, std::max(4, std::min(64, (dh + fewestStrips - 1) / fewestStrips)));
  const int strips = (dh + per - 1) / per;
  const bool avx2 = filters::UseAvx2();
  constexpr int blockRows = kAreaLanes / 3;
  // The source columns each piece of destination columns reaches.
  const int pieces = (dw + kAreaColumns - 1) / kAreaColumns;
  std::vector<int> pieceLo(static_cast<size_t>(pieces)), pieceHi(static_cast<size_t>(pieces));
  for (int k = 0; k < pieces; ++k) {
    // A piece whose columns have no taps keeps lo > hi, which the loops below test for.
    int lo = sw, hi = -1;
    for (int c = k * kAreaColumns; c < std::min(dw, (k + 1) * kAreaColumns); ++c)
      for (const AreaTap& t : columns[size_t(c)]) lo = std::min(lo, int(t.index)), hi = std::max(hi, int(t.index));
    pieceLo[size_t(k)] = lo, pieceHi[size_t(k)] = hi;
  }
#pragma omp parallel if (filters::WorthATeam(int64_t(sw) * sh + int64_t(dw) * dh))
  {
    // Each thread keeps its working memory from run to run, so it is not faulted in afresh.
    thread_local std::vector<float> inner;
    thread_local std::vector<float> storage;  // the block, from its first 32-byte boundary
    thread_local std::vector<const float*> table;
    if (table.size() < size_t(sh)) table.resize(size_t(sh), nullptr);
#pragma omp for schedule(dynamic, 1)
    for (int job = 0; job < strips * groups; ++job) {
      if (!progress.running.load(std::memory_order_relaxed)) continue;
      const int s = job / groups, group = job % groups;
      const int r0 = s * per, r1 = std::min(dh, r0 + per);
      const int g0 = group * kGroupColumns, g1 = std::min(dw, g0 + kGroupColumns);
      int lo = sh, hi = -1;
      for (int r = r0; r < r1; ++r)
        for (const AreaTap& t : rows[size_t(r)]) lo = std::min(lo, int(t.index)), hi = std::max(hi, int(t.index));
      // Can happen when the rows are strongly enlarged while the columns shrink: at 8 times the
      // radius is 0.25, and a position halfway between two samples reaches neither. The strip is
      // stored as 0 here because the size computed from lo and hi below would be negative.
      if (hi < lo) {
        for (int r = r0; r < r1; ++r)
          std::memset(RowOf<T>(dest, r) + size_t(g0) * step, 0, size_t(g1 - g0) * step * sizeof(T));
        progress.Parts(r1 - r0, groups);
        continue;
      }
      // Must come before `out` and `table` take pointers into the buffer, since growing can move
      // it. It is not shrunk or cleared between jobs, so old sums stay until overwritten.
      if (inner.size() < size_t(hi - lo + 1) * rowFloats) inner.resize(size_t(hi - lo + 1) * rowFloats, 0.0f);
      float* out[blockRows];
      for (int y0 = lo; y0 <= hi; y0 += blockRows) {
        const int count = std::min(blockRows, hi - y0 + 1);
        for (int r = 0; r < count; ++r) out[r] = inner.data() + size_t(y0 + r - lo) * rowFloats;
        const int k0 = g0 / kAreaColumns, k1 = (g1 + kAreaColumns - 1) / kAreaColumns;
        // The next block's source bytes are fetched while this one is summed: the group's rows are
        // short runs the hardware's stream detection barely starts on.
        if (pieceLo[size_t(k0)] <= pieceHi[size_t(k1 - 1)])
          for (int y = y0 + count; y <= std::min(hi, y0 + count + blockRows - 1); ++y) {
            const char* row = reinterpret_cast<const char*>(RowOf<T>(source, y) + size_t(pieceLo[size_t(k0)]) * step);
            const size_t bytes = size_t(pieceHi[size_t(k1 - 1)] - pieceLo[size_t(k0)] + 1) * step * sizeof(T);
            for (size_t b = 0; b < bytes; b += 64) _mm_prefetch(row + b, _MM_HINT_T1);
          }
        for (int k = k0; k < k1; ++k) {
          const int xlo = pieceLo[size_t(k)], xhi = pieceHi[size_t(k)];
          // Old values stay in `inner` for these columns, but their weight sums are 0, so
          // AreaRowBody multiplies whatever lies there by 0.
          if (xhi < xlo) continue;
          // The 8 spare floats cover the shift to the boundary, which is 7 floats at most: data 16
          // bytes past a boundary moves on by 16 bytes, or 4 floats.
          const size_t need = size_t(xhi - xlo + 1) * kAreaLanes + 8;
          if (storage.size() < need) storage.assign(need, 0.0f);
          float* block = storage.data() + ((32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32) / 4;
          for (int r = 0; r < count; ++r)
            (avx2 ? TransposeRowAvx2<T> : TransposeRow<T>)(RowOf<T>(source, y0 + r), xlo, xhi, sw, r, block);
          // The group's columns from its first, in its rows.
          const int c0 = k * kAreaColumns - g0, c1 = std::min(dw, (k + 1) * kAreaColumns) - g0;
          (avx2 ? AreaBlockAvx2 : AreaBlockPortable)(block, xlo, count, columns.data() + g0, c0, c1, out);
        }
      }
      // Lets absolute row numbers find the strip's sums. Entries outside lo..hi can be left from
      // earlier jobs, but the taps of this strip stay within that range.
      for (int y = lo; y <= hi; ++y) table[size_t(y)] = inner.data() + size_t(y - lo) * rowFloats;
      for (int r = r0; r < r1; ++r) {
        (avx2 ? AreaRowAvx2<T> : AreaRowPortable<T>)(table.data(), rows[size_t(r)], columnSums.data() + g0, g1 - g0,
                                                       RowOf<T>(dest, r) + size_t(g0) * step);
      }
      progress.Parts(r1 - r0, groups);
    }
  }
  return progress.running;
}

// ---- the edge-directed refinement ----

struct BellTaps {
  int X;
  float f;                // signed offset of the position from X
  float distance[5];      // to X - 2 .. X + 2
  int32_t bell[3];        // X - 1, X, X + 1, x 1024
  float bellF[3];
  int extra;              // the sixth Lanczos column or row
  float extraDistance;    // its distance + 2 on the table's scale
};

// Position 10.25 gives X = 10, f = 0.25 and the distances 2.25, 1.25, 0.25, 0.75, 1.75; the bells
// of X - 1, X, X + 1 are 32, 704 and 288, together 1024. X + 1 is the nearer neighbour, so the
// sixth tap is 13, at 0.75 + 2 = 2.75.
BellTaps MakeBellTaps(float position, int n, bool rows) {
  BellTaps t;
  t.X = Nearest(position, n);
  t.f = position - float(t.X);
  for (int k = 0; k < 5; ++k) t.distance[k] = std::fabs(position - float(t.X + k - 2));
  const float d0 = t.distance[2], d1 = t.distance[1], d2 = t.distance[3];
  const double b[3] = {Bell(d1), Bell(d0), Bell(d2)};
  for (int k = 0; k < 3; ++k) {
    t.bell[k] = int32_t(b[k] * 1024.0 + 0.5);
    t.bellF[k] = float(b[k]);
  }
  if (rows)
    t.extra = d1 >= d2 ? std::min(t.X + 3, n - 1) : std::max(t.X - 3, 0);
  else
    t.extra = std::clamp(d1 >= d2 ? t.X + 3 : t.X - 3, 0, n - 1);
  // The sixth sample lies two steps beyond the nearer neighbour. On a tie that is a distance of 3,
  // past the end of the table, so it weighs nothing.
  t.extraDistance = std::min(d1, d2) + 2.0f;
  return t;
}

// Read-only state shared by the threads. Row writes only its own destination row and takes
// neighbours from the source, so rows can run in any order and no pixel depends on a refined
// neighbour. The destination must already hold the cubic result.
template <class T>
struct RefineRun {
  static constexpr bool kWide = Samples<T>::kWide;
  static constexpr int kStep = Samples<T>::kStep;
  const CDIB* source;
  CDIB* dest;
  float s;
  bool hueAdaptive;
  int sw, sh;

  // The source sample at column X + dx, row Y + dy, held to the image.
  T Sample(const T* const* rows, int X, int dx, int dy, int ch) const {
    // Only the column is clamped here: the row pointers are already held to the image and exist
    // for dy from -2 to 2 alone.
    const int x = std::clamp(X + dx, 0, sw - 1);
    return rows[dy + 2][x * kStep + ch];
  }

  // The weight divides the threshold T1, so a lower one makes refinement start at a stronger
  // contrast. R = 200, G = 150, B = 110 have the logarithms 244, 230, 216, so a = 14, b = -21, rho
  // is about 25 and h about 146 degrees. That returns 1, for a T1 of 24 instead of 8 in 8-bit
  // units.
  float ColourClassWeight(const T* pixel) const {
    if (!hueAdaptive) return 3.0f;
    // B, G, R of the pixel (a 64-bit pixel stores R, G, B, A; its high bytes index the table).
    int B, G, R;
    if constexpr (kWide) {
      R = pixel[0] >> 8, G = pixel[1] >> 8, B = pixel[2] >> 8;
    } else {
      B = pixel[0], G = pixel[1], R = pixel[2];
    }
    const int32_t* L = g_tables.logarithm;
    const float a = float(L[R] - L[G]);
    const float b = float(L[B]) - float(L[G] + L[R]) * 0.5f;
    if (a > 130.0f) return 3.0f;
    const float rho = PythagoreanSum(a, b);
    const float h = std::atan2(a, b) * 57.29577951f;
    if (!(rho >= 5.0f && rho <= 130.0f && h >= 110.0f && h <= 170.0f)) return 3.0f;
    if ((rho >= 10.0f && rho <= 60.0f && h >= 120.0f && h <= 150.0f) ||
        (rho >= 20.0f && rho <= 120.0f && h >= 140.0f && h <= 160.0f))
      return 1.0f;
    return 1.5f;
  }

  void Row(int r, const std::vector<BellTaps>& columns, const BellTaps& rt) const {
    const float scale = kWide ? 256.0f : 1.0f;
    // Takes out the two factors of 1024 from the fixed-point column and row weights; the 64-bit
    // path weighs with floats and needs no correction.
    const float gradientUnit = kWide ? 1.0f : 1.0f / 1048576.0f;
    const T* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = RowOf<T>(source, std::clamp(rt.X + k - 2, 0, sh - 1));
    const T* extraRow = RowOf<T>(source, rt.extra);
    // Lanczos weights of the rows Y - 2 .. Y + 2 and the extra row.
    float rowL[6];
    int32_t rowLi[6];
    {
      const float e0 = rt.distance[2], e1 = rt.distance[1], e2 = rt.distance[3];
      const float d[6] = {e1 + 1.0f, e1, e0, e2, e2 + 1.0f, rt.extraDistance};
      for (int k = 0; k < 6; ++k) {
        rowLi[k] = LanczosInt(d[k]);
        rowL[k] = LanczosFloat(d[k]);
      }
    }
    // In 8-bit units the threshold falls from 48 at s = 0.5 to 24 at s = 0; s = 0.25 gives 48 - 12
    // = 36.
    const float T2 = std::max(kWide ? 6144.0f : 24.0f, s >= 0.5f ? 48.0f * scale : (48.0f - (0.5f - s) * 48.0f) * scale);
    T* out = RowOf<T>(dest, r);
    for (size_t c = 0; c < columns.size(); ++c) {
      const BellTaps& ct = columns[c];
      const int X = ct.X;
      T* pixel = out + c * kStep;
      // Must be read before the channel loop, which overwrites the pixel it classifies.
      const float w = ColourClassWeight(pixel);
      const float T1 = 24.0f * scale / w;
      for (int ch = 0; ch < 3; ++ch) {
        // Local range of the 3 x 3 samples and the flatness of the 5 x 5 window.
        int mx = -1, mn = 1 << 30;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int v = Sample(rows, X, dx, dy, ch);
            mx = std::max(mx, v), mn = std::min(mn, v);
          }
        // Skipping a channel leaves its cubic value in place, here and at the gradient test
        // further down.
        if (float(mx - mn) <= T1) continue;
        // mx and mn lie in the window themselves, so the count is at least 2 and q at least 0.
        // Many samples at the two extremes, as in two-tone drawings, raise A and so weaken the
        // refinement: a count of 12 gives q = 12 and, in 8 bits, A = 144 + 64 = 208.
        int count = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int v = Sample(rows, X, dx, dy, ch);
            count += (v == mx || v == mn) ? 1 : 0;
          }
        const float q = float(count - 2) * 1.2f;
        const float flat = kWide ? 16384.0f : 64.0f;
        // A is at least 64 in 8-bit units while T1 is at most 24, so the later division by A - T1
        // cannot meet zero.
        float A = q * q + flat;
        if (s < 0.5f) A += (0.5f - s) * flat * 2.0f;
        // Gradients weighted by the bell taps.
        float gx, gy, hx, hy;
        // ax and ay add up absolute central differences, sx and sy signed ones. On a plain step
        // they agree; in fine texture the signed ones cancel. A step from 0 to 200 between X and X
        // + 1 with f = 0 has the differences 0, 200, 200 under the weights 0.125, 0.75, 0.125, so
        // gx = hx = 175.
        if constexpr (kWide) {
          double ax = 0, ay = 0, sx = 0, sy = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            double lineA = 0, lineS = 0;
            for (int dx = -1; dx <= 1; ++dx) {
              const double dd = double(Sample(rows, X, dx + 1, dy, ch)) - double(Sample(rows, X, dx - 1, dy, ch));
              lineA += ct.bellF[dx + 1] * std::fabs(dd);
              lineS += ct.bellF[dx + 1] * dd;
            }
            ax += rt.bellF[dy + 1] * lineA;
            sx += rt.bellF[dy + 1] * lineS;
          }
          for (int dx = -1; dx <= 1; ++dx) {
            double lineA = 0, lineS = 0;
            for (int dy = -1; dy <= 1; ++dy) {
              const double dd = double(Sample(rows, X, dx, dy + 1, ch)) - double(Sample(rows, X, dx, dy - 1, ch));
              lineA += rt.bellF[dy + 1] * std::fabs(dd);
              lineS += rt.bellF[dy + 1] * dd;
            }
            ay += ct.bellF[dx + 1] * lineA;
            sy += ct.bellF[dx + 1] * lineS;
          }
          // hy is negated so that it counts upwards in the image; EdgeValue relies on that sign to
          // slope the edge the right way.
          gx = float(ax), gy = float(ay), hx = float(sx), hy = float(-sy);
        } else {
          int64_t ax = 0, ay = 0, sx = 0, sy = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            int64_t lineA = 0, lineS = 0;
            for (int dx = -1; dx <= 1; ++dx) {
              const int dd = int(Sample(rows, X, dx + 1, dy, ch)) - int(Sample(rows, X, dx - 1, dy, ch));
              lineA += int64_t(ct.bell[dx + 1]) * std::abs(dd);
              lineS += int64_t(ct.bell[dx + 1]) * dd;
            }
            ax += rt.bell[dy + 1] * lineA;
            sx += rt.bell[dy + 1] * lineS;
          }
          for (int dx = -1; dx <= 1; ++dx) {
            int64_t lineA = 0, lineS = 0;
            for (int dy = -1; dy <= 1; ++dy) {
              const int dd = int(Sample(rows, X, dx, dy + 1, ch)) - int(Sample(rows, X, dx, dy - 1, ch));
              lineA += int64_t(rt.bell[dy + 1]) * std::abs(dd);
              lineS += int64_t(rt.bell[dy + 1]) * dd;
            }
            ay += ct.bell[dx + 1] * lineA;
            sy += ct.bell[dx + 1] * lineS;
          }
          gx = float(ax) * gradientUnit, gy = float(ay) * gradientUnit;
          hx = float(sx) * gradientUnit, hy = -float(sy) * gradientUnit;
        }
        const float g = PythagoreanSum(gx, gy);
        if (g <= T1) continue;

        // The Lanczos value over 6 x 6 samples (rows Y - 2 .. Y + 2 and the extra row).
        float l;
        {
          const int colIndex[6] = {X - 2, X - 1, X, X + 1, X + 2, ct.extra};
          const float colD[6] = {ct.distance[0], ct.distance[1], ct.distance[2], ct.distance[3], ct.distance[4],
                                 ct.extraDistance};
          const T* rowPtr[6] = {rows[0], rows[1], rows[2], rows[3], rows[4], extraRow};
          if constexpr (kWide) {
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k) {
              float line = 0.0f;
              for (int m = 0; m < 6; ++m)
                line += LanczosFloat(colD[m]) * float(rowPtr[k][std::clamp(colIndex[m], 0, sw - 1) * kStep + ch]);
              sum += rowL[k] * line;
            }
            l = sum;
          } else {
            int64_t sum = 0;
            for (int k = 0; k < 6; ++k) {
              int64_t line = 0;
              for (int m = 0; m < 6; ++m)
                line += int64_t(LanczosInt(colD[m])) * rowPtr[k][std::clamp(colIndex[m], 0, sw - 1) * kStep + ch];
              sum += rowLi[k] * line;
            }
            l = float(sum) * gradientUnit;
          }
        }
        const float cur = float(pixel[ch]);
        float blend = l;
        // From T1 to A the cubic value fades into the Lanczos value: T1 = 8, A = 208 and g = 108
        // mix them half and half. From A on the Lanczos value stands alone.
        if (g < A) {
          const float t = (g - T1) / (A - T1);
          blend = (1.0f - t) * cur + t * l;
        }
        float u = blend, limitX = gx, limitY = gy;
        // Past T2 the signed gradient counts as well. If it is strong too, the edge value replaces
        // the blend; if the differences cancel, hx and hy are small and loosen the overshoot limit
        // below.
        if (g > T2) {
          const float g2 = PythagoreanSum(hx, hy);
          limitX = hx, limitY = hy;
          if (g2 > T2) u = EdgeValue(rows, X, ch, ct.f, rt.f, hx, hy, g, g2, blend);
        }
        // phi near 1 pulls an overshoot back to the local maximum: gx = 175 and hx = 175 with no
        // vertical gradient give 175 / 176 = 0.994. The + 1 keeps a zero gradient from dividing by
        // zero.
        if (u > float(mx)) {
          const float phi = std::min(PythagoreanSum(limitX / (gx + 1.0f), limitY / (gy + 1.0f)), 1.0f);
          u = (1.0f - phi) * u + phi * float(mx);
        }
        if constexpr (kWide) {
          pixel[ch] = T(u <= 0.0f ? 0.0f : std::min(u, 65535.0f));
        } else {
          const float v = u + 0.5f;
          pixel[ch] = T(v < 1.0f ? 0.0f : v > 255.0f ? 255.0f : v);
        }
      }
    }
  }

  // The value interpolated along the edge (ux, uy) through the pixel, sharpened across it.
  float EdgeValue(const T* const* rows, int X, int ch, float fx, float fy, float hx, float hy, float g, float g2,
                  float blend) const {
    float ux, uy;
    const float ahx = std::fabs(hx), ahy = std::fabs(hy);
    if (ahy >= 1e-6f && ahx >= 1e-6f) {
      const float R = PythagoreanSum(ahx, ahy);
      // Unit vector at right angles to the gradient, with y pointing down. hx = 3 and hy = 4 stand
      // for the image gradient (3, -4) and give about (0.8, 0.6), whose dot product with it is 0.
      ux = ahy / R, uy = ahx / R;
      if ((hx < 0.0f) != (hy < 0.0f)) uy = -uy;
    } else if (ahy >= 1e-6f) {
      ux = 1.0f, uy = 0.0f;
    } else {
      ux = 0.0f, uy = hx > 0.0f ? 1.0f : -1.0f;
    }
    // D[a + 1][b + 1] is a bell-smoothed value a steps along the edge and b steps across it.
    // Coordinates count within the 5 x 5 window, whose centre is 2, and are held to it because
    // Sample has no rows beyond.
    double D[3][3];
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b) {
        const double px = 2.0 + fx + a * ux - b * uy, py = 2.0 + fy + a * uy + b * ux;
        const int nx = int(std::round(px)), ny = int(std::round(py));
        double sum = 0.0;
        for (int j = -1; j <= 1; ++j) {
          const int yy = std::clamp(ny + j, 0, 4);
          double line = 0.0;
          for (int i = -1; i <= 1; ++i) {
            const int xx = std::clamp(nx + i, 0, 4);
            line += Bell(px - xx) * double(Sample(rows, X, xx - 2, yy - 2, ch));
          }
          sum += Bell(py - yy) * line;
        }
        D[a + 1][b + 1] = sum;
      }
    const float curvature = kWide ? 98304.0f : 384.0f, gradient = kWide ? 36864.0f : 144.0f;
    // The second difference along the edge, scaled to at most 1: near 0 where the edge runs on
    // evenly, large at corners and line ends.
    const float ka = std::min(float(std::fabs(2.0 * D[1][1] - D[0][1] - D[2][1])) / curvature, 1.0f);
    const float z = std::min(g2 / gradient + ka, 1.0f);
    const float ratio = g2 / g;
    // The fourth power admits the edge value mainly where signed and absolute gradients agree: a
    // ratio of 0.5 leaves only 1/16 of z.
    const float m = z * (ratio * ratio * ratio * ratio);
    // Weights of three samples along the edge, with 2 * ws + wc = 1. ka = 0 gives equal thirds; a
    // larger ka moves weight to the middle one, so corners are smoothed less.
    const float wc = float(double(ka) + 0.3333333333333333);
    const float ws = (1.0f - wc) / 2.0f;
    const float Z = s * 0.33333334f + 1.0f + z + ka;
    const float side = ws * float(D[0][0] + D[2][0] + D[0][2] + D[2][2]) + wc * float(D[1][0] + D[1][2]);
    const float centre = ws * float(D[0][1] + D[2][1]) + wc * float(D[1][1]);
    // Equals centre + (Z - 1) * (centre - side / 2), where side is the sum of both flanks. Z =
    // 2.5, centre = 100 and side = 160 give -120 + 250 = 130, so the contrast across the edge
    // grows.
    const float ud = side * (1.0f - Z) * 0.5f + centre * Z;
    return m >= 1.0f ? ud : (1.0f - m) * blend + m * ud;
  }
};

template <class T>
bool RefinePass(const CDIB* source, CDIB* dest, float s, bool hueAdaptive, RowProgress& progress) {
  const int sw = source->GetWidth(), sh = source->GetHeight(), dw = dest->GetWidth(), dh = dest->GetHeight();
  const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
  std::vector<BellTaps> columns(static_cast<size_t>(dw));
  for (int c = 0; c < dw; ++c) columns[size_t(c)] = MakeBellTaps(float(c) * sx + (sx - 1.0f) * 0.5f, sw, false);
  // Filled by position, so this order must match the member declarations of RefineRun.
  const RefineRun<T> run{source, dest, s, hueAdaptive, sw, sh};
#pragma omp parallel for schedule(dynamic, 4) if (filters::WorthATeam(int64_t(dw) * dh))
  for (int r = dh - 1; r >= 0; --r) {
    // Rows full of edges cost far more than flat ones, whose channels drop out early, which is why
    // the loop hands out rows dynamically.
    if (!progress.running.load(std::memory_order_relaxed)) continue;
    run.Row(r, columns, MakeBellTaps(float(r) * sy + (sy - 1.0f) * 0.5f, sh, true));
    progress.Row();
  }
  return progress.running;
}

}  // namespace

// Computes sin(px) * sin(px / 3) / (px * px / 3). Near x = 0 that would be 0 / 0, so the limit 1
// is returned directly. At x = 1.5 it yields -1 / 7.4 = -0.135, one of the negative lobes that
// sharpen.
float Lanczos3f(float x) {
  if (std::fabs(x) < 1e-6f) return 1.0f;
  if (std::fabs(x) >= 3.0f) return 0.0f;
  const float px = float(double(x) * 3.141592653589793);
  return std::sin(px) * std::sin(px * 0.33333334f) / (px * 0.33333334f * px);
}

// Approximates sqrt(a * a + b * b) without a square root, by moving q's share into p until q is
// under a tenth of p. For 3 and 4 one round gives p = 4.986 and stops, so results can be up to
// about 0.5% low. The early return for small p keeps the division away from zero.
float PythagoreanSum(float a, float b) {
  float p = std::max(std::fabs(a), std::fabs(b)), q = std::min(std::fabs(a), std::fabs(b));
  if (p < 0.01f) return q;
  float r = (q / p) * (q / p);
  while (r >= 0.01f) {
    r = r / (r + 4.0f);
    q = q * r;
    p = p * (2.0f * r + 1.0f);
    r = (q / p) * (q / p);
  }
  return p;
}

// Must run before any code that reads the tables. Concurrent first calls wait until they are
// complete, and later calls return at once.
void BuildHQTables() {
  std::call_once(g_tablesOnce, [] {
    g_tables.lanczos[0] = 1024;
    g_tables.lanczosF[0] = 1.0f;
    for (int i = 1; i < 738; ++i) {
      const float v = Lanczos3f(float(i) / 256.0f);
      g_tables.lanczosF[i] = v;
      g_tables.lanczos[i] = int32_t(v * 1024.0f + 0.5f);
    }
    for (int n = 0; n < 512; ++n) {
      const float v = Keys(float(n) / 256.0f);
      g_tables.catmullRomF[n] = v;
      g_tables.catmullRom[n] = int32_t(v * 1024.0f + 0.5f);
    }
    // The + 1 avoids the logarithm of 0, and the factor 106 spreads the result over the 8-bit
    // range: 0 maps to 0, 99 to 212 and 255 to 255.
    for (int i = 0; i < 256; ++i) g_tables.logarithm[i] = int32_t(std::log10(float(i + 1)) * 106.0f);
  });
}

// Returns 1 on success and 0 for unsupported input or a cancelled run, which leaves the
// destination partly written. Both images must have the same depth, 24 or 64 bits; `progress` may
// be null.
int ResampleHighQuality(const CDIBHandle& source, const CDIBHandle& destination, float sharpness, int32_t hueAdaptive,
                        FilterProgressCallback progress, void* data) {
  if (source.IsNull() || destination.IsNull()) return 0;
  const CDIB* s = source.Get();
  CDIB* d = destination.Get();
  const int bits = s->GetBitCount();
  if ((bits != 24 && bits != 64) || d->GetBitCount() != bits) return 0;
  const int sw = s->GetWidth(), sh = s->GetHeight(), dw = d->GetWidth(), dh = d->GetHeight();
  // Equal sizes are copied before the checks on size and sharpness, so these do not apply, and the
  // callback is not called. Unlike the scale passes, the copy keeps the fourth sample of a 64-bit
  // pixel.
  if (sw == dw && sh == dh) {
    const size_t bytes = size_t(sw) * size_t(bits / 8);
    for (int y = 0; y < sh; ++y) std::memcpy(d->GetScanLine(y), s->GetScanLine(y), bytes);
    return 1;
  }
  if (sw < 8 || sh < 8 || dw < 8 || dh < 8) return 0;
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
  if (!(sharpness >= 0.0f && sharpness <= 1.5f)) return 0;
  BuildHQTables();

  // Equal sizes have already returned, so refine means that no side shrinks and at least one
  // grows. Such sizes also pass the cubic test below, so the refinement always follows CubicPass
  // and never AreaPass.
  bool refine;
  if (sw == dw)
    refine = dh >= sh;
  else if (sh == dh)
    refine = dw >= sw;
  else
    refine = dw > sw && dh > sh;

  const int total = 5 * dh;
  RowProgress scaleProgress{progress, data, 0, 1, total};
  // One side at or under two thirds sends both to the area mode: 1000 x 1000 to 700 x 700 is
  // cubic, to 700 x 600 is not. The cubic window does not widen with the reduction, so strong ones
  // would skip source samples.
  const bool cubic = float(dw) > float(sw) * 0.6666667f && double(dh) > double(sh) * 0.6666666666666666;
  bool ok;
  if (bits == 24)
    ok = cubic ? CubicPass<uint8_t>(s, d, sharpness, scaleProgress) : AreaPass<uint8_t>(s, d, scaleProgress);
  else
    ok = cubic ? CubicPass<uint16_t>(s, d, sharpness, scaleProgress) : AreaPass<uint16_t>(s, d, scaleProgress);
  if (!ok) return 0;
  if (refine) {
    RowProgress refineProgress{progress, data, dh, 4, total};
    ok = bits == 24 ? RefinePass<uint8_t>(s, d, sharpness, hueAdaptive != 0, refineProgress)
                    : RefinePass<uint16_t>(s, d, sharpness, hueAdaptive != 0, refineProgress);
  }
  return ok ? 1 : 0;
}
