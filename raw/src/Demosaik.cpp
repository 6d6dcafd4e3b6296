#include "Demosaik.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <memory>
#include <new>

#include "DeltaTimer.h"
#include "DemosaikDuplicateRows.h"
#include "DemosaikRows.h"
#include "DibTypes.h"
#include "XTransDemosaic.h"

CDemosaik::CDemosaik() {
  SupportedFormats = {DIB_FORMAT_RGBA64};
  AlphaMode = 1;
}


bool CDemosaik::HasAcceleratedPath(const CFilterParams* params) {
  const auto* p = dynamic_cast<const CDemosaikParams*>(params);
  return p && uint32_t(p->Settings[raw::kPattern]) != 9;
}

template <class RowStep>
bool CDemosaik::RunPass(int firstRow, int endRow, int offset, int total, RowStep&& step) {
  return raw::ForPassRows(*m_params, firstRow, endRow, m_width, offset, total, step);
}

bool CDemosaik::ColorBalance(int offset, int total, bool inverse) {
  if (!m_params->Flags) return true;
  raw::CDemosaikRows rows;
  rows.Rows = m_rows.data();
  rows.Width = m_width;
  rows.Height = m_height;
  rows.SetMultipliers(m_params->Gains);
  std::copy(rows.Forward, rows.Forward + 4, m_forward);
  std::copy(rows.Inverse, rows.Inverse + 4, m_inverse);
  const int first = std::clamp(m_params->FirstRow, 0, m_height), end = std::clamp(m_params->EndRow, first, m_height);
  if (inverse) return RunPass(first, end, offset, total, [&](int r) { rows.InverseBalanceRow(r); });
  return RunPass(first, end, offset, total, [&](int r) { rows.BalanceRow(r); });
}

// One pass of the list: its row function over rows lo .. hi - 1.
struct CDemosaik::PassRows {
  int lo, hi;
  std::function<void(int)> step;
};

namespace {

// Rows a pass reads from the passes before it reach at most this far above and below its own.
constexpr int kPassLag = 2;

}  // namespace

bool CDemosaik::RunPassList(int method) {
  raw::CDemosaikRows rows;
  rows.Rows = m_rows.data();
  rows.Width = m_width;
  rows.Height = m_height;
  rows.Pattern = m_pattern;
  // The planes' row tables: the whole planes pass after pass; rows of the bands' own blocks when
  // the passes are swept together.
  std::vector<int32_t*> table0(static_cast<size_t>(m_height)), table2(static_cast<size_t>(m_height));
  rows.PlaneRows0 = table0.data();
  rows.PlaneRows2 = table2.data();
  rows.SetMultipliers(m_params->Gains);
  std::copy(rows.Forward, rows.Forward + 4, m_forward);
  std::copy(rows.Inverse, rows.Inverse + 4, m_inverse);

  const int H = m_height;
  const int first = std::clamp(m_params->FirstRow, 0, H), end = std::clamp(m_params->EndRow, first, H);
  std::vector<PassRows> passes;
  auto inner = [&](int margin, std::function<void(int)> step) {
    passes.push_back({first + margin, std::max(first + margin, end - margin), std::move(step)});
  };
  const bool balance = m_params->Flags != 0;
  if (balance) passes.push_back({first, end, [&](int r) { rows.BalanceRow(r); }});
  auto green = [&](int r) { rows.InterpolateGreenRow(r); };
  auto redBlue = [&](int r) { rows.RedAtBlueBlueAtRedRow(r); };
  auto atGreen = [&](int r) { rows.RedAndBlueAtGreenRow(r); };
  inner(2, green);
  inner(2, redBlue);
  inner(2, atGreen);
  // Each worker slides its own two histograms (zero between rows) along its rows, or in AVX2
  // sorts the rows' columns into its own scratch.
  std::vector<std::unique_ptr<int32_t[]>> bins;
  CScratchBlock<int32_t> sortedColumns;
  if (method != 0) {
    inner(2, [&](int r) { rows.EnhanceGreenRow(r); });
    inner(2, redBlue);
    inner(2, atGreen);
    if (method == 1) {
      inner(5, [&](int r) { rows.DirectionalMedianRow(r); });
    } else {
      const int threads = std::max(1, omp_get_max_threads());
      if (rows.SiteLanesFit()) {
        const size_t share = size_t(10) * size_t(m_width);
        if (!sortedColumns.Allocate(share * size_t(threads))) return false;
        inner(7, [&, threads, share](int r) {
          rows.SortedMedianRow(r, sortedColumns.Get() + share * size_t(omp_get_thread_num() % threads));
        });
      } else {
        bins.resize(size_t(threads) * 2);
        for (auto& b : bins) b.reset(new (std::nothrow) int32_t[131072]());
        for (auto& b : bins)
          if (!b) return false;
        inner(7, [&, threads](int r) {
          const int t = omp_get_thread_num() % threads;
          rows.HistogramMedianRow(r, bins[size_t(t) * 2].get(), bins[size_t(t) * 2 + 1].get());
        });
      }
    }
  }
  passes.push_back({first, end, [&](int r) { rows.InterpolateBorderRow(r, end); }});
  if (balance) passes.push_back({first, end, [&](int r) { rows.InverseBalanceRow(r); }});
  // The progress counts the balance passes whether they run or not.
  const int total = int(passes.size() + (balance ? 0 : 2)) * H, skipped = balance ? 0 : H;

  if (!Wavefront) {
    if (!MakePlanes()) return false;
    table0 = raw::PlaneRowTable(m_plane0.Get(), m_width, H, 1);
    table2 = raw::PlaneRowTable(m_plane2.Get(), m_width, H, 1);
    rows.PlaneRows0 = table0.data();
    rows.PlaneRows2 = table2.data();
    int offset = skipped;
    for (const PassRows& pass : passes) {
      if (!RunPass(pass.lo, pass.hi, offset, total, pass.step)) return false;
      offset += H;
    }
    return true;
  }
  return RunWavefront(passes, first, end, skipped, total, table0, table2);
}

