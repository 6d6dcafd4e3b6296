#include "GaussianBlur.h"

#include <d2d1effects.h>
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DibConvert.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"
#include "Win32Utils.h"

namespace {

// Lines filtered side by side: every lane is one line (a column of one channel in the first pass,
// a row of one channel in the second), so the running sums of a step are vector operations and
// each lane still does exactly the sums of a line filtered on its own. Lane counts are multiples
// of 8.
constexpr int kMaxLanes = 512;

struct FloatTent {  // mode 0
  int f;
  float alpha, W;
};

struct IntTent {  // mode 1
  int n;
};

// The kernel of mode 0 from the radius, in single precision.
FloatTent MakeFloatTent(float radius) {
  const float q = 0.75f * radius;
  const float s = std::sqrt(q * q + 1.0f);
  FloatTent k;
  k.f = int32_t(std::floor(s));
  k.alpha = s - float(k.f);
  k.W = float(2 * int64_t(k.f) + 1) * k.alpha + float(int64_t(k.f) * k.f);
  return k;
}

IntTent MakeIntTent(float radius) { return IntTent{int32_t(0.75f * radius + 0.5f) + 1}; }

// The samples of a block of lines at positions -front .. N - 1 + back (the ends repeated), each
// position a row of `lanes` values. Either every position is held (filled before the filter
// runs), or a ring of the last `slots` positions that `fill` makes as the filter reaches them.
template <class Real, class Fill>
class CLineWindow {
 public:
  // `storage` is the caller's, kept from one window to the next (its old values are overwritten
  // before they are read).
  CLineWindow(int N, int front, int back, int lanes, int slots, Fill fill, std::vector<Real>& storage)
      : m_N(N), m_front(front), m_lanes(lanes), m_slots(slots > 0 ? slots : front + N + back), m_ring(slots > 0),
        m_fill(fill) {
    if (storage.size() < size_t(m_slots) * lanes) storage.resize(size_t(m_slots) * lanes);
    m_data = storage.data();
  }
  Real* Row(int p) {
    const int i = p + m_front;
    return m_data + size_t(m_ring ? i % m_slots : i) * m_lanes;
  }
  // Makes every position up to p (a ring only).
  void Need(int p) {
    if (!m_ring) return;
    while (m_made < p) {
      ++m_made;
      m_fill(std::clamp(m_made, 0, m_N - 1), Row(m_made));
    }
  }
  void Start() { m_made = -m_front - 1; }
  int N() const { return m_N; }
  int Lanes() const { return m_lanes; }

