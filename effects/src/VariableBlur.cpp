#include "VariableBlur.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DevelopParams.h"
#include "DibConvert.h"
#include "FilterSupport.h"
#include "VariableBlurRows.h"

namespace {

struct RadiusTable {
  float r[256];
  int R[256];
  variableblur::MaskRadius lanes;  // the same radii for the lane kernels
};

RadiusTable MakeRadiusTable(float strength, int passes) {
  RadiusTable t;
  const float k = std::max(strength, 0.0f) * 0.7f / float(passes), inv = 1.0f / 255.0f;
  for (int v = 0; v < 256; ++v) {
    t.r[v] = (float(v) * k) * inv;
    t.R[v] = int(std::ceil(t.r[v]));
  }
  t.lanes = {k, inv};
  return t;
}

// Whether a mask row is all zero, eight bytes at a time.
bool AllZero(const BYTE* m, int w) {
  uint64_t any = 0;
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    uint64_t v;
    std::memcpy(&v, m + x, 8);
    any |= v;
  }
  for (; x < w; ++x) any |= m[x];
  return any == 0;
}

// sum / count truncated, through the count's reciprocal and one correction step.
inline uint32_t Divide(uint32_t sum, uint32_t count, const double* reciprocal) {
  uint32_t q = uint32_t(double(sum) * reciprocal[count]);
  if (uint64_t(q + 1) * count <= sum) ++q;
  else if (uint64_t(q) * count > sum) --q;
  return q;
}

// The mix of the box means of radius R and R - 1 at x over prefix sums S of n + 1 entries.
inline uint32_t Mix(const uint32_t* S, size_t step, int x, int n, int R, float r, const double* reciprocal) {
  const int lo = std::max(x - R, 0), hi = std::min(x + R + 1, n);
  const int lo1 = std::max(x - R + 1, 0), hi1 = std::min(x + R, n);
  const uint32_t A = Divide(S[size_t(hi) * step] - S[size_t(lo) * step], uint32_t(hi - lo), reciprocal);
  const uint32_t B = Divide(S[size_t(hi1) * step] - S[size_t(lo1) * step], uint32_t(hi1 - lo1), reciprocal);
  return uint32_t((float(B) - float(A)) * (float(R) - r) + float(A));
}

// One pass pair over samples of type T, `channels` colour samples per pixel of `stride` samples
// (an opaque fourth sample for 64-bit pixels).
template <class T>
struct MaskPass {
  const CDIB* source;
  CDIB* output;
  const CDIB* mask;
  int channels, step;
  bool opaqueAlpha;
  const RadiusTable& t;
  const double* reciprocal;  // 1 / n for every window length n

  const T* SourceRow(int y) const { return reinterpret_cast<const T*>(source->GetScanLine(y)); }
  T* OutputRow(int y) const { return reinterpret_cast<T*>(output->GetScanLine(y)); }

  // Whether the lane kernels take the 8-bit samples (their sums stay below 2^24).
  bool Lanes() const {
    return sizeof(T) == 1 && variableblur::UseLanes() && source->GetWidth() <= 65793 && source->GetHeight() <= 65793;
  }

  void Row(int y, std::vector<uint32_t>& sums) const {
    const int w = source->GetWidth();
    const BYTE* m = mask->GetScanLine(y);
    const T* s = SourceRow(y);
    T* d = OutputRow(y);
    if (AllZero(m, w)) {
      if (static_cast<const void*>(s) != d) std::memcpy(d, s, size_t(w) * step * sizeof(T));
      return;
    }
    if (Lanes()) {
      variableblur::MaskRow8(reinterpret_cast<const BYTE*>(s), reinterpret_cast<BYTE*>(d), m, w, channels, t.lanes,
                             sums);
      return;
    }
    sums.resize(size_t(w + 1) * channels);
    for (int c = 0; c < channels; ++c) sums[size_t(c)] = 0;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        sums[size_t(x + 1) * channels + c] = sums[size_t(x) * channels + c] + s[size_t(x) * step + c];
    for (int x = 0; x < w; ++x) {
      const int R = t.R[m[x]];
      T* px = d + size_t(x) * step;
      if (R < 1) {
        if (static_cast<const void*>(s) != d) std::memcpy(px, s + size_t(x) * step, step * sizeof(T));
        continue;
      }
      for (int c = 0; c < channels; ++c) px[c] = T(Mix(sums.data() + c, size_t(channels), x, w, R, t.r[m[x]], reciprocal));
      if (opaqueAlpha) px[3] = T(0xFFFF);
    }
  }

