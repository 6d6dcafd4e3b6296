#include "UnsharpMask.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DibTypes.h"
#include "FilterSupport.h"
#include "YCbCr.h"

namespace {

// The push of the sharpening for a pixel whose blurred value lies `diff` away (n = |diff|).
struct SharpenCurve {
  int T;      // end of the rising band in samples
  int U;      // end of the fading band
  int C, V;   // divisors of the two bands
  int shift;  // 9 for 8-bit samples, 1 for 16-bit ones
  int Push(int diff, int n) const {
    // A divisor of 0 (threshold 0) or below (amount below 1) pushes nothing: MulDiv would
    // answer -1 and brighten pixels that must stay.
    if (n <= T) return V > 0 ? -DibMulDiv(diff * (1 << shift), n, V) : 0;
    if (n < U) return C > 0 ? -DibMulDiv(diff * 512, U - n, C) : 0;
    return 0;
  }
};

SharpenCurve MakeCurve(const CUnsharpMaskParams& p, bool wide) {
  const double band = std::pow(1 - (75 - DibMulDiv(p.detail, 40, 100)) * 0.01, 2);
  const int G = int(band * (wide ? 65535 : 255));
  const int T = wide ? p.threshold * 256 : p.threshold;
  const bool push = p.amount >= 1;
  return {T, T + G, push ? DibMulDiv(G, 51200, p.amount) : 0, push ? DibMulDiv(p.threshold, 51200, p.amount) : 0,
          wide ? 1 : 9};
}

// Rows 0 .. h - 1 on OpenMP threads, thread 0 reporting every 10th row into [lo, hi].
template <class F>
bool PlaneRows(int w, int h, const CFilterParams& p, double lo, double hi, F&& row) {
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    if (!loop.Running()) continue;
    row(y);
    if (loop.HasCallback() && y % 10 == 0) loop.Report(int((double(y) / h * (hi - lo) + lo) * 100), 100);
  }
  return loop.Running();
}

}  // namespace

CUnsharpMask::CUnsharpMask() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_GREY16, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 0;
}

CUnsharpMask::~CUnsharpMask() = default;

void CUnsharpMask::ClearCaches() {
  m_edgeMask.Release();
  m_y.Release(), m_cb.Release(), m_cr.Release();
  ResetBlurCache();
}

CDIBHandle CUnsharpMask::BlurredLuminance(const CUnsharpMaskParams& p) {
  const CDIBHandle& src = Source;
  const int bits = src->GetBitCount(), w = src->GetWidth(), h = src->GetHeight();
  const bool grey = bits == 8 || bits == 16;
  // The key is the radius; a kept blur of another size would be read beyond its rows.
  if (IsBlurCacheValid(p.radius) && (grey || !m_y.IsNull()) && m_blurCache->GetWidth() == w &&
      m_blurCache->GetHeight() == h && m_blurCache->GetBitCount() == (bits == 64 || bits == 16 ? 16 : 8))
    return m_blurCache;
  m_y.Release(), m_cb.Release(), m_cr.Release();
  ResetBlurCache();
  if (!grey) {
    if (bits != 24 && bits != 32 && bits != 64) return {};
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i) table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    for (CDIBHandle* plane : {&m_y, &m_cb, &m_cr}) {
      *plane = bits == 64 ? filters::NewDIB(w, h, 16, 0, nullptr, true) : filters::NewDIB(w, h, 8, 256, table);
      if (plane->IsNull()) return {};
    }
    static const RGBToYCbCrTables8 tables;
    const bool ok = PlaneRows(w, h, p, m_marks[1], m_marks[2], [&](int y) {
      if (bits == 64)
        RGBToYCbCr16(reinterpret_cast<const WORD*>(src->GetScanLine(y)), reinterpret_cast<WORD*>(m_y->GetScanLine(y)),
                     reinterpret_cast<WORD*>(m_cb->GetScanLine(y)), reinterpret_cast<WORD*>(m_cr->GetScanLine(y)), w, 4);
      else
        RGBToYCbCr8(tables, src->GetScanLine(y), m_y->GetScanLine(y), m_cb->GetScanLine(y), m_cr->GetScanLine(y), w,
                    bits / 8);
    });
    if (!ok) {
      m_y.Release(), m_cb.Release(), m_cr.Release();
      return {};
    }
  }
  CDIBHandle blurred = GetBlurredSource(p.radius, 0, p.Progress, p.ProgressData, grey ? src : m_y, m_marks[2],
                                        m_marks[3]);
  if (blurred.IsNull()) m_y.Release(), m_cb.Release(), m_cr.Release();
  return blurred;
}

