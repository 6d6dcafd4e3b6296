#include "GaussianBlur.h"

#include <d2d1effects.h>
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "DibConvert.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"
#include "Win32Utils.h"

namespace {

// The tent of a run. Mode 0 weighs offset m by s - |m| for |m| <= f (the outermost taps weigh
// alpha = s - f), which is the integer tent of height f plus alpha times a box of 2f + 1 taps;
// mode 1 weighs it by n - |m| for |m| < n. Both are kept as exact integer sums, so a line gives
// the same sums wherever its filtering starts, and rounding enters only once, when a sample is
// stored.
struct TentKernel {
  bool floating;  // mode 0
  int R;          // f in mode 0, n in mode 1
  float alpha;    // mode 0
  float W;        // mode 0: the weights' sum, in single precision
  double alphaD, WD;
};

TentKernel MakeKernel(const CGaussianBlurParams& p) {
  TentKernel k{};
  k.floating = p.Mode == 0;
  if (k.floating) {
    const float q = 0.75f * p.Radius;
    const float s = std::sqrt(q * q + 1.0f);
    k.R = int32_t(std::floor(s));
    k.alpha = s - float(k.R);
    k.W = float(2 * int64_t(k.R) + 1) * k.alpha + float(int64_t(k.R) * k.R);
    k.alphaD = double(k.alpha);
    k.WD = double(2 * int64_t(k.R) + 1) * k.alphaD + double(k.R) * double(k.R);
  } else {
    k.R = int32_t(0.75f * p.Radius + 0.5f) + 1;
  }
  return k;
}

// The whole parts of the weights that fall beyond the ends of a line of N at position k.
struct Outside {
  int64_t pl = 0, pr = 0;
  bool Any() const { return pl != 0 || pr != 0; }
};

Outside OutsideWeights(const TentKernel& kt, int k, int N) {
  Outside o;
  const int64_t d = int64_t(kt.R) - k, q = int64_t(k) + kt.R + 1 - N;
  if (kt.floating) {
    if (d > 0) o.pl = int64_t(float(d * (d - 1) / 2) + float(d) * kt.alpha);
    if (q > 0) o.pr = int64_t(float(q * (q - 1) / 2) + float(q) * kt.alpha);
  } else {
    if (d > 0) o.pl = d * (d - 1) / 2;
    if (q > 0) o.pr = q * (q - 1) / 2;
  }
  return o;
}

// A grey sample is truncated, so a mean that floating point puts a hair below a whole level
// (every flat area) would lose a level: values within 1/1024 of the next level take it.
constexpr float kSnap = 1.0f / 1024.0f;

// How one run stores its samples: the factors of the tent at one position of a line.
struct Finish {
  float inv, add, top;  // mode 0, single precision
  double invD, addD;    // mode 0 with wide sums
  double den, half, invDen;  // mode 1
};

template <class Out>
Finish MakeFinish(const TentKernel& kt, const Outside& o, bool half) {
  Finish f{};
  f.top = sizeof(Out) == 1 ? 255.0f : 65535.0f;
  f.add = half ? 0.5f : kSnap;
  f.addD = double(f.add);
  const int64_t P = o.pl + o.pr;
  if (kt.floating) {
    f.inv = 1.0f / (kt.W - float(P));
    f.invD = 1.0 / (kt.WD - double(P));
  } else {
    f.den = double(int64_t(kt.R) * kt.R - P);
    f.half = std::floor(f.den / 2.0);
    f.invDen = 1.0 / f.den;
  }
  return f;
}

// One stored sample from the tent sum T, the box sum B (mode 0) and the end correction C.
template <class Out>
inline Out StoreFloatTent(int32_t T, int32_t B, int32_t C, float alpha, const Finish& f) {
  float v = (float(T - C) + alpha * float(B)) * f.inv + f.add;
  v = v > 0.0f ? v : 0.0f;
  v = v < f.top ? v : f.top;
  return Out(int32_t(v));
}
template <class Out>
inline Out StoreFloatTent(double T, double B, double C, float alpha, const Finish& f) {
  double v = (T - C + double(alpha) * B) * f.invD + f.addD;
  v = v > 0.0 ? v : 0.0;
  v = v < double(f.top) ? v : double(f.top);
  return Out(int32_t(v));
}
// Mode 1: the weighted mean of the samples inside the line, rounded to nearest; the numerator is
// never negative, so the truncated quotient, corrected by one either way, is the floor.
template <class Out, class Acc>
inline Out StoreIntTent(Acc T, Acc C, const Finish& f) {
  const double num = double(T - C) + f.half;
  double q = double(int64_t(num * f.invDen));
  q = (q + 1.0) * f.den <= num ? q + 1.0 : q;
  q = q * f.den > num ? q - 1.0 : q;
  return Out(int32_t(q));
}

// The sums of the lines are 32-bit integers for 8-bit samples while they fit, else doubles (exact
// integers up to 2^53). The horizontal pass keeps running sums of running sums, which outgrow 32
// bits on long rows: in 32 bits they are taken modulo 2^32, and their differences are exact.
template <class Acc>
struct Wrap {
  using Type = double;
};
template <>
struct Wrap<int32_t> {
  using Type = uint32_t;
};

// The AVX2 forms of the hot loops of 8-bit samples in mode 0: the same single-precision steps
// lane by lane as StoreFloatTent, so both forms store the same bytes. A clamped value needs no
// masking, so the saturating packs store it as it is.
__attribute__((target("avx2"))) inline __m256i FloatTent8x8(__m256i T, __m256i B, __m256 alpha, __m256 inv,
                                                            __m256 add, __m256 top) {
  __m256 v = _mm256_add_ps(_mm256_cvtepi32_ps(T), _mm256_mul_ps(alpha, _mm256_cvtepi32_ps(B)));
  v = _mm256_add_ps(_mm256_mul_ps(v, inv), add);
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), top);
  return _mm256_cvttps_epi32(v);
}
__attribute__((target("avx2"))) inline void Store32Bytes(uint8_t* out, __m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

__attribute__((target("avx2"))) inline __m256i Bytes8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Moves the vertical sums of 32-lane groups to the next row and stores the row; returns the lanes
// done (a multiple of 32).
__attribute__((target("avx2"))) int VerticalStep8Avx2(const uint8_t* ahead, const uint8_t* centre,
                                                       const uint8_t* behind, const uint8_t* gone, int32_t* T,
                                                       int32_t* E, int32_t* B, int lanes, const Finish& f, float alpha,
                                                       uint8_t* out) {
  const __m256 va = _mm256_set1_ps(alpha), vi = _mm256_set1_ps(f.inv), vadd = _mm256_set1_ps(f.add),
               vtop = _mm256_set1_ps(f.top);
  int j = 0;
  for (; j + 32 <= lanes; j += 32) {
    __m256i r[4];
    for (int q = 0; q < 4; ++q) {
      const int o = j + 8 * q;
      const __m256i a = Bytes8(ahead + o), c = Bytes8(centre + o), b = Bytes8(behind + o), g = Bytes8(gone + o);
      __m256i* pB = reinterpret_cast<__m256i*>(B + o);
      __m256i* pT = reinterpret_cast<__m256i*>(T + o);
      __m256i* pE = reinterpret_cast<__m256i*>(E + o);
      const __m256i vB = _mm256_add_epi32(_mm256_loadu_si256(pB), _mm256_sub_epi32(a, g));
      const __m256i vE = _mm256_loadu_si256(pE);
      const __m256i vT = _mm256_add_epi32(_mm256_loadu_si256(pT), vE);
      _mm256_storeu_si256(pB, vB);
      _mm256_storeu_si256(pT, vT);
      _mm256_storeu_si256(pE, _mm256_add_epi32(vE, _mm256_add_epi32(_mm256_sub_epi32(a, _mm256_slli_epi32(c, 1)), b)));
      r[q] = FloatTent8x8(vT, vB, va, vi, vadd, vtop);
    }
    Store32Bytes(out + j, r[0], r[1], r[2], r[3]);
  }
  return j;
}

// The inner samples [i0, i1) of a row from its running sums of running sums Q (see Horizontal);
// returns the end of the samples done.
__attribute__((target("avx2"))) ptrdiff_t Horizontal8Avx2(const uint32_t* Q, ptrdiff_t i0, ptrdiff_t i1, ptrdiff_t tA,
                                                           ptrdiff_t tC, ptrdiff_t bA, ptrdiff_t bD, ptrdiff_t prev,
                                                           const Finish& f, float alpha, uint8_t* out) {
  const __m256 va = _mm256_set1_ps(alpha), vi = _mm256_set1_ps(f.inv), vadd = _mm256_set1_ps(f.add),
               vtop = _mm256_set1_ps(f.top);
  ptrdiff_t i = i0;
  for (; i + 32 <= i1; i += 32) {
    __m256i r[4];
    for (int q = 0; q < 4; ++q) {
      const uint32_t* p = Q + i + 8 * q;
      const __m256i a = Load8(p + tA), c = Load8(p + tC);
      const __m256i T = _mm256_add_epi32(_mm256_sub_epi32(a, _mm256_slli_epi32(Load8(p + prev), 1)), c);
      const __m256i B = _mm256_add_epi32(_mm256_sub_epi32(Load8(p + bA), a), _mm256_sub_epi32(Load8(p + bD), c));
      r[q] = FloatTent8x8(T, B, va, vi, vadd, vtop);
    }
    Store32Bytes(out + i, r[0], r[1], r[2], r[3]);
  }
  return i;
}

// Running sums of running sums of `count` pixels of 3 bytes, each channel in its own lane; reads
// one byte past every pixel and writes one sum past the last.
__attribute__((target("avx2"))) void RunningSums3Avx2(const uint8_t* px, int count, bool repeat, __m128i& p1,
                                                       __m128i& p2, uint32_t*& s) {
  for (int i = 0; i < count; ++i) {
    int32_t word;
    std::memcpy(&word, px, 4);
    p1 = _mm_add_epi32(p1, _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
    p2 = _mm_add_epi32(p2, p1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), p2);
    s += 3;
    if (!repeat) px += 3;
  }
}

// One run of the CPU route: samples of type In, C channels per pixel, sums of type Acc. Each
// band of rows runs both passes: the vertical sums step down the band over whole rows (every
// channel of every column a lane), and each row they finish is stored in the sample type, then
// filtered horizontally at once while it is in the cache.
template <class In, class Acc, bool Avx2>
class CTentBand {
  using WrapT = typename Wrap<Acc>::Type;
  static constexpr bool kFast = Avx2 && std::is_same_v<In, uint8_t> && std::is_same_v<Acc, int32_t>;

 public:
  CTentBand(const CDIB* source, CDIB* output, int channels, const TentKernel& kt, bool renormalize, bool half,
            const Acc* first, const Acc* last)
      : m_source(source), m_output(output), m_C(channels), m_kt(kt), m_renormalize(renormalize), m_half(half),
        m_first(first), m_last(last) {
    m_W = source->GetWidth();
    m_H = source->GetHeight();
    m_lanes = m_W * m_C;
    m_front = kt.R + 2;
    m_back = kt.R;
  }

  // Rows [y0, y1); `done(row)` after each row, false to stop.
  template <class Done>
  bool Rows(int y0, int y1, const Done& done) {
    thread_local std::vector<Acc> T, E, B;
    thread_local std::vector<In> line;
    thread_local std::vector<WrapT> sums;
    const size_t lanes = size_t(m_lanes);
    if (T.size() < lanes) T.resize(lanes), E.resize(lanes), B.resize(lanes);
    // A pixel more of each: the vector forms read a byte past a pixel and write a sum past it.
    if (line.size() < lanes + 4) line.resize(lanes + 4);
    const size_t positions = size_t(m_W) + size_t(m_front) + size_t(m_back) + 1;
    if (sums.size() < positions * m_C) sums.resize(positions * m_C);
    Start(y0, T.data(), E.data(), B.data());
    for (int k = y0; k < y1; ++k) {
      Step(k, T.data(), E.data(), B.data(), line.data());
      Horizontal(line.data(), sums.data(), reinterpret_cast<In*>(m_output->GetScanLine(k)));
      if (!done(k)) return false;
    }
    return true;
  }

 private:
  const In* Row(int y) const {
    return reinterpret_cast<const In*>(m_source->GetScanLine(std::clamp(y, 0, m_H - 1)));
  }

  // The sums at row y0 - 1, made directly from the rows they cover. Rows beyond the image repeat
  // its first or last, so each row's weights are added up first: a tent far taller than the
  // image costs one pass over the rows it has.
  void Start(int y0, Acc* __restrict T, Acc* __restrict E, Acc* __restrict B) const {
    const int R = m_kt.R, L = m_lanes;
    for (int j = 0; j < L; ++j) T[j] = Acc(0), E[j] = Acc(0), B[j] = Acc(0);
    const int lo = std::clamp(y0 - 1 - R, 0, m_H - 1), hi = std::clamp(y0 - 1 + R, 0, m_H - 1);
    thread_local std::vector<Acc> weights;
    weights.assign(size_t(hi - lo + 1) * 3, Acc(0));
    for (int m = -R; m <= R; ++m) {
      Acc* w = weights.data() + size_t(std::clamp(y0 - 1 + m, 0, m_H - 1) - lo) * 3;
      w[0] += Acc(R - std::abs(m));
      w[1] += Acc(m >= 1 ? 1 : m > -R ? -1 : 0);
      w[2] += Acc(1);
    }
    for (int r = lo; r <= hi; ++r) {
      const In* __restrict x = Row(r);
      const Acc* w = weights.data() + size_t(r - lo) * 3;
      const Acc wT = w[0], wE = w[1], wB = w[2];
      for (int j = 0; j < L; ++j) {
        const Acc v = Acc(x[j]);
        T[j] += wT * v;
        E[j] += wE * v;
        B[j] += wB * v;
      }
    }
  }

  // Moves the sums to row k and stores the row's vertical result into `out`.
  void Step(int k, Acc* __restrict T, Acc* __restrict E, Acc* __restrict B, In* __restrict out) const {
    const int R = m_kt.R, L = m_lanes;
    const In* __restrict ahead = Row(k + R);
    const In* __restrict centre = Row(k);
    const In* __restrict behind = Row(k - R);
    const In* __restrict gone = Row(k - R - 1);
    const Outside o = m_renormalize ? OutsideWeights(m_kt, k, m_H) : Outside();
    const Finish f = MakeFinish<In>(m_kt, o, m_half);
    const float alpha = m_kt.alpha;
    int j0 = 0;
    if constexpr (kFast)
      if (m_kt.floating && !o.Any()) j0 = VerticalStep8Avx2(ahead, centre, behind, gone, T, E, B, L, f, alpha, out);
    for (int j = j0; j < L; ++j) {
      const Acc a = Acc(ahead[j]);
      B[j] += a - Acc(gone[j]);
      T[j] += E[j];
      E[j] += a - Acc(2) * Acc(centre[j]) + Acc(behind[j]);
    }
    if (!o.Any()) {
      if (m_kt.floating)
        for (int j = j0; j < L; ++j) out[j] = StoreFloatTent<In>(T[j], B[j], Acc(0), alpha, f);
      else
        for (int j = j0; j < L; ++j) out[j] = StoreIntTent<In>(T[j], Acc(0), f);
      return;
    }
    const Acc pl = Acc(o.pl), pr = Acc(o.pr);
    for (int j = j0; j < L; ++j) {
      const Acc c = m_first[j] * pl + m_last[j] * pr;
      out[j] = m_kt.floating ? StoreFloatTent<In>(T[j], B[j], c, alpha, f) : StoreIntTent<In>(T[j], c, f);
    }
  }

  // Filters one row (`line`, the vertical results) into `out`.
  void Horizontal(const In* __restrict line, WrapT* __restrict sums, In* __restrict out) const {
    const int C = m_C, N = m_W, R = m_kt.R;
    // Running sums of running sums of the row with its ends repeated, at positions
    // -front .. N - 1 + back; Q[i * C + c] is the sum at position i.
    WrapT p1[4] = {}, p2[4] = {};
    WrapT* s = sums;
    auto add = [&](const In* px) {
      for (int c = 0; c < C; ++c) {
        p1[c] += WrapT(px[c]);
        p2[c] += p1[c];
        *s++ = p2[c];
      }
    };
    bool made = false;
    if constexpr (kFast) {
      if (C == 3) {
        __m128i q1 = _mm_setzero_si128(), q2 = q1;
        RunningSums3Avx2(line, m_front, true, q1, q2, s);
        RunningSums3Avx2(line, N, false, q1, q2, s);
        RunningSums3Avx2(line + size_t(N - 1) * 3, m_back, true, q1, q2, s);
        made = true;
      }
    }
    if (!made) {
      for (int i = 0; i < m_front; ++i) add(line);
      for (int i = 0; i < N; ++i) add(line + size_t(i) * C);
      for (int i = 0; i < m_back; ++i) add(line + size_t(N - 1) * C);
    }
    const WrapT* Q = sums + size_t(m_front) * C;
    const ptrdiff_t tA = ptrdiff_t(R - 1) * C, tC = -ptrdiff_t(R + 1) * C, bA = ptrdiff_t(R) * C,
                    bD = -ptrdiff_t(R + 2) * C, prev = -ptrdiff_t(C);
    auto tent = [&](ptrdiff_t i) { return Acc(Q[i + tA] - WrapT(2) * Q[i + prev] + Q[i + tC]); };
    auto box = [&](ptrdiff_t i) { return Acc(Q[i + bA] - Q[i + tA] - Q[i + tC] + Q[i + bD]); };
    const float alpha = m_kt.alpha;
    // The inner positions in one loop over every sample; the ends, which may lose weights, by
    // position.
    const int innerFirst = m_renormalize ? std::min(R, N) : 0;
    const int innerEnd = m_renormalize ? std::max(innerFirst, N - R) : N;
    const Finish f = MakeFinish<In>(m_kt, Outside(), m_half);
    ptrdiff_t i0 = ptrdiff_t(innerFirst) * C;
    const ptrdiff_t i1 = ptrdiff_t(innerEnd) * C;
    if constexpr (kFast)
      if (m_kt.floating) i0 = Horizontal8Avx2(Q, i0, i1, tA, tC, bA, bD, prev, f, alpha, out);
    if (m_kt.floating)
      for (ptrdiff_t i = i0; i < i1; ++i) out[i] = StoreFloatTent<In>(tent(i), box(i), Acc(0), alpha, f);
    else
      for (ptrdiff_t i = i0; i < i1; ++i) out[i] = StoreIntTent<In>(tent(i), Acc(0), f);
    auto ends = [&](int k) {
      const Outside o = OutsideWeights(m_kt, k, N);
      const Finish e = MakeFinish<In>(m_kt, o, m_half);
      for (int c = 0; c < C; ++c) {
        const ptrdiff_t i = ptrdiff_t(k) * C + c;
        const Acc corr = Acc(line[c]) * Acc(o.pl) + Acc(line[size_t(N - 1) * C + c]) * Acc(o.pr);
        out[i] = m_kt.floating ? StoreFloatTent<In>(tent(i), box(i), corr, alpha, e) : StoreIntTent<In>(tent(i), corr, e);
      }
    };
    for (int k = 0; k < innerFirst; ++k) ends(k);
    for (int k = innerEnd; k < N; ++k) ends(k);
  }

  const CDIB* m_source;
  CDIB* m_output;
  int m_C;
  TentKernel m_kt;
  bool m_renormalize, m_half;
  const Acc* m_first;  // the first and last source rows, as sums
  const Acc* m_last;
  int m_W = 0, m_H = 0, m_lanes = 0, m_front = 0, m_back = 0;
};

template <class In, class Acc, class Done>
__attribute__((target("avx2"), flatten)) bool TentRowsAvx2(CTentBand<In, Acc, true>& band, int y0, int y1,
                                                           const Done& done) {
  return band.Rows(y0, y1, done);
}
template <class In, class Acc, class Done>
__attribute__((flatten)) bool TentRowsPortable(CTentBand<In, Acc, false>& band, int y0, int y1, const Done& done) {
  return band.Rows(y0, y1, done);
}

// One blur run over a CPU format: samples of type In, C channels per pixel.
template <class In>
class CTentBlur {
 public:
  CTentBlur(const CDIB* source, CDIB* output, int channels, const CGaussianBlurParams& p)
      : m_source(source), m_output(output), m_channels(channels), m_params(p), m_kernel(MakeKernel(p)),
        m_progress(p.Progress, p.ProgressData) {}

  bool Run() {
    // 32-bit sums hold 8-bit samples up to a tent of height 2800 (255 x 2800^2 < 2^31).
    if (sizeof(In) == 1 && m_kernel.R <= 2800) return RunWith<int32_t>();
    return RunWith<double>();
  }

 private:
  template <class Acc>
  bool RunWith() {
    const int W = m_source->GetWidth(), H = m_source->GetHeight(), lanes = W * m_channels;
    std::vector<Acc> first(static_cast<size_t>(lanes)), last(static_cast<size_t>(lanes));
    const In* r0 = reinterpret_cast<const In*>(m_source->GetScanLine(0));
    const In* rn = reinterpret_cast<const In*>(m_source->GetScanLine(H - 1));
    for (int j = 0; j < lanes; ++j) first[size_t(j)] = Acc(r0[j]), last[size_t(j)] = Acc(rn[j]);
    const bool renormalize = m_params.RenormalizeEdges != 0;
    const bool half = sizeof(In) == 1 && m_channels == 3;
    const bool team = filters::WorthATeam(int64_t(W) * H);
    const int threads = team ? std::max(1, omp_get_max_threads()) : 1;
    // Bands long enough that starting their sums costs little, and several per thread so that
    // a thread the machine holds back is made up for by the others.
    const int R = m_kernel.R;
    const int per = std::max(8, std::min(std::max(32, 4 * R + 4), (H + 4 * threads - 1) / (4 * threads)));
    const int bands = (H + per - 1) / per;
    const bool avx2 = filters::UseAvx2();
    auto done = [this, H](int) {
      const int n = m_done.fetch_add(1, std::memory_order_relaxed) + 1;
      if (omp_get_thread_num() == 0 && m_progress.HasCallback()) {
        const double p = (double(n) / H * (m_params.ProgressEnd - m_params.ProgressStart) + m_params.ProgressStart) * 100.0;
        if (m_params.Progress(m_params.ProgressData, int32_t(p), 100) == 0) m_progress.Stop();
      }
      return m_progress.Running();
    };
#pragma omp parallel for schedule(dynamic, 1) if (team)
    for (int b = 0; b < bands; ++b) {
      if (!m_progress.Running()) continue;
      const int y0 = b * per, y1 = std::min(H, y0 + per);
      if (avx2) {
        CTentBand<In, Acc, true> band(m_source, m_output, m_channels, m_kernel, renormalize, half, first.data(),
                                      last.data());
        TentRowsAvx2(band, y0, y1, done);
      } else {
        CTentBand<In, Acc, false> band(m_source, m_output, m_channels, m_kernel, renormalize, half, first.data(),
                                       last.data());
        TentRowsPortable(band, y0, y1, done);
      }
    }
    return m_progress.Running();
  }

  const CDIB* m_source;
  CDIB* m_output;
  int m_channels;
  const CGaussianBlurParams& m_params;
  TentKernel m_kernel;
  filters::CLoopProgress m_progress;
  std::atomic<int> m_done{0};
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
