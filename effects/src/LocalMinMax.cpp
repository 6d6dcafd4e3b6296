/*
 * Turns an image into two smoothed 8-bit level planes. IP_LocalMinMax smooths one level plane for
 * both outputs or, in mode 1 with 24 bits and up, splits the image into channel minimum and
 * maximum, which two worker threads smooth side by side. Smoothing runs a schedule of growing
 * radii, each pass reading the plane before it: type 0 takes medians of box means, types 1 to 3
 * weighted means of them. Progress and cancelling travel through a LocalFilterProgress record that
 * the pass callbacks update.
 */
#include "LocalMinMax.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Dib.h"
#include "DibFactory.h"
#include "FilterSupport.h"
#include "LocalLevelRows.h"
#include "windows.h"

namespace locallevels {

namespace {

constexpr int kChunk = 100;

size_t PlaneStride(int width) { return (size_t(width) + 3) & ~size_t(3); }

// Thread 0's reports at most every 30 ms, the first at once.
class CReportThrottle {
 public:
  // Not synchronised, so callers test for thread 0 first. The unsigned difference survives the
  // tick count's wrap: from 0xFFFFFFFB to 5 is 10 ms.
  bool Due() {
    const DWORD now = GetTickCount();
    if (m_first || now - m_last >= 30) {
      m_first = false;
      m_last = now;
      return true;
    }
    return false;
  }