  // Columns x0 .. x1 - 1 in place on the output, their prefix sums kept side by side.
  void Columns(int x0, int x1, const std::vector<char>& used, std::vector<uint32_t>& sums) const {
    const int h = output->GetHeight(), n = (x1 - x0) * channels;
    sums.assign(size_t(h + 1) * n, 0);
    for (int y = 0; y < h; ++y) {
      const T* d = OutputRow(y);
      uint32_t* prev = sums.data() + size_t(y) * n;
      uint32_t* next = prev + n;
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < channels; ++c) {
          const int i = (x - x0) * channels + c;
          next[i] = prev[i] + d[size_t(x) * step + c];
        }
    }
    for (int y = 0; y < h; ++y) {
      const BYTE* m = mask->GetScanLine(y);
      T* d = OutputRow(y);
      for (int x = x0; x < x1; ++x) {
        if (!used[size_t(x)]) continue;
        const int R = t.R[m[x]];
        if (R < 1) continue;
        T* px = d + size_t(x) * step;
        for (int c = 0; c < channels; ++c)
          px[c] = T(Mix(sums.data() + (x - x0) * channels + c, size_t(n), y, h, R, t.r[m[x]], reciprocal));
        if (opaqueAlpha) px[3] = T(0xFFFF);
      }
    }
  }
};

// Columns x0 .. x1 - 1 of `used` marked where the mask row has a nonzero byte.
void MarkUsed(const BYTE* m, int x0, int x1, char* used) {
  for (int x = x0; x < x1; ++x) used[x] = char(used[x] | m[x]);
}

// Both passes of the lane kernels at once, in bands of rows handed out to the threads as they come
// free (two bands a thread, so that a thread that starts late or is held up takes fewer; every
// band gives the same rows whichever thread sweeps it; the callback stays with thread 0). A band reads source rows a reach beyond
// its own; in place (every pass after the first) those rows belong to the neighbouring bands, so
// they are copied for every band before any band writes. `report(thread, units)` counts h + w
// units over the pass.
template <class Report>
void SweepPass(CDIB* output, const CDIB* source, const CDIB* mask, int channels, const variableblur::MaskRadius& t,
               bool team, filters::CLoopProgress& loop, Report& report) {
  const int w = source->GetWidth(), h = source->GetHeight(), reach = variableblur::SweepReach(t);
  const size_t rowCount = size_t(h);
  std::vector<const BYTE*> sourceRows(rowCount), maskRows(rowCount);
  std::vector<BYTE*> outputRows(rowCount);
  for (int y = 0; y < h; ++y) {
    sourceRows[size_t(y)] = source->GetScanLine(y);
    maskRows[size_t(y)] = mask->GetScanLine(y);
    outputRows[size_t(y)] = output->GetScanLine(y);
  }
  const bool inPlace = static_cast<const CDIB*>(output) == source;
  const size_t rowBytes = size_t(w) * size_t(channels);
  const int threads = team ? std::max(1, omp_get_max_threads()) : 1;
  const int bands = threads == 1 ? 1 : std::clamp(h / (2 * reach + 2), 1, 2 * threads);
  auto rowsOf = [&](int band, int& y0, int& y1, int& first, int& last) {
    y0 = int(int64_t(band) * h / bands);
    y1 = int(int64_t(band + 1) * h / bands);
    first = std::max(y0 - reach, 0);
    last = std::min(y1 + reach, h);
  };
  std::vector<std::vector<BYTE>> halos(inPlace ? size_t(bands) : 0);
  std::atomic<int> next{1};
#pragma omp parallel num_threads(threads) if (team)
  {
    if (inPlace) {
#pragma omp for schedule(static)
      for (int band = 0; band < bands; ++band) {
        int y0, y1, first, last;
        rowsOf(band, y0, y1, first, last);
        std::vector<BYTE>& halo = halos[size_t(band)];
        halo.resize(size_t(y0 - first + last - y1) * rowBytes);
        BYTE* copy = halo.data();
        for (int y = first; y < last; ++y)
          if (y < y0 || y >= y1) {
            std::memcpy(copy, sourceRows[size_t(y)], rowBytes);
            copy += rowBytes;
          }
      }
    }
    std::vector<uint32_t> work;
    std::vector<const BYTE*> rows;
    // Thread 0, which reports, starts with band 0, so that it has rows to report whenever the
    // others start; the other bands go to whichever thread asks next.
    const int thread = omp_get_thread_num();
    for (int band = thread == 0 ? 0 : next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
      int y0, y1, first, last;
      rowsOf(band, y0, y1, first, last);
      if (y0 >= y1 || !loop.Running()) continue;
      const BYTE* const* bandSource = sourceRows.data();
      if (inPlace) {
        rows = sourceRows;
        const BYTE* copy = halos[size_t(band)].data();
        for (int y = first; y < last; ++y)
          if (y < y0 || y >= y1) {
            rows[size_t(y)] = copy;
            copy += rowBytes;
          }
        bandSource = rows.data();
      }
      int y = y0;
      variableblur::SweepRows8(bandSource, outputRows.data(), maskRows.data(), w, h, y0, y1, channels, t, work, [&] {
        // Row y's share of the pass's h + w units.
        report(thread, 1 + int64_t(w) * (y + 1) / h - int64_t(w) * y / h);
        ++y;
        return loop.Running();
      });
    }
  }
}

}  // namespace

