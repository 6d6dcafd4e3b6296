#include "DecimatedBlur.h"

#include <cmath>
#include <cstring>
#include <vector>

// The eight-float vectors below are passed only between inlined functions: the ABI note about
// passing them without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace d2dsw {
namespace {

// The deviation left for the samples is at least this many of their pixels.
constexpr float kMinLowSigma = 4.0f;
constexpr int kMaxStep = 16;

using Floats = std::vector<float, RecyclingAllocator<float>>;

int FloorDiv(int a, int k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }

float LowSigma(float sigma, int k) {
  const float kk = static_cast<float>(k) * static_cast<float>(k);
  return std::sqrt(sigma * sigma - (kk - 1.0f) / 3.0f) / static_cast<float>(k);
}

int LowRadius(float lowSigma) { return static_cast<int>(std::ceil(3.0f * lowSigma)); }

// Gaussian weights of the samples' blur, centre first, summing to 1 over +-radius.
std::vector<float> LowWeights(float lowSigma, int radius) {
  std::vector<double> w(static_cast<size_t>(radius) + 1);
  double sum = 0.0;
  for (int i = 0; i <= radius; ++i) {
    w[i] = std::exp(-static_cast<double>(i) * i / (2.0 * lowSigma * lowSigma));
    sum += i ? 2.0 * w[i] : w[i];
  }
  std::vector<float> out(w.size());
  for (size_t i = 0; i < w.size(); ++i) out[i] = static_cast<float>(w[i] / sum);
  return out;
}

// The row loops, compiled for AVX2 and for any x86-64 from one body each, without fused
// multiply-add: both give the same bits.
#define DECIMATED_INLINE __attribute__((always_inline)) inline

// Two pixels (4 floats each) in one vector of eight floats: lanes 0-3 and 4-7.
typedef float Pair __attribute__((vector_size(32)));
typedef float Quad __attribute__((vector_size(16)));
DECIMATED_INLINE Pair LoadPair(const float* a, const float* b) {
  Quad low, high;
  memcpy(&low, a, sizeof low);
  memcpy(&high, b, sizeof high);
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}
DECIMATED_INLINE Pair SplatPair(float f) { return Pair{} + f; }
DECIMATED_INLINE Pair LoadEight(const float* a) {
  Pair v;
  memcpy(&v, a, sizeof v);
  return v;
}
DECIMATED_INLINE void StoreEight(float* a, Pair v) { memcpy(a, &v, sizeof v); }

// c[i] = sum over r of w[r] s[r][i] for n floats, added to a zero in the order of the rows (as
// adding each row in turn to a column of zeros would), blocks of outputs summed in registers.
DECIMATED_INLINE void SumRowsBody(const float* const* __restrict s, const float* __restrict w, int rows, int n,
                                  float* __restrict c) {
  int i0 = 0;
  for (; i0 + 32 <= n; i0 += 32) {
    Pair a0 = SplatPair(0.0f), a1 = a0, a2 = a0, a3 = a0;
    for (int r = 0; r < rows; ++r) {
      const Pair wr = SplatPair(w[r]);
      const float* a = s[r] + i0;
      a0 += wr * LoadEight(a), a1 += wr * LoadEight(a + 8), a2 += wr * LoadEight(a + 16), a3 += wr * LoadEight(a + 24);
    }
    StoreEight(c + i0, a0), StoreEight(c + i0 + 8, a1), StoreEight(c + i0 + 16, a2), StoreEight(c + i0 + 24, a3);
  }
  for (int i = i0; i < n; ++i) {
    float acc = 0.0f;
    for (int r = 0; r < rows; ++r) acc += w[r] * s[r][i];
    c[i] = acc;
  }
}

// out[i] = w[0] c[i] + sum_m w[m] (c[i - m step] + c[i + m step]) for n floats, blocks of
// outputs summed in registers over all taps.
DECIMATED_INLINE void TapsBody(const float* __restrict c, ptrdiff_t step, const float* __restrict w, int reach, int n,
                               float* __restrict out) {
  constexpr int kBlock = 32;
  int i0 = 0;
  for (; i0 + kBlock <= n; i0 += kBlock) {
    float acc[kBlock];
    for (int j = 0; j < kBlock; ++j) acc[j] = w[0] * c[i0 + j];
    for (int m = 1; m <= reach; ++m) {
      const float wm = w[m];
      const float* a = c + i0 - m * step;
      const float* b = c + i0 + m * step;
      for (int j = 0; j < kBlock; ++j) acc[j] += wm * (a[j] + b[j]);
    }
    for (int j = 0; j < kBlock; ++j) out[i0 + j] = acc[j];
  }
  for (int i = i0; i < n; ++i) {
    float acc = w[0] * c[i];
    for (int m = 1; m <= reach; ++m) acc += w[m] * (c[i - m * step] + c[i + m * step]);
    out[i] = acc;
  }
}

// The tent across a column of pixels (4 floats each) for n samples k pixels apart, sample j's
// centre at c + 4 k j: t[0] c + sum over m of t[m] (left_m + right_m), channel by channel, two
// samples to a vector.
DECIMATED_INLINE void TentAcrossBody(const float* __restrict c, int k, const float* __restrict tent, int n,
                                     float* __restrict out) {
  const ptrdiff_t step = 4 * static_cast<ptrdiff_t>(k);
  int j = 0;
  for (; j + 2 <= n; j += 2, c += 2 * step, out += 8) {
    Pair acc = SplatPair(tent[0]) * LoadPair(c, c + step);
    for (int m = 1; m < k; ++m)
      acc += SplatPair(tent[m]) * (LoadPair(c - 4 * m, c + step - 4 * m) + LoadPair(c + 4 * m, c + step + 4 * m));
    memcpy(out, &acc, sizeof acc);
  }
  for (; j < n; ++j, c += step, out += 4) {
    float acc[4];
    for (int ch = 0; ch < 4; ++ch) acc[ch] = tent[0] * c[ch];
    for (int m = 1; m < k; ++m)
      for (int ch = 0; ch < 4; ++ch) acc[ch] += tent[m] * (c[ch - 4 * m] + c[ch + 4 * m]);
    memcpy(out, acc, sizeof acc);
  }
}

// out[i] = a[i] + t (b[i] - a[i]) for n floats.
DECIMATED_INLINE void LerpBody(const float* __restrict a, const float* __restrict b, float t, int n,
                               float* __restrict out) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + t * (b[i] - a[i]);
}