 private:
  bool m_first = true;
  DWORD m_last = 0;
};

// Box means of half-width e over rows and then columns, each window clipped to the plane; the
// row means go through `rows` (a plane of the same layout).
void BoxMeans(int width, int height, const BYTE* in, BYTE* rows, BYTE* out, int e) {
  const size_t stride = PlaneStride(width);
  const BoxDivision division(e);
  const bool team = filters::WorthATeam(int64_t(width) * height);
#pragma omp parallel for schedule(dynamic, kChunk) if (team)
  for (int y = 0; y < height; ++y) BoxMeanRow(in + stride * size_t(y), rows + stride * size_t(y), width, division);
  // Columns in blocks, each with its own running sums.
  constexpr int kBlock = 512;
  // Rounded up: width 1300 gives 3 blocks, the last over columns 1024 to 1299. Blocks write
  // separate columns and only read the row means, which the loop above has finished.
  const int blocks = (width + kBlock - 1) / kBlock;
#pragma omp parallel for schedule(dynamic, 1) if (team)
  for (int b = 0; b < blocks; ++b)
    BoxMeanColumns(rows, out, stride, height, b * kBlock, std::min(width, (b + 1) * kBlock), division);
}

// The pass's planes, lent or its own; false when they cannot be made.
bool MakePlanes(int width, int height, PassPlanes*& planes, PassPlanes& own) {
  if (!planes) planes = &own;
  // The weighted pass gathers four bytes at a sample: room past the last one.
  const size_t size = PlaneStride(width) * size_t(height);
  return planes->rows.Allocate(size) && planes->means.Allocate(size + 4);
}

// Rows of a plane on the team in chunks of 100; thread 0 reports (rows done, rows) through the
// pass callback, whose false answer skips the rows left. False when stopped.
template <class F>
bool PassRows(int width, int height, PassCallback callback, void* record, F&& row) {
  std::atomic<bool> running{true};
  std::atomic<int> done{0};
  CReportThrottle throttle;
#pragma omp parallel for schedule(dynamic, kChunk) if (filters::WorthATeam(int64_t(width) * height))
  for (int y = 0; y < height; ++y) {
    // An OpenMP loop cannot be left with break, so after a stop the remaining rows are passed
    // over.
    if (!running.load(std::memory_order_relaxed)) continue;
    row(y);
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (callback && omp_get_thread_num() == 0 && throttle.Due() && !callback(record, finished, height))
      running.store(false, std::memory_order_relaxed);
  }
  return running.load();
}

}  // namespace

// Lists radii from the largest down, the asked one first even when it is below the minimum. Type 0
// with radius 100 gives 100, 50, 25, 13; the next, (13 + 1) / 2 = 7, is under 10. For the other
// types the loop ends because ReadFile refuses pairs that would repeat or grow.
std::vector<int32_t> RadiusSchedule(int32_t radius, int32_t filterType, const LocalLevelTuning& tuning) {
  const int32_t d = filterType == 0 ? 2 : tuning.IterDivFac, m = filterType == 0 ? 10 : tuning.IterMinRad;
  std::vector<int32_t> list{radius};
  for (int32_t next = (radius + 1) / d; next >= m; next = (next + 1) / d) list.push_back(next);
  return list;
}

void BoxFilterRow(const BYTE* in, BYTE* out, int width, int e) { BoxMeanRow(in, out, width, BoxDivision(e)); }

// Splits the radius into box half-width e and sampling distance r, 13 into 6 and 7, then either
// shares whole planes of means or lets each thread sweep a band with just the rows in use. `in`
// and `out` must be different planes, because threads read input rows that belong to their
// neighbours' output.
bool LocalMedianPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, PassCallback callback,
                     void* record, PassPlanes* planes) {
  const int e = radius / 2, r = radius - e;
  const size_t stride = PlaneStride(width);
  const int threads = filters::WorthATeam(int64_t(width) * height) ? std::max(1, omp_get_max_threads()) : 1;
  const int band = (height + threads - 1) / threads;
  // The multistage median of the box means at distance r of output row y; the south row stops at
  // H - r as the north one at 0, and stays inside a short image.
  auto median = [&](int y, auto&& meansRow) {
    // With 100 rows and r = 7, row 3 uses rows 0, 3 and 10, and row 95 uses 88, 95 and 93. Both
    // outer rows stay within r of y, which the ring of means depends on.
    const int n = std::max(0, y - r), s = std::clamp(std::min(y + r, height - r), 0, height - 1);
    MedianOfMeansRow(in + stride * size_t(y), meansRow(n), meansRow(y), meansRow(s), out + stride * size_t(y), width, r);
  };
  // A band reads up to r + e rows beyond either end, which its neighbours make as well. With 8
  // threads and 1000 rows a band is 125 rows, and from radius 32 on (64 > 62) whole planes are
  // shared instead.
  if (threads > 1 && 2 * (r + e) > band / 2) {
    // Windows about as tall as the bands: whole planes of row and box means, made once.
    PassPlanes own;
    if (!MakePlanes(width, height, planes, own)) return false;
    BoxMeans(width, height, in, planes->rows.Get(), planes->means.Get(), e);
    const BYTE* M = planes->means.Get();
    return PassRows(width, height, callback, record,
                    [&](int y) { median(y, [&](int row) { return M + stride * size_t(row); }); });
  }
  // Each thread sweeps its own band of output rows down the plane, keeping the row means and the
  // box means its rows need in rings (the rows above the band made again).
  const BoxDivision division(e);
  // Row c - e must still be there when row c + e + 1 is made, hence 2e + 2 slots: with e = 6 the
  // two are 13 apart and cannot share one of 14. The median of row y needs means from y - r to y +
  // r, hence 2r + 1.
  const int rowRing = std::min(2 * e + 2, height), meanRing = std::min(2 * r + 1, height);
  std::atomic<bool> running{true}, failed{false};
  std::atomic<int> done{0};
  CReportThrottle throttle;
#pragma omp parallel for schedule(static, 1) num_threads(threads)
  for (int b = 0; b < threads; ++b) {
    const int y0 = b * band, y1 = std::min(height, y0 + band);
    if (y0 >= y1) continue;
    CScratchBlock<BYTE> rows(stride * size_t(rowRing)), means(stride * size_t(meanRing));
    if (!rows || !means) {
      failed = true;
      continue;
    }
    auto rowMeans = [&](int row) { return rows.Get() + stride * size_t(row % rowRing); };
    auto meansRow = [&](int row) { return means.Get() + stride * size_t(row % meanRing); };
    auto makeRow = [&](int row) {
      BoxMeanRow(in + stride * size_t(row), rowMeans(row), width, division);
      return rowMeans(row);
    };
    const int first = std::max(0, y0 - r), last = std::min(height - 1, y1 - 1 + r);
    CColumnSums sums(division, 0, width);
    // Fills the sums with the clipped window of the first centre row, since Step writes the
    // current sums before it moves on.
    for (int row = std::max(0, first - e); row <= std::min(height - 1, first + e); ++row) sums.Add(makeRow(row));
    int next = y0;
    for (int c = first; c <= last && running.load(std::memory_order_relaxed); ++c) {
      // The entering row goes into the ring first; Step then writes the means for c and moves the
      // window on. With e = 6 and c = 20 the window is rows 14 to 26; row 27 enters and row 14
      // leaves.
      const BYTE* enter = c + e + 1 < height ? makeRow(c + e + 1) : nullptr;
      sums.Step(meansRow(c), WindowCount(c, e, height), enter, c - e >= 0 ? rowMeans(c - e) : nullptr);
      // Rows whose box means are all made.
      for (; next < y1 && (next + r <= c || c == height - 1); ++next) {
        // A row waits until the means of row next + r exist; at the plane's last row the rest
        // follow at once, since no further means will come.
        median(next, meansRow);
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (callback && omp_get_thread_num() == 0 && throttle.Due() && !callback(record, finished, height))
          running.store(false, std::memory_order_relaxed);
      }
    }
  }
  return running.load() && !failed.load();
}

