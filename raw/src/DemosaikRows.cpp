#include "DemosaikRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

int Med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The sum of the two middle values of four.
int MiddleSum(int a, int b, int c, int d) {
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

void CDemosaikRows::BalanceRow(int r) const {
  WORD* p = Rows[r];
  const int scaled = CodeThreeIsGreen ? 4 : 3;
  for (int c = 0; c < Width; ++c, p += 4) {
    for (int j = 0; j < scaled; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Forward[j]));
    if (!CodeThreeIsGreen) p[3] = 0;
  }
}

void CDemosaikRows::InverseBalanceRow(int r) const {
  WORD* p = Rows[r];
  for (int c = 0; c < Width; ++c, p += 4) {
    const WORD g = p[1];
    for (int j = 0; j < 3; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Inverse[j]));
    p[3] = g;
  }
}

void CDemosaikRows::InterpolateGreenRow(int r) const {
  for (int c = 2; c < Width - 2; ++c) {
    const int k = Code(r, c);
    WORD* p = Px(r, c);
    if (k == 3) {
      if (CodeThreeIsGreen) p[1] = p[3];
      continue;
    }
    if (k == 1) continue;
    const int T = p[k];
    const int N = Own(r - 1, c), S = Own(r + 1, c), W = Own(r, c - 1), E = Own(r, c + 1);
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

void CDemosaikRows::RedAtBlueBlueAtRedRow(int r) const {
  for (int c = 2; c < Width - 2; ++c) {
    const int k = Code(r, c);
    if (k != 0 && k != 2) continue;
    const int plane = k == 2 ? 0 : 2;
    const int a = D(plane, r - 1, c - 1), b = D(plane, r - 1, c + 1);
    const int d = D(plane, r + 1, c - 1), e = D(plane, r + 1, c + 1);
    const int m = (a + b + d + e) >> 2;
    int sum;
    if ((a > m && e > m && b < m && d < m) || (a < m && e < m && b > m && d > m))
      sum = std::abs(a - e) < std::abs(b - d) ? a + e : b + d;
    else
      sum = MiddleSum(a, b, d, e);
    const int diff = sum >> 1;
    D(plane, r, c) = diff;
    WORD* p = Px(r, c);
    p[plane] = WORD(Clamp16(int(p[1]) - diff));
  }
}

void CDemosaikRows::RedAndBlueAtGreenRow(int r) const {
  for (int c = 2; c < Width - 2; ++c) {
    const int k = Code(r, c);
    if (k != 1 && !(k == 3 && CodeThreeIsGreen)) continue;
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

void CDemosaikRows::EnhanceGreenRow(int r) const {
  for (int c = 2; c < Width - 2; ++c) {
    const int k = Code(r, c);
    if (k != 0 && k != 2) continue;
    WORD* p = Px(r, c);
    const int T = p[k];
    const WORD *pn = Px(r - 1, c), *ps = Px(r + 1, c), *pw = Px(r, c - 1), *pe = Px(r, c + 1);
    const int N = Own(r - 1, c), S = Own(r + 1, c), W = Own(r, c - 1), E = Own(r, c + 1);
    const int N2 = Px(r - 2, c)[k], S2 = Px(r + 2, c)[k], W2 = Px(r, c - 2)[k], E2 = Px(r, c + 2)[k];
    const int gN = N + ((T - N2) >> 1), gS = S + ((T - S2) >> 1);
    const int gW = W + ((T - W2) >> 1), gE = E + ((T - E2) >> 1);
    const double wN = 1.0 / (1 + std::abs(N2 - T) + std::abs(N - S) + std::abs(int(pn[k]) - T));
    const double wS = 1.0 / (1 + std::abs(S2 - T) + std::abs(N - S) + std::abs(int(ps[k]) - T));
    const double wW = 1.0 / (1 + std::abs(W2 - T) + std::abs(W - E) + std::abs(int(pw[k]) - T));
    const double wE = 1.0 / (1 + std::abs(E2 - T) + std::abs(W - E) + std::abs(int(pe[k]) - T));
    const double g = (gN * wN + gS * wS + gW * wW + gE * wE) / (wN + wS + wW + wE);
    const int G = Clamp16(int32_t(g));
    p[1] = WORD(G);
    D(k, r, c) = G - T;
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
  for (int c = 5; c < Width - 5; ++c) ApplyPixel(r, c, filtered(0, c), filtered(2, c));
}

void CDemosaikRows::SeekMedian(const int32_t* bins, int& level, int& below) {
  while (below > 12) below -= bins[--level];
  while (below + bins[level] <= 12) below += bins[level++];
}

void CDemosaikRows::HistogramMedianRow(int r, int32_t* bins0, int32_t* bins2) const {
  const int kBins = 131072, kMid = 65535;
  std::fill(bins0, bins0 + kBins, 0);
  std::fill(bins2, bins2 + kBins, 0);
  for (int y = r - 2; y <= r + 2; ++y)
    for (int x = 0; x <= 4; ++x) {
      ++bins0[D0(y, x) + kMid];
      ++bins2[D2(y, x) + kMid];
    }
  int l0 = 0, q0 = 0, l2 = 0, q2 = 0;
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
