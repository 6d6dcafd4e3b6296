// What the CPU filters share: output allocation, the held source of a run, the parameter cast,
// the cancel rule of parallel row loops and the lane kernels' processor dispatch.
#pragma once

#include <omp.h>

#include <atomic>
#include <cstdint>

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

// Whether an image of `pixels` is worth an OpenMP team; smaller ones run on the calling thread
// (with the same results), so that waking a team does not cost more than the work.
inline bool WorthATeam(int64_t pixels) { return pixels >= (int64_t(1) << 16); }

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace filters
