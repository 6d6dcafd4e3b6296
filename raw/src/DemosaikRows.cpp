#include "DemosaikRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FilterSupport.h"

namespace raw {

// Ties to even whatever rounding mode the calling thread has set.
int RoundClamp16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  const float f = std::floor(v);
  const float rest = v - f;
  int n = int(f);
  if (rest > 0.5f || (rest == 0.5f && (n & 1))) ++n;
  return n;
}

namespace {

inline int Med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The sum of the two middle values of four.
inline int MiddleSum(int a, int b, int c, int d) {
  const int lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
  return a + b + c + d - lo - hi;
}

}  // namespace

void CDemosaikRows::SetMultipliers(const double multipliers[4]) {
  float m[4];
  for (int k = 0; k < 4; ++k) m[k] = float(multipliers[k]);
  const float h = 1.0f / std::max(std::max(m[0], m[1]), m[2]);
  for (int k = 0; k < 4; ++k) {
    Forward[k] = h * m[k];
    Inverse[k] = 1.0f / Forward[k];
  }
}

namespace {

// Whether the balance rows run in AVX2 (the same products, roundings and clamps).
bool BalanceLanes() { return filters::UseAvx2(); }

// RoundClamp16 of the products of four pixels' samples with `factors` (a factor per channel).
__attribute__((target("avx2"))) inline __m256i ScaledPixels(__m256i words, __m256 factors) {
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(65535.0f);
  __m256i out[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i x = _mm256_cvtepu16_epi32(half ? _mm256_extracti128_si256(words, 1) : _mm256_castsi256_si128(words));
    // NaN and anything not above 0 give 0 (max takes the second operand for NaN).
    const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), factors), zero), top);
    out[half] = _mm256_cvttps_epi32(_mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  }
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(out[0], out[1]), 0xD8);
}

// Forward: channels 0 .. 2 (and 3 when it is a green) scaled, channel 3 else 0. Inverse: channels
// 0 .. 2 scaled back, channel 3 the incoming green.
__attribute__((target("avx2"))) void BalanceRowAvx2(WORD* p, int width, const float* f, bool inverse, bool keepThree) {
  const __m256 factors = _mm256_setr_ps(f[0], f[1], f[2], keepThree ? f[3] : 0.0f, f[0], f[1], f[2], keepThree ? f[3] : 0.0f);
  int c = 0;
  for (; c + 4 <= width; c += 4, p += 16) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i scaled = ScaledPixels(words, factors);
    if (inverse) scaled = _mm256_blend_epi16(scaled, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0x50), 0x50), 0x88);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), scaled);
  }
}

}  // namespace

void CDemosaikRows::BalanceRow(int r) const {
  WORD* p = Rows[r];
  int c = 0;
  if (BalanceLanes()) {
    BalanceRowAvx2(p, Width, Forward, false, CodeThreeIsGreen);
    c = Width & ~3;
  }
  const int scaled = CodeThreeIsGreen ? 4 : 3;
  for (p += size_t(c) * 4; c < Width; ++c, p += 4) {
    for (int j = 0; j < scaled; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Forward[j]));
    if (!CodeThreeIsGreen) p[3] = 0;
  }
}

void CDemosaikRows::InverseBalanceRow(int r) const {
  WORD* p = Rows[r];
  int c = 0;
  if (BalanceLanes()) {
    BalanceRowAvx2(p, Width, Inverse, true, false);
    c = Width & ~3;
  }
  for (p += size_t(c) * 4; c < Width; ++c, p += 4) {
    const WORD g = p[1];
    for (int j = 0; j < 3; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Inverse[j]));
    p[3] = g;
  }
}

// The steps below visit the sites of one colour code at a time: in a row the code depends only on
// the column's parity, and no step reads what it writes at other sites of its row.

