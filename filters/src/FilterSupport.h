// What the CPU filters share: output allocation, the held source of a run, the parameter cast,
// the cancel rule of parallel row loops and the lane kernels' processor dispatch.
#pragma once

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Dib.h"
#include "FilterParams.h"
#include "ImageFilter.h"

namespace filters {

// A new image from the DIB factory; empty when there is none or the allocation fails.
CDIBHandle NewDIB(int width, int height, int bitCount, int colorCount = 0, const RGBQUAD* colorTable = nullptr,
                  bool grey16 = false);
// The source's width, height, bit count, colour table (unless `withTable` is false) and 16-bit
// grey flag.
CDIBHandle NewDIBLike(const CDIBHandle& source, bool withTable = true);

// The record as the filter's own class, or null for another class.
template <class P>
P* ParamsAs(CFilterParams* params) {
  return dynamic_cast<P*>(params);
}

// Holds the source as the filter's current one for the run and lets it go at the end.
class CHeldSource {
 public:
  CHeldSource(CImageFilter& filter, const CDIBHandle& source) : m_filter(filter) { filter.Source = source; }
  ~CHeldSource() { m_filter.ReleaseSource(); }
  CHeldSource(const CHeldSource&) = delete;
  CHeldSource& operator=(const CHeldSource&) = delete;

 private:
  CImageFilter& m_filter;
};

// The cancel rule of parallel loops: only OpenMP thread 0 asks the callback, and a 0 answer
// clears the flag that every worker tests before its next row.
class CLoopProgress {
 public:
  CLoopProgress(FilterProgressCallback progress, void* data) : m_progress(progress), m_data(data) {}
  bool Running() const { return m_running.load(std::memory_order_relaxed); }
  void Stop() { m_running.store(false, std::memory_order_relaxed); }
  bool HasCallback() const { return m_progress != nullptr; }
  // From thread 0 of the team only; false once the run is cancelled.
  bool Report(int32_t done, int32_t total) {
    if (m_progress && omp_get_thread_num() == 0 && m_progress(m_data, done, total) == 0) Stop();
    return Running();
  }

 private:
  FilterProgressCallback m_progress;
  void* m_data;
  std::atomic<bool> m_running{true};
};

// Whether the lane kernels run their AVX2 forms (the processor has AVX2); both forms give the
// same results. Tests compare them: 0 forces the portable forms, 1 the AVX2 ones where the
// processor has them, -1 goes back to the processor's choice.
bool UseAvx2();
void SetAvx2ForTesting(int use);

// Whether the kernels that have an AVX-512 form (F, BW and VL) run it; it needs UseAvx2() too
// and gives the same results. Tests compare: 0 forces the AVX2 forms, 1 the AVX-512 ones where the
// processor has them, -1 goes back to the processor's choice.
bool UseAvx512();
void SetAvx512ForTesting(int use);

// Whether an image of `pixels` is worth an OpenMP team; smaller ones run on the calling thread
// (with the same results), so that waking a team does not cost more than the work.
inline bool WorthATeam(int64_t pixels) { return pixels >= (int64_t(1) << 16); }

// Rows 0 .. height - 1 of a plane `width` wide in a static OpenMP division: a shared counter of
// finished rows, thread 0 reporting trunc((done / height * (hi - lo) + lo) * 100) of 100 after each
// of its rows, and the cancel rule; `row` does one row. False when cancelled.
template <class F>
bool ForRows(int width, int height, FilterProgressCallback progress, void* data, double lo, double hi, F&& row) {
  CLoopProgress loop(progress, data);
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static) if (WorthATeam(int64_t(width) * height))
  for (int y = 0; y < height; ++y) {
    if (!loop.Running()) continue;
    row(y);
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (loop.HasCallback()) loop.Report(int((double(finished) / height * (hi - lo) + lo) * 100.0), 100);
  }
  return loop.Running();
}

// Compare-exchange networks: the median of three and of five. Branch-free, so that loops over
// whole rows of them are vector operations.
template <class T>
inline void Sort2(T& a, T& b) {
  const T lo = b < a ? b : a, hi = b < a ? a : b;
  a = lo;
  b = hi;
}
template <class T>
inline T Med3(T a, T b, T c) {
  Sort2(a, b);
  Sort2(b, c);
  Sort2(a, b);
  return b;
}
template <class T>
inline T Med5(T a, T b, T c, T d, T e) {
  Sort2(a, b);
  Sort2(d, e);
  Sort2(a, d);
  Sort2(b, e);
  Sort2(c, d);
  Sort2(b, c);
  Sort2(c, d);
  return c;
}

// The background of the geometric filters in every layout; alpha 0 when transparent.
struct Background {
  BYTE grey;     // (R + G + B) / 3
  BYTE bgr[4];   // 24- and 32-bit: B, G, R, A
  WORD rgba[4];  // 64-bit: R, G, B, A
  DWORD Pixel32() const { return DWORD(bgr[0]) | DWORD(bgr[1]) << 8 | DWORD(bgr[2]) << 16 | DWORD(bgr[3]) << 24; }
  UINT64 Pixel64() const {
    UINT64 v = 0;
    for (int k = 0; k < 4; ++k) v |= UINT64(rgba[k]) << (16 * k);
    return v;
  }
  DWORD Colour24() const { return DWORD(bgr[2]) | DWORD(bgr[1]) << 8 | DWORD(bgr[0]) << 16; }
  // Writes the background into a pixel of `bits`.
  void Put(int bits, BYTE* o) const {
    if (bits == 8)
      *o = grey;
    else if (bits == 64)
      std::memcpy(o, rgba, 8);
    else
      std::memcpy(o, bgr, size_t(bits / 8));
  }
};

inline Background MakeBackground(COLORREF colour, bool transparent) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  Background bg;
  bg.grey = BYTE((r + g + b) / 3);
  bg.bgr[0] = BYTE(b), bg.bgr[1] = BYTE(g), bg.bgr[2] = BYTE(r), bg.bgr[3] = transparent ? 0 : 255;
  bg.rgba[0] = WORD(r * 256), bg.rgba[1] = WORD(g * 256), bg.rgba[2] = WORD(b * 256);
  bg.rgba[3] = transparent ? 0 : 65535;
  return bg;
}

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace filters
