// Filtering built-in effects: Gaussian and directional blur, scale, affine transform, border.
// Every output pixel depends only on its own position and the input, so any sub-rectangle and
// any thread count give the same pixels.
#include <immintrin.h>

#include <atomic>
#include <cmath>

#include "DecimatedBlur.h"
#include "EffectProperties.h"
#include "FixedPointFilters.h"

namespace d2dsw {
namespace {

constexpr float kFilterPi = 3.14159265358979f;

// ---- Separable convolution helpers ----

// Symmetric taps: out[i] = w[0] in[i] + sum_k w[k] (in[i - 4k] + in[i + 4k]), k = 1..radius,
// for n floats (4 per pixel); `in` points at the centre tap of out[0]. Blocks of outputs are
// summed in registers over all taps.
constexpr int kFilterBlock = 32;

__attribute__((always_inline)) inline void SymmetricRowBody(const float* __restrict in, const float* __restrict w,
                                                            int radius, int n, float* __restrict out) {
  int i0 = 0;
  for (; i0 + kFilterBlock <= n; i0 += kFilterBlock) {
    float acc[kFilterBlock];
    for (int j = 0; j < kFilterBlock; ++j) acc[j] = w[0] * in[i0 + j];
    for (int k = 1; k <= radius; ++k) {
      const float wk = w[k];
      const float* a = in + i0 - 4 * k;
      const float* b = in + i0 + 4 * k;
      for (int j = 0; j < kFilterBlock; ++j) acc[j] += wk * (a[j] + b[j]);
    }
    for (int j = 0; j < kFilterBlock; ++j) out[i0 + j] = acc[j];
  }
  for (int i = i0; i < n; ++i) {
    float acc = w[0] * in[i];
    for (int k = 1; k <= radius; ++k) acc += w[k] * (in[i - 4 * k] + in[i + 4 * k]);
    out[i] = acc;
  }
}

// The same down a column strip of n floats (n <= kFilterBlock) over `count` output rows: input
// rows are `stride` floats apart and `top` is the first tap of the first output row. Walking a
// narrow strip keeps the rows of all taps in the first-level cache.
__attribute__((always_inline)) inline void SymmetricColumnBody(const float* __restrict top, size_t stride,
                                                               const float* __restrict w, int radius, int n,
                                                               int count, float* __restrict out, size_t outStride) {
  for (int y = 0; y < count; ++y) {
    const float* c = top + (static_cast<size_t>(y) + radius) * stride;
    float* o = out + static_cast<size_t>(y) * outStride;
    if (n == kFilterBlock) {
      float acc[kFilterBlock];
      for (int j = 0; j < kFilterBlock; ++j) acc[j] = w[0] * c[j];
      for (int k = 1; k <= radius; ++k) {
        const float wk = w[k];
        const float* a = c - k * stride;
        const float* b = c + k * stride;
        for (int j = 0; j < kFilterBlock; ++j) acc[j] += wk * (a[j] + b[j]);
      }
      for (int j = 0; j < kFilterBlock; ++j) o[j] = acc[j];
    } else {
      for (int j = 0; j < n; ++j) {
        float acc = w[0] * c[j];
        for (int k = 1; k <= radius; ++k) acc += w[k] * (c[j - k * stride] + c[j + k * stride]);
        o[j] = acc;
      }
    }
  }
}

void SymmetricRowPlain(const float* in, const float* w, int radius, int n, float* out) {
  SymmetricRowBody(in, w, radius, n, out);
}
void SymmetricColumnPlain(const float* top, size_t stride, const float* w, int radius, int n, int count, float* out,
                          size_t outStride) {
  SymmetricColumnBody(top, stride, w, radius, n, count, out, outStride);
}
__attribute__((target("avx2,fma"))) void SymmetricRowWide(const float* in, const float* w, int radius, int n,
                                                           float* out) {
  SymmetricRowBody(in, w, radius, n, out);
}
__attribute__((target("avx2,fma"))) void SymmetricColumnWide(const float* top, size_t stride, const float* w,
                                                              int radius, int n, int count, float* out,
                                                              size_t outStride) {
  SymmetricColumnBody(top, stride, w, radius, n, count, out, outStride);
}

bool FilterHasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return wide;
}

void SymmetricRow(const float* in, const float* w, int radius, int n, float* out) {
  if (FilterHasWideVectors()) SymmetricRowWide(in, w, radius, n, out);
  else SymmetricRowPlain(in, w, radius, n, out);
}
void SymmetricColumn(const float* top, size_t stride, const float* w, int radius, int n, int count, float* out,
                     size_t outStride) {
  if (FilterHasWideVectors()) SymmetricColumnWide(top, stride, w, radius, n, count, out, outStride);
  else SymmetricColumnPlain(top, stride, w, radius, n, count, out, outStride);
}

std::vector<float> GaussianWeights(float sigma, int& radius) {
  radius = static_cast<int>(std::ceil(3.0f * sigma));
  std::vector<float> w(2 * radius + 1);
  double sum = 0.0;
  for (int k = -radius; k <= radius; ++k) {
    double v = std::exp(-(double)k * k / (2.0 * sigma * sigma));
    w[k + radius] = static_cast<float>(v);
    sum += v;
  }
  for (float& v : w) v = static_cast<float>(v / sum);
  return w;
}

// ---- Gaussian blur ----

class CGaussianBlurKernel : public EffectKernel {
 public:
  static float Sigma(const CSoftwareEffect& fx) {
    return std::min(250.0f, std::max(0.0f, fx.Get<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION)));
  }
  static bool Hard(const CSoftwareEffect& fx) {
    return fx.Get<UINT32>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD;
  }
  static int Radius(const CSoftwareEffect& fx) { return static_cast<int>(std::ceil(3.0f * Sigma(fx))); }
  // What the blur reads beyond its output: the full filter's taps, or the decimated form's.
  static int Reach(const CSoftwareEffect& fx) { return std::max(Radius(fx), DecimatedBlurReach(Sigma(fx))); }