void CDemosaikRows::InterpolateGreenRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k == 1) continue;
    if (k == 3) {
      if (CodeThreeIsGreen)
        for (int c = 2 + q; c < Width - 2; c += 2) Px(r, c)[1] = Px(r, c)[3];
      continue;
    }
    const int kn = Code(r - 1, q), ks = Code(r + 1, q), kw = Code(r, q + 1);
    for (int c = 2 + q; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      const int T = p[k];
      const int N = Px(r - 1, c)[kn], S = Px(r + 1, c)[ks], W = Px(r, c - 1)[kw], E = Px(r, c + 1)[kw];
      const int N2 = Px(r - 2, c)[k], S2 = Px(r + 2, c)[k], W2 = Px(r, c - 2)[k], E2 = Px(r, c + 2)[k];
      const int dh = std::abs(W - E) + std::abs(2 * T - W2 - E2);
      const int dv = std::abs(N - S) + std::abs(2 * T - N2 - S2);
      int g;
      if (dh < dv)
        g = ((W + E) >> 1) + ((2 * T - W2 - E2) >> 1);
      else if (dh > dv)
        g = ((N + S) >> 1) + ((2 * T - N2 - S2) >> 1);
      else
        g = ((N + S + W + E) >> 2) + ((4 * T - N2 - S2 - W2 - E2) >> 3);
      g = Clamp16(g);
      p[1] = WORD(g);
      D(k, r, c) = g - T;
    }
  }
}

void CDemosaikRows::RedAtBlueBlueAtRedRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 0 && k != 2) continue;
    const int plane = k == 2 ? 0 : 2;
    int32_t* const P = plane == 0 ? Plane0 : Plane2;
    const size_t up = (size_t(r - 1) * Width) * PlaneStride, here = (size_t(r) * Width) * PlaneStride,
                 down = (size_t(r + 1) * Width) * PlaneStride, step = PlaneStride;
    for (int c = 2 + q; c < Width - 2; c += 2) {
      const int a = P[up + (c - 1) * step], b = P[up + (c + 1) * step];
      const int d = P[down + (c - 1) * step], e = P[down + (c + 1) * step];
      const int m = (a + b + d + e) >> 2;
      int sum;
      if ((a > m && e > m && b < m && d < m) || (a < m && e < m && b > m && d > m))
        sum = std::abs(a - e) < std::abs(b - d) ? a + e : b + d;
      else
        sum = MiddleSum(a, b, d, e);
      const int diff = sum >> 1;
      P[here + size_t(c) * step] = diff;
      WORD* p = Px(r, c);
      p[plane] = WORD(Clamp16(int(p[1]) - diff));
    }
  }
}

void CDemosaikRows::RedAndBlueAtGreenRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 1 && !(k == 3 && CodeThreeIsGreen)) continue;
    for (int c = 2 + q; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      for (int plane : {2, 0}) {
        const int n = D(plane, r - 1, c), s = D(plane, r + 1, c);
        const int w = D(plane, r, c - 1), e = D(plane, r, c + 1);
        const int m = (n + s + w + e) >> 2;
        int sum;
        if ((n < m && s < m && w > m && e > m) || (n > m && s > m && w < m && e < m))
          sum = std::abs(n - s) < std::abs(e - w) ? n + s : w + e;
        else
          sum = MiddleSum(n, s, w, e);
        const int diff = sum >> 1;
        D(plane, r, c) = diff;
        p[plane] = WORD(Clamp16(int(p[1]) - diff));
      }
    }
  }
}

namespace {

// The four weights 1 / (1 + n) of EnhanceGreen in one vector division (the same quotients).
__attribute__((target("avx2"))) void Reciprocals4(const int n[4], double w[4]) {
  const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n))));
  _mm256_storeu_pd(w, q);
}

// The directional median of one plane at eight columns from c: x clamped into the range of its
// four line medians.
__attribute__((target("avx2"))) inline __m256i Med3Lanes(__m256i a, __m256i b, __m256i c) {
  return _mm256_max_epi32(_mm256_min_epi32(a, b), _mm256_min_epi32(_mm256_max_epi32(a, b), c));
}

__attribute__((target("avx2"))) inline __m256i Load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i FilteredLanes(const int32_t* up, const int32_t* here,
                                                             const int32_t* down, int c) {
  const __m256i x = Load8(here + c);
  const __m256i v = Med3Lanes(Load8(up + c), x, Load8(down + c));
  const __m256i h = Med3Lanes(Load8(here + c - 1), x, Load8(here + c + 1));
  const __m256i d = Med3Lanes(Load8(up + c - 1), x, Load8(down + c + 1));
  const __m256i a = Med3Lanes(Load8(up + c + 1), x, Load8(down + c - 1));
  const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(v, h), _mm256_min_epi32(d, a));
  const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(v, h), _mm256_max_epi32(d, a));
  return _mm256_min_epi32(_mm256_max_epi32(x, lo), hi);
}

