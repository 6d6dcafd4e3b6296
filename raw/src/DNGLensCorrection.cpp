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

// CubicWeight of eight distances at once, with the same float steps.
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
  if (p.warp.IsNOPAll()) {
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
  // Terms that cannot be carried out (non-finite values, no frame) fail the run: an unchanged copy
  // would pass for a corrected picture.
  if (!IsDNGWarpActive(p.warp) || !(Frame(W, H, p.warp).m > 0.0)) return out;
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
// the picture takes the shared sampler, any other the per-channel one.
void WarpRowPortable(const WarpRows& r, int i, BYTE* o) {
  const dng_warp_params_rectilinear& warp = *r.warp;
  const FrameGeometry& g = r.g;
  const int w = r.w, h = r.h;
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
      } else if (!same || !SampleOnePosition<WORD, 4>(r.byteRows, w, h, xs[0], ys[0], px)) {
        SampleBicubicPerChannel64(r.rows, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0, px);
      }
    }
  }
}

// Pixels of a 64-bit row in groups of four with the four pixels in the lanes: positions, cells
// and tap weights (two groups through each step together, so that their chains overlap); where
// all planes' positions of a group coincide inside the picture, the group's four sums side by
// side (a pixel's four channels in the lanes of one vector). Lane by lane the same operations
// in the same order as the portable row; other groups take the portable samplers.
__attribute__((target("avx2"))) inline __m256d Tap64(const WORD* p) {
  return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

struct WarpGroups {
  static constexpr int kGroups = 2;
  alignas(32) double xs[kGroups][3][4], ys[kGroups][3][4];  // per plane, y in stored rows
  alignas(32) double weights[kGroups][16][4];               // tap k * 4 + t of lane l at [k * 4 + t][l]
  alignas(16) int cellX[kGroups][4], cellY[kGroups][4];
  int inside[kGroups], same[kGroups], fast[kGroups];
};

struct WarpConstants {
  __m256d A, AA, one, two, zero, m, cx, cy, colOffset, rowOffset, wd, hd, last, cellHi, rowHi, sign;
  __m256d kr[3][4], kt[3][2];
};

// Positions of the groups at columns j, j + 4, ...
__attribute__((target("avx2"))) inline void WarpPositions(const WarpRows& r, const WarpConstants& c, int planes, int j,
                                                          WarpGroups& s) {
  constexpr int G = WarpGroups::kGroups;
  __m256d D[G], DD[G], r2[G], inside[G], same[G], x0[G], y0[G];
  for (int g = 0; g < G; ++g) {
    // The column table has room for the groups past the row's end.
    D[g] = _mm256_loadu_pd(r.columns + j + 4 * g);
    DD[g] = _mm256_mul_pd(D[g], D[g]);
    r2[g] = _mm256_min_pd(c.one, _mm256_add_pd(DD[g], c.AA));
    inside[g] = same[g] = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  }
  for (int k = 0; k < planes; ++k)
    for (int g = 0; g < G; ++g) {
      __m256d ratio = c.one, th = c.zero, tv = c.zero;
      if (r.doRadial)
        ratio = _mm256_add_pd(c.kr[k][0],
                              _mm256_mul_pd(r2[g], _mm256_add_pd(c.kr[k][1], _mm256_mul_pd(r2[g], _mm256_add_pd(c.kr[k][2], _mm256_mul_pd(r2[g], c.kr[k][3]))))));
      if (r.doTangential) {
        const __m256d cross = _mm256_mul_pd(_mm256_mul_pd(c.two, D[g]), c.A);
        th = _mm256_add_pd(_mm256_mul_pd(c.kt[k][0], cross), _mm256_mul_pd(c.kt[k][1], _mm256_add_pd(r2[g], _mm256_mul_pd(c.two, DD[g]))));
        tv = _mm256_add_pd(_mm256_mul_pd(c.kt[k][1], cross), _mm256_mul_pd(c.kt[k][0], _mm256_add_pd(r2[g], _mm256_mul_pd(c.two, c.AA))));
      }
      const __m256d x = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(th, _mm256_mul_pd(ratio, D[g])), c.m), c.cx), c.colOffset);
      const __m256d yTop = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(tv, _mm256_mul_pd(ratio, c.A)), c.m), c.cy), c.rowOffset);
      const __m256d y = _mm256_sub_pd(c.last, yTop);
      _mm256_store_pd(s.xs[g][k], x);
      _mm256_store_pd(s.ys[g][k], y);
      // NaN positions are outside too.
      const __m256d inX = _mm256_and_pd(_mm256_cmp_pd(x, c.zero, _CMP_GE_OQ), _mm256_cmp_pd(x, c.wd, _CMP_LT_OQ));
      const __m256d inY = _mm256_and_pd(_mm256_cmp_pd(yTop, c.zero, _CMP_GE_OQ), _mm256_cmp_pd(yTop, c.hd, _CMP_LT_OQ));
      inside[g] = _mm256_and_pd(inside[g], _mm256_and_pd(inX, inY));
      if (k == 0)
        x0[g] = x, y0[g] = y;
      else
        same[g] = _mm256_and_pd(same[g], _mm256_and_pd(_mm256_cmp_pd(x, x0[g], _CMP_EQ_OQ), _mm256_cmp_pd(y, y0[g], _CMP_EQ_OQ)));
    }
  for (int g = 0; g < G; ++g) {
    for (int k = planes; k < 3; ++k) {
      _mm256_store_pd(s.xs[g][k], x0[g]);
      _mm256_store_pd(s.ys[g][k], y0[g]);
    }
    // Cells in the current rounding (down), and the tap weights CubicWeight(float(|v - (V - 1 + t)|)).
    const __m256d X = _mm256_round_pd(x0[g], _MM_FROUND_CUR_DIRECTION), Y = _mm256_round_pd(y0[g], _MM_FROUND_CUR_DIRECTION);
    const __m256d interior = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(X, c.zero, _CMP_GT_OQ), _mm256_cmp_pd(X, c.cellHi, _CMP_LT_OQ)),
                                           _mm256_and_pd(_mm256_cmp_pd(Y, c.zero, _CMP_GT_OQ), _mm256_cmp_pd(Y, c.rowHi, _CMP_LT_OQ)));
    s.inside[g] = _mm256_movemask_pd(inside[g]);
    s.same[g] = _mm256_movemask_pd(same[g]);
    s.fast[g] = _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(inside[g], same[g]), interior));
    _mm_store_si128(reinterpret_cast<__m128i*>(s.cellX[g]), _mm256_cvttpd_epi32(_mm256_and_pd(X, interior)));
    _mm_store_si128(reinterpret_cast<__m128i*>(s.cellY[g]), _mm256_cvttpd_epi32(_mm256_and_pd(Y, interior)));
    x0[g] = _mm256_sub_pd(x0[g], X);
    y0[g] = _mm256_sub_pd(y0[g], Y);
  }
  // x - (X - 1 + t) = (x - X) - (t - 1) exactly: both are differences of nearby doubles.
  __m256 wx[G][2], wy[G][2];
  for (int h = 0; h < 2; ++h)
    for (int g = 0; g < G; ++g) {
      __m128 dx[2], dy[2];
      for (int u = 0; u < 2; ++u) {
        const __m256d offset = _mm256_set1_pd(2 * h + u - 1);
        dx[u] = _mm256_cvtpd_ps(_mm256_andnot_pd(c.sign, _mm256_sub_pd(x0[g], offset)));
        dy[u] = _mm256_cvtpd_ps(_mm256_andnot_pd(c.sign, _mm256_sub_pd(y0[g], offset)));
      }
      wx[g][h] = CubicWeights8(_mm256_set_m128(dx[1], dx[0]));
      wy[g][h] = CubicWeights8(_mm256_set_m128(dy[1], dy[0]));
    }
  for (int g = 0; g < G; ++g) {
    __m256d wxd[4], wyd[4];
    for (int h = 0; h < 2; ++h) {
      wxd[2 * h] = _mm256_cvtps_pd(_mm256_castps256_ps128(wx[g][h]));
      wxd[2 * h + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(wx[g][h], 1));
      wyd[2 * h] = _mm256_cvtps_pd(_mm256_castps256_ps128(wy[g][h]));
      wyd[2 * h + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(wy[g][h], 1));
    }
    for (int k = 0; k < 4; ++k)
      for (int t = 0; t < 4; ++t) _mm256_store_pd(s.weights[g][k * 4 + t], _mm256_mul_pd(wyd[k], wxd[t]));
  }
}