  IRect OutputBounds(const CSoftwareEffect& fx, const std::vector<IRect>& in) const override {
    if (Hard(fx)) return in[0];
    int r = Radius(fx);
    return in[0].Inflate(r, r);
  }
  int Halo(const CSoftwareEffect& fx) const override { return Reach(fx); }
  IRect InputRect(const CSoftwareEffect& fx, UINT32, const IRect& out, const IRect& bounds) const override {
    int r = Reach(fx);
    return out.Inflate(r, r).Intersect(bounds);
  }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
              const std::vector<IRect>& bounds, FImage& result) const override {
    const FImage& src = in[0];
    bool hard = Hard(fx);
    float sigma = Sigma(fx);
    const IRect& b = bounds[0];
    if (hard) {
      // Outside the input the output is transparent; inside, edge pixels extend outwards.
      if (src.rect.Empty()) {
        std::fill(result.px.begin(), result.px.end(), 0.0f);
        return;
      }
    }
    if (!UseReferencePaths() && DecimatedBlurStep(sigma) > 1 && DecimatedBlur(src, out, sigma, hard, result)) {
      ClipHard(hard, out, b, result);
      return;
    }
    if (sigma > 0.0f && sigma <= kFixedMaxSigma && !UseReferencePaths() && FixedBlur(src, out, sigma, hard, result)) {
      ClipHard(hard, out, b, result);
      return;
    }
    int radius = 0;
    std::vector<float> w = sigma > 0.0f ? GaussianWeights(sigma, radius) : std::vector<float>{1.0f};
    std::vector<float> half(w.begin() + radius, w.end());  // centre tap first
    int W = out.W();
    // Horizontal pass over the rows the vertical pass needs.
    IRect rows{out.l, out.t - radius, out.r, out.b + radius};
    FImage mid;
    mid.Reset(rows, false);
    auto sourceRow = [&](int y) -> int {  // row of `src` feeding row y, or kFar when it is transparent
      if (src.rect.Empty()) return kFar;
      if (hard) return std::min(std::max(y, src.rect.t), src.rect.b - 1);
      return (y >= src.rect.t && y < src.rect.b) ? y : kFar;
    };
    ParallelRows(rows.t, rows.b, [&](int y0, int y1) {
      std::vector<float> padded(static_cast<size_t>(W + 2 * radius) * 4);
      for (int y = y0; y < y1; ++y) {
        float* m = mid.Row(y);
        int sy = sourceRow(y);
        if (sy == kFar) {
          std::fill(m, m + 4 * W, 0.0f);
          continue;
        }
        const float* s = src.Row(sy);
        int x0 = out.l - radius, x1 = out.r + radius;
        if (src.rect.l <= x0 && src.rect.r >= x1) {
          // Every tap of the row is inside the input: filter in place.
          SymmetricRow(s + 4 * (out.l - src.rect.l), half.data(), radius, 4 * W, m);
          continue;
        }
        // Copy the row with its edges extended (hard) or transparent (soft).
        int in0 = std::max(x0, src.rect.l), in1 = std::min(x1, src.rect.r);
        float* base = padded.data();
        const float* first = s;
        const float* last = s + 4 * (src.rect.W() - 1);
        for (int x = x0; x < std::min(in0, x1); ++x)
          for (int c = 0; c < 4; ++c) base[4 * (x - x0) + c] = hard ? first[c] : 0.0f;
        if (in1 > in0) memcpy(base + 4 * (in0 - x0), s + 4 * (in0 - src.rect.l), static_cast<size_t>(in1 - in0) * 16);
        for (int x = std::max(in1, x0); x < x1; ++x)
          for (int c = 0; c < 4; ++c) base[4 * (x - x0) + c] = hard ? last[c] : 0.0f;
        SymmetricRow(padded.data() + 4 * radius, half.data(), radius, 4 * W, m);
      }
    });
    size_t stride = static_cast<size_t>(W) * 4;
    int strips = (4 * W + kFilterBlock - 1) / kFilterBlock;
    ParallelRows(0, strips, [&](int s0, int s1) {
      for (int strip = s0; strip < s1; ++strip) {
        int i0 = strip * kFilterBlock;
        int n = std::min(kFilterBlock, 4 * W - i0);
        SymmetricColumn(mid.Row(out.t - radius) + i0, stride, half.data(), radius, n, out.H(), result.Row(out.t) + i0,
                        stride);
      }
    }, 4);
    ClipHard(hard, out, b, result);
  }
  // Row by row only in the decimated form, with a hard border, inside the input's extent (where
  // nothing is clipped).
  bool RenderRows(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
                  const std::vector<IRect>& bounds, const EffectRowSink& row) const override {
    const FImage& src = in[0];
    const IRect& b = bounds[0];
    const float sigma = Sigma(fx);
    if (UseReferencePaths() || !Hard(fx) || src.rect.Empty() || b.l > out.l || b.t > out.t || b.r < out.r ||
        b.b < out.b)
      return false;
    if (DecimatedBlurStep(sigma) > 1) return DecimatedBlurRows(src, out, sigma, true, row);
    return sigma > 0.0f && sigma <= kFixedMaxSigma && FixedBlurRows(src, out, sigma, row);
  }

 private:
  // Outside the input the output of a hard border is transparent.
  static void ClipHard(bool hard, const IRect& out, const IRect& b, FImage& result) {
    if (!hard || (b.l <= out.l && b.t <= out.t && b.r >= out.r && b.b >= out.b)) return;
    const int W = out.W();
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* o = result.Row(y);
        if (y < b.t || y >= b.b) std::fill(o, o + 4 * W, 0.0f);
        for (int x = out.l; x < out.r; ++x)
          if (x < b.l || x >= b.r) std::fill(o + 4 * (x - out.l), o + 4 * (x - out.l) + 4, 0.0f);
      }
    });
  }

  using FixedRows = std::vector<int16_t, RecyclingAllocator<int16_t>>;
  // The row pass of the 16-bit fixed-point blur (FixedPointFilters.h): the rows of `out` and
  // `radius` more above and below it, `stride` values apart; false when the input holds values
  // outside 0..1.
  static bool FixedBlurMid(const FImage& src, const IRect& out, bool hard, const std::vector<int16_t>& w, int radius,
                           FixedRows& mid) {
    const int W = out.W();
    const size_t stride = static_cast<size_t>(W) * 4;
    const IRect rows{out.l, out.t - radius, out.r, out.b + radius};
    mid.resize(stride * static_cast<size_t>(rows.H()));
    std::atomic<bool> inside{true};
    ParallelRows(rows.t, rows.b, [&](int y0, int y1) {
      // Scratch rows kept by each worker: every value is written before it is read.
      thread_local std::vector<int16_t> padded;
      padded.resize(static_cast<size_t>(W + 2 * radius) * 4);
      for (int y = y0; y < y1 && inside.load(std::memory_order_relaxed); ++y) {
        int16_t* m = mid.data() + static_cast<size_t>(y - rows.t) * stride;
        int sy = kFar;
        if (!src.rect.Empty()) {
          if (hard) sy = std::min(std::max(y, src.rect.t), src.rect.b - 1);
          else if (y >= src.rect.t && y < src.rect.b) sy = y;
        }
        if (sy == kFar) {
          std::fill(m, m + stride, int16_t{0});
          continue;
        }
        // The row with its edges extended (hard) or transparent (soft), as fixed values.
        const int x0 = out.l - radius, x1 = out.r + radius;
        const int in0 = std::max(x0, src.rect.l), in1 = std::min(x1, src.rect.r);
        int16_t* base = padded.data();
        bool ok = true;
        if (in1 > in0) ok = FixedFromFloats(src.At(in0, sy), 4 * (in1 - in0), base + 4 * (in0 - x0));
        int16_t first[4] = {0, 0, 0, 0}, last[4] = {0, 0, 0, 0};
        if (hard) {
          ok &= FixedFromFloats(src.At(src.rect.l, sy), 4, first);
          ok &= FixedFromFloats(src.At(src.rect.r - 1, sy), 4, last);
        }
        for (int x = x0; x < std::min(in0, x1); ++x) std::copy(first, first + 4, base + 4 * (x - x0));
        for (int x = std::max(in1, x0); x < x1; ++x) std::copy(last, last + 4, base + 4 * (x - x0));
        if (!ok) inside.store(false);
        FixedSymmetricRow(base + 4 * radius, w.data(), radius, 4 * W, m);
      }
    });
    return inside.load();
  }

  // The same blur in 16-bit fixed point; false, with nothing written, when the input holds values
  // outside 0..1.
  static bool FixedBlur(const FImage& src, const IRect& out, float sigma, bool hard, FImage& result) {
    int radius = 0;
    const std::vector<int16_t> w = FixedGaussianWeights(sigma, radius);
    const int W = out.W(), H = out.H();
    const size_t stride = static_cast<size_t>(W) * 4;
    FixedRows mid;
    if (!FixedBlurMid(src, out, hard, w, radius, mid)) return false;
    // Columns in strips of 64 values, each converted back to floats as it is done.
    const int strips = (4 * W + 63) / 64;
    ParallelRows(0, strips, [&](int s0, int s1) {
      const int i0 = s0 * 64, n = std::min(4 * W, s1 * 64) - i0;
      thread_local std::vector<int16_t> column;
      column.resize(static_cast<size_t>(n) * H);
      FixedSymmetricColumns(mid.data() + i0, stride, w.data(), radius, n, H, column.data(), static_cast<size_t>(n));
      for (int y = 0; y < H; ++y) FixedToFloats(column.data() + static_cast<size_t>(y) * n, n, result.Row(out.t + y) + i0);
    }, 1);
    return true;
  }

  // The same blur with a hard border, inside the input's extent, a band of rows at a time: each
  // row handed to `row` (on the workers) from a buffer of one row, so the blurred picture is never
  // held whole. False, with nothing handed on, where FixedBlur is false.
  static bool FixedBlurRows(const FImage& src, const IRect& out, float sigma, const EffectRowSink& row) {
    int radius = 0;
    const std::vector<int16_t> w = FixedGaussianWeights(sigma, radius);
    const int n = 4 * out.W();
    const size_t stride = static_cast<size_t>(n);
    FixedRows mid;
    if (!FixedBlurMid(src, out, true, w, radius, mid)) return false;
    constexpr int kBand = 16;
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      thread_local std::vector<int16_t> band;
      thread_local std::vector<float> line;
      band.resize(stride * kBand);
      line.resize(stride);
      for (int b0 = y0; b0 < y1; b0 += kBand) {
        const int count = std::min(kBand, y1 - b0);
        // Mid row 0 lies `radius` above out.t, so output row b0's taps start at mid row b0 - out.t.
        FixedSymmetricColumns(mid.data() + static_cast<size_t>(b0 - out.t) * stride, stride, w.data(), radius, n, count,
                              band.data(), stride);
        for (int k = 0; k < count; ++k) {
          FixedToFloats(band.data() + static_cast<size_t>(k) * stride, n, line.data());
          row(b0 + k, line.data());
        }
      }
    }, kBand);
    return true;
  }
};