// Columns c .. of a row with planes of stride 1, eight pixels at a time; the first column left.
__attribute__((target("avx2"))) int DirectionalMedianAvx2(WORD* row, const int32_t* const P0[3],
                                                          const int32_t* const P2[3], int c, int end) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(65535), low = _mm256_set1_epi32(0xFFFF);
  const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  for (; c + 8 <= end; c += 8) {
    const __m256i d0 = FilteredLanes(P0[0], P0[1], P0[2], c), d2 = FilteredLanes(P2[0], P2[1], P2[2], c);
    WORD* px = row + size_t(c) * 4;
    // Each pixel is two dwords: channels 0 | 1 << 16 and 2 | 3 << 16.
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px)), evens);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 16)), evens);
    const __m256i first = _mm256_permute2x128_si256(a, b, 0x20), second = _mm256_permute2x128_si256(a, b, 0x31);
    const __m256i g = _mm256_srli_epi32(first, 16);
    const __m256i R = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(g, d0), zero), top);
    const __m256i B = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(g, d2), zero), top);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(R, B), _mm256_add_epi32(d0, d2));
    const __m256i G = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 1), zero), top);
    const __m256i lo = _mm256_or_si256(R, _mm256_slli_epi32(G, 16));
    const __m256i hi = _mm256_or_si256(B, _mm256_andnot_si256(low, second));
    const __m256i x = _mm256_unpacklo_epi32(lo, hi), y = _mm256_unpackhi_epi32(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_permute2x128_si256(x, y, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 16), _mm256_permute2x128_si256(x, y, 0x31));
  }
  return c;
}

}  // namespace

void CDemosaikRows::EnhanceGreenRow(int r) const {
  const bool lanes = filters::UseAvx2();
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 0 && k != 2) continue;
    const int kn = Code(r - 1, q), ks = Code(r + 1, q), kw = Code(r, q + 1);
    for (int c = 2 + q; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      const int T = p[k];
      const WORD *pn = Px(r - 1, c), *ps = Px(r + 1, c), *pw = Px(r, c - 1), *pe = Px(r, c + 1);
      const int N = pn[kn], S = ps[ks], W = pw[kw], E = pe[kw];
      const int N2 = Px(r - 2, c)[k], S2 = Px(r + 2, c)[k], W2 = Px(r, c - 2)[k], E2 = Px(r, c + 2)[k];
      const int gN = N + ((T - N2) >> 1), gS = S + ((T - S2) >> 1);
      const int gW = W + ((T - W2) >> 1), gE = E + ((T - E2) >> 1);
      const int n[4] = {1 + std::abs(N2 - T) + std::abs(N - S) + std::abs(int(pn[k]) - T),
                        1 + std::abs(S2 - T) + std::abs(N - S) + std::abs(int(ps[k]) - T),
                        1 + std::abs(W2 - T) + std::abs(W - E) + std::abs(int(pw[k]) - T),
                        1 + std::abs(E2 - T) + std::abs(W - E) + std::abs(int(pe[k]) - T)};
      double w[4];
      if (lanes)
        Reciprocals4(n, w);
      else
        for (int i = 0; i < 4; ++i) w[i] = 1.0 / n[i];
      const double g = (gN * w[0] + gS * w[1] + gW * w[2] + gE * w[3]) / (w[0] + w[1] + w[2] + w[3]);
      const int G = Clamp16(int32_t(g));
      p[1] = WORD(G);
      D(k, r, c) = G - T;
    }
  }
}

void CDemosaikRows::ApplyPixel(int r, int c, int d0, int d2) const {
  WORD* p = Px(r, c);
  const int g = p[1];
  const int R = Clamp16(g - d0), B = Clamp16(g - d2);
  p[0] = WORD(R);
  p[2] = WORD(B);
  p[1] = WORD(Clamp16((R + B + d0 + d2) >> 1));
}

void CDemosaikRows::DirectionalMedianRow(int r) const {
  auto filtered = [&](int plane, int c) {
    const int x = D(plane, r, c);
    const int v = Med3(D(plane, r - 1, c), x, D(plane, r + 1, c));
    const int h = Med3(D(plane, r, c - 1), x, D(plane, r, c + 1));
    const int d = Med3(D(plane, r - 1, c - 1), x, D(plane, r + 1, c + 1));
    const int a = Med3(D(plane, r - 1, c + 1), x, D(plane, r + 1, c - 1));
    const int lo = std::min(std::min(v, h), std::min(d, a)), hi = std::max(std::max(v, h), std::max(d, a));
    return std::clamp(x, lo, hi);
  };
  int c = 5;
  if (PlaneStride == 1 && filters::UseAvx2()) {
    const size_t W = size_t(Width);
    const int32_t* P0[3] = {Plane0 + W * size_t(r - 1), Plane0 + W * size_t(r), Plane0 + W * size_t(r + 1)};
    const int32_t* P2[3] = {Plane2 + W * size_t(r - 1), Plane2 + W * size_t(r), Plane2 + W * size_t(r + 1)};
    c = DirectionalMedianAvx2(Rows[r], P0, P2, c, Width - 5);
  }
  for (; c < Width - 5; ++c) ApplyPixel(r, c, filtered(0, c), filtered(2, c));
}

