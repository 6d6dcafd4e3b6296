#include "UnsharpMask.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlendModes.h"
#include "DevelopParams.h"
#include "DibTypes.h"
#include "FilterSupport.h"
#include "ImageMath.h"
#include "LocalMaskSet.h"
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

SharpenCurve MakeCurve(const CUnsharpMaskParams& p, bool wide, int amount) {
  const double band = std::pow(1 - (75 - DibMulDiv(p.detail, 40, 100)) * 0.01, 2);
  const int G = int(band * (wide ? 65535 : 255));
  const int T = wide ? p.threshold * 256 : p.threshold;
  const bool push = amount >= 1;
  return {T, T + G, push ? DibMulDiv(G, 51200, amount) : 0, push ? DibMulDiv(p.threshold, 51200, amount) : 0,
          wide ? 1 : 9};
}

// The curve's push for every difference -top .. top, at index diff + top.
std::vector<int32_t> PushTable(const SharpenCurve& curve, int top) {
  std::vector<int32_t> push(size_t(2 * top + 1), 0);
  for (int diff = -top; diff <= top; ++diff) {
    const int n = std::abs(diff);
    if (n < curve.U) push[size_t(diff + top)] = curve.Push(diff, n);
  }
  return push;
}

// The develop settings' detail adjustments as the sharpening reads them: the rows and columns of
// the output it computes, where they lie in the source and in the masks, the masks of the active
// detail lists with their amounts, and the overlay of the shown mask.
struct DetailMasks {
  int endX = 0, endY = 0;  // columns and rows computed
  int ox = 0, oy = 0;      // of the output in the source (stored rows)
  int mx = 0, my = 0;      // of the output in the masks (stored rows)
  double scale = 1.0;      // mask pixels per image pixel
  LocalMaskSet sets[3];    // brushes, gradients, radial gradients
  bool active = false;
  CDIBHandle overlay;
  BYTE colour[3] = {0, 0, 0};

  // The byte of `mask` under output pixel (x, y): the column nearest to x times the scale, the
  // row of y times the scale, each moved by the mask offset and held inside the mask; the row
  // read is the one before that.
  BYTE At(const CDIB& mask, int x, int y) const {
    const int column = std::clamp(int(std::nearbyint(float(x) * float(scale))) + mx, 0, mask.GetWidth() - 1);
    const int row = std::clamp(int(double(y) * scale) + my, 0, mask.GetHeight() - 1);
    return mask.GetScanLine(std::max(row - 1, 0))[column];
  }
  // The amount at output pixel (x, y): every mask's byte times its amount, in 255ths.
  int Amount(int A, int x, int y) const {
    double S = 0.0;
    for (const LocalMaskSet& set : sets)
      for (int i = 0; i < set.Count; ++i) {
        const CDIB* m = set.Masks[i].Get();
        if (!m || !set.Values) continue;
        const BYTE b = At(*m, x, y);
        if (b) S += double(b) * set.Values[i] / 255.0;
      }
    return std::clamp(A + 3 * int(S), 1, 900);
  }
};