 private:
  int m_N, m_front, m_lanes, m_slots;
  bool m_ring;
  Fill m_fill;
  Real* m_data;
  int m_made = 0;
};

template <class T>
inline T StoreSample(float v, bool half) {
  const float w = half ? v + 0.5f : v;
  const int32_t max = sizeof(T) == 1 ? 255 : 65535;
  int32_t i = w >= float(max) ? max : w > 0.0f ? int32_t(w) : 0;
  return T(i);
}

// Mode 0 over the lines of a window; output position k of lane j goes to out[k * step + j], for the
// first `stored` lanes. `x0` and `xn` are the lines' first and last samples. `half` adds 0.5
// before truncating (24-bit images).
template <class T, class Window>
inline __attribute__((always_inline)) void FloatTentLanesBody(Window& line, const float* x0, const float* xn,
                                                              const FloatTent& kt, bool renormalize, bool half,
                                                              int stored, T* out, ptrdiff_t step) {
  const int N = line.N(), f = kt.f, L = line.Lanes();
  const float alpha = kt.alpha;
  alignas(32) float A[kMaxLanes], E[kMaxLanes], value[kMaxLanes];
  for (int j = 0; j < L; ++j) {
    A[j] = x0[j];
    E[j] = -x0[j];
  }
  line.Start();
  for (int k = -2 * f - 1; k < -f; ++k) {
    line.Need(k + f);
    const float* v = line.Row(k + f);
    for (int j = 0; j < L; ++j) {
      A[j] = A[j] + alpha * v[j] + E[j];
      E[j] = E[j] + v[j];
    }
  }
  for (int k = -f; k < 0; ++k) {
    line.Need(k + f);
    const float* v = line.Row(k + f);
    const float* xk = line.Row(k);
    for (int j = 0; j < L; ++j) {
      A[j] = A[j] + alpha * v[j] + E[j];
      E[j] = E[j] + v[j];
      E[j] = E[j] - 2.0f * xk[j];
    }
  }
  const float invW = 1.0f / kt.W;
  for (int k = 0; k < N; ++k) {
    line.Need(k + f);
    const float* v = line.Row(k + f);
    const float* behind = line.Row(k - f - 1);
    const float* left = line.Row(k - f);
    const float* xk = line.Row(k);
    int64_t pl = 0, pr = 0;
    if (renormalize) {
      const int d = f - k, q = k + f + 1 - N;
      if (d > 0) pl = int64_t(float(int64_t(d) * (d - 1) / 2) + float(d) * alpha);
      if (q > 0) pr = int64_t(float(int64_t(q) * (q - 1) / 2) + float(q) * alpha);
    }
    if (pl == 0 && pr == 0) {
      for (int j = 0; j < L; ++j) {
        A[j] = A[j] + alpha * v[j] + E[j];
        E[j] = E[j] + v[j];
        A[j] = A[j] - alpha * behind[j];
        E[j] = E[j] + left[j] - 2.0f * xk[j];
        value[j] = A[j] * invW;
      }
    } else {
      const float inv = 1.0f / (kt.W - float(pl + pr));
      const double dl = double(pl), dr = double(pr);
      for (int j = 0; j < L; ++j) {
        A[j] = A[j] + alpha * v[j] + E[j];
        E[j] = E[j] + v[j];
        A[j] = A[j] - alpha * behind[j];
        E[j] = E[j] + left[j] - 2.0f * xk[j];
        const float c = float(double(x0[j]) * dl + double(xn[j]) * dr);
        value[j] = (A[j] - c) * inv;
      }
    }
    T* o = out + k * step;
    for (int j = 0; j < stored; ++j) o[j] = StoreSample<T>(value[j], half);
  }
}

// floor(num / den) for 0 <= num < 2^53 and den > 0, exactly.
inline double FloorDivide(double num, double den, double inv) {
  double q = std::floor(num * inv);
  if ((q + 1.0) * den <= num) q += 1.0;
  if (q * den > num) q -= 1.0;
  return q;
}

// Mode 1 in exact integer sums (held as doubles, exact up to 2^53).
template <class T, class Window>
inline __attribute__((always_inline)) void IntTentLanesBody(Window& line, const double* x0, const double* xn,
                                                            const IntTent& kt, bool renormalize, int stored, T* out,
                                                            ptrdiff_t step) {
  const int N = line.N(), n = kt.n, L = line.Lanes();
  const double n2 = double(n) * double(n), half = std::floor(n2 / 2.0);
  alignas(32) double T_[kMaxLanes], E[kMaxLanes], value[kMaxLanes];
  for (int j = 0; j < L; ++j) {
    T_[j] = half;
    E[j] = 0.0;
  }
  line.Start();
  for (int k = -2 * n; k < -n; ++k) {
    line.Need(k + n);
    const double* v = line.Row(k + n);
    for (int j = 0; j < L; ++j) {
      E[j] = E[j] + v[j];
      T_[j] = T_[j] + E[j];
    }
  }
  for (int k = -n; k < 0; ++k) {
    line.Need(k + n);
    const double* v = line.Row(k + n);
    const double* xk = line.Row(k);
    for (int j = 0; j < L; ++j) {
      E[j] = E[j] - 2.0 * xk[j];
      E[j] = E[j] + v[j];
      T_[j] = T_[j] + E[j];
    }
  }
  const double invN2 = 1.0 / n2;
  for (int k = 0; k < N; ++k) {
    line.Need(k + n);
    const double* v = line.Row(k + n);
    const double* left = line.Row(k - n);
    const double* xk = line.Row(k);
    for (int j = 0; j < L; ++j) E[j] = E[j] + left[j] - 2.0 * xk[j];
    double pl = 0.0, pr = 0.0;
    if (renormalize) {
      const int d = n - k, q = k + n + 1 - N;
      if (d > 0) pl = double(int64_t(d) * (d - 1) / 2);
      if (q > 0) pr = double(int64_t(q) * (q - 1) / 2);
    }
    if (pl == 0.0 && pr == 0.0) {
      for (int j = 0; j < L; ++j) value[j] = FloorDivide(T_[j], n2, invN2);
    } else {
      const double den = n2 - (pl + pr), halfDen = std::floor(den / 2.0), inv = 1.0 / den;
      for (int j = 0; j < L; ++j) {
        const double num = (T_[j] - half) - (x0[j] * pl + xn[j] * pr) + halfDen;
        value[j] = FloorDivide(num, den, inv);
      }
    }
    T* o = out + k * step;
    for (int j = 0; j < stored; ++j) o[j] = T(value[j]);
    for (int j = 0; j < L; ++j) {
      E[j] = E[j] + v[j];
      T_[j] = T_[j] + E[j];
    }
  }
}

template <class T, class W>
__attribute__((target("avx2"))) void FloatTentLanesAvx2(W& line, const float* x0, const float* xn, const FloatTent& k,
                                                         bool r, bool h, int stored, T* out, ptrdiff_t step) {
  FloatTentLanesBody<T>(line, x0, xn, k, r, h, stored, out, step);
}
template <class T, class W>
void FloatTentLanesPortable(W& line, const float* x0, const float* xn, const FloatTent& k, bool r, bool h, int stored,
                            T* out, ptrdiff_t step) {
  FloatTentLanesBody<T>(line, x0, xn, k, r, h, stored, out, step);
}
template <class T, class W>
__attribute__((target("avx2"))) void IntTentLanesAvx2(W& line, const double* x0, const double* xn, const IntTent& k,
                                                       bool r, int stored, T* out, ptrdiff_t step) {
  IntTentLanesBody<T>(line, x0, xn, k, r, stored, out, step);
}
template <class T, class W>
void IntTentLanesPortable(W& line, const double* x0, const double* xn, const IntTent& k, bool r, int stored, T* out,
                          ptrdiff_t step) {
  IntTentLanesBody<T>(line, x0, xn, k, r, stored, out, step);
}

// `count` pixels of 3 bytes to 4 floats each at a step of `lanes` floats; reads one byte past each
// pixel.
__attribute__((target("avx2"))) void PixelsToLanesAvx2(const uint8_t* p, float* l, int count, int lanes) {
  for (int i = 0; i < count; ++i, p += 3, l += lanes) {
    int32_t word;
    std::memcpy(&word, p, 4);
    _mm_storeu_ps(l, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word))));
  }
}