// The passes down the rows at once: pass p works kPassLag rows behind pass p - 1, so that every
// row it reads is already done by the passes before it and not yet by the passes after it (each
// pass reads at most kPassLag rows away and never what it writes itself). The rows of a few
// passes stay in the cache instead of every pass streaming the whole image. Threads own bands of
// rows; near a band's ends the later passes stop short, and the strips left across the cuts
// are swept afterwards, one thread each. Every row gets the same inputs as with one pass after
// the other, so the picture is the same.
// The planes live only as long as the sweep needs them: each band keeps its first K rows (which
// the strip above its start reads again) and a ring of K rows for the rest (a row is last read
// less than K rows after it is first written, and the ring ends with the band's last K rows,
// which the strip below reads). Rows no pass writes read a row of zeros.
bool CDemosaik::RunWavefront(const std::vector<PassRows>& passes, int first, int end, int skipped, int total,
                             std::vector<int32_t*>& table0, std::vector<int32_t*>& table2) {
  const int n = int(passes.size()), L = kPassLag, reach = L * (n - 1);
  const int threads = std::max(1, omp_get_max_threads());
  // Bands tall enough that the strips across the cuts never meet, two per thread in turn (thread 0
  // always has band 0 and the first cut, so it reports as the others work).
  const int bands = threads == 1 ? 1 : std::max(1, std::min(2 * threads, (end - first) / std::max(1, 4 * (reach + L))));
  const int team = std::min(threads, bands);
  const int K = reach + L + 1;
  const size_t W = size_t(m_width), bandBlock = size_t(4) * size_t(K) * W;  // head and ring, both planes
  if (!m_plane0.Allocate(size_t(bands) * bandBlock + W)) return false;
  int32_t* const zeros = m_plane0.Get() + size_t(bands) * bandBlock;
  std::fill(zeros, zeros + W, 0);
  std::fill(table0.begin(), table0.end(), zeros);
  std::fill(table2.begin(), table2.end(), zeros);
  const CDemosaikParams& p = *m_params;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> finished{skipped};
  auto report = [&](int64_t rows) {
    const int64_t done = finished.fetch_add(rows, std::memory_order_relaxed) + rows;
    if (!p.Progress || omp_get_thread_num() != 0) return;
    const double share = double(done) / total;
    const auto percent = int32_t(std::round((share * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0));
    if (p.Progress(p.ProgressData, percent, 100) == 0) stop.store(true, std::memory_order_relaxed);
  };
  // Sweeps steps i0 .. i1 - 1: at step i pass k does row i - L k when it lies in its range. A
  // band's ring slot is cleared as its next row comes in (at the step of that row's first pass,
  // after the slot's last row is done with): the planes read as if zero-filled for the run.
  auto sweep = [&](int i0, int i1, const std::vector<std::pair<int, int>>& ranges, int ringFrom, int ringEnd) {
    for (int i = i0; i < i1 && !stop.load(std::memory_order_relaxed); ++i) {
      if (i >= ringFrom && i < ringEnd) {
        std::fill(table0[size_t(i)], table0[size_t(i)] + W, 0);
        std::fill(table2[size_t(i)], table2[size_t(i)] + W, 0);
      }
      int64_t rows = 0;
      for (int k = 0; k < n; ++k) {
        const int r = i - L * k;
        if (r >= ranges[size_t(k)].first && r < ranges[size_t(k)].second) {
          passes[size_t(k)].step(r);
          ++rows;
        }
      }
      if (rows) report(rows);
    }
  };
  auto cut = [&](int b) { return first + int(int64_t(end - first) * b / bands); };
#pragma omp parallel for schedule(static, 1) num_threads(team) if (team > 1)
  for (int b = 0; b < bands; ++b) {
    const int a = cut(b), z = cut(b + 1);
    int32_t* const block = m_plane0.Get() + size_t(b) * bandBlock;
    const int lo = std::max(a, first + 2), hi = std::min(z, end - 2);
    for (int r = lo; r < hi; ++r) {
      const size_t slot = r < a + K ? size_t(r - a) : size_t(K + (r - a - K) % K);
      table0[size_t(r)] = block + slot * W;
      table2[size_t(r)] = block + (size_t(2 * K) + slot) * W;
    }
    // The first K rows are cleared now, the ring's as they come.
    for (int r = lo; r < std::min(hi, a + K); ++r) {
      std::fill(table0[size_t(r)], table0[size_t(r)] + W, 0);
      std::fill(table2[size_t(r)], table2[size_t(r)] + W, 0);
    }
    std::vector<std::pair<int, int>> ranges;
    for (int k = 0; k < n; ++k)
      ranges.emplace_back(std::max(passes[size_t(k)].lo, b > 0 ? a + L * k : a),
                          std::min(passes[size_t(k)].hi, b < bands - 1 ? z - L * k : z));
    sweep(a, z + reach, ranges, std::max(lo, a + K), hi);
  }
  if (bands > 1 && !stop.load()) {
#pragma omp parallel for schedule(static, 1) num_threads(std::min(team, bands - 1))
    for (int b = 1; b < bands; ++b) {
      const int z = cut(b);
      std::vector<std::pair<int, int>> ranges;
      for (int k = 0; k < n; ++k)
        ranges.emplace_back(std::max(passes[size_t(k)].lo, z - L * k), std::min(passes[size_t(k)].hi, z + L * k));
      sweep(z - reach, z + 2 * reach, ranges, 0, 0);
    }
  }
  return !stop.load();
}

void CDemosaik::FreePlanes() {
  m_plane0.Allocate(0);
  m_plane2.Allocate(0);
}

CDIBHandle& CDemosaik::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  CDeltaTimer timer(u"CDemosaik::Run");
  out.Release();
  auto* p = dynamic_cast<CDemosaikParams*>(params);
  // The passes address four 16-bit channels per pixel: any other layout is refused.
  if (!p || source.IsNull() || source->GetBitCount() != 64) return out;
  m_params = p;
  m_width = source->GetWidth();
  m_height = source->GetHeight();
  m_image = source;
  m_pattern = uint32_t(p->Settings[raw::kPattern]);
  auto fail = [&]() -> CDIBHandle& {
    FreePlanes();
    m_rows.clear();
    m_image.Release();
    out.Release();
    return out;
  };
  m_rows.resize(size_t(m_height));
  for (int r = 0; r < m_height; ++r) m_rows[size_t(r)] = reinterpret_cast<WORD*>(m_image->GetScanLine(r));

  if (m_pattern == 9) {
    if (!RunXTrans()) return fail();
    out = m_image;
    return out;
  }
  if (p->Settings[raw::kRowDuplication] > 1 || p->Settings[raw::kColumnDuplication] > 1) {
    CDemosaikDuplicateRows split;
    CDIBHandle work = m_image;
    if (!split.Run(work, p)) return fail();
    m_image = work;
    out = work;
    return out;
  }
  if (m_pattern == 0) return fail();
  const int method = p->Settings[raw::kMethod];
  if (p->Settings[raw::kPatternMode] != 0 || p->Settings[raw::kColourCount] != 3 || method < 0 || method > 2) return fail();
  if (!RunPassList(method)) return fail();
  FreePlanes();
  out = m_image;
  return out;
}