// ---- Resampling kernels ----

float CubicWeight(float x) {  // Catmull-Rom (B = 0, C = 0.5)
  x = std::fabs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}
float LinearWeight(float x) {
  x = std::fabs(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

struct Taps {
  int first = 0;  // first source index
  std::vector<float> w;
};

// Source taps of output position `pos` (pixel centre in output space) for a scale `s` about
// `c`: linear or cubic, widened by 1/s when shrinking with a prefiltering mode.
void ResampleTapsInto(int pos, float s, float c, UINT32 mode, Taps& t) {
  float u = c + (static_cast<float>(pos) + 0.5f - c) / s;  // source coordinate
  t.w.clear();
  if (mode == D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR) {
    t.first = static_cast<int>(std::floor(u));
    t.w.push_back(1.0f);
    return;
  }
  bool cubic = mode == D2D1_SCALE_INTERPOLATION_MODE_CUBIC || mode == D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC;
  bool prefilter = mode == D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC ||
                   mode == D2D1_SCALE_INTERPOLATION_MODE_ANISOTROPIC ||
                   mode == D2D1_SCALE_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR;
  float f = (prefilter && s < 1.0f) ? 1.0f / s : 1.0f;
  float support = (cubic ? 2.0f : 1.0f) * f;
  int lo = static_cast<int>(std::ceil(u - 0.5f - support));
  int hi = static_cast<int>(std::floor(u - 0.5f + support));
  t.first = lo;
  float sum = 0.0f;
  for (int i = lo; i <= hi; ++i) {
    float d = (static_cast<float>(i) + 0.5f - u) / f;
    float wv = cubic ? CubicWeight(d) : LinearWeight(d);
    t.w.push_back(wv);
    sum += wv;
  }
  if (sum != 0.0f)
    for (float& v : t.w) v /= sum;
}

int MaxTapReach(float s, UINT32 mode) {
  if (mode == D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR) return 1;
  bool cubic = mode == D2D1_SCALE_INTERPOLATION_MODE_CUBIC || mode == D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC;
  bool prefilter = mode == D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC ||
                   mode == D2D1_SCALE_INTERPOLATION_MODE_ANISOTROPIC ||
                   mode == D2D1_SCALE_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR;
  float f = (prefilter && s < 1.0f) ? 1.0f / s : 1.0f;
  return static_cast<int>(std::ceil((cubic ? 2.0f : 1.0f) * f)) + 2;
}

// Scale passes: weighted sums of whole rows, and of gathered pixels along a row. The rows' sums
// run over blocks of outputs held in registers across all taps, each output summed tap by tap in
// order (taps of weight 0 left out), as one output at a time would.
__attribute__((always_inline)) inline void ScaleRowsBody(const float* const* rowsIn, const float* __restrict w,
                                                         int count, int n, float* __restrict out) {
  constexpr int kBlock = 32;
  int i0 = 0;
  for (; i0 + kBlock <= n; i0 += kBlock) {
    float acc[kBlock];
    for (int j = 0; j < kBlock; ++j) acc[j] = 0.0f;
    for (int k = 0; k < count; ++k) {
      const float wk = w[k];
      if (wk == 0.0f) continue;
      const float* __restrict s = rowsIn[k] + i0;
      for (int j = 0; j < kBlock; ++j) acc[j] += wk * s[j];
    }
    for (int j = 0; j < kBlock; ++j) out[i0 + j] = acc[j];
  }
  for (int i = i0; i < n; ++i) {
    float acc = 0.0f;
    for (int k = 0; k < count; ++k)
      if (w[k] != 0.0f) acc += w[k] * rowsIn[k][i];
    out[i] = acc;
  }
}
__attribute__((always_inline)) inline void ScaleColumnsBody(const float* __restrict s, const int* index,
                                                            const float* weight, int count, int n,
                                                            float* __restrict o) {
  for (int x = 0; x < n; ++x, index += count, weight += count) {
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int k = 0; k < count; ++k) {
      const float* q = s + index[k];
      float wk = weight[k];
      a0 += wk * q[0];
      a1 += wk * q[1];
      a2 += wk * q[2];
      a3 += wk * q[3];
    }
    o[4 * x + 0] = a0, o[4 * x + 1] = a1, o[4 * x + 2] = a2, o[4 * x + 3] = a3;
  }
}
void ScaleRowsPlain(const float* const* r, const float* w, int c, int n, float* o) { ScaleRowsBody(r, w, c, n, o); }
// The same sums with the accumulators held in registers: 64 outputs a step, then 8, then one,
// each a multiply-add per tap in tap order from zero, as the compiled body does.
__attribute__((target("avx2,fma"))) void ScaleRowsWide(const float* const* r, const float* w, int c, int n, float* o) {
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int k = 0; k < c; ++k) {
      if (w[k] == 0.0f) continue;
      const __m256 wk = _mm256_set1_ps(w[k]);
      const float* s = r[k] + i;
      a0 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s), a0);
      a1 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 8), a1);
      a2 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 16), a2);
      a3 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 24), a3);
      a4 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 32), a4);
      a5 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 40), a5);
      a6 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 48), a6);
      a7 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(s + 56), a7);
    }
    _mm256_storeu_ps(o + i, a0);
    _mm256_storeu_ps(o + i + 8, a1);
    _mm256_storeu_ps(o + i + 16, a2);
    _mm256_storeu_ps(o + i + 24, a3);
    _mm256_storeu_ps(o + i + 32, a4);
    _mm256_storeu_ps(o + i + 40, a5);
    _mm256_storeu_ps(o + i + 48, a6);
    _mm256_storeu_ps(o + i + 56, a7);
  }
  for (; i + 8 <= n; i += 8) {
    __m256 a = _mm256_setzero_ps();
    for (int k = 0; k < c; ++k)
      if (w[k] != 0.0f) a = _mm256_fmadd_ps(_mm256_set1_ps(w[k]), _mm256_loadu_ps(r[k] + i), a);
    _mm256_storeu_ps(o + i, a);
  }
  for (; i < n; ++i) {
    __m128 a = _mm_setzero_ps();
    for (int k = 0; k < c; ++k)
      if (w[k] != 0.0f) a = _mm_fmadd_ss(_mm_set_ss(w[k]), _mm_load_ss(r[k] + i), a);
    o[i] = _mm_cvtss_f32(a);
  }
}
void ScaleColumnsPlain(const float* s, const int* i, const float* w, int c, int n, float* o) {
  ScaleColumnsBody(s, i, w, c, n, o);
}
// Two outputs to a register (lanes 0-3 one pixel, 4-7 the next; `pairs` holds each pair's
// weights as eight lanes per tap) and two registers side by side: four independent chains of
// multiply-adds, each output summed in the same tap order as the one-output loop. Four outputs
// whose two taps are neighbours each (`adjacent`, a linear scale's) load both of an output's
// pixels at once.
__attribute__((target("avx2,fma"))) void ScaleColumnsWide(const float* s, const int* i, const float* w,
                                                           const float* pairs, const uint8_t* adjacent, int c, int n,
                                                           float* o) {
  int x = 0;
  for (; x + 4 <= n; x += 4, i += 4 * c, w += 4 * c, pairs += 16 * c, o += 16, ++adjacent) {
    __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
    const int *i1 = i + c, *i2 = i + 2 * c, *i3 = i + 3 * c;
    const float* pb = pairs + 8 * c;
    if (*adjacent) {
      const __m256 p0 = _mm256_loadu_ps(s + i[0]), p1 = _mm256_loadu_ps(s + i1[0]), p2 = _mm256_loadu_ps(s + i2[0]),
                   p3 = _mm256_loadu_ps(s + i3[0]);
      a = _mm256_fmadd_ps(_mm256_loadu_ps(pairs), _mm256_permute2f128_ps(p0, p1, 0x20), a);
      b = _mm256_fmadd_ps(_mm256_loadu_ps(pb), _mm256_permute2f128_ps(p2, p3, 0x20), b);
      a = _mm256_fmadd_ps(_mm256_loadu_ps(pairs + 8), _mm256_permute2f128_ps(p0, p1, 0x31), a);
      b = _mm256_fmadd_ps(_mm256_loadu_ps(pb + 8), _mm256_permute2f128_ps(p2, p3, 0x31), b);
      _mm256_storeu_ps(o, a);
      _mm256_storeu_ps(o + 8, b);
      continue;
    }
    for (int k = 0; k < c; ++k) {
      const __m256 pa = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + i[k])), _mm_loadu_ps(s + i1[k]), 1);
      const __m256 qb = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + i2[k])), _mm_loadu_ps(s + i3[k]), 1);
      a = _mm256_fmadd_ps(_mm256_loadu_ps(pairs + 8 * k), pa, a);
      b = _mm256_fmadd_ps(_mm256_loadu_ps(pb + 8 * k), qb, b);
    }
    _mm256_storeu_ps(o, a);
    _mm256_storeu_ps(o + 8, b);
  }
  ScaleColumnsBody(s, i, w, c, n - x, o);
}