// Averages box means around each pixel, weighted by their difference from it. Radius 30 with MFac
// 3 and DFac 5 gives e = 10, r = 20 and a sampling step of 41 / 5 = 8; a large DFac would make the
// step 0, so it is held at 1 or more.
bool WeightedLocalPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, int32_t filterType,
                       const LocalLevelTuning& tuning, PassCallback callback, void* record, PassPlanes* planes) {
  const int e = radius / tuning.MFac, r = radius - e, step = std::max(1, (2 * r + 1) / tuning.DFac);
  const size_t stride = PlaneStride(width);
  if (callback && !callback(record, 0, height)) return false;
  PassPlanes own;
  if (!MakePlanes(width, height, planes, own)) return false;
  BoxMeans(width, height, in, planes->rows.Get(), planes->means.Get(), e);
  // BoxMeans does not report, so the callback is asked before and after it to let a cancel
  // through.
  if (callback && !callback(record, 0, height)) return false;
  uint32_t table[512];
  int32_t centreTenths = tuning.SigmaCenterWeight;
  // Byte differences run from -255 to 255, so k + 256 always falls inside the table. In types 2
  // and 3 a weight of 1 is stored as 4096.
  for (int k = -256; k < 256; ++k) {
    uint32_t w = 0;
    if (filterType == 1) {
      w = std::abs(k) <= tuning.Sigma ? 1 : 0;
    } else if (filterType == 2) {
      // Zero is set apart because GiwoPow is unchecked: 0 to the power 0 is 1, and to a negative
      // power infinite. With pow and exp at 100000 and DivFac 10, a difference of 10 weighs 1 /
      // (10 / 10 + 1), stored as 2048.
      w = k == 0 ? 4096
                 : uint32_t(std::pow(std::pow(double(std::abs(k)), tuning.GiwoPow / 100000.0) / tuning.GiwoDivFac + 1.0,
                                     -tuning.GiwoExp / 100000.0) *
                            4096.0);
    } else {
      // Falls with the square of the difference: e at 200000 (base 2) and T = 10 give a difference
      // of 10 the weight 2^-1, stored as 2048.
      w = uint32_t(std::pow(tuning.SmcmE / 100000.0, -double(k) * k / (double(tuning.SmcmT) * tuning.SmcmT)) * 4096.0);
    }
    table[k + 256] = w;
  }
  if (filterType == 2) centreTenths = tuning.GiwoCenterWeight;
  if (filterType == 3) centreTenths = tuning.SmcmCenterWeight;
  // Tenths on the 4096 scale: 10 become 4096, 25 become 10240.
  const uint64_t c = uint64_t(centreTenths * 409.6);
  const uint32_t maxWeight = *std::max_element(table, table + 512);
  const BYTE* M = planes->means.Get();
  return PassRows(width, height, callback, record, [&](int y) {
    WeightedRow(in + stride * size_t(y), out + stride * size_t(y), M, stride, width, height, y, r, step, table,
                maxWeight, c);
  });
}

}  // namespace locallevels

