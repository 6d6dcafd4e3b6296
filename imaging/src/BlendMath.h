// Channel arithmetic of the blend modes shared by the per-pixel loops and the row loops: the
// depths, the HSL conversions, the result of one mode on one channel and on whole pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BlendModes.h"

namespace {


// Channel arithmetic for one depth: M is 255 or 65535, shift 8 or 16.
struct Depth {
  // Largest channel value, and also full strength for the weight `a` in the blend functions, which
  // is on the channel scale rather than in percent.
  int64_t M;
  int shift;
  bool wide;  // 16-bit channels
};
constexpr Depth k8{255, 8, false};
constexpr Depth k16{65535, 16, true};

// The shift divides by M + 1 and rounds down, also for negative differences: at 8 bits, Mix(10, 9,
// 1) is 9 but Mix(9, 10, 1) stays 9. Mix(0, 255, 255) is 254, so callers that need `r` exactly at
// full strength test a >= M first.
inline int64_t Mix(int64_t b, int64_t r, int64_t a, const Depth& d) { return b + (((r - b) * a) >> d.shift); }

inline void RGBToHSL(int r, int g, int b, float M, float* h, float* s, float* l, bool wide) {
  int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  float sum = float(mx + mn);
  *l = wide ? sum * 7.629511e-6f : sum / 510.0f;
  // Grey has no hue: -1 marks that for HSLToRGB, and leaving here keeps the divisions by d below
  // from dividing by zero.
  if (mx == mn) {
    *h = -1.0f;
    *s = 0.0f;
    return;
  }
  float d = float(mx - mn);
  *s = *l <= 0.5f ? d / sum : d / (2.0f * M - sum);
  float d6 = 6.0f * d;
  // Hue runs in sixths of the circle. Pure red at 8 bits gives 5/6 + 255/1530 = 1.0, not 0, so
  // HSLToRGB must accept 1.0 as well.
  if (r == mx)
    *h = g == mn ? 5.0f / 6.0f + (mx - b) / d6 : 1.0f / 6.0f - (mx - g) / d6;
  else if (g == mx)
    *h = b == mn ? 1.0f / 6.0f + (mx - r) / d6 : 0.5f - (mx - b) / d6;
  else
    *h = r == mn ? 0.5f + (mx - g) / d6 : 5.0f / 6.0f - (mx - r) / d6;
}

// Inverse of RGBToHSL. `out` receives red, green, blue as whole numbers held in floats, rounded by
// adding 0.5 and truncating.
inline void HSLToRGB(float h, float s, float l, float M, float* out) {
  float m2 = l > 0.5f ? s + l - s * l : (s + 1.0f) * l;
  // The hue test matters even when s is not 0: the hue mode pairs a grey overlay's -1 with the
  // destination's saturation and must get a grey of lightness l.
  if (s == 0.0f || h == -1.0f) {
    out[0] = out[1] = out[2] = float(int(l * M + 0.5f));
    return;
  }
  float h6 = 6.0f * h;
  int k = int(h6);
  float f = h6 - float(k), m1 = 2.0f * l - m2, d = m2 - m1;
  float r, g, b;
  // The default case serves sector 0 and also k = 6, which a hue of 1.0 produces with f = 0; both
  // mean red.
  switch (k) {
    case 1: r = m2 - f * d; g = m2; b = m1; break;
    case 2: r = m1; g = m2; b = m1 + f * d; break;
    case 3: r = m1; g = m2 - f * d; b = m2; break;
    case 4: r = m1 + f * d; g = m1; b = m2; break;
    case 5: r = m2; g = m1; b = m2 - f * d; break;
    default: r = m2; g = m1 + f * d; b = m1; break;
  }
  out[0] = float(int(r * M + 0.5f));
  out[1] = float(int(g * M + 0.5f));
  out[2] = float(int(b * M + 0.5f));
}

// Forced inlining lets a mode that is constant in the caller reach the switch in ChannelResult, so
// the other cases fold away.
#define BLEND_INLINE inline __attribute__((always_inline))

// Per-channel result of the separable modes. L is the integer mean, Lr the real one. I is int64_t,
// or int where no intermediate passes 2^31 (8-bit channels; 16-bit ones in modes without L),
// which vectorises.
template <class I>
BLEND_INLINE I ChannelResult(int mode, I B, I S, I L, double Lr, I weight, bool hasWeight, const Depth& d) {
  const I M = I(d.M);
  // B and S are channel values (0..M), so their product stays below 2^32: unsigned 32-bit
  // arithmetic gives the same numbers and vectorises.
  auto product = [&] { return uint32_t(B) * uint32_t(S); };
  // Dividing by M itself keeps white exact: B = S = 255 gives 510 - 255 = 255.
  auto screen = [&] { return B + S - I(product() / uint32_t(M)); };
  // The shift rounds down, so multiplying by full white loses a little: 200 * 255 >> 8 is 199.
  auto mul = [&] { return I(product() >> d.shift); };
  switch (mode) {
    case BlendNormal: return S;
    case BlendScreen: return screen();
    case BlendMultiply: return mul();
    // Adds about 2 * S * L / M, with L the destination's mean: B = 100, S = 64, L = 100 gives 100
    // + (6400 >> 7) = 150.
    case BlendDodge: return std::min(M, B + ((S * L) >> (d.shift - 1)));
    case BlendBurn:
      if (!d.wide) return std::max<I>(0, B - (((255 - S) * (255 - L)) >> 8));
      return std::max<I>(0, I(double(B) - double(M - S) * (1.0 - Lr)));
    // The destination picks the branch. With S = 128, B = 64 gives 2 * 32 = 64, and B = 200 gives
    // 2 * 228 - 255 = 201. Hard light below is the same with S picking.
    case BlendOverlay: return B < (M + 1) / 2 ? 2 * mul() : 2 * screen() - M;
    case BlendDifference: return B > S ? B - S : S - B;
    case BlendDarken: return std::min(B, S);
    case BlendLighten: return std::max(B, S);
    case BlendHardLight: return S < (M + 1) / 2 ? 2 * mul() : 2 * screen() - M;
    case BlendSoftLight: {
      double s = double(S) / double(M);
      if (!d.wide) {
        // D is the darkened and E the lightened candidate; s moves the result from D to E. B = L =
        // 100 with S = 255 gives E = (100 + 199) >> 1 = 149.
        I D = std::max<I>(0, B - (((255 - L) * (255 - S)) >> 10));
        I E = std::min<I>(255, (B + ((L * S) >> 7)) >> 1);
        return I((1.0 - s) * double(D) + s * double(E));
      }
      double b = double(B) / 65535.0;
      I D = I(65535.0 * std::max(0.0, b - 0.25 * (1.0 - Lr) * (1.0 - s)));
      I E = I(65535.0 * std::min(1.0, Lr * s + 0.5 * b));
      return I((1.0 - s) * double(D) + s * double(E));
    }
    // The limit is needed because mul rounds down: B = 255, S = 1 gives 255 + 1 - 0 = 256.
    case BlendExclusion: return std::min(M, B + S - 2 * mul());
    case BlendVividLight:
      if (!d.wide) {
        // Keeps the division by 2 * B below from dividing by zero.
        if (B == 0) return 0;
        // B = 64, S = 191 gives 255 - 16384 / 128 = 127; a small B drives the value far below 0,
        // hence the lower limit.
        if (B < 128) return std::max<I>(0, 255 + ((S - 255) * 256) / (2 * B));
        if (B == 255) return 255;
        return std::min<I>(255, (256 * S) / (511 - 2 * B));
      } else {
        if (B == 0) return 0;
        float v;
        if (B < 32768)
          v = 65535.0f - float(65535 - S) * 65536.0f / float(2 * B);
        else if (B == 65535)
          return 65535;
        else
          v = 65536.0f * float(S) / float(65535 - 2 * (B - 32768));
        return I(std::clamp(v, 0.0f, 65535.0f));
      }
    case BlendPinLight:
      // Confines B to the range 2 * S - M to 2 * S: with S = 200 at 8 bits, a B of 100 rises to
      // 145.
      if (B < 2 * S - M) return 2 * S - M;
      if (B > 2 * S) return 2 * S;
      return B;
    case BlendLinearLight:
      if (S <= (M + 1) / 2) return std::max<I>(0, B + 2 * S - M);
      // The extra -1 keeps the two branches in step: at 8 bits S = 128 adds 1 to B and S = 129
      // adds 2.
      return std::min(M, B + 2 * S - M - 1);
    case BlendHardMix: return S >= M - B ? M : 0;
    case BlendSubtract: return std::max<I>(0, B - S);
    case BlendDivide:
      if (B > 0 && B < S) {
        if (!d.wide) return (256 * B) / (S + 1);
        return I(std::min(65535.0f, 65791.0f * float(B) / float(S + 255)));
      }
      return M;
    case LinearBurn: return std::max<I>(0, B + S - M);
    case LinearDodge: return std::min(M, B + S);
    case BlendScreenOverlay: {
      if (d.wide) return B;
      if (!hasWeight) return S;
      I sc = screen();
      // A weight below 255 moves from the overlay formula towards screen. B = 64, S = 128 gives o
      // = 64 and sc = 160, so a weight of 128 yields 64 + 48 = 112.
      if (weight >= 255) return sc;
      I o = B < 128 ? 2 * mul() : 2 * sc - 255;
      return o + (((sc - o) * weight) >> 8);
    }
    default: return B;  // no formula: the destination stays
  }
}

// Positions of red, green and blue in a pixel: bytes 2, 1, 0 for 8-bit, words 0, 1, 2 for 16-bit.
inline void RgbIndex(const Depth& d, int* ri, int* gi, int* bi) {
  if (d.wide) {
    *ri = 0; *gi = 1; *bi = 2;
  } else {
    *ri = 2; *gi = 1; *bi = 0;
  }
}

inline double Luma(const int64_t* p, const Depth& d) {
  int ri, gi, bi;
  RgbIndex(d, &ri, &gi, &bi);
  return 0.3 * double(p[ri]) + 0.59 * double(p[gi]) + 0.11 * double(p[bi]);
}
inline int64_t LumaInt(const int64_t* p, const Depth& d) {
  int ri, gi, bi;
  RgbIndex(d, &ri, &gi, &bi);
  // The factors sum to 1024, so a grey pixel keeps its value exactly; 512 rounds to nearest.
  return (306 * p[ri] + 601 * p[gi] + 117 * p[bi] + 512) >> 10;
}

// Colour mode blend of n = 3 or 4 channels (step I). `b` is updated in place.
BLEND_INLINE void ColourModeBlend(int64_t* b, const int64_t* s, int n, int64_t a, int mode, const int32_t* weight, const Depth& d) {
  const int64_t M = d.M;
  if (mode == BlendDissolve) {
    // Strength sets how likely the overlay is, not a mixture: a = 128 at 8 bits gives 50 - 1, so
    // draws 0 to 49 take it, and a = M takes each draw. One random number is used per call, so the
    // order of calls shapes the pattern.
    if ((crt_rand() % 100) <= (a * 100) / M - 1)
      for (int k = 0; k < n; ++k) b[k] = s[k];
    return;
  }
  int64_t r[4];
  if (mode == BlendDarkerColor || mode == BlendLighterColor) {
    int64_t ys = LumaInt(s, d), yb = LumaInt(b, d);
    // Whole pixels are chosen, not channels, and a tie keeps the destination. With n = 4 the alpha
    // goes along with the chosen pixel.
    bool takeS = mode == BlendDarkerColor ? ys < yb : ys > yb;
    for (int k = 0; k < n; ++k) r[k] = takeS ? s[k] : b[k];
  } else if (mode >= BlendHue && mode <= BlendColor) {
    // The range test above relies on hue, saturation and colour having consecutive mode values.
    // Lightness comes from the destination in all three.
    int ri, gi, bi;
    RgbIndex(d, &ri, &gi, &bi);
    float hs, ss, ls, hb, sb, lb, out[3];
    RGBToHSL(int(s[ri]), int(s[gi]), int(s[bi]), float(M), &hs, &ss, &ls, d.wide);
    RGBToHSL(int(b[ri]), int(b[gi]), int(b[bi]), float(M), &hb, &sb, &lb, d.wide);
    if (mode == BlendHue)
      HSLToRGB(hs, sb, lb, float(M), out);
    else if (mode == BlendSaturation)
      HSLToRGB(hb, ss, lb, float(M), out);
    else
      HSLToRGB(hs, ss, lb, float(M), out);
    r[ri] = int64_t(out[0]);
    r[gi] = int64_t(out[1]);
    r[bi] = int64_t(out[2]);
    if (n == 4) r[3] = b[3];
  } else if (mode == BlendLuminosity) {
    // One signed shift for the three colour channels moves the destination to the overlay's
    // luminance while keeping channel differences, except where the clamp cuts in.
    int64_t delta = int64_t(Luma(s, d) - Luma(b, d));
    for (int k = 0; k < 3; ++k) r[k] = std::clamp<int64_t>(b[k] + delta, 0, M);
    if (n == 4) r[3] = b[3];
  } else {
    // The mean covers the three colour channels even when n is 4. Results go to r, so later
    // channels do not see changed values of b.
    int64_t L = (b[0] + b[1] + b[2]) / 3;
    double Lr = double(b[0] + b[1] + b[2]) / (3.0 * double(M));
    for (int k = 0; k < n; ++k)
      r[k] = ChannelResult<int64_t>(mode, b[k], s[k], L, Lr, weight ? *weight : 0, weight != nullptr, d);
  }
  for (int k = 0; k < n; ++k) b[k] = a >= M ? r[k] : Mix(b[k], r[k], a, d);
}

// Grey mode blend: one channel, its mean and luminance are the value itself.
BLEND_INLINE int64_t GreyModeBlend(int64_t B, int64_t S, int64_t a, int mode, const Depth& d) {
  const int64_t M = d.M;
  int64_t r;
  // The caller's single value stands in for the mean, so modes that take only colour from the
  // overlay leave B, while luminosity gives S.
  switch (mode) {
    case BlendDissolve: return (crt_rand() % 100) <= (a * 100) / M - 1 ? S : B;
    case BlendHue:
    case BlendSaturation:
    case BlendColor: r = B; break;
    case BlendLuminosity: r = S; break;
    case BlendDarkerColor: r = S < B ? S : B; break;
    case BlendLighterColor: r = S > B ? S : B; break;
    case LinearBurn: r = d.wide ? ChannelResult<int64_t>(mode, B, S, B, 0, 0, false, d) : B; break;
    case BlendScreenOverlay: r = d.wide ? B : S; break;
    default: r = ChannelResult<int64_t>(mode, B, S, B, double(B) / double(M), 0, false, d); break;
  }
  return a >= M ? r : Mix(B, r, a, d);
}

// Normal blend (step G) of n channels with strength a.
BLEND_INLINE void NormalBlend(int64_t* b, const int64_t* s, int n, int64_t a, int alphaMode, const Depth& d) {
  const int64_t M = d.M;
  if (n == 4 && alphaMode == Composite) {
    // With both pixels opaque the alpha stays M and the float path is not needed.
    if (b[3] == M && s[3] == M) {
      for (int k = 0; k < 3; ++k) b[k] = Mix(b[k], s[k], a, d);
      return;
    }
    const float Mf = float(M);
    float sa = float(s[3]) / Mf, ba = float(b[3]) / Mf;
    // A is the combined coverage; C holds colours multiplied by alpha, which can be added and
    // mixed without colour from transparent areas leaking in.
    float A = ba * (1.0f - sa) + sa;
    float C[3];
    for (int k = 0; k < 3; ++k) C[k] = (float(b[k]) / Mf) * ba * (1.0f - sa) + (float(s[k]) / Mf) * sa;
    if (d.wide) {
      A = std::min(1.0f, A);
      for (float& c : C) c = std::min(1.0f, c);
      // Partial strength mixes the composed pixel with the old one while both are still multiplied
      // by alpha.
      if (a < M) {
        float t = float(a) / Mf;
        A = A * t + ba * (1.0f - t);
        for (int k = 0; k < 3; ++k) C[k] = C[k] * t + (float(b[k]) / Mf) * ba * (1.0f - t);
      }
      int64_t alpha = int64_t(std::min(Mf, Mf * A));
      // Divides the alpha out again; zero alpha has no colour to recover and would divide by zero.
      // An overlay value of 200 at alpha 51 over opaque black gives 200 * 0.2 = 40.
      for (int k = 0; k < 3; ++k)
        b[k] = alpha == 0 ? 0 : int64_t(std::min(Mf, C[k] * Mf * Mf / float(alpha) + 0.5f));
      b[3] = alpha;
      return;
    }
    if (a >= 255) {
      int64_t alpha = int64_t(std::min(255.0f, 255.0f * A));
      if (alpha == 0) {
        b[0] = b[1] = b[2] = b[3] = 0;
        return;
      }
      // 65025 is 255 * 255. Unlike the 16-bit branch, rint follows the thread's rounding mode.
      for (int k = 0; k < 3; ++k) b[k] = int64_t(std::rint(std::min(255.0f, C[k] * 65025.0f / float(alpha))));
      b[3] = alpha;
      return;
    }
    float t = float(a) / 255.0f;
    float A2 = std::min(1.0f, A) * t + ba * (1.0f - t);
    int64_t alpha = int64_t(std::min(255.0f, 255.0f * A2));
    for (int k = 0; k < 3; ++k) {
      float c2 = std::min(1.0f, C[k]) * t + (float(b[k]) / 255.0f) * ba * (1.0f - t);
      b[k] = alpha == 0 ? 0 : int64_t(std::rint(std::min(255.0f, c2 * 65025.0f / float(alpha))));
    }
    b[3] = alpha;
    return;
  }
  int first = 0, end = n;
  // Below full strength, alpha stays put unless the mode is AllChannels or AlphaOnly. At full
  // strength ColorOnly is the one mode that keeps it here.
  if (n == 4 && (alphaMode == ColorOnly || (a < M && alphaMode != AllChannels && alphaMode != AlphaOnly))) end = 3;
  if (n == 4 && alphaMode == AlphaOnly) first = 3;
  if (a >= M) {
    for (int k = first; k < end; ++k) b[k] = s[k];
  } else {
    for (int k = first; k < end; ++k) b[k] = Mix(b[k], s[k], a, d);
  }
}

// Composite mode blend (step H) of four channels.
BLEND_INLINE void CompositeModeBlend(int64_t* b, const int64_t* s, int64_t a, int mode, int alphaMode, const int32_t* weight,
                        const Depth& d) {
  if (alphaMode != Composite) {
    ColourModeBlend(b, s, alphaMode == AllChannels ? 4 : 3, a, mode, weight, d);
    return;
  }
  const double M = double(d.M);
  double sa = double(s[3]) / M, ba = double(b[3]) / M, t = double(a) / M;
  int64_t over[4];
  for (int k = 0; k < 3; ++k) over[k] = std::min<int64_t>(d.M, int64_t(double(b[k]) * (1.0 - sa)) + s[k]);
  over[3] = std::min<int64_t>(d.M, int64_t(double(b[3]) * (1.0 - sa)) + s[3]);
  // ColourModeBlend writes in place, and the untouched b is still needed for the sum below, so it
  // works on this copy.
  int64_t m[4] = {b[0], b[1], b[2], b[3]};
  ColourModeBlend(m, over, 3, a, mode, d.wide ? weight : nullptr, d);
  for (int k = 0; k < 3; ++k) {
    // Three areas are summed: both images present (mode result), destination alone, and overlay
    // alone. When both are opaque just the first term remains, with factor 1.
    double v = ba * sa * double(m[k]);
    if (s[3] != d.M) v += (1.0 - sa) * ba * double(b[k]);
    if (b[3] != d.M) v += (1.0 - ba) * sa * double(over[k]);
    b[k] = int64_t(v);
  }
  // The strength already acted on the colours inside ColourModeBlend; alpha gets its own
  // interpolation.
  b[3] = int64_t((1.0 - t) * double(b[3]) + t * double(over[3]));
}

template <class T>
inline void Load(const T* p, int64_t* v, int n) {
  for (int k = 0; k < n; ++k) v[k] = p[k];
}
// Narrows without clamping, so the blend functions must leave values within 0 to M.
template <class T>
inline void Store(T* p, const int64_t* v, int n) {
  for (int k = 0; k < n; ++k) p[k] = T(v[k]);
}

}  // namespace