// The sums of group q (all four pixels fast), tap by tap in the portable order.
__attribute__((target("avx2"))) inline void WarpSums(const WarpRows& r, const WarpGroups& s, int q, WORD* out) {
  __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
  const double* weight = s.weights[q][0];
  for (int k = 0; k < 4; ++k) {
    const WORD* p0 = r.rows[s.cellY[q][0] - 1 + k] + size_t(s.cellX[q][0] - 1) * 4;
    const WORD* p1 = r.rows[s.cellY[q][1] - 1 + k] + size_t(s.cellX[q][1] - 1) * 4;
    const WORD* p2 = r.rows[s.cellY[q][2] - 1 + k] + size_t(s.cellX[q][2] - 1) * 4;
    const WORD* p3 = r.rows[s.cellY[q][3] - 1 + k] + size_t(s.cellX[q][3] - 1) * 4;
    for (int t = 0; t < 4; ++t) {
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_broadcast_sd(weight + 0), Tap64(p0 + t * 4)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_broadcast_sd(weight + 1), Tap64(p1 + t * 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_broadcast_sd(weight + 2), Tap64(p2 + t * 4)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_broadcast_sd(weight + 3), Tap64(p3 + t * 4)));
      weight += 4;
      // The sums stay in registers and the next tap's loads after this one's (the compiler
      // would otherwise load every tap first and keep them on the stack).
      __asm__("" : "+x"(a0), "+x"(a1), "+x"(a2), "+x"(a3), "+r"(weight));
    }
  }
  __m128i values[4];
  const __m256d sums[4] = {a0, a1, a2, a3};
  for (int l = 0; l < 4; ++l) {
    const __m256d rounded = _mm256_round_pd(sums[l], _MM_FROUND_CUR_DIRECTION);
    values[l] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(rounded, _mm256_setzero_pd()), _mm256_set1_pd(65535.0)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(values[0], values[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_packus_epi32(values[2], values[3]));
}

__attribute__((target("avx2"))) void WarpRow64Avx2(const WarpRows& r, int i, BYTE* o) {
  const dng_warp_params_rectilinear& warp = *r.warp;
  const FrameGeometry& g = r.g;
  const int w = r.w, h = r.h;
  const int planes = std::min(r.planes, 3);
  WarpConstants c;
  c.A = _mm256_set1_pd((r.rowOffset + (h - 1 - i) - g.cy) / g.m);
  c.AA = _mm256_mul_pd(c.A, c.A);
  c.one = _mm256_set1_pd(1.0), c.two = _mm256_set1_pd(2.0), c.zero = _mm256_setzero_pd();
  c.m = _mm256_set1_pd(g.m), c.cx = _mm256_set1_pd(g.cx), c.cy = _mm256_set1_pd(g.cy);
  c.colOffset = _mm256_set1_pd(r.colOffset), c.rowOffset = _mm256_set1_pd(r.rowOffset);
  c.wd = _mm256_set1_pd(w), c.hd = _mm256_set1_pd(h), c.last = _mm256_set1_pd(h - 1);
  c.cellHi = _mm256_set1_pd(w - 4), c.rowHi = _mm256_set1_pd(h - 4);
  c.sign = _mm256_set1_pd(-0.0);
  for (int k = 0; k < planes; ++k) {
    for (int q = 0; q < 4; ++q) c.kr[k][q] = _mm256_set1_pd(warp.fRadParams[k][q]);
    for (int q = 0; q < 2; ++q) c.kt[k][q] = _mm256_set1_pd(warp.fTanParams[k][q]);
  }
  WORD* out = reinterpret_cast<WORD*>(o);
  WarpGroups s;
  constexpr int G = WarpGroups::kGroups;
  for (int j = 0; j < w; j += 4 * G) {
    WarpPositions(r, c, planes, j, s);
    for (int q = 0; q < G; ++q) {
      const int at = j + 4 * q;
      if (at >= w) break;
      if (s.fast[q] == 15 && at + 4 <= w) {
        WarpSums(r, s, q, out + size_t(at) * 4);
        continue;
      }
      for (int l = 0; l < 4 && at + l < w; ++l) {
        WORD* px = out + size_t(at + l) * 4;
        const double xs[3] = {s.xs[q][0][l], s.xs[q][1][l], s.xs[q][2][l]}, ys[3] = {s.ys[q][0][l], s.ys[q][1][l], s.ys[q][2][l]};
        if (!(s.inside[q] >> l & 1)) {
          px[0] = px[1] = px[2] = 0;
          px[3] = 65535;
        } else if (!(s.same[q] >> l & 1) || !SampleOnePosition<WORD, 4>(r.byteRows, w, h, xs[0], ys[0], px)) {
          SampleBicubicPerChannel64(r.rows, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0, px);
        }
      }
    }
  }
}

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
  // Room for the last groups of columns past the end.
  std::vector<double> columns(static_cast<size_t>(w) + 7, 0.0);
  for (int j = 0; j < w; ++j) columns[size_t(j)] = (r.colOffset + j - g.cx) / g.m;
  r.columns = columns.data();
  const bool lanes = bits == 64 && filters::UseAvx2();
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int i = 0; i < h; ++i) {
    if (!loop.Running()) continue;
    // The samplers take cell indices in the current rounding mode: floors.
    std::fesetround(FE_DOWNWARD);
    if (lanes)
      WarpRow64Avx2(r, i, out->GetScanLine(i));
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