// The column pass of pixels given as luminance and alpha (position j's pair at 2 j of `s`, from
// input position `lo`): each output's pair at 4 x of `o`, summed tap by tap in order.
__attribute__((always_inline)) inline void ScalePairColumnsBody(const float* __restrict s, const int* index,
                                                                const float* weight, int count, int lo, int n,
                                                                float* __restrict o) {
  for (int x = 0; x < n; ++x, index += count, weight += count) {
    float a0 = 0, a1 = 0;
    for (int k = 0; k < count; ++k) {
      const float* q = s + 2 * (index[k] - lo);
      a0 += weight[k] * q[0];
      a1 += weight[k] * q[1];
    }
    o[4 * x] = a0, o[4 * x + 1] = a1;
  }
}
void ScalePairColumnsPlain(const float* s, const int* i, const float* w, int c, int lo, int n, float* o) {
  ScalePairColumnsBody(s, i, w, c, lo, n, o);
}
// Four outputs to a register (`quadOffset` holds each four's pairs' offsets in `s` per tap,
// `quads` their weights as eight lanes, each weight twice): one chain of multiply-adds per output
// and channel, in the same tap order. The pairs are loaded one by one (gathers cost more here); a
// four whose two taps are neighbours each (`adjacent`, an enlarging linear scale's) loads both of
// an output's pairs at once.
__attribute__((target("avx2,fma"))) void ScalePairColumnsWide(const float* s, const int* i, const float* w,
                                                               const int* quadOffset, const float* quads,
                                                               const uint8_t* adjacent, int c, int lo, int n, float* o) {
  auto pair = [s](int at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at)); };
  auto pairs = [s](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
  int x = 0;
  for (; x + 4 <= n; x += 4, i += 4 * c, w += 4 * c, quadOffset += 4 * c, quads += 8 * c, o += 16, ++adjacent) {
    __m256 a = _mm256_setzero_ps();
    if (*adjacent) {
      // Each output's two pairs side by side: the first taps' pairs in the low halves, the second's
      // in the high ones.
      const __m128i q0 = pairs(quadOffset[0]), q1 = pairs(quadOffset[1]), q2 = pairs(quadOffset[2]),
                    q3 = pairs(quadOffset[3]);
      const __m256 first = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(_mm_unpacklo_epi64(q0, q1))),
                                                _mm_castsi128_ps(_mm_unpacklo_epi64(q2, q3)), 1);
      const __m256 second = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(_mm_unpackhi_epi64(q0, q1))),
                                                 _mm_castsi128_ps(_mm_unpackhi_epi64(q2, q3)), 1);
      a = _mm256_fmadd_ps(_mm256_loadu_ps(quads), first, a);
      a = _mm256_fmadd_ps(_mm256_loadu_ps(quads + 8), second, a);
    } else {
      for (int k = 0; k < c; ++k) {
        const int* at = quadOffset + 4 * k;
        const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[0]), pair(at[1])));
        const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[2]), pair(at[3])));
        const __m256 q = _mm256_insertf128_ps(_mm256_castps128_ps256(p01), p23, 1);
        a = _mm256_fmadd_ps(_mm256_loadu_ps(quads + 8 * k), q, a);
      }
    }
    const __m128 low = _mm256_castps256_ps128(a), high = _mm256_extractf128_ps(a, 1);
    _mm_storel_pi(reinterpret_cast<__m64*>(o), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(o + 8), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o + 12), high);
  }
  ScalePairColumnsBody(s, i, w, c, lo, n - x, o);
}