// The whole difference planes of the passes one after the other, from the image allocator and
// zero-filled.
bool CDemosaik::MakePlanes() {
  const size_t W = size_t(m_width), H = size_t(m_height);
  if (!m_plane0.Allocate(W * H) || !m_plane2.Allocate(W * H)) return false;
  for (int32_t* plane : {m_plane0.Get(), m_plane2.Get()}) {
#pragma omp parallel for schedule(static) if (W * H >= (size_t(1) << 16))
    for (int r = 0; r < m_height; ++r) std::fill(plane + W * size_t(r), plane + W * size_t(r + 1), 0);
  }
  return true;
}

bool CDemosaik::RunXTrans() {
  if (m_image->GetAttributes() & 0x20) return true;
  const int H = m_height;
  // The balance covers the whole image, whatever band the parameters name.
  CDemosaikParams whole(*m_params);
  whole.FirstRow = 0;
  whole.EndRow = H;
  CDemosaikParams* caller = m_params;
  m_params = &whole;
  const bool balanced = ColorBalance(0, H, false);
  m_params = caller;
  if (!balanced) return false;

  CXTransDemosaic xtrans(m_height, m_width, m_rows.data(), m_pattern);
  xtrans.Bands = XTransBands;
  if (!xtrans.Run(caller->Progress, caller->ProgressData)) return false;

  m_params = &whole;
  const bool restored = ColorBalance(0, H, true);
  m_params = caller;
  return restored;
}