// Pixels `first` .. `first + count - 1` of a row whose samples (4 floats each) lie k pixels apart,
// sample i on pixel k (i0 + i), interpolated linearly; frac[m] = m / k.
template <int K>
DECIMATED_INLINE void SpreadSteps(const float* __restrict line, int i0, const float* __restrict frac, int first,
                                  int count, float* __restrict out) {
  const int k = K;
  int x = first;
  const int end = first + count;
  // The pixels of a sample cut short by either end, one at a time.
  auto part = [&](int i, int m0, int m1) {
    const float* p = line + static_cast<size_t>(i - i0) * 4;
    float d[4];
    for (int ch = 0; ch < 4; ++ch) d[ch] = p[ch + 4] - p[ch];
    for (int m = m0; m < m1; ++m, out += 4)
      for (int ch = 0; ch < 4; ++ch) out[ch] = p[ch] + frac[m] * d[ch];
  };
  int i = FloorDiv(x, k);
  if (x > k * i) {
    const int m1 = std::min(k, end - k * i);
    part(i, x - k * i, m1);
    x = k * i + m1;
    ++i;
  }
  // Whole samples: two pixels of a sample to a vector, the same sums lane by lane.
  Pair fractions[K / 2];
  for (int m = 0; m < K / 2; ++m) {
    const float f0 = frac[2 * m], f1 = frac[2 * m + 1];
    fractions[m] = Pair{f0, f0, f0, f0, f1, f1, f1, f1};
  }
  const float* p = line + static_cast<size_t>(i - i0) * 4;
  for (; x + k <= end; x += k, p += 4, out += 4 * K) {
    Quad here, next;
    memcpy(&here, p, sizeof here);
    memcpy(&next, p + 4, sizeof next);
    const Quad d = next - here;
    const Pair base = __builtin_shufflevector(here, here, 0, 1, 2, 3, 0, 1, 2, 3);
    const Pair delta = __builtin_shufflevector(d, d, 0, 1, 2, 3, 0, 1, 2, 3);
    for (int m = 0; m < K / 2; ++m) {
      const Pair v = base + fractions[m] * delta;
      memcpy(out + 8 * m, &v, sizeof v);
    }
  }
  if (x < end) part(FloorDiv(x, k), 0, end - x);
}
DECIMATED_INLINE void SpreadBody(const float* __restrict line, int i0, int k, const float* __restrict frac, int first,
                                 int count, float* __restrict out) {
  switch (k) {
    case 2: return SpreadSteps<2>(line, i0, frac, first, count, out);
    case 4: return SpreadSteps<4>(line, i0, frac, first, count, out);
    case 8: return SpreadSteps<8>(line, i0, frac, first, count, out);
    default: return SpreadSteps<16>(line, i0, frac, first, count, out);
  }
}