// What the taps of one axis depend on: the output positions [from, to), the scale about its
// centre, the input positions [lo, hi) there are and the mode and border.
struct ScaleTapsKey {
  int from = 0, to = 0;
  float scale = 0.0f, centre = 0.0f;
  int lo = 0, hi = 0;
  UINT32 mode = 0;
  bool hard = false;
  bool operator==(const ScaleTapsKey& o) const {
    return from == o.from && to == o.to && scale == o.scale && centre == o.centre && lo == o.lo && hi == o.hi &&
           mode == o.mode && hard == o.hard;
  }
};
// The taps resolved to input positions: a fixed count per position, taps outside a soft border
// weighing 0, hard borders repeating the edge.
struct ScaleTaps {
  ScaleTapsKey key{-1, -1};  // no positions yet
  int count = 1;
  std::vector<int> index;    // input positions, `count` per output position
  std::vector<int> offset;   // the same as float offsets from `lo` (4 per pixel)
  std::vector<float> weight;
  std::vector<float> pairs;  // per pair of positions, per tap: the first's weight 4 times, then the second's
  std::vector<float> quads;  // per four positions, per tap: each one's weight twice
  std::vector<int> quadOffset;  // per four positions, per tap: each one's pair's offset from `lo` (2 per pixel)
  std::vector<uint8_t> adjacent;  // per four positions: two taps each, the second the first's neighbour
  int lo = kFar, hi = -kFar;  // the input positions read
};

ScaleTaps FlattenScaleTaps(const ScaleTapsKey& key) {
  // The taps of every position, one after another; then at a fixed count per position.
  std::vector<int> first, length;
  std::vector<float> all;
  Taps taps;
  ScaleTaps f;
  f.key = key;
  for (int i = key.from; i < key.to; ++i) {
    ResampleTapsInto(i, key.scale, key.centre, key.mode, taps);
    first.push_back(taps.first);
    length.push_back(static_cast<int>(taps.w.size()));
    all.insert(all.end(), taps.w.begin(), taps.w.end());
    f.count = std::max(f.count, static_cast<int>(taps.w.size()));
  }
  const size_t positions = first.size();
  f.index.resize(positions * f.count);
  f.weight.assign(positions * f.count, 0.0f);
  auto clamped = [&](int source) { return std::min(std::max(source, key.lo), key.hi - 1); };
  size_t at = 0;
  for (size_t j = 0; j < positions; ++j) {
    // Taps of weight 0 (past a soft border, or filling up the count) read the position's own
    // last tap: a band then reads only the rows near it (the input's first row would make the
    // last band read all of it), and an unweighted pixel far away cannot turn a sum into NaN.
    const int last = clamped(first[j] + std::max(length[j], 1) - 1);
    std::fill_n(f.index.begin() + static_cast<ptrdiff_t>(j * f.count), f.count, last);
    for (int k = 0; k < length[j]; ++k, ++at) {
      const int source = first[j] + k;
      bool inside = source >= key.lo && source < key.hi;
      f.index[j * f.count + k] = clamped(source);
      if (!inside && !key.hard) continue;
      f.weight[j * f.count + k] = all[at];
    }
  }
  for (int i : f.index) {
    f.lo = std::min(f.lo, i);
    f.hi = std::max(f.hi, i + 1);
  }
  f.offset.resize(f.index.size());
  for (size_t i = 0; i < f.index.size(); ++i) f.offset[i] = 4 * (f.index[i] - f.lo);
  return f;
}

// Per four positions: whether each has two taps, the second the first's neighbour.
std::vector<uint8_t> AdjacentTapFours(const ScaleTaps& f) {
  const size_t c = static_cast<size_t>(f.count), fours = f.index.size() / c / 4;
  std::vector<uint8_t> adjacent(fours, c == 2);
  for (size_t j = 0; j < fours && c == 2; ++j)
    for (size_t q = 4 * j; q < 4 * j + 4; ++q)
      if (f.index[2 * q + 1] != f.index[2 * q] + 1) adjacent[j] = 0;
  return adjacent;
}

// The columns' taps with their pairs' weights laid out for ScaleColumnsWide.
ScaleTaps FlattenScaleColumnTaps(const ScaleTapsKey& key) {
  ScaleTaps f = FlattenScaleTaps(key);
  const size_t c = static_cast<size_t>(f.count), pairs = f.weight.size() / c / 2;
  f.pairs.resize(pairs * c * 8);
  for (size_t j = 0; j < pairs; ++j)
    for (size_t k = 0; k < c; ++k)
      for (size_t half = 0; half < 2; ++half)
        std::fill_n(f.pairs.data() + (j * c + k) * 8 + 4 * half, 4, f.weight[(2 * j + half) * c + k]);
  f.adjacent = AdjacentTapFours(f);
  return f;
}

// The columns' taps with their fours' weights laid out for ScalePairColumnsWide.
ScaleTaps FlattenScalePairColumnTaps(const ScaleTapsKey& key) {
  ScaleTaps f = FlattenScaleTaps(key);
  const size_t c = static_cast<size_t>(f.count), quads = f.weight.size() / c / 4;
  f.quads.resize(quads * c * 8);
  f.quadOffset.resize(quads * c * 4);
  for (size_t j = 0; j < quads; ++j)
    for (size_t k = 0; k < c; ++k)
      for (size_t q = 0; q < 4; ++q) {
        std::fill_n(f.quads.data() + (j * c + k) * 8 + 2 * q, 2, f.weight[(4 * j + q) * c + k]);
        f.quadOffset[(j * c + k) * 4 + q] = 2 * (f.index[(4 * j + q) * c + k] - f.lo);
      }
  f.adjacent = AdjacentTapFours(f);
  return f;
}

