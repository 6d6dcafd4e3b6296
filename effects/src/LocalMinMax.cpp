#include "LocalMinMax.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Dib.h"
#include "DibFactory.h"
#include "FilterSupport.h"
#include "windows.h"

namespace locallevels {

namespace {

constexpr int kChunk = 100;

size_t PlaneStride(int width) { return (size_t(width) + 3) & ~size_t(3); }

// Thread 0's reports at most every 30 ms, the first at once.
class CReportThrottle {
 public:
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

// Table of a complete window of n samples: min(255, (sum + e + 1) / n); a window of one sample
// is that sample (the rule would add 1 to every pixel).
std::vector<BYTE> DivisionTable(int e) {
  const int n = 2 * e + 1;
  std::vector<BYTE> table(size_t(255) * n + 1);
  for (size_t s = 0; s < table.size(); ++s)
    table[s] = e == 0 ? BYTE(s) : BYTE(std::min<size_t>(255, (s + size_t(e) + 1) / size_t(n)));
  return table;
}

// Box means of half-width e over rows and then columns, each window clipped to the plane.
void BoxMeans(int width, int height, const BYTE* in, BYTE* out, int e) {
  const size_t stride = PlaneStride(width);
  const std::vector<BYTE> table = DivisionTable(e);
  std::vector<BYTE> rows(stride * size_t(height));
  const bool team = filters::WorthATeam(int64_t(width) * height);
#pragma omp parallel for schedule(dynamic, kChunk) if (team)
  for (int y = 0; y < height; ++y) {
    const BYTE* s = in + stride * size_t(y);
    BYTE* d = rows.data() + stride * size_t(y);
    uint32_t sum = 0;
    const int n = 2 * e + 1;
    for (int x = 0; x <= std::min(e, width - 1); ++x) sum += s[x];
    for (int x = 0; x < width; ++x) {
      const int lo = x - e, hi = x + e;
      const int count = std::min(hi, width - 1) - std::max(lo, 0) + 1;
      d[x] = count == n ? table[sum] : BYTE(sum / uint32_t(count));
      if (hi + 1 < width) sum += s[hi + 1];
      if (lo >= 0) sum -= s[lo];
    }
  }
  // Columns in blocks, each with its own running sums.
  constexpr int kBlock = 256;
  const int blocks = (width + kBlock - 1) / kBlock;
#pragma omp parallel for schedule(dynamic, 1) if (team)
  for (int b = 0; b < blocks; ++b) {
    const int x0 = b * kBlock, x1 = std::min(width, x0 + kBlock), n = 2 * e + 1;
    uint32_t sums[kBlock] = {};
    for (int y = 0; y <= std::min(e, height - 1); ++y) {
      const BYTE* s = rows.data() + stride * size_t(y);
      for (int x = x0; x < x1; ++x) sums[x - x0] += s[x];
    }
    for (int c = 0; c < height; ++c) {
      const int lo = c - e, hi = c + e;
      const int count = std::min(hi, height - 1) - std::max(lo, 0) + 1;
      BYTE* d = out + stride * size_t(c);
      if (count == n)
        for (int x = x0; x < x1; ++x) d[x] = table[sums[x - x0]];
      else
        for (int x = x0; x < x1; ++x) d[x] = BYTE(sums[x - x0] / uint32_t(count));
      if (hi + 1 < height) {
        const BYTE* s = rows.data() + stride * size_t(hi + 1);
        for (int x = x0; x < x1; ++x) sums[x - x0] += s[x];
      }
      if (lo >= 0) {
        const BYTE* s = rows.data() + stride * size_t(lo);
        for (int x = x0; x < x1; ++x) sums[x - x0] -= s[x];
      }
    }
  }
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
    if (!running.load(std::memory_order_relaxed)) continue;
    row(y);
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (callback && omp_get_thread_num() == 0 && throttle.Due() && !callback(record, finished, height))
      running.store(false, std::memory_order_relaxed);
  }
  return running.load();
}

}  // namespace

std::vector<int32_t> RadiusSchedule(int32_t radius, int32_t filterType, const LocalLevelTuning& tuning) {
  const int32_t d = filterType == 0 ? 2 : tuning.IterDivFac, m = filterType == 0 ? 10 : tuning.IterMinRad;
  std::vector<int32_t> list{radius};
  for (int32_t next = (radius + 1) / d; next >= m; next = (next + 1) / d) list.push_back(next);
  return list;
}

void BoxFilterRow(const BYTE* in, BYTE* out, int width, int e) {
  const std::vector<BYTE> table = DivisionTable(e);
  for (int x = 0; x < width; ++x) {
    const int lo = std::max(0, x - e), hi = std::min(width - 1, x + e);
    uint32_t sum = 0;
    for (int i = lo; i <= hi; ++i) sum += in[i];
    out[x] = hi - lo + 1 == 2 * e + 1 ? table[sum] : BYTE(sum / uint32_t(hi - lo + 1));
  }
}

bool LocalMedianPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, PassCallback callback,
                     void* record) {
  const int e = radius / 2, r = radius - e;
  const size_t stride = PlaneStride(width);
  std::vector<BYTE> means(stride * size_t(height));
  BoxMeans(width, height, in, means.data(), e);
  const BYTE* M = means.data();
  return PassRows(width, height, callback, record, [&](int y) {
    // The south row stops at H - r as the north one at 0, and stays inside a short image.
    const int n = std::max(0, y - r), s = std::clamp(std::min(y + r, height - r), 0, height - 1);
    const BYTE* mn = M + stride * size_t(n);
    const BYTE* ms = M + stride * size_t(s);
    const BYTE* my = M + stride * size_t(y);
    const BYTE* src = in + stride * size_t(y);
    BYTE* dst = out + stride * size_t(y);
    for (int x = 0; x < width; ++x) {
      const int xw = std::max(0, x - r), xe = std::min(x + r, width - 1);
      const BYTE v = src[x];
      const BYTE mNS = filters::Med3(v, mn[x], ms[x]), mWE = filters::Med3(v, my[xw], my[xe]);
      const BYTE mD1 = filters::Med3(v, mn[xw], ms[xe]), mD2 = filters::Med3(v, mn[xe], ms[xw]);
      dst[x] = filters::Med3(v, filters::Med3(v, mNS, mWE), filters::Med3(v, mD1, mD2));
    }
  });
}

