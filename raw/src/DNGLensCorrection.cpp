#include "DNGLensCorrection.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <vector>

#include "DeltaTimer.h"
#include "DibFactory.h"
#include "FilterSupport.h"
#include "SamplingKernels.h"

#include <immintrin.h>

namespace {

struct FrameGeometry {
  double cx, cy, m;
};

FrameGeometry Frame(int W, int H, const dng_warp_params_rectilinear& warp) {
  FrameGeometry g;
  g.cx = std::trunc(W * warp.fCenter.h);
  g.cy = std::trunc(H * warp.fCenter.v);
  const double a = std::max(std::fabs(W - g.cx), std::fabs(g.cx)), b = std::max(std::fabs(H - g.cy), std::fabs(g.cy));
  g.m = std::sqrt(a * a + b * b);
  return g;
}

// The shared per-channel sampler when the three colour positions coincide inside the picture:
// the weights are made once and every channel (alpha too, in 64 bits) sums the same taps in the
// same order, so the pixels are those of the shared sampler. False outside the interior.
template <class T, int n>
inline bool SampleOnePosition(const BYTE* const* rows, int width, int height, double x, double y, T* out) {
  const int X = int(std::nearbyint(x)), Y = int(std::nearbyint(y));
  if (!(X > 0 && X < width - 4 && Y > 0 && Y < height - 4)) return false;
  float wx[4], wy[4];
  for (int j = 0; j < 4; ++j) wx[j] = CubicWeight(float(std::fabs(x - (X - 1 + j))));
  for (int k = 0; k < 4; ++k) wy[k] = CubicWeight(float(std::fabs(y - (Y - 1 + k))));
  constexpr double maxv = sizeof(T) == 1 ? 255.0 : 65535.0;
  double sum[n] = {};
  for (int k = 0; k < 4; ++k) {
    const T* row = reinterpret_cast<const T*>(rows[Y - 1 + k]) + size_t(X - 1) * n;
    for (int j = 0; j < 4; ++j) {
      const double w = double(wy[k]) * double(wx[j]);
      for (int c = 0; c < n; ++c) sum[c] += w * double(row[j * n + c]);
    }
  }
  for (int c = 0; c < n; ++c) out[c] = T(std::clamp(double(int(std::nearbyint(sum[c]))), 0.0, maxv));
  return true;
}

// CubicWeight of four distances at once, with the same float steps.
__attribute__((target("avx2"))) inline __m128 CubicWeights(__m128 t) {
  const __m128 tt = _mm_mul_ps(t, t), ttt = _mm_mul_ps(tt, t);
  const __m128 near = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), t), t)), ttt);
  const __m128 far = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(8.0f), t)),
                                           _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(5.0f), t), t)),
                                ttt);
  const __m128 w = _mm_blendv_ps(near, far, _mm_cmpge_ps(t, _mm_set1_ps(1.0f)));
  return _mm_andnot_ps(_mm_cmpge_ps(t, _mm_set1_ps(2.0f)), w);
}

__attribute__((target("avx2"))) inline __m256 CubicWeights8(__m256 t) {
  const __m256 tt = _mm256_mul_ps(t, t), ttt = _mm256_mul_ps(tt, t);
  const __m256 near =
      _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), t), t)), ttt);
  const __m256 far = _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), t)),
                                                 _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), t), t)),
                                   ttt);
  const __m256 w = _mm256_blendv_ps(near, far, _mm256_cmp_ps(t, _mm256_set1_ps(1.0f), _CMP_GE_OQ));
  return _mm256_andnot_ps(_mm256_cmp_ps(t, _mm256_set1_ps(2.0f), _CMP_GE_OQ), w);
}

// The distances |v - (V - 1 + j)|, j = 0 .. 3, in single precision.
__attribute__((target("avx2"))) inline __m128 TapDistances(double v, int V) {
  const __m256d at = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(V - 1), _mm_setr_epi32(0, 1, 2, 3)));
  return _mm256_cvtpd_ps(_mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_set1_pd(v), at)));
}