class CScaleKernel : public EffectKernel {
 public:
  struct Params {
    float sx, sy, cx, cy;
    UINT32 mode;
    bool hard;
  };
  static Params Read(const CSoftwareEffect& fx) {
    D2D1_VECTOR_2F s = fx.Get<D2D1_VECTOR_2F>(D2D1_SCALE_PROP_SCALE);
    D2D1_VECTOR_2F c = fx.Get<D2D1_VECTOR_2F>(D2D1_SCALE_PROP_CENTER_POINT);
    return Params{s.x, s.y, c.x, c.y, fx.Get<UINT32>(D2D1_SCALE_PROP_INTERPOLATION_MODE),
                  fx.Get<UINT32>(D2D1_SCALE_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD};
  }
  IRect OutputBounds(const CSoftwareEffect& fx, const std::vector<IRect>& in) const override {
    Params p = Read(fx);
    if (in[0].Empty() || p.sx <= 0.0f || p.sy <= 0.0f) return IRect{};
    return OuterRect(p.cx + (in[0].l - p.cx) * p.sx, p.cy + (in[0].t - p.cy) * p.sy, p.cx + (in[0].r - p.cx) * p.sx,
                     p.cy + (in[0].b - p.cy) * p.sy);
  }
  // The rows of output a band's taps reach past it: what sets how tall drawing makes its bands.
  int Halo(const CSoftwareEffect& fx) const override {
    Params p = Read(fx);
    if (p.sy <= 0.0f) return 0;
    return static_cast<int>(std::ceil(static_cast<float>(MaxTapReach(p.sy, p.mode)) * p.sy));
  }
  IRect InputRect(const CSoftwareEffect& fx, UINT32, const IRect& out, const IRect& bounds) const override {
    Params p = Read(fx);
    if (out.Empty() || p.sx <= 0.0f || p.sy <= 0.0f) return IRect{};
    IRect r = OuterRect(p.cx + (out.l - p.cx) / p.sx, p.cy + (out.t - p.cy) / p.sy, p.cx + (out.r - p.cx) / p.sx,
                        p.cy + (out.b - p.cy) / p.sy);
    return r.Inflate(MaxTapReach(p.sx, p.mode), MaxTapReach(p.sy, p.mode)).Intersect(bounds);
  }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
              const std::vector<IRect>& bounds, FImage& result) const override {
    RenderInto(fx, out, in[0], bounds, nullptr, [&](int y) { return result.Row(y); }, [](int, const float*) {});
  }
  bool RenderFromInputRows(const CSoftwareEffect& fx, const IRect& out, const FImage& input, const IRect& inputBounds,
                           const EffectInputRows& rows, FImage& result) const override {
    result.Reset(out, false);  // every pixel is written
    RenderInto(fx, out, input, std::vector<IRect>{inputBounds}, &rows, [&](int y) { return result.Row(y); },
               [](int, const float*) {});
    return true;
  }
  bool RenderRows(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
                  const std::vector<IRect>& bounds, const EffectRowSink& sink) const override {
    const size_t width = static_cast<size_t>(out.W()) * 4;
    RenderInto(
        fx, out, in[0], bounds, nullptr,
        [&](int) {
          thread_local std::vector<float> line;
          line.resize(width);
          return line.data();
        },
        sink);
    return true;
  }
  // The same sums over two values a pixel instead of four, the taps those RenderInto takes for an
  // input rendered over `inputRect`.
  bool RenderLumaAlphaRows(const CSoftwareEffect& fx, const IRect& out, const IRect& inputRect, const IRect& inputBounds,
                           const EffectLumaAlphaRows& pairs, const EffectRowSink& done) const override {
    const Params p = Read(fx);
    const IRect ob = OutputBounds(fx, std::vector<IRect>{inputBounds});
    const int W = out.W();
    const size_t width = static_cast<size_t>(W) * 4;
    auto line = [width] {
      thread_local std::vector<float> row;
      row.resize(width);
      return row.data();
    };
    if (inputRect.Empty() || p.sx <= 0.0f || p.sy <= 0.0f) {
      ParallelRows(out.t, out.b, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          float* o = line();
          std::fill(o, o + width, 0.0f);
          done(y, o);
        }
      });
      return true;
    }
    const IRect& sr = inputRect;
    thread_local ScaleTaps lastCols;
    const ScaleTapsKey colKey{out.l, out.r, p.sx, p.cx, sr.l, sr.r, p.mode, p.hard};
    if (!(lastCols.key == colKey)) lastCols = FlattenScalePairColumnTaps(colKey);
    const ScaleTaps& cols = lastCols;
    const ScaleTaps rows = FlattenScaleTaps(ScaleTapsKey{out.t, out.b, p.sy, p.cy, sr.t, sr.b, p.mode, p.hard});
    const int colLo = cols.lo, midW = cols.hi - cols.lo;
    const bool wide = FilterHasWideVectors();
    const int keepL = std::min(std::max(ob.l, out.l), out.r), keepR = std::max(std::min(ob.r, out.r), keepL);
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      std::vector<const float*> rowsIn(rows.count);
      thread_local std::vector<float> mid;
      mid.resize(static_cast<size_t>(midW) * 2);
      for (int y = y0; y < y1; ++y) {
        float* o = line();
        if (p.hard && (y < ob.t || y >= ob.b)) {
          std::fill(o, o + width, 0.0f);
          done(y, o);
          continue;
        }
        const int* index = rows.index.data() + static_cast<size_t>(y - out.t) * rows.count;
        const float* weight = rows.weight.data() + static_cast<size_t>(y - out.t) * rows.count;
        for (int k = 0; k < rows.count; ++k) rowsIn[k] = pairs(index[k]) + 2 * (colLo - sr.l);
        float* m = mid.data();
        if (wide) {
          ScaleRowsWide(rowsIn.data(), weight, rows.count, 2 * midW, m);
          ScalePairColumnsWide(m, cols.index.data(), cols.weight.data(), cols.quadOffset.data(), cols.quads.data(),
                               cols.adjacent.data(), cols.count, colLo, W, o);
        } else {
          ScaleRowsPlain(rowsIn.data(), weight, rows.count, 2 * midW, m);
          ScalePairColumnsPlain(m, cols.index.data(), cols.weight.data(), cols.count, colLo, W, o);
        }
        if (p.hard) {
          std::fill(o, o + 4 * (keepL - out.l), 0.0f);
          std::fill(o + 4 * (keepR - out.l), o + width, 0.0f);
        }
        done(y, o);
      }
    });
    return true;
  }

 private:
  // Each output row into row(y), then done(y, that row). With `fetch`, `src` has its extent
  // only, and each band of output rows renders the rows it reads through it.
  template <class RowAt, class RowDone>
  void RenderInto(const CSoftwareEffect& fx, const IRect& out, const FImage& src, const std::vector<IRect>& bounds,
                  const EffectInputRows* fetch, const RowAt& rowAt, const RowDone& done) const {
    Params p = Read(fx);
    IRect ob = OutputBounds(fx, bounds);
    if (src.rect.Empty() || p.sx <= 0.0f || p.sy <= 0.0f) {
      ParallelRows(out.t, out.b, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          float* o = rowAt(y);
          std::fill(o, o + 4 * static_cast<size_t>(out.W()), 0.0f);
          done(y, o);
        }
      });
      return;
    }
    const IRect& sr = src.rect;
    // The bands of one drawing share their columns: a worker keeps the last columns' taps.
    thread_local ScaleTaps lastCols;
    const ScaleTapsKey colKey{out.l, out.r, p.sx, p.cx, sr.l, sr.r, p.mode, p.hard};
    if (!(lastCols.key == colKey)) lastCols = FlattenScaleColumnTaps(colKey);
    const ScaleTaps& cols = lastCols;
    const ScaleTaps rows = FlattenScaleTaps(ScaleTapsKey{out.t, out.b, p.sy, p.cy, sr.t, sr.b, p.mode, p.hard});
    const int colLo = cols.lo, W = out.W(), midW = cols.hi - cols.lo;
    const bool wide = FilterHasWideVectors();
    // Hard borders clear what lies outside the scaled input's bounds: whole rows, or the
    // columns left and right of it.
    const int keepL = std::min(std::max(ob.l, out.l), out.r), keepR = std::max(std::min(ob.r, out.r), keepL);
    // Each output row: its rows' taps summed into one row of the input's width (long contiguous
    // runs), then that row's taps along it. The row in between stays in the nearest cache.
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      std::vector<const float*> rowsIn(rows.count);
      thread_local std::vector<float> mid;
      mid.resize(static_cast<size_t>(midW) * 4);
      // The band's own rows of the input, when it is not rendered beforehand.
      FImage band;
      if (fetch) {
        const int* first = rows.index.data() + static_cast<size_t>(y0 - out.t) * rows.count;
        const int* end = rows.index.data() + static_cast<size_t>(y1 - out.t) * rows.count;
        const int lo = *std::min_element(first, end), hi = *std::max_element(first, end) + 1;
        (*fetch)(IRect{colLo, lo, colLo + midW, hi}, band);
      }
      const FImage& from = fetch ? band : src;
      for (int y = y0; y < y1; ++y) {
        float* o = rowAt(y);
        if (p.hard && (y < ob.t || y >= ob.b)) {
          std::fill(o, o + 4 * static_cast<size_t>(W), 0.0f);
          done(y, o);
          continue;
        }
        const int* index = rows.index.data() + static_cast<size_t>(y - out.t) * rows.count;
        const float* weight = rows.weight.data() + static_cast<size_t>(y - out.t) * rows.count;
        for (int k = 0; k < rows.count; ++k) rowsIn[k] = from.At(colLo, index[k]);
        float* m = mid.data();
        if (wide) {
          ScaleRowsWide(rowsIn.data(), weight, rows.count, 4 * midW, m);
          ScaleColumnsWide(m, cols.offset.data(), cols.weight.data(), cols.pairs.data(), cols.adjacent.data(), cols.count, W,
                           o);
        } else {
          ScaleRowsPlain(rowsIn.data(), weight, rows.count, 4 * midW, m);
          ScaleColumnsPlain(m, cols.offset.data(), cols.weight.data(), cols.count, W, o);
        }
        if (p.hard) {
          std::fill(o, o + 4 * (keepL - out.l), 0.0f);
          std::fill(o + 4 * (keepR - out.l), o + 4 * static_cast<size_t>(W), 0.0f);
        }
        done(y, o);
      }
    });
  }
};