// The geometry and masks for an output of `outSize` from a source of `sourceSize`.
void MapDetailMasks(const CUnsharpMaskParams& p, SIZE outSize, SIZE sourceSize, DetailMasks& d) {
  const CDevelopParams* dp = p.developParams;
  d.endX = outSize.cx, d.endY = outSize.cy;
  bool lists[3] = {false, false, false};
  SIZE maskSize{0, 0};
  CMaskRect maskRect;
  RECT region{0, 0, 0, 0};
  if (dp) {
    lists[0] = dp->DetailBrushes.Active && dp->DetailBrushes.IsActive();
    lists[1] = dp->DetailGradients.Active && dp->DetailGradients.IsActive();
    lists[2] = dp->DetailRadialGradients.Active && dp->DetailRadialGradients.IsActive();
    if (!GetLocalAdjustmentMaskSize(3, dp, &maskSize)) maskSize = SIZE{0, 0};
    maskRect.m_rect = dp->DetailBrushes.MaskSourceRect;
    region = dp->DetailBrushes.MaskTargetRect;
  }
  RECT outRect{0, 0, sourceSize.cx, sourceSize.cy};
  maskRect.MapMaskROI(region, &outRect, p.sourceRect, outSize, sourceSize, p.fullImageSize.first, maskSize,
                      dp != nullptr, 0, &d.endY, 0, &d.ox, &d.oy, &d.endX, &d.my, &d.mx, &d.scale);
  // Held inside both images, so that no row or column beyond either is read or written.
  d.ox = std::clamp(d.ox, 0, int(sourceSize.cx)), d.oy = std::clamp(d.oy, 0, int(sourceSize.cy));
  d.endX = std::clamp(d.endX, 0, std::min(int(outSize.cx), int(sourceSize.cx) - d.ox));
  d.endY = std::clamp(d.endY, 0, std::min(int(outSize.cy), int(sourceSize.cy) - d.oy));
  if (!dp) return;
  if (lists[0]) CollectDetailBrushMasks(dp, &d.sets[0]);
  if (lists[1]) CollectDetailGradientMasks(dp, &d.sets[1]);
  if (lists[2]) CollectDetailRadialMasks(dp, &d.sets[2]);
  d.active = lists[0] || lists[1] || lists[2];
  if (p.showLocalMaskOverlay) dp->GetDetailMask(d.overlay, lists[0], lists[1], lists[2], d.colour);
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
  const int bits = src->GetBitCount(), W = output->GetWidth(), H = output->GetHeight();
  const bool grey = bits == 8 || bits == 16;
  const int top = wide ? 65535 : 255, step = bits / 8;
  DetailMasks detail;
  MapDetailMasks(p, SIZE{W, H}, SIZE{src->GetWidth(), src->GetHeight()}, detail);
  const int endX = detail.endX, endY = detail.endY, ox = detail.ox, oy = detail.oy;
  const bool separate = output != src;
  // Parts of a new output that the develop region leaves out are black, not unwritten.
  if (separate && (endX < W || endY < H)) {
    const size_t rowBytes = (size_t(W) * bits + 7) / 8, from = size_t(endX) * bits / 8;
    for (int y = 0; y < H; ++y)
      std::memset(output->GetScanLine(y) + (y < endY ? from : 0), 0, rowBytes - (y < endY ? from : 0));
  }
  const SharpenCurve curve = MakeCurve(p, wide, p.amount);
  // Without local amounts the push of every difference is made once; with them, the curve of
  // every amount 1 .. 900 once.
  std::vector<int32_t> push;
  std::vector<SharpenCurve> curves;
  if (detail.active) {
    curves.resize(901);
    for (int a = 1; a <= 900; ++a) curves[size_t(a)] = MakeCurve(p, wide, a);
  } else if (!wide || int64_t(endX) * endY > 8 * int64_t(top)) {
    push = PushTable(curve, top);
  }
  const bool overlay = !grey && !wide && detail.active && !detail.overlay.IsNull();
  static const YCbCrToRGBTables8 tables;
  auto sharpenRow = [&](auto sample, int y) {
    using T = decltype(sample);
    const T* own = reinterpret_cast<const T*>((grey ? src : m_y)->GetScanLine(y + oy)) + ox;
    const T* blur = reinterpret_cast<const T*>(blurred->GetScanLine(y + oy)) + ox;
    thread_local std::vector<T> row;
    if (row.size() < size_t(endX)) row.resize(size_t(endX));
    T* into = grey ? reinterpret_cast<T*>(output->GetScanLine(y)) : row.data();
    if (!push.empty()) {
      const int32_t* q = push.data() + top;
      for (int x = 0; x < endX; ++x) {
        const int O = own[x];
        into[x] = T(std::clamp(O + q[int(blur[x]) - O], 0, top));
      }
    } else {
      for (int x = 0; x < endX; ++x) {
        const int O = own[x], diff = int(blur[x]) - O;
        const SharpenCurve& c = detail.active ? curves[size_t(detail.Amount(p.amount, x, y))] : curve;
        into[x] = T(std::clamp(O + c.Push(diff, std::abs(diff)), 0, top));
      }
    }
    if (grey) return;
    BYTE* d = output->GetScanLine(y);
    const BYTE* s = src->GetScanLine(y + oy) + size_t(ox) * step;
    if constexpr (sizeof(T) == 2) {
      // The converter writes 0 into the fourth sample: the source's alpha goes back in, kept
      // aside first when the output is the source.
      thread_local std::vector<WORD> alpha;
      alpha.resize(size_t(endX));
      for (int x = 0; x < endX; ++x) alpha[size_t(x)] = reinterpret_cast<const WORD*>(s)[x * 4 + 3];
      YCbCrToRGB16(row.data(), reinterpret_cast<const WORD*>(m_cb->GetScanLine(y + oy)) + ox,
                   reinterpret_cast<const WORD*>(m_cr->GetScanLine(y + oy)) + ox, reinterpret_cast<WORD*>(d), endX, 4);
      for (int x = 0; x < endX; ++x) reinterpret_cast<WORD*>(d)[x * 4 + 3] = alpha[size_t(x)];
    } else {
      YCbCrToRGB8(tables, row.data(), m_cb->GetScanLine(y + oy) + ox, m_cr->GetScanLine(y + oy) + ox, d, endX, step);
      if (step == 4 && separate)
        for (int x = 0; x < endX; ++x) d[x * 4 + 3] = s[x * 4 + 3];
      if (overlay)
        for (int x = 0; x < endX; ++x)
          if (const BYTE a = detail.At(*detail.overlay.Get(), x, y))
            BlendPixel24(d + size_t(x) * step, detail.colour, int(a * 0.5882352941176471), 0);
    }
  };
  return PlaneRows(endX, endY, p, m_marks[3], m_marks[4], [&](int y) {
    if (wide)
      sharpenRow(WORD(), y);
    else
      sharpenRow(BYTE(), y);
  });
}

bool CUnsharpMask::SharpenFast(const CDIBHandle& output, const CUnsharpMaskParams& p) {
  if (p.radius < 1 || p.amount < 1) return false;
  const CDIBHandle& src = Source;
  const int w = src->GetWidth(), h = src->GetHeight(), r = int(p.radius), taps = 2 * r + 1;
  std::vector<int> weight(static_cast<size_t>(taps));
  for (int k = 0; k < taps; ++k) weight[size_t(k)] = (r + 1 - std::abs(k - r)) * (r + 1 - std::abs(k - r));
  const SharpenCurve curve = MakeCurve(p, true, p.amount);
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
  // A new output has the size of the develop settings' detail region when they give one.
  SIZE size{source->GetWidth(), source->GetHeight()};
  if (const CDevelopParams* dp = p->developParams) {
    const RECT& region = dp->DetailBrushes.MaskTargetRect;
    if (dp->DetailBrushes.Active && region.right > region.left && region.bottom > region.top)
      size = SIZE{region.right - region.left, region.bottom - region.top};
  }
  CDIBHandle output = separate ? filters::NewDIB(size.cx, size.cy, bits, source->GetColorCount(),
                                                 source->GetColorTable(), source->GetFormat() == DIB_FORMAT_GREY16)
                               : source;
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