// One blur run over a CPU format: samples of type T, C channels per pixel.
template <class T>
class CTentBlur {
 public:
  CTentBlur(const CDIB* source, CDIB* output, int channels, const CGaussianBlurParams& p)
      : m_source(source), m_output(output), m_channels(channels), m_params(p),
        m_progress(p.Progress, p.ProgressData) {
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_float = p.Mode == 0;
    if (m_float) {
      m_floatKernel = MakeFloatTent(p.Radius);
      m_front = m_floatKernel.f + 1;
      m_back = m_floatKernel.f;
    } else {
      m_intKernel = MakeIntTent(p.Radius);
      m_front = m_back = m_intKernel.n;
    }
    m_half = sizeof(T) == 1 && channels == 3;
  }

  // The lines of a pass go out in small pieces to whichever thread is free, so that a thread the
  // machine holds back does not keep the others waiting; every line is filtered alike wherever
  // it runs.
  bool Run() {
    m_total = m_width + m_height;
    RunPass(m_width, kColumnLanes / m_channels, [this](int first, int end) { return Columns(first, end); });
    if (!m_progress.Running()) return false;
    RunPass(m_height, kRowLanes / m_channels, [this](int first, int end) { return Rows(first, end); });
    return m_progress.Running();
  }

 private:
  static constexpr int kColumnLanes = 512, kRowLanes = 64;

  template <class Block>
  void RunPass(int lines, int per, const Block& block) {
    const int pieces = (lines + per - 1) / per;
#pragma omp parallel for schedule(dynamic, 1) if (filters::WorthATeam(int64_t(m_width) * m_height))
    for (int i = 0; i < pieces; ++i) block(i * per, std::min(lines, (i + 1) * per));
  }

  template <class Real, class W>
  void Filter(W& line, const Real* x0, const Real* xn, int stored, T* out, ptrdiff_t step) {
    const bool avx2 = filters::UseAvx2();
    const bool renormalize = m_params.RenormalizeEdges != 0;
    if constexpr (sizeof(Real) == sizeof(float)) {
      if (avx2)
        FloatTentLanesAvx2<T>(line, x0, xn, m_floatKernel, renormalize, m_half, stored, out, step);
      else
        FloatTentLanesPortable<T>(line, x0, xn, m_floatKernel, renormalize, m_half, stored, out, step);
    } else {
      if (avx2)
        IntTentLanesAvx2<T>(line, x0, xn, m_intKernel, renormalize, stored, out, step);
      else
        IntTentLanesPortable<T>(line, x0, xn, m_intKernel, renormalize, stored, out, step);
    }
  }