// The taps' weights about position v (cell index V, the position rounded in the current mode):
// CubicWeight(float(|v - (V - 1 + j)|)) for j = 0 .. 3, as doubles.
__attribute__((target("avx2"))) inline __m256d TapWeights(double v, int V) {
  const __m256d at = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(V - 1), _mm_setr_epi32(0, 1, 2, 3)));
  const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_set1_pd(v), at));
  return _mm256_cvtps_pd(CubicWeights(_mm256_cvtpd_ps(distance)));
}

// The cell of a position, rounded in the current mode.
__attribute__((target("avx2"))) inline void Cell(double x, double y, int& X, int& Y) {
  const __m128d xy = _mm_round_pd(_mm_setr_pd(x, y), _MM_FROUND_CUR_DIRECTION);
  X = int(_mm_cvtsd_f64(xy));
  Y = int(_mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy)));
}

// One tap row's four pixels (16-bit channels) as four vectors of doubles.
__attribute__((target("avx2"))) inline void TapPixels(const WORD* row, __m256d px[4]) {
  const __m256i taps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
  const __m256i first = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(taps));
  const __m256i last = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(taps, 1));
  px[0] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(first));
  px[1] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(first, 1));
  px[2] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(last));
  px[3] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(last, 1));
}

__attribute__((target("avx2"))) inline void StoreSample(__m256d sum, WORD* out) {
  const __m256d rounded = _mm256_round_pd(sum, _MM_FROUND_CUR_DIRECTION);
  const __m256d held = _mm256_min_pd(_mm256_max_pd(rounded, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
  const __m128i values = _mm256_cvttpd_epi32(held);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(values, values));
}

// Two pixels of the shared sampler at once, both inside the picture: each with its own products
// and sums in its own order, their chains side by side.
__attribute__((target("avx2"))) inline void SampleTwoPositions64Avx2(const BYTE* const* rows, const double x[2],
                                                                     const double y[2], const int X[2],
                                                                     const int Y[2], WORD* const out[2]) {
  __m256d wx[2];
  alignas(32) double wy[2][4];
  for (int i = 0; i < 2; ++i) {
    const __m256 weights = CubicWeights8(_mm256_set_m128(TapDistances(y[i], Y[i]), TapDistances(x[i], X[i])));
    wx[i] = _mm256_cvtps_pd(_mm256_castps256_ps128(weights));
    _mm256_store_pd(wy[i], _mm256_cvtps_pd(_mm256_extractf128_ps(weights, 1)));
  }
  __m256d sum[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  for (int k = 0; k < 4; ++k) {
    __m256d px[2][4], w[2];
    for (int i = 0; i < 2; ++i) {
      TapPixels(reinterpret_cast<const WORD*>(rows[Y[i] - 1 + k]) + size_t(X[i] - 1) * 4, px[i]);
      w[i] = _mm256_mul_pd(_mm256_set1_pd(wy[i][k]), wx[i]);
    }
    for (int i = 0; i < 2; ++i) sum[i] = _mm256_add_pd(sum[i], _mm256_mul_pd(_mm256_permute4x64_pd(w[i], 0x00), px[i][0]));
    for (int i = 0; i < 2; ++i) sum[i] = _mm256_add_pd(sum[i], _mm256_mul_pd(_mm256_permute4x64_pd(w[i], 0x55), px[i][1]));
    for (int i = 0; i < 2; ++i) sum[i] = _mm256_add_pd(sum[i], _mm256_mul_pd(_mm256_permute4x64_pd(w[i], 0xAA), px[i][2]));
    for (int i = 0; i < 2; ++i) sum[i] = _mm256_add_pd(sum[i], _mm256_mul_pd(_mm256_permute4x64_pd(w[i], 0xFF), px[i][3]));
  }
  for (int i = 0; i < 2; ++i) StoreSample(sum[i], out[i]);
}

// SampleOnePosition<WORD, 4> with the four channels of a tap in the lanes of one vector: the
// same products and sums in the same order.
__attribute__((target("avx2"))) inline bool SampleOnePosition64Avx2(const BYTE* const* rows, int width, int height, double x,
                                                            double y, WORD* out) {
  const __m128d xy = _mm_round_pd(_mm_setr_pd(x, y), _MM_FROUND_CUR_DIRECTION);
  const int X = int(_mm_cvtsd_f64(xy)), Y = int(_mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy)));
  if (!(X > 0 && X < width - 4 && Y > 0 && Y < height - 4)) return false;
  const __m256d wx = TapWeights(x, X);
  alignas(32) double wy[4];
  _mm256_store_pd(wy, TapWeights(y, Y));
  __m256d sum = _mm256_setzero_pd();
  for (int k = 0; k < 4; ++k) {
    const WORD* row = reinterpret_cast<const WORD*>(rows[Y - 1 + k]) + size_t(X - 1) * 4;
    const __m256i taps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i first = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(taps));
    const __m256i last = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(taps, 1));
    const __m256d px[4] = {_mm256_cvtepi32_pd(_mm256_castsi256_si128(first)),
                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(first, 1)),
                           _mm256_cvtepi32_pd(_mm256_castsi256_si128(last)),
                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(last, 1))};
    const __m256d w = _mm256_mul_pd(_mm256_set1_pd(wy[k]), wx);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute4x64_pd(w, 0x00), px[0]));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute4x64_pd(w, 0x55), px[1]));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute4x64_pd(w, 0xAA), px[2]));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_permute4x64_pd(w, 0xFF), px[3]));
  }
  const __m256d rounded = _mm256_round_pd(sum, _MM_FROUND_CUR_DIRECTION);
  const __m256d held = _mm256_min_pd(_mm256_max_pd(rounded, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
  const __m128i values = _mm256_cvttpd_epi32(held);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(values, values));
  return true;
}

}  // namespace