// One more row or column done (or `units` of them); the worker of chunk 0 reports and a 0 answer
// stops the pass.
void CVariableBlur::ReportLine(int chunk, filters::CLoopProgress& loop, const CVariableBlurParams& p, int64_t units) {
  const int64_t done = m_rowsDone.fetch_add(units, std::memory_order_relaxed) + units;
  if (chunk == 0 && loop.HasCallback() &&
      p.Progress(p.ProgressData,
                 int32_t((double(done) / double(m_rowsTotal) * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) *
                         100.0),
                 100) == 0)
    loop.Stop();
}

CVariableBlur::CVariableBlur() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64, DIB_FORMAT_GREY8, DIB_FORMAT_GREY16};
}

bool CVariableBlur::BlurWithMask(CDIB* output, const CDIB* passSource, const CDIB* mask,
                                 const CVariableBlurParams& p) {
  const int w = passSource->GetWidth(), h = passSource->GetHeight(), bits = passSource->GetBitCount();
  if ((bits == 64 || bits == 16) && (w > 65535 || h > 65535)) return false;
  const RadiusTable table = MakeRadiusTable(p.strength, p.passes);
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  auto report = [&](int chunk, int64_t units) { ReportLine(chunk, loop, p, units); };
  auto run = [&](auto sample) {
    using T = decltype(sample);
    const int channels = bits == 64 ? 3 : bits == 24 ? 3 : 1, step = bits == 64 ? 4 : bits == 24 ? 3 : 1;
    std::vector<double> reciprocal(size_t(std::max(w, h)) + 2, 0.0);
    for (size_t n = 1; n < reciprocal.size(); ++n) reciprocal[n] = 1.0 / double(n);
    MaskPass<T> pass{passSource, output, mask, channels, step, bits == 64, table, reciprocal.data()};
    const bool team = filters::WorthATeam(int64_t(w) * h);
    if (pass.Lanes() && variableblur::SweepFits(w, channels, table.lanes)) {
      SweepPass(output, passSource, mask, channels, table.lanes, team, loop, report);
      return;
    }
    const int N = std::max(1, omp_get_max_threads());
#pragma omp parallel for schedule(static) num_threads(N) if (team)
    for (int i = 0; i < N; ++i) {
      std::vector<uint32_t> sums;
      for (int y = int(int64_t(i) * h / N); y < int(int64_t(i + 1) * h / N) && loop.Running(); ++y) {
        pass.Row(y, sums);
        report(i, 1);
      }
    }
    if (!loop.Running()) return;
    // Columns whose sums are made side by side, row by row (the lane kernels take whole blocks of
    // their width, the rest of a chunk goes column block by column block). Each chunk finds which
    // of its columns have a masked pixel.
    const bool lanes = pass.Lanes();
    std::vector<BYTE*> rows;
    std::vector<const BYTE*> maskRows;
    if (lanes)
      for (int y = 0; y < h; ++y) {
        rows.push_back(output->GetScanLine(y));
        maskRows.push_back(mask->GetScanLine(y));
      }
    std::vector<char> used(size_t(w), 0);
    constexpr int kBlock = 32;
#pragma omp parallel for schedule(static) num_threads(N) if (team)
    for (int i = 0; i < N; ++i) {
      std::vector<uint32_t> sums;
      const int x0 = int(int64_t(i) * w / N), x1 = int(int64_t(i + 1) * w / N);
      for (int y = 0; y < h && x0 < x1; ++y) MarkUsed(mask->GetScanLine(y), x0, x1, used.data());
      int b = x0;
      if (lanes) {
        const int whole = x0 + (x1 - x0) / variableblur::kColumnBlock * variableblur::kColumnBlock;
        for (; b < whole && loop.Running();) {
          const int e = std::min(whole, b + variableblur::kColumnRun);
          if (std::any_of(used.begin() + b, used.begin() + e, [](char u) { return u != 0; }))
            variableblur::MaskColumns8(rows.data(), maskRows.data(), h, b, e, channels, table.lanes, sums);
          for (; b < e; ++b) report(i, 1);
        }
      }
      for (; b < x1 && loop.Running(); b += kBlock) {
        const int e = std::min(x1, b + kBlock);
        if (std::any_of(used.begin() + b, used.begin() + e, [](char u) { return u != 0; }))
          pass.Columns(b, e, used, sums);
        for (int x = b; x < e; ++x) report(i, 1);
      }
    }
  };
  if (bits == 8 || bits == 24)
    run(uint8_t());
  else if (bits == 16 || bits == 64)
    run(uint16_t());
  else
    return false;
  return loop.Running();
}