bool WeightedLocalPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, int32_t filterType,
                       const LocalLevelTuning& tuning, PassCallback callback, void* record) {
  const int e = radius / tuning.MFac, r = radius - e, span = 2 * r + 1, step = std::max(1, span / tuning.DFac);
  const size_t stride = PlaneStride(width);
  if (callback && !callback(record, 0, height)) return false;
  std::vector<BYTE> means(stride * size_t(height));
  BoxMeans(width, height, in, means.data(), e);
  if (callback && !callback(record, 0, height)) return false;
  uint32_t table[512];
  int32_t centreTenths = tuning.SigmaCenterWeight;
  for (int k = -256; k < 256; ++k) {
    uint32_t w = 0;
    if (filterType == 1) {
      w = std::abs(k) <= tuning.Sigma ? 1 : 0;
    } else if (filterType == 2) {
      w = k == 0 ? 4096
                 : uint32_t(std::pow(std::pow(double(std::abs(k)), tuning.GiwoPow / 100000.0) / tuning.GiwoDivFac + 1.0,
                                     -tuning.GiwoExp / 100000.0) *
                            4096.0);
    } else {
      w = uint32_t(std::pow(tuning.SmcmE / 100000.0, -double(k) * k / (double(tuning.SmcmT) * tuning.SmcmT)) * 4096.0);
    }
    table[k + 256] = w;
  }
  if (filterType == 2) centreTenths = tuning.GiwoCenterWeight;
  if (filterType == 3) centreTenths = tuning.SmcmCenterWeight;
  const uint64_t c = uint64_t(centreTenths * 409.6);
  const BYTE* M = means.data();
  return PassRows(width, height, callback, record, [&](int y) {
    const BYTE* src = in + stride * size_t(y);
    BYTE* dst = out + stride * size_t(y);
    for (int x = 0; x < width; ++x) {
      const int v = src[x];
      uint64_t acc = uint64_t(v) * c, wsum = c;
      const uint32_t* weights = table + 256 - v;
      for (int k = 0; k * step < span; ++k) {
        const int row = y - r + k * step;
        if (row < 0 || row >= height) continue;
        const BYTE* m = M + stride * size_t(row);
        for (int col = x - r; col <= x + r; col += step) {
          if (col < 0 || col >= width) continue;
          const int b = m[col];
          const uint32_t w = weights[b];
          wsum += w;
          acc += uint64_t(b) * w;
        }
      }
      dst[x] = BYTE((acc + wsum / 2) / wsum);
    }
  });
}

}  // namespace locallevels