namespace {

using namespace locallevels;

// The state of one run. passesDone is plain because it changes only between passes; cancelled and
// fraction are atomic because in two-thread mode the waiting thread uses them while a worker runs.
struct LocalFilterProgress {
  std::atomic<int32_t> cancelled{0};
  HANDLE event = nullptr;
  std::atomic<double> fraction{0.0};
  FilterProgressCallback progress = nullptr;
  void* data = nullptr;
  int32_t passesDone = 0;
  int32_t passesTotal = 1;
  float start = 0.0f;
  float end = 1.0f;
};

// Maps rows done to the caller's range: 50 of 100 rows after 1 of 4 passes is (0.5 + 1) / 4 =
// 0.375, reported as 38 for the range 0 to 1. A zero answer sets cancelled, so later calls stop
// without asking again.
bool ReportPassProgress(void* record, int32_t done, int32_t rows) {
  auto* p = static_cast<LocalFilterProgress*>(record);
  if (p->cancelled.load()) return false;
  if (!p->progress) return true;
  const double f = (double(done) / std::max(1, rows) + p->passesDone) / p->passesTotal;
  const int32_t percent = int32_t(std::roundf(float((f * (p->end - p->start) + p->start) * 100.0)));
  if (p->progress(p->data, percent, 100) == 0) {
    p->cancelled.store(1);
    return false;
  }
  return true;
}

// Runs on a worker and does not call the user's callback: it stores the fraction and signals the
// event, and TwoThreadMode makes the call from its own thread.
bool RecordThreadProgress(void* record, int32_t done, int32_t rows) {
  auto* p = static_cast<LocalFilterProgress*>(record);
  if (p->cancelled.load()) return false;
  p->fraction.store((double(done) / std::max(1, rows) + p->passesDone) / p->passesTotal);
  SetEvent(p->event);
  return true;
}

bool RunPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, int32_t filterType,
             const LocalLevelTuning& tuning, PassCallback callback, LocalFilterProgress* record, PassPlanes* planes) {
  return filterType == 0
             ? LocalMedianPass(width, height, in, out, radius, callback, record, planes)
             : WeightedLocalPass(width, height, in, out, radius, filterType, tuning, callback, record, planes);
}

// Smooths `input` through the schedule (smallest radius first) into `output`, ping-ponging
// between `output` and `scratch` (which may be `input` itself, when the input may be written).
bool RunSchedule(int width, int height, const BYTE* input, BYTE* output, BYTE* scratch,
                 const std::vector<int32_t>& schedule, int32_t filterType, const LocalLevelTuning& tuning,
                 PassCallback callback, LocalFilterProgress* record) {
  const BYTE* in = input;
  BYTE* target = output;
  BYTE* last = nullptr;
  PassPlanes planes;
  // The list is walked backwards because it starts with the largest radius. Three passes go input
  // to output, output to scratch, scratch to output. Scratch is first written in the second pass,
  // when the input is no longer read, so the two may be one plane.
  for (auto it = schedule.rbegin(); it != schedule.rend(); ++it) {
    if (!RunPass(width, height, in, target, *it, filterType, tuning, callback, record, &planes)) return false;
    ++record->passesDone;
    last = target;
    in = target;
    target = target == output ? scratch : output;
  }
  // Row by row: the scratch planes' padding bytes are never written.
  const size_t stride = PlaneStride(width);
  // An even number of passes ends in scratch and has to be copied over.
  if (last && last != output)
    for (int y = 0; y < height; ++y) std::memcpy(output + stride * size_t(y), last + stride * size_t(y), size_t(width));
  return true;
}

// The per-pixel level image of a colour source: luminance, or the channel minimum and maximum.
// `minimum` or `maximum` may be null. False when the callback stopped it (min/max only).
bool BuildLevelImages(const CDIB* s, bool luma, BYTE* minimum, BYTE* maximum, PassCallback callback,
                      LocalFilterProgress* record) {
  // The 16-bit and luminance branches write `mx` untested, so `maximum` must be given for them.
  const int width = s->GetWidth(), height = s->GetHeight(), bits = s->GetBitCount();
  const size_t stride = PlaneStride(width);
  std::atomic<bool> running{true};
  std::atomic<int> done{0};
  CReportThrottle throttle;
#pragma omp parallel for schedule(dynamic, kChunk) if (filters::WorthATeam(int64_t(width) * height))
  for (int y = 0; y < height; ++y) {
    if (!running.load(std::memory_order_relaxed)) continue;
    const BYTE* row = s->GetScanLine(y);
    BYTE* mn = minimum ? minimum + stride * size_t(y) : nullptr;
    BYTE* mx = maximum ? maximum + stride * size_t(y) : nullptr;
    if (bits == 16) {
      const WORD* w = reinterpret_cast<const WORD*>(row);
      for (int x = 0; x < width; ++x) mx[x] = BYTE(w[x] >> 8);
    } else if (bits == 64) {
      const WORD* w = reinterpret_cast<const WORD*>(row);
      for (int x = 0; x < width; ++x, w += 4) {
        if (luma) {
          // The weights add up to 1000 and the further 256 drops the low byte: 65535 in all
          // channels gives 65535000 / 256000 = 255, and the sum fits in 32 bits.
          mx[x] = BYTE((299u * w[0] + 587u * w[1] + 114u * w[2]) / 256000u);
          continue;
        }
        if (mn) mn[x] = BYTE(std::min({w[0], w[1], w[2]}) >> 8);
        if (mx) mx[x] = BYTE(std::max({w[0], w[1], w[2]}) >> 8);
      }
    } else if (luma) {
      const int step = bits / 8;
      const BYTE* p = row;
      for (int x = 0; x < width; ++x, p += step) mx[x] = BYTE((114u * p[0] + 587u * p[1] + 299u * p[2] + 500u) / 1000u);
    } else {
      ChannelMinMaxRow(row, width, bits / 8, mn, mx);
    }
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    // A stop does not end the luminance loop; IP_LocalMinMax looks at cancelled afterwards.
    if (callback && omp_get_thread_num() == 0 && throttle.Due() && !callback(record, finished, height) &&
        !luma)
      running.store(false, std::memory_order_relaxed);
  }
  return running.load();
}