bool IsDNGWarpActive(const dng_warp_params_rectilinear& warp) { return warp.IsValid() && !warp.IsNOPAll(); }

CDNGLensCorrection::CDNGLensCorrection() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64};
  AlphaMode = 1;
}

CDIBHandle& CDNGLensCorrection::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  CDeltaTimer timer(u"**************************************************************CDNGLensCorrection");
  out.Release();
  auto* pp = filters::ParamsAs<CDNGLensCorrectionParams>(params);
  if (source.IsNull() || !pp) return out;
  const CDNGLensCorrectionParams& p = *pp;
  const int W = p.fullWidth ? p.fullWidth : source->GetWidth(), H = p.fullHeight ? p.fullHeight : source->GetHeight();
  if (!IsDNGWarpActive(p.warp) || !(Frame(W, H, p.warp).m > 0.0)) {
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
  filters::CHeldSource held(*this, source);
  CDIBHandle output;
  if (!p.Target.IsNull()) {
    if (p.Target->GetWidth() != source->GetWidth() || p.Target->GetHeight() != source->GetHeight() ||
        p.Target->GetBitCount() != source->GetBitCount())
      return out;
    output = p.Target;
  } else {
    output = filters::NewDIBLike(source);
  }
  if (output.IsNull()) return out;
  if (ApplyWarp(output, source, p)) out = output;
  return out;
}