void CDemosaikRows::SeekMedian(const int32_t* bins, int& level, int& below) {
  while (below > 12) below -= bins[--level];
  while (below + bins[level] <= 12) below += bins[level++];
}

void CDemosaikRows::HistogramMedianRow(int r, int32_t* bins0, int32_t* bins2) const {
  const int kMid = 65535;
  // The search starts at the window's smallest value, below which every bin is empty.
  int l0 = 2 * kMid, l2 = 2 * kMid, q0 = 0, q2 = 0;
  for (int y = r - 2; y <= r + 2; ++y)
    for (int x = 0; x <= 4; ++x) {
      ++bins0[D0(y, x) + kMid];
      ++bins2[D2(y, x) + kMid];
      l0 = std::min(l0, D0(y, x) + kMid);
      l2 = std::min(l2, D2(y, x) + kMid);
    }
  SeekMedian(bins0, l0, q0);
  SeekMedian(bins2, l2, q2);
  for (int c = 3; c < Width - 7; ++c) {
    for (int y = r - 2; y <= r + 2; ++y) {
      const int out0 = D0(y, c - 3) + kMid, in0 = D0(y, c + 2) + kMid;
      --bins0[out0];
      ++bins0[in0];
      q0 += (in0 < l0) - (out0 < l0);
      const int out2 = D2(y, c - 3) + kMid, in2 = D2(y, c + 2) + kMid;
      --bins2[out2];
      ++bins2[in2];
      q2 += (in2 < l2) - (out2 < l2);
    }
    SeekMedian(bins0, l0, q0);
    SeekMedian(bins2, l2, q2);
    ApplyPixel(r, c, l0 - kMid, l2 - kMid);
  }
  // Empty the histograms again: take away the last window, columns c - 2 .. c + 2 of the last c.
  const int last = std::max(2, Width - 8);
  for (int y = r - 2; y <= r + 2; ++y)
    for (int x = last - 2; x <= last + 2; ++x) {
      --bins0[D0(y, x) + kMid];
      --bins2[D2(y, x) + kMid];
    }
}

void CDemosaikRows::TrueMedianRow(int r, int a) const {
  const int h = a / 2;
  int values[25];
  for (int c = a + 2; c < Width - a - 2; ++c)
    for (int plane : {0, 2}) {
      int n = 0;
      for (int y = r - h; y <= r + h; ++y)
        for (int x = c - h; x <= c + h; ++x) values[n++] = D(plane, y, x);
      std::nth_element(values, values + n / 2, values + n);
      D(plane, r, c) = values[n / 2];
    }
}

void CDemosaikRows::ApplyDifferencesRow(int r) const {
  for (int c = 4; c < Width - 4; ++c) ApplyPixel(r, c, D0(r, c), D2(r, c));
}

void CDemosaikRows::InterpolateBorderRow(int r, int end) const {
  const bool wholeRow = r < 3 || r >= end - 3;
  for (int c = 0; c < Width; ++c) {
    if (!wholeRow && c == 3) c = std::max(3, Width - 3);
    int sum[4] = {0, 0, 0, 0}, count[4] = {0, 0, 0, 0};
    for (int y = std::max(r - 1, 0); y <= std::min(r + 1, Height - 1); ++y)
      for (int x = std::max(c - 1, 0); x <= std::min(c + 1, Width - 1); ++x) {
        int k = Code(y, x);
        const int v = Px(y, x)[k];
        if (k == 3 && CodeThreeIsGreen) k = 1;
        sum[k] += v;
        ++count[k];
      }
    const int own = Code(r, c);
    WORD* p = Px(r, c);
    for (int j = 0; j < 3; ++j)
      if (j != own && count[j]) p[j] = WORD(sum[j] / count[j]);
  }
}

}  // namespace raw