struct WorkerRecord {
  int width = 0, height = 0;
  BYTE* input = nullptr;
  BYTE* output = nullptr;
  const std::vector<int32_t>* schedule = nullptr;
  int32_t filterType = 0;
  const LocalLevelTuning* tuning = nullptr;
  LocalFilterProgress progress;
  int threads = 1;
};

// Exit code 1, or 0 when a pass failed for want of memory (a cancel is read from the record).
unsigned __stdcall ComputeLocalFilter(void* arg) {
  auto* w = static_cast<WorkerRecord*>(arg);
  // The OpenMP thread count belongs to the calling thread, so the worker sets its own. Its input
  // plane doubles as scratch and is overwritten.
  omp_set_num_threads(w->threads);
  const bool done = RunSchedule(w->width, w->height, w->input, w->output, w->input, *w->schedule, w->filterType,
                                *w->tuning, RecordThreadProgress, &w->progress);
  return done || w->progress.cancelled.load() ? 1 : 0;
}

// Smooths the minimum into `first` with r1 and the maximum into `second` with r2 at the same time,
// each on half the OpenMP threads. After the split this thread only passes on progress until both
// are done.
int32_t TwoThreadMode(const CDIB* s, BYTE* first, BYTE* second, int32_t r1, int32_t r2, int32_t filterType,
                      const LocalLevelTuning& tuning, FilterProgressCallback progress, void* data, float start,
                      float end) {
  const int width = s->GetWidth(), height = s->GetHeight();
  const std::vector<int32_t> s1 = RadiusSchedule(r1, filterType, tuning), s2 = RadiusSchedule(r2, filterType, tuning);
  const size_t size = PlaneStride(width) * size_t(height);
  CScratchBlock<BYTE> minimum(size), maximum(size);
  if (!minimum || !maximum) return 0;
  LocalFilterProgress split;
  split.progress = progress;
  split.data = data;
  split.passesTotal = int32_t(s1.size() + s2.size() + 1);
  split.start = start;
  split.end = end;
  if (!BuildLevelImages(s, false, minimum.Get(), maximum.Get(), ReportPassProgress, &split)) return 0;

  const int threads = std::max(1, omp_get_max_threads() / 2);
  WorkerRecord workers[2];
  BYTE* inputs[2] = {minimum.Get(), maximum.Get()};
  BYTE* outputs[2] = {first, second};
  const std::vector<int32_t>* schedules[2] = {&s1, &s2};
  HANDLE threadHandles[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    WorkerRecord& w = workers[i];
    w.width = width;
    w.height = height;
    w.input = inputs[i];
    w.output = outputs[i];
    w.schedule = schedules[i];
    w.filterType = filterType;
    w.tuning = &tuning;
    w.threads = threads;
    // Auto-reset: signals before the next wait merge into one, which loses nothing because
    // fraction holds the newest value.
    w.progress.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    w.progress.passesDone = 1;
    w.progress.passesTotal = int32_t(schedules[i]->size() + 1);
    // The split counts as each worker's first pass, so a schedule of 4 starts at 1 / 5.
    w.progress.fraction.store(1.0 / w.progress.passesTotal);
  }
  for (int i = 0; i < 2; ++i)
    threadHandles[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComputeLocalFilter, &workers[i], 0, nullptr));
  bool started = threadHandles[0] && threadHandles[1];
  for (;;) {
    HANDLE handles[4];
    DWORD count = 0;
    // The two events come first, then the threads still running, so a count of 2 means none is
    // left. Waiting on the threads too wakes the loop when one ends without a signal.
    for (int i = 0; i < 2; ++i) handles[count++] = workers[i].progress.event;
    for (int i = 0; i < 2; ++i)
      if (threadHandles[i] && WaitForSingleObject(threadHandles[i], 0) == WAIT_TIMEOUT) handles[count++] = threadHandles[i];
    if (count == 2) break;
    WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (progress) {
      const double f = (workers[0].progress.fraction.load() + workers[1].progress.fraction.load()) * 0.5;
      if (progress(data, int32_t((f * (end - start) + start) * 100.0 + 0.5), 100) == 0) {
        // The loop still waits after a cancel, because the workers use planes and records that
        // live in this function.
        workers[0].progress.cancelled.store(1);
        workers[1].progress.cancelled.store(1);
      }
    }
  }
  int32_t result = started ? 1 : 0;
  for (int i = 0; i < 2; ++i) {
    DWORD code = 0;
    // Exit code 0 is a failed pass; a cancelled worker ends with 1, so cancelled is tested
    // separately.
    if (!threadHandles[i] || !GetExitCodeThread(threadHandles[i], &code) || code == 0) result = 0;
    if (workers[i].progress.cancelled.load()) result = 0;
    if (threadHandles[i]) CloseHandle(threadHandles[i]);
    CloseHandle(workers[i].progress.event);
  }
  return result;
}

}  // namespace