  // Reports `lines` more lines done; only OpenMP thread 0 calls the callback.
  void Done(int lines) {
    const int done = m_done.fetch_add(lines) + lines;
    if (omp_get_thread_num() != 0 || !m_progress.HasCallback()) return;
    const double p = (double(done) / m_total * (m_params.ProgressEnd - m_params.ProgressStart) + m_params.ProgressStart) * 100.0;
    if (m_params.Progress(m_params.ProgressData, int32_t(p), 100) == 0) m_progress.Stop();
  }

  // The thread's line buffer, kept from block to block and run to run so that it is not made
  // and faulted in again for every block.
  template <class Real>
  static std::vector<Real>& Storage() {
    thread_local std::vector<Real> storage;
    return storage;
  }

  // Pass 1: the columns [first, end) of the source into the same columns of the output, up to
  // kMaxLanes samples of a row at a time; the source rows enter a ring of the kernel's reach.
  bool Columns(int first, int end) {
    if (m_float) return ColumnsOf<float>(first, end);
    return ColumnsOf<double>(first, end);
  }
  template <class Real>
  bool ColumnsOf(int first, int end) {
    const int laneEnd = end * m_channels;
    const ptrdiff_t step = ptrdiff_t(m_output->GetStride()) / ptrdiff_t(sizeof(T));
    T* out0 = reinterpret_cast<T*>(m_output->GetScanLine(0));
    const int slots = m_front + m_back + 1;
    alignas(32) Real x0[kMaxLanes], xn[kMaxLanes];
    for (int lane0 = first * m_channels; lane0 < laneEnd; lane0 += kMaxLanes) {
      if (!m_progress.Running()) return false;
      const int stored = std::min(kMaxLanes, laneEnd - lane0), lanes = (stored + 7) & ~7;
      auto fill = [&](int y, Real* r) {
        const T* s = reinterpret_cast<const T*>(m_source->GetScanLine(y)) + lane0;
        for (int j = 0; j < stored; ++j) r[j] = Real(s[j]);
      };
      std::fill(x0, x0 + kMaxLanes, Real(0));
      std::fill(xn, xn + kMaxLanes, Real(0));
      fill(0, x0);
      fill(m_height - 1, xn);
      CLineWindow<Real, decltype(fill)> line(m_height, m_front, m_back, lanes, slots, fill, Storage<Real>());
      Filter(line, x0, xn, stored, out0 + lane0, step);
      Done((lane0 + stored) / m_channels - lane0 / m_channels);
    }
    return true;
  }

  // Pass 2: the rows [first, end) of the output in place, a block of rows at a time held across
  // the lanes (each lane one channel of one row).
  bool Rows(int first, int end) {
    if (m_float) return RowsOf<float>(first, end);
    return RowsOf<double>(first, end);
  }
  template <class Real>
  bool RowsOf(int first, int end) {
    const int C = m_channels, per = kRowLanes / C, lanes = (per * C + 7) & ~7;
    auto none = [](int, Real*) {};
    CLineWindow<Real, decltype(none)> line(m_width, m_front, m_back, lanes, 0, none, Storage<Real>());
    // The results of a block, kept by the thread from block to block.
    thread_local std::vector<T> result;
    if (result.size() < size_t(m_width) * lanes + 4) result.resize(size_t(m_width) * lanes + 4);
    alignas(32) Real x0[kMaxLanes], xn[kMaxLanes];
    for (int y0 = first; y0 < end; y0 += per) {
      if (!m_progress.Running()) return false;
      const int rows = std::min(per, end - y0);
      // Into the lanes in tiles of 64 pixels, so that the tile's positions stay in the cache.
      for (int x0 = 0; x0 < m_width; x0 += 64) {
        const int x1 = std::min(m_width, x0 + 64);
        for (int r = 0; r < rows; ++r) {
          const T* s = reinterpret_cast<const T*>(m_output->GetScanLine(y0 + r));
          Real* l = line.Row(x0) + r * C;
          const T* p = s + x0 * C;
          int x = x0;
          if constexpr (sizeof(Real) == 4 && sizeof(T) == 1) {
            // Four bytes per pixel (the fourth value lands in the next row's first lane or in the
            // padding), all but the row's last pixel.
            if (C == 3 && filters::UseAvx2()) {
              const int n = std::min(x1, m_width - 1) - x0;
              if (n > 0) PixelsToLanesAvx2(p, l, n, lanes);
              x += std::max(n, 0), l += size_t(std::max(n, 0)) * lanes, p += 3 * std::max(n, 0);
            }
          }
          if (C == 3) {
            for (; x < x1; ++x, l += lanes, p += 3) l[0] = Real(p[0]), l[1] = Real(p[1]), l[2] = Real(p[2]);
          } else {
            for (; x < x1; ++x, l += lanes, ++p) *l = Real(*p);
          }
        }
      }
      // Lanes of rows that this block does not have, and the padding lanes, stay at their last
      // values; their results are not stored.
      for (int p = -m_front; p < 0; ++p) std::memcpy(line.Row(p), line.Row(0), sizeof(Real) * lanes);
      for (int p = m_width; p < m_width + m_back; ++p)
        std::memcpy(line.Row(p), line.Row(m_width - 1), sizeof(Real) * lanes);
      std::memcpy(x0, line.Row(0), sizeof(Real) * lanes);
      std::memcpy(xn, line.Row(m_width - 1), sizeof(Real) * lanes);
      Filter(line, x0, xn, rows * C, result.data(), lanes);
      for (int x0 = 0; x0 < m_width; x0 += 64) {
        const int x1 = std::min(m_width, x0 + 64);
        for (int r = 0; r < rows; ++r) {
          T* d = reinterpret_cast<T*>(m_output->GetScanLine(y0 + r));
          const T* l = result.data() + size_t(x0) * lanes + r * C;
          int x = x0;
          if (C == 3 && sizeof(T) == 1) {
            // Four bytes at a time; the fourth is the next pixel's first, written again after.
            for (; x + 1 < x1; ++x, l += lanes) std::memcpy(d + x * 3, l, 4);
          }
          for (; x < x1; ++x, l += lanes)
            for (int c = 0; c < C; ++c) d[x * C + c] = l[c];
        }
      }
      Done(rows);
    }
    return true;
  }