namespace {

// What a row of the pass reads: the source, its frame geometry and the warp.
struct WarpRows {
  const dng_warp_params_rectilinear* warp;
  FrameGeometry g;
  bool doRadial, doTangential;
  int planes, w, h, bits, stride;
  double colOffset, rowOffset;
  const BYTE* first;
  const BYTE* const* byteRows;
  const WORD* const* rows;
  const double* columns;  // (column offset + j - cx) / m of every column j
};

// One output row (stored row i) of the pass. A pixel whose three planes share a position inside
// the picture takes the shared sampler (in AVX2 with Lanes), any other the per-channel one.
template <bool Lanes>
__attribute__((always_inline)) inline void WarpRow(const WarpRows& r, int i, BYTE* o) {
  const dng_warp_params_rectilinear& warp = *r.warp;
  const FrameGeometry& g = r.g;
  const int w = r.w, h = r.h;
  // With lanes, pixels of the shared sampler inside the picture go two at a time.
  double pendingX[2], pendingY[2];
  int cellX[2], cellY[2];
  WORD* pendingOut[2];
  int pending = 0;
  const int topRow = h - 1 - i;
  const double A = (r.rowOffset + topRow - g.cy) / g.m;
  for (int j = 0; j < w; ++j) {
    const double D = r.columns[j];
    const double r2 = std::min(D * D + A * A, 1.0);
    double xs[3], ys[3];  // per plane, stored-row y
    bool inside = true;
    for (int k = 0; k < r.planes; ++k) {
      const double ratio = r.doRadial ? warp.EvaluateRatio(uint32_t(k), r2) : 1.0;
      double th = 0.0, tv = 0.0;
      if (r.doTangential) {
        const dng_point_real64 diff{A, D}, diff2{A * A, D * D};
        const dng_point_real64 t = warp.EvaluateTangential(uint32_t(k), r2, diff, diff2);
        th = t.h, tv = t.v;
      }
      if (k >= 3) continue;  // planes past the third have no sample
      const double x = (th + ratio * D) * g.m + g.cx - r.colOffset;
      const double yTop = (tv + ratio * A) * g.m + g.cy - r.rowOffset;
      xs[k] = x;
      ys[k] = (h - 1) - yTop;
      // NaN positions are outside too.
      inside = inside && x >= 0 && x < w && yTop >= 0 && yTop < h;
    }
    for (int k = r.planes; k < 3; ++k) xs[k] = xs[0], ys[k] = ys[0];
    const bool same = xs[1] == xs[0] && xs[2] == xs[0] && ys[1] == ys[0] && ys[2] == ys[0];
    // Plane 0 is red, plane 1 green, plane 2 blue.
    if (r.bits == 24) {
      BYTE* px = o + j * 3;
      if (!inside)
        px[0] = px[1] = px[2] = 0;
      else if (!same || !SampleOnePosition<BYTE, 3>(r.byteRows, w, h, xs[0], ys[0], px))
        SampleBicubicPerChannel24(r.first, r.stride, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0, px);
    } else {
      WORD* px = reinterpret_cast<WORD*>(o) + j * 4;
      if (!inside) {
        px[0] = px[1] = px[2] = 0;
        px[3] = 65535;
      } else if (Lanes && same) {
        int X, Y;
        Cell(xs[0], ys[0], X, Y);
        if (X > 0 && X < w - 4 && Y > 0 && Y < h - 4) {
          pendingX[pending] = xs[0];
          pendingY[pending] = ys[0];
          cellX[pending] = X;
          cellY[pending] = Y;
          pendingOut[pending++] = px;
          if (pending == 2) {
            SampleTwoPositions64Avx2(r.byteRows, pendingX, pendingY, cellX, cellY, pendingOut);
            pending = 0;
          }
        } else {
          SampleBicubicPerChannel64(r.rows, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0, px);
        }
      } else if (!same || !SampleOnePosition<WORD, 4>(r.byteRows, w, h, xs[0], ys[0], px)) {
        SampleBicubicPerChannel64(r.rows, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0, px);
      }
    }
  }
  if (Lanes && pending == 1) SampleOnePosition64Avx2(r.byteRows, w, h, pendingX[0], pendingY[0], pendingOut[0]);
}

void WarpRowPortable(const WarpRows& r, int i, BYTE* o) { WarpRow<false>(r, i, o); }

// 64-bit rows with the four channels of a tap in one vector (the whole row here, so that the
// sums of neighbouring pixels overlap).
__attribute__((target("avx2"))) void WarpRowAvx2(const WarpRows& r, int i, BYTE* o) { WarpRow<true>(r, i, o); }

}  // namespace