// Returns 1 when both outputs are filled, and 0 on a refused argument, failed allocation or
// cancel, when they may be partly written. Each output must hold PlaneStride(width) x height
// bytes.
int32_t IP_LocalMinMax(const CDIBHandle& source, BYTE* firstOutput, BYTE* secondOutput, int32_t firstRadius,
                       int32_t secondRadius, int32_t levelSourceMode, int32_t filterType,
                       FilterProgressCallback progress, void* data, float progressStart, float progressEnd) {
  if (source.IsNull() || !firstOutput || !secondOutput || firstRadius < 0 || secondRadius < 0) return 0;
  if (filterType < 0 || filterType > 3) return 0;
  const int bits = source->GetBitCount();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) return 0;
  const LocalLevelTuning tuning = LocalLevelTuning::Read();
  CDIBHandle contiguous = MakeContiguousDIB(source);
  if (contiguous.IsNull()) return 0;
  const CDIB* s = contiguous.Get();
  if (levelSourceMode == 1 && bits >= 24)
    return TwoThreadMode(s, firstOutput, secondOutput, firstRadius, secondRadius, filterType, tuning, progress, data,
                         progressStart, progressEnd);

  const int width = s->GetWidth(), height = s->GetHeight();
  const size_t size = PlaneStride(width) * size_t(height);
  const std::vector<int32_t> s1 = RadiusSchedule(firstRadius, filterType, tuning);
  const bool same = firstRadius == secondRadius;
  const std::vector<int32_t> s2 = same ? s1 : RadiusSchedule(secondRadius, filterType, tuning);
  LocalFilterProgress record;
  record.progress = progress;
  record.data = data;
  record.passesTotal = int32_t(s1.size() + (same ? 0 : s2.size()) + (bits == 8 ? 0 : 1));
  record.start = progressStart;
  record.end = progressEnd;

  CScratchBlock<BYTE> level;
  const BYTE* L = s->GetBits();
  if (bits != 8) {
    if (!level.Allocate(size)) return 0;
    if (!BuildLevelImages(s, bits != 16 && levelSourceMode == 0, nullptr, level.Get(), ReportPassProgress, &record))
      return 0;
    if (record.cancelled.load()) return 0;
    ++record.passesDone;
    L = level.Get();
  }
  // secondOutput is lent as scratch here, which leaves L untouched for the second schedule.
  if (!RunSchedule(width, height, L, firstOutput, secondOutput, s1, filterType, tuning, ReportPassProgress, &record))
    return 0;
  if (same) {
    std::memcpy(secondOutput, firstOutput, size);
    return 1;
  }
  CScratchBlock<BYTE> scratch;
  BYTE* other = nullptr;
  // For 8 bits L is the DIB's own pixels, which must not be overwritten, so a separate scratch is
  // made; otherwise the level plane serves as its own scratch.
  if (bits == 8) {
    if (!scratch.Allocate(size)) return 0;
    other = scratch.Get();
  } else {
    other = level.Get();
  }
  return RunSchedule(width, height, L, secondOutput, other, s2, filterType, tuning, ReportPassProgress, &record) ? 1 : 0;
}