CDIBHandle& CVariableBlur::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CVariableBlurParams>(params);
  if (source.IsNull() || !p) return out;
  const int format = source->GetFormat();
  const bool detail = p->developParams != nullptr;
  CDIBHandle work = source;
  if (detail && format == DIB_FORMAT_GREY8) work = ConvertDIBFormat(source, DIB_FORMAT_BGR24);
  if (format == DIB_FORMAT_GREY16) {
    work = ConvertDIBFormat(source, DIB_FORMAT_RGBA64);
    if (work.IsNull()) work = ConvertDIBFormat(source, DIB_FORMAT_BGR24);
  }
  if (work.IsNull()) return out;
  filters::CHeldSource held(*this, work);
  if ((p->mask.IsNull() && !detail) || p->passes < 1) return out;
  const CDIB* mask = p->mask.Get();
  if (mask && mask->GetBitCount() != 8) return out;
  if (!detail && (mask->GetWidth() != work->GetWidth() || mask->GetHeight() != work->GetHeight())) return out;
  const int bits = work->GetBitCount();
  if (bits != 8 && bits != 24 && bits != 64) return out;
  CDIBHandle output;
  const RECT& region = detail ? p->developParams->DetailBrushes.MaskTargetRect : p->roi;
  if (detail && region.right > region.left && region.bottom > region.top)
    output = filters::NewDIB(region.right - region.left, region.bottom - region.top, bits, work->GetColorCount(),
                             work->GetColorTable());
  else
    output = filters::NewDIBLike(work);
  if (output.IsNull()) return out;
  m_rowsDone = 0;
  m_rowsTotal = int64_t(p->passes) * (work->GetWidth() + work->GetHeight());
  const CDIB* passSource = work.Get();
  for (int pass = 0; pass < p->passes; ++pass) {
    const bool ok = detail ? BlurWithDetailMasks(output.Get(), passSource, *p, pass == 0)
                           : BlurWithMask(output.Get(), passSource, mask, *p);
    if (!ok) return out;
    passSource = output.Get();
  }
  if (output->GetFormat() != format) {
    output = ConvertDIBFormat(output, format);
    if (output.IsNull()) return out;
  }
  out = output;
  return out;
}
