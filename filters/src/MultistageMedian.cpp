/*
 * Smooths single-channel 8- and 16-bit samples with medians along four lines through each one,
 * which removes lone specks but keeps thin lines. Multistage computes one value, either for a
 * caller's own rows or for Prefilter, which runs it over a whole image and blends it with the
 * input.
 */
#include "MultistageMedian.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "FilterSupport.h"

namespace {

// If any of the four line medians equals c, so does the result. A speck c = 100 with v = 20, d =
// 30, h = 25, a = 40 gives inner medians 30 and 40, hence 40. Columns are clamped here, rows are
// not: the caller fills all five, rows[2] being the centre.
template <class T>
T Multistage(const T* const rows[5], int x, int width) {
  auto at = [&](int dy, int dx) { return rows[dy + 2][std::clamp(x + dx, 0, width - 1)]; };
  const T c = at(0, 0);
  const T v = filters::Med5(at(-2, 0), at(-1, 0), c, at(1, 0), at(2, 0));
  const T h = filters::Med5(at(0, -2), at(0, -1), c, at(0, 1), at(0, 2));
  const T d = filters::Med5(at(-2, -2), at(-1, -1), c, at(1, 1), at(2, 2));
  const T a = filters::Med5(at(-2, 2), at(-1, 1), c, at(1, -1), at(2, -2));
  return filters::Med3(c, filters::Med3(c, v, d), filters::Med3(c, h, a));
}

template <class T>
int32_t Prefilter(int width, int height, const BYTE* source, BYTE* target, double strength,
                  FilterProgressCallback progress, void* data, double start, double end) {
  if (width <= 0 || height <= 0) return 1;
  const size_t stride = (size_t(width) * sizeof(T) + 3) & ~size_t(3);
  // A copy of the unfiltered rows, so that no output reads a sample already replaced.
  std::vector<BYTE> copy(source, source + stride * height);
  // Strength in 16-bit fixed point: 0.5 gives 32768, and m = 10 with in = 21 then blends to 15.5,
  // rounded up to 16.
  const int64_t d = int64_t(strength * 65536.0 + 0.5);
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(width) * height))
  for (int y = 0; y < height; ++y) {
    // An OpenMP loop cannot be left early, so after a cancel the remaining rows are skipped and
    // keep what target held.
    if (stop.load(std::memory_order_relaxed)) continue;
    const T* rows[5];
    for (int k = 0; k < 5; ++k)
      rows[k] = reinterpret_cast<const T*>(copy.data() + stride * size_t(std::clamp(y + k - 2, 0, height - 1)));
    T* out = reinterpret_cast<T*>(target + stride * size_t(y));
    for (int x = 0; x < width; ++x) {
      const int64_t m = Multistage<T>(rows, x, width), in = rows[2][x];
      out[x] = T((d * m + (65536 - d) * in + 32768) >> 16);
    }
    // Rows of all threads are counted, but only thread 0 calls back.
    const int done = finished.fetch_add(1) + 1;
    if (progress && omp_get_thread_num() == 0 &&
        progress(data, int32_t((double(done) / height * (end - start) + start) * 100.0), 100) == 0)
      stop = true;
  }
  return stop ? 0 : 1;
}

}  // namespace

BYTE MultistageMedian8(const BYTE* const rows[5], int column, int width) { return Multistage<BYTE>(rows, column, width); }
WORD MultistageMedian16(const WORD* const rows[5], int column, int width) { return Multistage<WORD>(rows, column, width); }

int32_t MedianPrefilter16(int width, int height, const BYTE* source, BYTE* target, double strength,
                          FilterProgressCallback progress, void* data, double start, double end) {
  return Prefilter<WORD>(width, height, source, target, strength, progress, data, start, end);
}

int32_t MedianPrefilter8(int width, int height, const BYTE* source, BYTE* target, double strength,
                         FilterProgressCallback progress, void* data, double start, double end) {
  return Prefilter<BYTE>(width, height, source, target, strength, progress, data, start, end);
}