// ---- Point sampling for the transforming effects ----

// Bilinear sample at (u, v) in input pixel space (pixel centres at i + 0.5); outside the input
// rectangle is transparent (soft) or the nearest edge pixel (hard).
inline void SampleBilinear(const FImage& src, float u, float v, bool hard, float* out) {
  const IRect& r = src.rect;
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (r.Empty()) return;
  float fx = u - 0.5f, fy = v - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float ax = fx - x0, ay = fy - y0;
  for (int j = 0; j < 2; ++j) {
    float wy = j ? ay : 1.0f - ay;
    if (wy == 0.0f) continue;
    int y = y0 + j;
    if (hard) y = std::min(std::max(y, r.t), r.b - 1);
    else if (y < r.t || y >= r.b) continue;
    for (int i = 0; i < 2; ++i) {
      float wx = i ? ax : 1.0f - ax;
      if (wx == 0.0f) continue;
      int x = x0 + i;
      if (hard) x = std::min(std::max(x, r.l), r.r - 1);
      else if (x < r.l || x >= r.r) continue;
      const float* q = src.At(x, y);
      float wv = wx * wy;
      out[0] += wv * q[0], out[1] += wv * q[1], out[2] += wv * q[2], out[3] += wv * q[3];
    }
  }
}

inline void SampleNearest(const FImage& src, float u, float v, bool hard, float* out) {
  const IRect& r = src.rect;
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (r.Empty()) return;
  int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
  if (hard) {
    x = std::min(std::max(x, r.l), r.r - 1);
    y = std::min(std::max(y, r.t), r.b - 1);
  } else if (x < r.l || x >= r.r || y < r.t || y >= r.b) {
    return;
  }
  const float* q = src.At(x, y);
  out[0] = q[0], out[1] = q[1], out[2] = q[2], out[3] = q[3];
}

IRect TransformedBounds(const D2D1_MATRIX_3X2_F& m, const IRect& r) {
  if (r.Empty()) return IRect{};
  float xs[4] = {static_cast<float>(r.l), static_cast<float>(r.r), static_cast<float>(r.l), static_cast<float>(r.r)};
  float ys[4] = {static_cast<float>(r.t), static_cast<float>(r.t), static_cast<float>(r.b), static_cast<float>(r.b)};
  float l = 1e30f, t = 1e30f, rr = -1e30f, b = -1e30f;
  for (int i = 0; i < 4; ++i) {
    float x = xs[i] * m.m11 + ys[i] * m.m21 + m.dx;
    float y = xs[i] * m.m12 + ys[i] * m.m22 + m.dy;
    l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
  }
  return OuterRect(l, t, rr, b);
}

bool InvertAffine(const D2D1_MATRIX_3X2_F& m, D2D1_MATRIX_3X2_F& inv) {
  double det = static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21;
  if (det == 0.0 || !std::isfinite(det)) return false;
  double a = m.m22 / det, b = -m.m12 / det, c = -m.m21 / det, d = m.m11 / det;
  inv.m11 = static_cast<float>(a);
  inv.m12 = static_cast<float>(b);
  inv.m21 = static_cast<float>(c);
  inv.m22 = static_cast<float>(d);
  inv.dx = static_cast<float>(-(m.dx * a + m.dy * c));
  inv.dy = static_cast<float>(-(m.dx * b + m.dy * d));
  return true;
}

class CAffineKernel : public EffectKernel {
 public:
  static D2D1_MATRIX_3X2_F Matrix(const CSoftwareEffect& fx) {
    return fx.Get<D2D1_MATRIX_3X2_F>(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX);
  }
  IRect OutputBounds(const CSoftwareEffect& fx, const std::vector<IRect>& in) const override {
    D2D1_MATRIX_3X2_F inv;
    if (!InvertAffine(Matrix(fx), inv)) return IRect{};
    return TransformedBounds(Matrix(fx), in[0]);
  }
  int Halo(const CSoftwareEffect&) const override { return 32; }
  IRect InputRect(const CSoftwareEffect& fx, UINT32, const IRect& out, const IRect& bounds) const override {
    D2D1_MATRIX_3X2_F inv;
    if (!InvertAffine(Matrix(fx), inv)) return IRect{};
    return TransformedBounds(inv, out).Inflate(2, 2).Intersect(bounds);
  }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
              const std::vector<IRect>& bounds, FImage& result) const override {
    D2D1_MATRIX_3X2_F m = Matrix(fx), inv;
    const FImage& src = in[0];
    if (!InvertAffine(m, inv) || src.rect.Empty()) {
      std::fill(result.px.begin(), result.px.end(), 0.0f);
      return;
    }
    bool hard = fx.Get<UINT32>(D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD;
    bool nearest = fx.Get<UINT32>(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE) ==
                   D2D1_2DAFFINETRANSFORM_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
    const IRect& b = bounds[0];
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* o = result.Row(y);
        for (int x = out.l; x < out.r; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          float u = px * inv.m11 + py * inv.m21 + inv.dx;
          float v = px * inv.m12 + py * inv.m22 + inv.dy;
          float* d = o + 4 * (x - out.l);
          if (hard && (u < b.l || u >= b.r || v < b.t || v >= b.b)) {
            d[0] = d[1] = d[2] = d[3] = 0.0f;
            continue;
          }
          if (nearest) SampleNearest(src, u, v, hard, d);
          else SampleBilinear(src, u, v, hard, d);
        }
      }
    });
  }
};

// ---- Directional blur ----