namespace {

using namespace locallevels;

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

bool RecordThreadProgress(void* record, int32_t done, int32_t rows) {
  auto* p = static_cast<LocalFilterProgress*>(record);
  if (p->cancelled.load()) return false;
  p->fraction.store((double(done) / std::max(1, rows) + p->passesDone) / p->passesTotal);
  SetEvent(p->event);
  return true;
}

bool RunPass(int width, int height, const BYTE* in, BYTE* out, int32_t radius, int32_t filterType,
             const LocalLevelTuning& tuning, PassCallback callback, LocalFilterProgress* record) {
  return filterType == 0 ? LocalMedianPass(width, height, in, out, radius, callback, record)
                         : WeightedLocalPass(width, height, in, out, radius, filterType, tuning, callback, record);
}

// Smooths `input` through the schedule (smallest radius first) into `output`, ping-ponging
// between `output` and `scratch` (which may be `input` itself, when the input may be written).
bool RunSchedule(int width, int height, const BYTE* input, BYTE* output, BYTE* scratch,
                 const std::vector<int32_t>& schedule, int32_t filterType, const LocalLevelTuning& tuning,
                 PassCallback callback, LocalFilterProgress* record) {
  const BYTE* in = input;
  BYTE* target = output;
  BYTE* last = nullptr;
  for (auto it = schedule.rbegin(); it != schedule.rend(); ++it) {
    if (!RunPass(width, height, in, target, *it, filterType, tuning, callback, record)) return false;
    ++record->passesDone;
    last = target;
    in = target;
    target = target == output ? scratch : output;
  }
  if (last && last != output) std::memcpy(output, last, PlaneStride(width) * size_t(height));
  return true;
}

// The per-pixel level image of a colour source: luminance, or the channel minimum and maximum.
// `minimum` or `maximum` may be null. False when the callback stopped it (min/max only).
bool BuildLevelImages(const CDIB* s, bool luma, BYTE* minimum, BYTE* maximum, PassCallback callback,
                      LocalFilterProgress* record) {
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
          mx[x] = BYTE((299u * w[0] + 587u * w[1] + 114u * w[2]) / 256000u);
          continue;
        }
        if (mn) mn[x] = BYTE(std::min({w[0], w[1], w[2]}) >> 8);
        if (mx) mx[x] = BYTE(std::max({w[0], w[1], w[2]}) >> 8);
      }
    } else {
      const int step = bits / 8;
      const BYTE* p = row;
      for (int x = 0; x < width; ++x, p += step) {
        if (luma) {
          mx[x] = BYTE((114u * p[0] + 587u * p[1] + 299u * p[2] + 500u) / 1000u);
          continue;
        }
        if (mn) mn[x] = std::min({p[0], p[1], p[2]});
        if (mx) mx[x] = std::max({p[0], p[1], p[2]});
      }
    }
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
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