bool CUnsharpMask::Sharpen(const CDIBHandle& output, const CUnsharpMaskParams& p, bool wide) {
  const CDIBHandle blurred = BlurredLuminance(p);
  if (blurred.IsNull()) return false;
  const CDIBHandle& src = Source;
  const int bits = src->GetBitCount(), w = output->GetWidth(), h = output->GetHeight();
  const bool grey = bits == 8 || bits == 16;
  const SharpenCurve curve = MakeCurve(p, wide);
  const int top = wide ? 65535 : 255;
  static const YCbCrToRGBTables8 tables;
  const bool separate = output != src;
  return PlaneRows(w, h, p, m_marks[3], m_marks[4], [&](int y) {
    const CDIBHandle& own = grey ? src : m_y;
    std::vector<WORD> wideRow(wide && !grey ? size_t(w) : 0);
    std::vector<BYTE> row(!wide && !grey ? size_t(w) : 0);
    std::vector<WORD> alpha(bits == 64 ? size_t(w) : 0);
    for (int x = 0; x < w; ++x) {
      const int O = wide ? reinterpret_cast<const WORD*>(own->GetScanLine(y))[x] : own->GetScanLine(y)[x];
      const int B = wide ? reinterpret_cast<const WORD*>(blurred->GetScanLine(y))[x] : blurred->GetScanLine(y)[x];
      const int diff = B - O;
      const int value = std::clamp(O + curve.Push(diff, std::abs(diff)), 0, top);
      if (grey && wide)
        reinterpret_cast<WORD*>(output->GetScanLine(y))[x] = WORD(value);
      else if (grey)
        output->GetScanLine(y)[x] = BYTE(value);
      else if (wide)
        wideRow[size_t(x)] = WORD(value);
      else
        row[size_t(x)] = BYTE(value);
    }
    if (grey) return;
    if (wide) {
      // The converter writes 0 into the fourth sample: the source's alpha goes back in.
      const WORD* s = reinterpret_cast<const WORD*>(src->GetScanLine(y));
      for (int x = 0; x < w; ++x) alpha[size_t(x)] = s[size_t(x) * 4 + 3];
      WORD* d = reinterpret_cast<WORD*>(output->GetScanLine(y));
      YCbCrToRGB16(wideRow.data(), reinterpret_cast<const WORD*>(m_cb->GetScanLine(y)),
                   reinterpret_cast<const WORD*>(m_cr->GetScanLine(y)), d, w, 4);
      for (int x = 0; x < w; ++x) d[size_t(x) * 4 + 3] = alpha[size_t(x)];
    } else {
      BYTE* d = output->GetScanLine(y);
      YCbCrToRGB8(tables, row.data(), m_cb->GetScanLine(y), m_cr->GetScanLine(y), d, w, bits / 8);
      if (bits == 32 && separate)
        for (int x = 0; x < w; ++x) d[x * 4 + 3] = src->GetScanLine(y)[x * 4 + 3];
    }
  });
}