class CDirectionalBlurKernel : public EffectKernel {
 public:
  static float Sigma(const CSoftwareEffect& fx) {
    return std::min(250.0f, std::max(0.0f, fx.Get<float>(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION)));
  }
  static bool Hard(const CSoftwareEffect& fx) {
    return fx.Get<UINT32>(D2D1_DIRECTIONALBLUR_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD;
  }
  static int Reach(const CSoftwareEffect& fx) { return static_cast<int>(std::ceil(3.0f * Sigma(fx))) + 1; }
  IRect OutputBounds(const CSoftwareEffect& fx, const std::vector<IRect>& in) const override {
    if (Hard(fx)) return in[0];
    return in[0].Inflate(Reach(fx), Reach(fx));
  }
  IRect InputRect(const CSoftwareEffect& fx, UINT32, const IRect& out, const IRect& bounds) const override {
    return out.Inflate(Reach(fx), Reach(fx)).Intersect(bounds);
  }
  int Halo(const CSoftwareEffect& fx) const override { return Reach(fx); }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
              const std::vector<IRect>& bounds, FImage& result) const override {
    float sigma = Sigma(fx);
    bool hard = Hard(fx);
    // The angle runs counter-clockwise from the x axis, with y pointing down on the surface.
    float angle = fx.Get<float>(D2D1_DIRECTIONALBLUR_PROP_ANGLE) * kFilterPi / 180.0f;
    float dx = std::cos(angle), dy = -std::sin(angle);
    int radius = 0;
    std::vector<float> w = sigma > 0.0f ? GaussianWeights(sigma, radius) : std::vector<float>{1.0f};
    const FImage& src = in[0];
    const IRect& b = bounds[0];
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* o = result.Row(y);
        for (int x = out.l; x < out.r; ++x) {
          float* d = o + 4 * (x - out.l);
          d[0] = d[1] = d[2] = d[3] = 0.0f;
          if (hard && (x < b.l || x >= b.r || y < b.t || y >= b.b)) continue;
          for (int k = -radius; k <= radius; ++k) {
            float s[4];
            SampleBilinear(src, x + 0.5f + k * dx, y + 0.5f + k * dy, hard, s);
            float wk = w[k + radius];
            d[0] += wk * s[0], d[1] += wk * s[1], d[2] += wk * s[2], d[3] += wk * s[3];
          }
        }
      }
    });
  }
};

// ---- Border ----

int BorderMapIndex(int i, int lo, int hi, UINT32 mode) {
  int n = hi - lo;
  if (n <= 0) return lo;
  int k = i - lo;
  if (mode == D2D1_BORDER_EDGE_MODE_WRAP) {
    k %= n;
    if (k < 0) k += n;
  } else if (mode == D2D1_BORDER_EDGE_MODE_MIRROR) {
    int period = 2 * n;
    k %= period;
    if (k < 0) k += period;
    if (k >= n) k = period - 1 - k;
  } else {
    k = std::min(std::max(k, 0), n - 1);
  }
  return lo + k;
}

class CBorderKernel : public EffectKernel {
 public:
  IRect OutputBounds(const CSoftwareEffect&, const std::vector<IRect>& in) const override {
    if (in[0].Empty()) return IRect{};
    return IRect{-kFar, -kFar, kFar, kFar};
  }
  IRect InputRect(const CSoftwareEffect&, UINT32, const IRect&, const IRect& bounds) const override { return bounds; }
  int Halo(const CSoftwareEffect&) const override { return kFar; }
  bool ClampsEdges(const CSoftwareEffect& fx) const override {
    return fx.Get<UINT32>(D2D1_BORDER_PROP_EDGE_MODE_X) == D2D1_BORDER_EDGE_MODE_CLAMP &&
           fx.Get<UINT32>(D2D1_BORDER_PROP_EDGE_MODE_Y) == D2D1_BORDER_EDGE_MODE_CLAMP;
  }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in, const std::vector<IRect>&,
              FImage& result) const override {
    const FImage& src = in[0];
    if (src.rect.Empty()) {
      std::fill(result.px.begin(), result.px.end(), 0.0f);
      return;
    }
    UINT32 mx = fx.Get<UINT32>(D2D1_BORDER_PROP_EDGE_MODE_X), my = fx.Get<UINT32>(D2D1_BORDER_PROP_EDGE_MODE_Y);
    const IRect& r = src.rect;
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const float* s = src.Row(BorderMapIndex(y, r.t, r.b, my));
        float* o = result.Row(y);
        for (int x = out.l; x < out.r; ++x) {
          const float* q = s + 4 * (BorderMapIndex(x, r.l, r.r, mx) - r.l);
          float* d = o + 4 * (x - out.l);
          d[0] = q[0], d[1] = q[1], d[2] = q[2], d[3] = q[3];
        }
      }
    });
  }
};

template <class Kernel>
HRESULT MakeFilter(ID2D1Effect** effect, std::vector<EffectProperty> properties) {
  *effect = new CSoftwareEffect(std::make_unique<Kernel>(), std::move(properties));
  return S_OK;
}

}  // namespace

HRESULT CreateFilterEffect(REFCLSID clsid, ID2D1Effect** effect) {
  if (clsid == CLSID_D2D1GaussianBlur)
    return MakeFilter<CGaussianBlurKernel>(effect, {FloatProperty(3.0f), EnumProperty(D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED),
                                                    EnumProperty(D2D1_BORDER_MODE_SOFT)});
  if (clsid == CLSID_D2D1Scale)
    return MakeFilter<CScaleKernel>(
        effect, {MakeProperty(D2D1_PROPERTY_TYPE_VECTOR2, D2D1_VECTOR_2F{1.0f, 1.0f}),
                 MakeProperty(D2D1_PROPERTY_TYPE_VECTOR2, D2D1_VECTOR_2F{0.0f, 0.0f}),
                 EnumProperty(D2D1_SCALE_INTERPOLATION_MODE_LINEAR), EnumProperty(D2D1_BORDER_MODE_SOFT), FloatProperty(0.0f)});
  if (clsid == CLSID_D2D12DAffineTransform) {
    D2D1_MATRIX_3X2_F identity{};
    identity.m11 = identity.m22 = 1.0f;
    return MakeFilter<CAffineKernel>(
        effect, {EnumProperty(D2D1_2DAFFINETRANSFORM_INTERPOLATION_MODE_LINEAR), EnumProperty(D2D1_BORDER_MODE_SOFT),
                 MakeProperty(D2D1_PROPERTY_TYPE_MATRIX_3X2, identity), FloatProperty(0.0f)});
  }
  if (clsid == CLSID_D2D1DirectionalBlur)
    return MakeFilter<CDirectionalBlurKernel>(
        effect, {FloatProperty(1.0f), FloatProperty(0.0f), EnumProperty(D2D1_DIRECTIONALBLUR_OPTIMIZATION_BALANCED),
                 EnumProperty(D2D1_BORDER_MODE_SOFT)});
  if (clsid == CLSID_D2D1Border)
    return MakeFilter<CBorderKernel>(effect, {EnumProperty(D2D1_BORDER_EDGE_MODE_CLAMP), EnumProperty(D2D1_BORDER_EDGE_MODE_CLAMP)});
  return D2DERR_EFFECT_IS_NOT_REGISTERED;
}

}  // namespace d2dsw