unsigned __stdcall ComputeLocalFilter(void* arg) {
  auto* w = static_cast<WorkerRecord*>(arg);
  omp_set_num_threads(w->threads);
  RunSchedule(w->width, w->height, w->input, w->output, w->input, *w->schedule, w->filterType, *w->tuning,
              RecordThreadProgress, &w->progress);
  return 1;
}

int32_t TwoThreadMode(const CDIB* s, BYTE* first, BYTE* second, int32_t r1, int32_t r2, int32_t filterType,
                      const LocalLevelTuning& tuning, FilterProgressCallback progress, void* data, float start,
                      float end) {
  const int width = s->GetWidth(), height = s->GetHeight();
  const std::vector<int32_t> s1 = RadiusSchedule(r1, filterType, tuning), s2 = RadiusSchedule(r2, filterType, tuning);
  const size_t size = PlaneStride(width) * size_t(height);
  std::vector<BYTE> minimum(size), maximum(size);
  LocalFilterProgress split;
  split.progress = progress;
  split.data = data;
  split.passesTotal = int32_t(s1.size() + s2.size() + 1);
  split.start = start;
  split.end = end;
  if (!BuildLevelImages(s, false, minimum.data(), maximum.data(), ReportPassProgress, &split)) return 0;

  const int threads = std::max(1, omp_get_max_threads() / 2);
  WorkerRecord workers[2];
  BYTE* inputs[2] = {minimum.data(), maximum.data()};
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
    w.progress.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    w.progress.passesDone = 1;
    w.progress.passesTotal = int32_t(schedules[i]->size() + 1);
    w.progress.fraction.store(1.0 / w.progress.passesTotal);
  }
  for (int i = 0; i < 2; ++i)
    threadHandles[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComputeLocalFilter, &workers[i], 0, nullptr));
  bool started = threadHandles[0] && threadHandles[1];
  for (;;) {
    HANDLE handles[4];
    DWORD count = 0;
    for (int i = 0; i < 2; ++i) handles[count++] = workers[i].progress.event;
    for (int i = 0; i < 2; ++i)
      if (threadHandles[i] && WaitForSingleObject(threadHandles[i], 0) == WAIT_TIMEOUT) handles[count++] = threadHandles[i];
    if (count == 2) break;
    WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (progress) {
      const double f = (workers[0].progress.fraction.load() + workers[1].progress.fraction.load()) * 0.5;
      if (progress(data, int32_t((f * (end - start) + start) * 100.0 + 0.5), 100) == 0) {
        workers[0].progress.cancelled.store(1);
        workers[1].progress.cancelled.store(1);
      }
    }
  }
  int32_t result = started ? 1 : 0;
  for (int i = 0; i < 2; ++i) {
    DWORD code = 0;
    if (!threadHandles[i] || !GetExitCodeThread(threadHandles[i], &code) || code == 0) result = 0;
    if (workers[i].progress.cancelled.load()) result = 0;
    if (threadHandles[i]) CloseHandle(threadHandles[i]);
    CloseHandle(workers[i].progress.event);
  }
  return result;
}

}  // namespace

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

  std::vector<BYTE> level;
  const BYTE* L = s->GetBits();
  if (bits != 8) {
    level.resize(size);
    if (!BuildLevelImages(s, bits != 16 && levelSourceMode == 0, nullptr, level.data(), ReportPassProgress, &record))
      return 0;
    if (record.cancelled.load()) return 0;
    ++record.passesDone;
    L = level.data();
  }
  if (!RunSchedule(width, height, L, firstOutput, secondOutput, s1, filterType, tuning, ReportPassProgress, &record))
    return 0;
  if (same) {
    std::memcpy(secondOutput, firstOutput, size);
    return 1;
  }
  std::vector<BYTE> scratch;
  BYTE* other = nullptr;
  if (bits == 8) {
    scratch.resize(size);
    other = scratch.data();
  } else {
    other = level.data();
  }
  return RunSchedule(width, height, L, secondOutput, other, s2, filterType, tuning, ReportPassProgress, &record) ? 1 : 0;
}