  const CDIB* m_source;
  CDIB* m_output;
  int m_channels;
  const CGaussianBlurParams& m_params;
  filters::CLoopProgress m_progress;
  int m_width = 0, m_height = 0, m_front = 0, m_back = 0;
  bool m_float = true, m_half = false;
  FloatTent m_floatKernel{};
  IntTent m_intKernel{};
  std::atomic<int> m_done{0};
  int m_total = 1;
};

}  // namespace

CGaussianBlur::CGaussianBlur() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64, DIB_FORMAT_GREY8, DIB_FORMAT_GREY16};
  AlphaMode = 2;
}

CDIBHandle& CGaussianBlur::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CGaussianBlurParams>(params);
  if (source.IsNull() || !p) return out;
  Source = source;
  if (!(p->Radius >= 0.0f) || p->Radius > kMaxRadius) return out;
  const int format = source->GetFormat();

  if (format == DIB_FORMAT_BGRA32 || format == DIB_FORMAT_RGBA64) {
    const float deviation = p->Radius * 0.33333334f;
    EffectBuilder builder = [deviation](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                        ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
      CComPtr<ID2D1Effect> effect;
      if (!context) return effect;
      CComPtr<ID2D1DeviceContext> dc;
      dc.Attach(context->GetDeviceContext());
      if (!dc || dc->CreateEffect(CLSID_D2D1GaussianBlur, &effect) != S_OK) return CComPtr<ID2D1Effect>();
      effect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
      effect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
      effect->SetInput(0, bitmap, TRUE);
      return effect;
    };
    return RunD2DEffectOnDIB(out, source, source->GetSize(), builder);
  }

  const int bits = source->GetBitCount();
  CDIBHandle output;
  if (bits == 8 || bits == 16 || bits == 24) output = filters::NewDIBLike(source);
  bool ok = false;
  if (!output.IsNull()) {
    if (bits == 8)
      ok = CTentBlur<uint8_t>(source.Get(), output.Get(), 1, *p).Run();
    else if (bits == 16)
      ok = CTentBlur<uint16_t>(source.Get(), output.Get(), 1, *p).Run();
    else
      ok = CTentBlur<uint8_t>(source.Get(), output.Get(), 3, *p).Run();
  }
  ReleaseSource();
  if (ok) out = output;
  return out;
}

CDIBHandle& CGaussianBlur::ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source,
                                                    const CFilterParams*) {
  out.Release();
  if (SupportedFormats.empty() || source.IsNull()) return out;
  std::vector<int32_t> candidates = SupportedFormats;
  if (source->GetFormat() == DIB_FORMAT_BGRA32 && GetFeatureFlag(93)) candidates = {DIB_FORMAT_BGR24};
  const int target = FindNearestDIBFormat(source->GetFormat(), candidates.data(), int(candidates.size()));
  if (target >= 0) out = ConvertDIBFormat(source, target);
  return out;
}