#define DECIMATED_AVX2 __attribute__((target("avx2")))
void SumRowsPlain(const float* const* s, const float* w, int rows, int n, float* c) { SumRowsBody(s, w, rows, n, c); }
DECIMATED_AVX2 void SumRowsWide(const float* const* s, const float* w, int rows, int n, float* c) {
  SumRowsBody(s, w, rows, n, c);
}
void TentAcrossPlain(const float* c, int k, const float* tent, int n, float* out) { TentAcrossBody(c, k, tent, n, out); }
DECIMATED_AVX2 void TentAcrossWide(const float* c, int k, const float* tent, int n, float* out) {
  TentAcrossBody(c, k, tent, n, out);
}
void TapsPlain(const float* c, ptrdiff_t step, const float* w, int reach, int n, float* out) {
  TapsBody(c, step, w, reach, n, out);
}
DECIMATED_AVX2 void TapsWide(const float* c, ptrdiff_t step, const float* w, int reach, int n, float* out) {
  TapsBody(c, step, w, reach, n, out);
}
void LerpPlain(const float* a, const float* b, float t, int n, float* out) { LerpBody(a, b, t, n, out); }
DECIMATED_AVX2 void LerpWide(const float* a, const float* b, float t, int n, float* out) { LerpBody(a, b, t, n, out); }
void SpreadPlain(const float* line, int i0, int k, const float* frac, int first, int count, float* out) {
  SpreadBody(line, i0, k, frac, first, count, out);
}
DECIMATED_AVX2 void SpreadWide(const float* line, int i0, int k, const float* frac, int first, int count, float* out) {
  SpreadBody(line, i0, k, frac, first, count, out);
}

bool DecimatedWide() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && !UseBaselineVectors();
}

void SumRows(const float* const* s, const float* w, int rows, int n, float* c) {
  DecimatedWide() ? SumRowsWide(s, w, rows, n, c) : SumRowsPlain(s, w, rows, n, c);
}
void TentAcross(const float* c, int k, const float* tent, int n, float* out) {
  DecimatedWide() ? TentAcrossWide(c, k, tent, n, out) : TentAcrossPlain(c, k, tent, n, out);
}
void Taps(const float* c, ptrdiff_t step, const float* w, int reach, int n, float* out) {
  DecimatedWide() ? TapsWide(c, step, w, reach, n, out) : TapsPlain(c, step, w, reach, n, out);
}
void Lerp(const float* a, const float* b, float t, int n, float* out) {
  DecimatedWide() ? LerpWide(a, b, t, n, out) : LerpPlain(a, b, t, n, out);
}
void Spread(const float* line, int i0, int k, const float* frac, int first, int count, float* out) {
  DecimatedWide() ? SpreadWide(line, i0, k, frac, first, count, out) : SpreadPlain(line, i0, k, frac, first, count, out);
}

}  // namespace

int DecimatedBlurStep(float sigma) {
  int k = 1;
  while (k < kMaxStep && sigma >= kMinLowSigma * static_cast<float>(2 * k)) k *= 2;
  return k;
}

int DecimatedBlurReach(float sigma) {
  const int k = DecimatedBlurStep(sigma);
  if (k < 2) return 0;
  return k * (LowRadius(LowSigma(sigma, k)) + 2) - 1;
}