bool CDNGLensCorrection::ApplyWarp(const CDIBHandle& out, const CDIBHandle& source,
                                   const CDNGLensCorrectionParams& p) {
  if (out.IsNull() || source.IsNull()) return false;
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 64) return false;
  const int w = source->GetWidth(), h = source->GetHeight();
  const int W = p.fullWidth ? p.fullWidth : w, H = p.fullHeight ? p.fullHeight : h;
  const dng_warp_params_rectilinear warp = p.warp;
  const FrameGeometry g = Frame(W, H, warp);
  if (!warp.IsValid() || !(g.m > 0.0)) return false;
  std::vector<const WORD*> rows(static_cast<size_t>(h));
  std::vector<const BYTE*> byteRows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    byteRows[size_t(y)] = source->GetScanLine(y);
    rows[size_t(y)] = reinterpret_cast<const WORD*>(byteRows[size_t(y)]);
  }
  WarpRows r;
  r.warp = &warp;
  r.g = g;
  r.doRadial = !warp.IsRadNOPAll();
  r.doTangential = !warp.IsTanNOPAll();
  r.planes = int(warp.fPlanes);
  r.w = w;
  r.h = h;
  r.bits = bits;
  // Frame rows are counted from the top, as the warp's centre is.
  r.colOffset = p.sourceRect.left;
  r.rowOffset = p.sourceRect.top;
  r.first = source->GetScanLine(0);
  r.stride = h > 1 ? int(source->GetScanLine(1) - r.first) : source->GetStride();
  r.byteRows = byteRows.data();
  r.rows = rows.data();
  std::vector<double> columns(static_cast<size_t>(w));
  for (int j = 0; j < w; ++j) columns[size_t(j)] = (r.colOffset + j - g.cx) / g.m;
  r.columns = columns.data();
  const bool lanes = bits == 64 && filters::UseAvx2();
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static)
  for (int i = 0; i < h; ++i) {
    if (!loop.Running()) continue;
    // The samplers take cell indices in the current rounding mode: floors.
    std::fesetround(FE_DOWNWARD);
    if (lanes)
      WarpRowAvx2(r, i, out->GetScanLine(i));
    else
      WarpRowPortable(r, i, out->GetScanLine(i));
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (i % 100 == 0 && loop.HasCallback()) loop.Report(finished, h);
    std::fesetround(FE_TONEAREST);
  }
  return loop.Running();
}

void CDNGLensCorrection::CalcSourceRect(const RECT& dest, RECT& source, const CDNGLensCorrectionParams& p) {
  const int W = p.fullWidth ? p.fullWidth : dest.right - dest.left;
  const int H = p.fullHeight ? p.fullHeight : dest.bottom - dest.top;
  const FrameGeometry g = Frame(W, H, p.warp);
  CDeltaTimer timer(u"SourceRect Calc");
  source = dest;
  if (IsDNGWarpActive(p.warp) && g.m > 0.0) {
    // Rectangles narrower than 2 pixels step by 1.
    const int stepX = std::max(1, int((dest.right - dest.left) / 2)), stepY = std::max(1, int((dest.bottom - dest.top) / 2));
    for (LONG y = dest.top; y <= dest.bottom; y += stepY)
      for (LONG x = dest.left; x <= dest.right; x += stepX) {
        const double D = (x - g.cx) / g.m, A = (y - g.cy) / g.m;
        const double ratio = p.warp.EvaluateRatio(0, std::min(D * D + A * A, 1.0));
        const double fx = ratio * D * g.m + g.cx, fy = ratio * A * g.m + g.cy;
        if (!std::isfinite(fx) || !std::isfinite(fy)) continue;
        const LONG sx = LONG(std::clamp(fx, -1e9, 1e9)), sy = LONG(std::clamp(fy, -1e9, 1e9));
        source.left = std::min(source.left, sx);
        source.right = std::max(source.right, sx);
        source.top = std::min(source.top, sy);
        source.bottom = std::max(source.bottom, sy);
      }
  }
  source.left = std::max<LONG>(source.left - 5, 0);
  source.top = std::max<LONG>(source.top - 5, 0);
  source.right = std::min<LONG>(source.right + 5, W);
  source.bottom = std::min<LONG>(source.bottom + 5, H);
}