bool CUnsharpMask::SharpenFast(const CDIBHandle& output, const CUnsharpMaskParams& p) {
  if (p.radius < 1 || p.amount < 1) return false;
  const CDIBHandle& src = Source;
  const int w = src->GetWidth(), h = src->GetHeight(), r = int(p.radius), taps = 2 * r + 1;
  std::vector<int> weight(static_cast<size_t>(taps));
  for (int k = 0; k < taps; ++k) weight[size_t(k)] = (r + 1 - std::abs(k - r)) * (r + 1 - std::abs(k - r));
  const SharpenCurve curve = MakeCurve(p, true);
  const int threads = filters::WorthATeam(int64_t(w) * h) ? std::max(1, omp_get_max_threads()) : 1;
  const int chunk = (h + threads - 1) / threads;
  // Rows near both ends of a chunk are input of the neighbouring chunks: they wait in these until
  // every thread is done (the output may be the source).
  struct HeldRow {
    int row;
    std::vector<WORD> pixels;
  };
  std::vector<std::vector<HeldRow>> held(static_cast<size_t>(threads));
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  const double lo = m_marks[3], hi = m_marks[4];
#pragma omp parallel for schedule(static, 1) num_threads(threads)
  for (int c = 0; c < threads; ++c) {
    const int a = c * chunk, b = std::min(h, a + chunk);
    std::vector<WORD> ys(size_t(taps) * w), cbs(size_t(taps) * w), crs(size_t(taps) * w), newY(static_cast<size_t>(w));
    std::vector<int> hs(size_t(taps) * w), slotRow(size_t(taps), -1 - taps * 2);
    std::vector<WORD> line(size_t(w) * 4);
    for (int v = a; v < b && loop.Running(); ++v) {
      for (int u = v - r; u <= v + r; ++u) {
        const size_t slot = size_t(((u % taps) + taps) % taps);
        if (slotRow[slot] == u) continue;
        slotRow[slot] = u;
        if (u < 0 || u >= h) continue;
        WORD* Y = ys.data() + slot * w;
        RGBToYCbCr16(reinterpret_cast<const WORD*>(src->GetScanLine(u)), Y, cbs.data() + slot * w,
                     crs.data() + slot * w, w, 4);
        int* hr = hs.data() + slot * w;
        for (int x = 0; x < w; ++x) {
          int64_t sum = 0, total = 0;
          for (int k = std::max(0, r - x); k < taps && x - r + k < w; ++k)
            sum += int64_t(weight[size_t(k)]) * Y[x - r + k], total += weight[size_t(k)];
          hr[x] = int(sum / total);
        }
      }
      const size_t centre = size_t(((v % taps) + taps) % taps);
      const WORD* Y = ys.data() + centre * w;
      for (int x = 0; x < w; ++x) {
        int64_t sum = 0, total = 0;
        for (int k = 0; k < taps; ++k) {
          const int u = v - r + k;
          if (u < 0 || u >= h) continue;
          sum += int64_t(weight[size_t(k)]) * hs[size_t(((u % taps) + taps) % taps) * w + x];
          total += weight[size_t(k)];
        }
        const int diff = int(sum / total) - Y[x];
        newY[size_t(x)] = WORD(std::clamp(Y[x] + curve.Push(diff, std::abs(diff)), 0, 65535));
      }
      const WORD* s = reinterpret_cast<const WORD*>(src->GetScanLine(v));
      YCbCrToRGB16(newY.data(), cbs.data() + centre * w, crs.data() + centre * w, line.data(), w, 4);
      for (int x = 0; x < w; ++x) line[size_t(x) * 4 + 3] = s[size_t(x) * 4 + 3];
      if (v < a + r || v >= b - r)
        held[size_t(c)].push_back({v, line});
      else
        std::memcpy(output->GetScanLine(v), line.data(), size_t(w) * 8);
      if (loop.HasCallback() && v % 100 == 0) loop.Report(int((double(v) / h * (hi - lo) + lo) * 100), 100);
    }
  }
  if (!loop.Running()) return false;
  for (const auto& rows : held)
    for (const HeldRow& row : rows) std::memcpy(output->GetScanLine(row.row), row.pixels.data(), size_t(w) * 8);
  return true;
}

CDIBHandle& CUnsharpMask::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CUnsharpMaskParams>(params);
  if (source.IsNull() || !p) return out;
  const double s = p->ProgressStart, e = p->ProgressEnd, span = e - s;
  const double marks[7] = {s, s, s + 0.2 * span, s + 0.4 * span, s + 0.6 * span, s + 0.8 * span, e};
  std::memcpy(m_marks, marks, sizeof(marks));
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  const bool separate = !p->InPlace || p->edgeMasking > 0 || p->showEdgeMask != 0;
  CDIBHandle output = separate ? filters::NewDIBLike(source) : source;
  if (output.IsNull()) return out;
  bool ok = false;
  if (bits == 8 || bits == 24 || bits == 32)
    ok = Sharpen(output, *p, false);
  else if (bits == 64 && p->allowFastPath && !p->developParams && p->radius < 16 && p->detail != 100)
    ok = SharpenFast(output, *p);
  else if (bits == 16 || bits == 64)
    ok = Sharpen(output, *p, true);
  if (!ok) return out;
  if ((p->edgeMasking > 0 || p->showEdgeMask != 0) && !MaskEdges(source, output, *p)) return out;
  out = output;
  return out;
}