namespace {

// Rows of the blur into rowAt(y), then done(y, that row).
template <class RowAt, class RowDone>
bool DecimatedBlurInto(const FImage& src, const IRect& out, float sigma, bool hard, const RowAt& rowAt,
                       const RowDone& done) {
  const int k = DecimatedBlurStep(sigma);
  const float lowSigma = LowSigma(sigma, k);
  const int radius = LowRadius(lowSigma);
  const std::vector<float> blur = LowWeights(lowSigma, radius);
  // The tent prefilter, centre first: (k - m) / k^2.
  std::vector<float> tent(static_cast<size_t>(k));
  for (int m = 0; m < k; ++m) tent[m] = static_cast<float>(k - m) / static_cast<float>(k * k);

  // Samples j0 .. j1 - 1 on each axis: the two around every output pixel, with the blur's reach.
  const int jx0 = FloorDiv(out.l, k) - radius, jx1 = FloorDiv(out.r - 1, k) + 2 + radius;
  const int jy0 = FloorDiv(out.t, k) - radius, jy1 = FloorDiv(out.b - 1, k) + 2 + radius;
  const int nx = jx1 - jx0, ny = jy1 - jy0;
  // Full-resolution columns the samples read.
  const int xa = k * jx0 - (k - 1), xb = k * (jx1 - 1) + k;
  const int span = xb - xa;
  const int in0 = std::max(xa, src.rect.l), in1 = std::min(xb, src.rect.r);
  if (k < 2 || (hard && (in1 <= in0 || src.rect.Empty()))) return false;

  // 1. The tent down and across, one row of samples at a time, and the samples' blur across each
  // row as soon as it is made (in the nearest caches still).
  const int bx = nx - 2 * radius, by = ny - 2 * radius;
  Floats across(static_cast<size_t>(ny) * bx * 4), blurred(static_cast<size_t>(by) * bx * 4);
  ParallelRows(0, ny, [&](int r0, int r1) {
    // Every value of these is written before it is read: left unset (Floats) rather than zeroed.
    Floats column(static_cast<size_t>(span) * 4), samples(static_cast<size_t>(nx) * 4);
    std::vector<const float*> rows(static_cast<size_t>(2 * k - 1));
    std::vector<float> weights(static_cast<size_t>(2 * k - 1));
    for (int r = r0; r < r1; ++r) {
      const int centre = k * (jy0 + r);
      // The columns of the input are all written below; those beside it hold its edge pixels
      // (hard) or nothing (soft).
      if (in1 <= in0) {
        std::fill(column.begin(), column.end(), 0.0f);
      } else {
        float* c = column.data() + static_cast<size_t>(in0 - xa) * 4;
        const int n = (in1 - in0) * 4;
        int taken = 0;
        for (int m = -(k - 1); m <= k - 1; ++m) {
          int y = centre + m;
          if (hard) y = std::min(std::max(y, src.rect.t), src.rect.b - 1);
          else if (y < src.rect.t || y >= src.rect.b) continue;
          rows[taken] = src.At(in0, y);
          weights[taken++] = tent[m < 0 ? -m : m];
        }
        SumRows(rows.data(), weights.data(), taken, n, c);
        if (hard) {
          const float* first = column.data() + static_cast<size_t>(in0 - xa) * 4;
          const float* last = column.data() + static_cast<size_t>(in1 - 1 - xa) * 4;
          for (int x = xa; x < in0; ++x) std::copy(first, first + 4, column.data() + static_cast<size_t>(x - xa) * 4);
          for (int x = in1; x < xb; ++x) std::copy(last, last + 4, column.data() + static_cast<size_t>(x - xa) * 4);
        } else {
          std::fill(column.begin(), column.begin() + static_cast<ptrdiff_t>(in0 - xa) * 4, 0.0f);
          std::fill(column.begin() + static_cast<ptrdiff_t>(in1 - xa) * 4, column.end(), 0.0f);
        }
      }
      TentAcross(column.data() + static_cast<size_t>(k * jx0 - xa) * 4, k, tent.data(), nx, samples.data());
      Taps(samples.data() + static_cast<size_t>(radius) * 4, 4, blur.data(), radius, bx * 4,
           across.data() + static_cast<size_t>(r) * bx * 4);
    }
  });

  // 2. The samples' blur down.
  ParallelRows(0, by, [&](int r0, int r1) {
    const ptrdiff_t stride = static_cast<ptrdiff_t>(bx) * 4;
    for (int r = r0; r < r1; ++r)
      Taps(across.data() + static_cast<size_t>(r + radius) * stride, stride, blur.data(), radius, bx * 4,
                    blurred.data() + static_cast<size_t>(r) * stride);
  });

  // 3. Back to full resolution: between the two sample rows, then between the two samples.
  const int sx0 = jx0 + radius, sy0 = jy0 + radius;  // first blurred sample on each axis
  std::vector<float> frac(static_cast<size_t>(k));
  for (int m = 0; m < k; ++m) frac[m] = static_cast<float>(m) / static_cast<float>(k);
  ParallelRows(out.t, out.b, [&](int y0, int y1) {
    Floats line(static_cast<size_t>(bx) * 4);  // all of it written by each row's Lerp
    for (int y = y0; y < y1; ++y) {
      const int j = FloorDiv(y, k);
      const float* a = blurred.data() + static_cast<size_t>(j - sy0) * bx * 4;
      Lerp(a, a + static_cast<size_t>(bx) * 4, frac[y - k * j], bx * 4, line.data());
      float* o = rowAt(y);
      Spread(line.data(), sx0, k, frac.data(), out.l, out.W(), o);
      done(y, o);
    }
  });
  return true;
}

}  // namespace

bool DecimatedBlur(const FImage& src, const IRect& out, float sigma, bool hard, FImage& result) {
  return DecimatedBlurInto(src, out, sigma, hard, [&](int y) { return result.Row(y); }, [](int, const float*) {});
}

bool DecimatedBlurRows(const FImage& src, const IRect& out, float sigma, bool hard,
                       const std::function<void(int, const float*)>& row) {
  const size_t width = static_cast<size_t>(out.W()) * 4;
  return DecimatedBlurInto(
      src, out, sigma, hard,
      [&](int) {
        thread_local std::vector<float> line;
        line.resize(width);
        return line.data();
      },
      row);
}

}  // namespace d2dsw
