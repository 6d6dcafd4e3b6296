#include "BlendModes.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "BlendRows.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "PixelKernels.h"

namespace {

// Channel arithmetic for one depth: M is 255 or 65535, shift 8 or 16.
struct Depth {
  int64_t M;
  int shift;
  bool wide;  // 16-bit channels
};
constexpr Depth k8{255, 8, false};
constexpr Depth k16{65535, 16, true};

inline int64_t Mix(int64_t b, int64_t r, int64_t a, const Depth& d) { return b + (((r - b) * a) >> d.shift); }

void RGBToHSL(int r, int g, int b, float M, float* h, float* s, float* l, bool wide) {
  int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  float sum = float(mx + mn);
  *l = wide ? sum * 7.629511e-6f : sum / 510.0f;
  if (mx == mn) {
    *h = -1.0f;
    *s = 0.0f;
    return;
  }
  float d = float(mx - mn);
  *s = *l <= 0.5f ? d / sum : d / (2.0f * M - sum);
  float d6 = 6.0f * d;
  if (r == mx)
    *h = g == mn ? 5.0f / 6.0f + (mx - b) / d6 : 1.0f / 6.0f - (mx - g) / d6;
  else if (g == mx)
    *h = b == mn ? 1.0f / 6.0f + (mx - r) / d6 : 0.5f - (mx - b) / d6;
  else
    *h = r == mn ? 0.5f + (mx - g) / d6 : 5.0f / 6.0f - (mx - r) / d6;
}

void HSLToRGB(float h, float s, float l, float M, float* out) {
  float m2 = l > 0.5f ? s + l - s * l : (s + 1.0f) * l;
  if (s == 0.0f || h == -1.0f) {
    out[0] = out[1] = out[2] = float(int(l * M + 0.5f));
    return;
  }
  float h6 = 6.0f * h;
  int k = int(h6);
  float f = h6 - float(k), m1 = 2.0f * l - m2, d = m2 - m1;
  float r, g, b;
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
  auto screen = [&] { return B + S - I(product() / uint32_t(M)); };
  auto mul = [&] { return I(product() >> d.shift); };
  switch (mode) {
    case BlendNormal: return S;
    case BlendScreen: return screen();
    case BlendMultiply: return mul();
    case BlendDodge: return std::min(M, B + ((S * L) >> (d.shift - 1)));
    case BlendBurn:
      if (!d.wide) return std::max<I>(0, B - (((255 - S) * (255 - L)) >> 8));
      return std::max<I>(0, I(double(B) - double(M - S) * (1.0 - Lr)));
    case BlendOverlay: return B < (M + 1) / 2 ? 2 * mul() : 2 * screen() - M;
    case BlendDifference: return B > S ? B - S : S - B;
    case BlendDarken: return std::min(B, S);
    case BlendLighten: return std::max(B, S);
    case BlendHardLight: return S < (M + 1) / 2 ? 2 * mul() : 2 * screen() - M;
    case BlendSoftLight: {
      double s = double(S) / double(M);
      if (!d.wide) {
        I D = std::max<I>(0, B - (((255 - L) * (255 - S)) >> 10));
        I E = std::min<I>(255, (B + ((L * S) >> 7)) >> 1);
        return I((1.0 - s) * double(D) + s * double(E));
      }
      double b = double(B) / 65535.0;
      I D = I(65535.0 * std::max(0.0, b - 0.25 * (1.0 - Lr) * (1.0 - s)));
      I E = I(65535.0 * std::min(1.0, Lr * s + 0.5 * b));
      return I((1.0 - s) * double(D) + s * double(E));
    }
    case BlendExclusion: return std::min(M, B + S - 2 * mul());
    case BlendVividLight:
      if (!d.wide) {
        if (B == 0) return 0;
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
      if (B < 2 * S - M) return 2 * S - M;
      if (B > 2 * S) return 2 * S;
      return B;
    case BlendLinearLight:
      if (S <= (M + 1) / 2) return std::max<I>(0, B + 2 * S - M);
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
  return (306 * p[ri] + 601 * p[gi] + 117 * p[bi] + 512) >> 10;
}

// Colour mode blend of n = 3 or 4 channels (step I). `b` is updated in place.
BLEND_INLINE void ColourModeBlend(int64_t* b, const int64_t* s, int n, int64_t a, int mode, const int32_t* weight, const Depth& d) {
  const int64_t M = d.M;
  if (mode == BlendDissolve) {
    if ((crt_rand() % 100) <= (a * 100) / M - 1)
      for (int k = 0; k < n; ++k) b[k] = s[k];
    return;
  }
  int64_t r[4];
  if (mode == BlendDarkerColor || mode == BlendLighterColor) {
    int64_t ys = LumaInt(s, d), yb = LumaInt(b, d);
    bool takeS = mode == BlendDarkerColor ? ys < yb : ys > yb;
    for (int k = 0; k < n; ++k) r[k] = takeS ? s[k] : b[k];
  } else if (mode >= BlendHue && mode <= BlendColor) {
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
    int64_t delta = int64_t(Luma(s, d) - Luma(b, d));
    for (int k = 0; k < 3; ++k) r[k] = std::clamp<int64_t>(b[k] + delta, 0, M);
    if (n == 4) r[3] = b[3];
  } else {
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
    if (b[3] == M && s[3] == M) {
      for (int k = 0; k < 3; ++k) b[k] = Mix(b[k], s[k], a, d);
      return;
    }
    const float Mf = float(M);
    float sa = float(s[3]) / Mf, ba = float(b[3]) / Mf;
    float A = ba * (1.0f - sa) + sa;
    float C[3];
    for (int k = 0; k < 3; ++k) C[k] = (float(b[k]) / Mf) * ba * (1.0f - sa) + (float(s[k]) / Mf) * sa;
    if (d.wide) {
      A = std::min(1.0f, A);
      for (float& c : C) c = std::min(1.0f, c);
      if (a < M) {
        float t = float(a) / Mf;
        A = A * t + ba * (1.0f - t);
        for (int k = 0; k < 3; ++k) C[k] = C[k] * t + (float(b[k]) / Mf) * ba * (1.0f - t);
      }
      int64_t alpha = int64_t(std::min(Mf, Mf * A));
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
  int64_t m[4] = {b[0], b[1], b[2], b[3]};
  ColourModeBlend(m, over, 3, a, mode, d.wide ? weight : nullptr, d);
  for (int k = 0; k < 3; ++k) {
    double v = ba * sa * double(m[k]);
    if (s[3] != d.M) v += (1.0 - sa) * ba * double(b[k]);
    if (b[3] != d.M) v += (1.0 - ba) * sa * double(over[k]);
    b[k] = int64_t(v);
  }
  b[3] = int64_t((1.0 - t) * double(b[3]) + t * double(over[3]));
}

template <class T>
inline void Load(const T* p, int64_t* v, int n) {
  for (int k = 0; k < n; ++k) v[k] = p[k];
}
template <class T>
inline void Store(T* p, const int64_t* v, int n) {
  for (int k = 0; k < n; ++k) p[k] = T(v[k]);
}

bool IsWideImage(const CDIB* dib) { return dib->GetBitCount() == 64 || dib->GetBitCount() == 16; }

// The memory blocks holding an image's rows: its bits, or each strip.
std::vector<std::pair<const BYTE*, const BYTE*>> PixelBlocks(const CDIB* dib) {
  std::vector<std::pair<const BYTE*, const BYTE*>> blocks;
  if (dib->IsStriped()) {
    for (const DIBStrip* strip : dib->GetStrips())
      if (strip) blocks.emplace_back(strip->pixels, strip->pixels + strip->bytes);
  } else if (dib->GetBits()) {
    blocks.emplace_back(dib->GetBits(), dib->GetBits() + size_t(dib->GetStride()) * size_t(dib->GetHeight()));
  }
  return blocks;
}

// Whether two images' rows overlap in memory (an image blended onto itself or onto a view of it):
// then pixels are blended one by one in order, as the per-pixel loops do.
bool PixelsOverlap(const CDIB* a, const CDIB* b) {
  if (a == b) return true;
  for (const auto& x : PixelBlocks(a))
    for (const auto& y : PixelBlocks(b))
      if (x.first < y.second && y.first < x.second) return true;
  return false;
}

// One row of the general blend: the destination and overlay rows (and mask rows, or null) with
// everything that stays the same over the run.
struct BlendRowJob {
  BYTE* drow;
  const BYTE* orow;
  const BYTE* dm;
  const BYTE* om;
  int left, right, colShift;
  int64_t opacityM;
  double opacityF;
  int mode, alphaMode;
  bool hasD, hasO;
  const int32_t* weight;
};

// The general per-pixel loop for one bit depth; Mode -1 reads the mode from the job, other values
// fix it so that the compiler drops every other mode's code.
template <int Bits, int Mode>
void BlendRow(const BlendRowJob& job) {
  constexpr bool kWide = Bits == 16 || Bits == 64;
  BYTE* const drow = job.drow;
  const BYTE* const orow = job.orow;
  const BYTE* const dm = job.dm;
  const BYTE* const om = job.om;
  const int left = job.left, right = job.right, colShift = job.colShift;
  const int64_t opacityM = job.opacityM;
  const double opacityF = job.opacityF;
  const int mode = Mode >= 0 ? Mode : job.mode;
  const int alphaMode = job.alphaMode;
  const bool hasD = job.hasD, hasO = job.hasO;
  const int32_t* const weight = job.weight;
  constexpr int bits = Bits;
  for (int j = left; j < right; ++j) {
    const int oj = j - colShift;
    int64_t c;
    if constexpr (!kWide) {
      int64_t md = dm ? dm[j] : 0, mo = om ? om[oj] : 0;
      if (dm && om)
        c = bits == 8 ? int64_t(std::rint(float(double(mo) * (double(md) / 255.0)))) : (md * mo) >> 8;
      else
        c = dm ? md : om ? mo : 255;
    } else {
      int64_t md = dm ? reinterpret_cast<const WORD*>(dm)[j] : 0;
      int64_t mo = om ? reinterpret_cast<const WORD*>(om)[oj] : 0;
      c = (dm && om) ? (md * mo) >> 16 : dm ? md : om ? mo : 65535;
    }
    int64_t b[4], s[4];
    switch (Bits) {
      case 1:
      case 4: {
        if (c == 0) break;
        constexpr int depth = Bits == 1 ? 1 : 4;  // the case is compiled (dead) for every depth
        int per = 8 / depth, mask = (1 << depth) - 1;
        int sshift = (per - 1 - oj % per) * depth, dshift = (per - 1 - j % per) * depth;
        int v = (orow[oj / per] >> sshift) & mask;
        drow[j / per] = BYTE((drow[j / per] & ~(mask << dshift)) | (v << dshift));
        break;
      }
      case 8: {
        int64_t a = int64_t(std::rint(float(double(c) * opacityF)));
        if (a) drow[j] = BYTE(GreyModeBlend(drow[j], orow[oj], a, mode, k8));
        break;
      }
      case 16: {
        int64_t a = int64_t(std::rint(float(double(c) * opacityF)));
        WORD* d = reinterpret_cast<WORD*>(drow) + j;
        if (a) *d = WORD(GreyModeBlend(*d, reinterpret_cast<const WORD*>(orow)[oj], a, mode, k16));
        break;
      }
      case 24: {
        int64_t sc = c * opacityM;
        if (sc < 255) break;
        int64_t a = sc / 255;
        Load(drow + j * 3, b, 3);
        Load(orow + oj * 3, s, 3);
        if (mode == BlendNormal)
          NormalBlend(b, s, 3, a, alphaMode, k8);
        else
          ColourModeBlend(b, s, 3, a, mode, weight, k8);
        Store(drow + j * 3, b, 3);
        break;
      }
      case 32: {
        BYTE* d = drow + j * 4;
        Load(d, b, 4);
        Load(orow + oj * 4, s, 4);
        if (alphaMode == Composite && mode == BlendNormal && !hasD && !hasO && opacityM == 255) {
          if (b[3] == 255) {
            float sa = float(s[3]) / 255.0f;
            for (int k = 0; k < 3; ++k)
              b[k] = int64_t(std::min(255.0f, float(s[k]) * sa + float(b[k]) * (1.0f - sa)));
          } else {
            NormalBlend(b, s, 4, 255, Composite, k8);
          }
        } else {
          int64_t a = (c * opacityM) / 255;
          if (!a) break;
          if (mode == BlendNormal)
            NormalBlend(b, s, 4, a, alphaMode, k8);
          else
            CompositeModeBlend(b, s, a, mode, alphaMode, nullptr, k8);
        }
        Store(d, b, 4);
        break;
      }
      case 64: {
        int64_t a = (c * opacityM) / 65535;
        if (!a) break;
        WORD* d = reinterpret_cast<WORD*>(drow) + j * 4;
        Load(d, b, 4);
        Load(reinterpret_cast<const WORD*>(orow) + oj * 4, s, 4);
        if (mode == BlendNormal)
          NormalBlend(b, s, 4, a, alphaMode, k16);
        else
          CompositeModeBlend(b, s, a, mode, alphaMode, nullptr, k16);
        Store(d, b, 4);
        break;
      }
    }
  }
}

using BlendRowFn = void (*)(const BlendRowJob&);
constexpr int kBlendModeCount = 29;

template <int Bits, size_t... M>
constexpr std::array<BlendRowFn, sizeof...(M)> MakeBlendRows(std::index_sequence<M...>) {
  return {&BlendRow<Bits, int(M)>...};
}
const std::array<BlendRowFn, kBlendModeCount> kBlendRows24 =
    MakeBlendRows<24>(std::make_index_sequence<kBlendModeCount>{});
const std::array<BlendRowFn, kBlendModeCount> kBlendRows32 =
    MakeBlendRows<32>(std::make_index_sequence<kBlendModeCount>{});
const std::array<BlendRowFn, kBlendModeCount> kBlendRows64 =
    MakeBlendRows<64>(std::make_index_sequence<kBlendModeCount>{});

std::atomic<bool> g_blendRowsSpecialised{true};

BlendRowFn SelectBlendRow(int bits, int mode, bool specialised) {
  const bool known = mode >= 0 && mode < kBlendModeCount && specialised;
  switch (bits) {
    case 1: return &BlendRow<1, -1>;
    case 4: return &BlendRow<4, -1>;
    case 8: return &BlendRow<8, -1>;
    case 16: return &BlendRow<16, -1>;
    case 24: return known ? kBlendRows24[size_t(mode)] : &BlendRow<24, -1>;
    case 32: return known ? kBlendRows32[size_t(mode)] : &BlendRow<32, -1>;
    case 64: return known ? kBlendRows64[size_t(mode)] : &BlendRow<64, -1>;
    default: return nullptr;
  }
}

// Modes whose 8-bit result needs only the two channel values (not the pixel's mean or luminance).
#define BLEND_CHANNEL_MODES(X)                                                                                 \
  X(BlendNormal) X(BlendScreen) X(BlendMultiply) X(BlendOverlay) X(BlendDifference) X(BlendDarken)            \
  X(BlendLighten) X(BlendHardLight) X(BlendExclusion) X(BlendVividLight) X(BlendPinLight) X(BlendLinearLight) \
  X(BlendHardMix) X(BlendSubtract) X(BlendDivide) X(LinearBurn) X(LinearDodge)

template <int Mode>
BLEND_INLINE void BlendChannelRowBody(BYTE* __restrict d, const BYTE* __restrict s, int n, int a) {
  if (a >= 255) {
    for (int i = 0; i < n; ++i) d[i] = BYTE(ChannelResult<int>(Mode, d[i], s[i], 0, 0.0, 0, false, k8));
  } else {
    for (int i = 0; i < n; ++i) {
      int B = d[i];
      int r = ChannelResult<int>(Mode, B, s[i], 0, 0.0, 0, false, k8);
      d[i] = BYTE(B + (((r - B) * a) >> 8));
    }
  }
}

template <int Mode>
void BlendChannelRowPortable(BYTE* d, const BYTE* s, int n, int a) {
  BlendChannelRowBody<Mode>(d, s, n, a);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendChannelRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  BlendChannelRowBody<Mode>(d, s, n, a);
}


// Modes whose 8-bit result needs the whole pixel (its mean or luminance): whole 24-bit rows.
#define BLEND_PIXEL_MODES(X) X(BlendDodge) X(BlendBurn) X(BlendDarkerColor) X(BlendLighterColor)

template <int Mode>
BLEND_INLINE void BlendPixelRowBody(BYTE* __restrict d, const BYTE* __restrict s, int n, int a) {
  for (int x = 0; x < n; ++x) {
    int64_t b[3], o[3];
    Load(d + 3 * x, b, 3);
    Load(s + 3 * x, o, 3);
    ColourModeBlend(b, o, 3, a, Mode, nullptr, k8);
    Store(d + 3 * x, b, 3);
  }
}

template <int Mode>
void BlendPixelRowPortable(BYTE* d, const BYTE* s, int n, int a) {
  BlendPixelRowBody<Mode>(d, s, n, a);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendPixelRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  BlendPixelRowBody<Mode>(d, s, n, a);
}

// Hue, Saturation and Color on eight 24-bit pixels at a time: the scalar conversions' float steps
// lane by lane (every branch worked out, then chosen), so the bytes are the same.
struct HslLanes {
  __m256 h, s, l;
};

__attribute__((target("avx2"))) inline __m256 SelectLanes(__m256 mask, __m256 ifTrue, __m256 ifFalse) {
  return _mm256_blendv_ps(ifFalse, ifTrue, mask);
}

__attribute__((target("avx2"))) inline __m256 EqualLanes(__m256i x, __m256i y) {
  return _mm256_castsi256_ps(_mm256_cmpeq_epi32(x, y));
}

__attribute__((target("avx2"))) inline __m256i MixLanes(__m256i from, __m256i to, __m256i strength) {
  return _mm256_add_epi32(from, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(to, from), strength), 8));
}

// `wide`: 16-bit channels (M 65535), else 8-bit (M 255), as RGBToHSL computes them.
__attribute__((target("avx2"))) inline HslLanes RgbToHslLanes(__m256i r, __m256i g, __m256i b, bool wide = false) {
  const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
  const __m256i mn = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
  const __m256 sum = _mm256_cvtepi32_ps(_mm256_add_epi32(mx, mn));
  HslLanes out;
  out.l = wide ? _mm256_mul_ps(sum, _mm256_set1_ps(7.629511e-6f)) : _mm256_div_ps(sum, _mm256_set1_ps(510.0f));
  const __m256 d = _mm256_cvtepi32_ps(_mm256_sub_epi32(mx, mn));
  const __m256 lowHalf = _mm256_cmp_ps(out.l, _mm256_set1_ps(0.5f), _CMP_LE_OQ);
  const __m256 twoM = _mm256_set1_ps(wide ? 2.0f * 65535.0f : 2.0f * 255.0f);
  const __m256 saturation = _mm256_div_ps(d, SelectLanes(lowHalf, sum, _mm256_sub_ps(twoM, sum)));
  const __m256 d6 = _mm256_mul_ps(_mm256_set1_ps(6.0f), d);
  const __m256 rMax = EqualLanes(r, mx), gMax = EqualLanes(g, mx), rMin = EqualLanes(r, mn), gMin = EqualLanes(g, mn),
               bMin = EqualLanes(b, mn);
  // Red largest: green smallest ? 5/6 + (mx - b) : 1/6 - (mx - g); green largest: blue smallest ?
  // 1/6 + (mx - r) : 1/2 - (mx - b); else red smallest ? 1/2 + (mx - g) : 5/6 - (mx - r); over d6.
  const __m256 fromB = _mm256_cvtepi32_ps(_mm256_sub_epi32(mx, b));
  const __m256 fromG = _mm256_cvtepi32_ps(_mm256_sub_epi32(mx, g));
  const __m256 fromR = _mm256_cvtepi32_ps(_mm256_sub_epi32(mx, r));
  const __m256 sixth = _mm256_set1_ps(1.0f / 6.0f), half = _mm256_set1_ps(0.5f), five = _mm256_set1_ps(5.0f / 6.0f);
  const __m256 sign = _mm256_set1_ps(-0.0f), none = _mm256_setzero_ps();
  __m256 base = SelectLanes(rMax, SelectLanes(gMin, five, sixth),
                            SelectLanes(gMax, SelectLanes(bMin, sixth, half), SelectLanes(rMin, half, five)));
  __m256 numerator = SelectLanes(rMax, SelectLanes(gMin, fromB, fromG),
                                 SelectLanes(gMax, SelectLanes(bMin, fromR, fromB), SelectLanes(rMin, fromG, fromR)));
  __m256 negative = SelectLanes(rMax, SelectLanes(gMin, none, sign),
                                SelectLanes(gMax, SelectLanes(bMin, none, sign), SelectLanes(rMin, none, sign)));
  // a - q is a + (-q) exactly, so the sign is put on the quotient.
  __m256 hue = _mm256_add_ps(base, _mm256_xor_ps(_mm256_div_ps(numerator, d6), negative));
  const __m256 grey = EqualLanes(mx, mn);
  out.h = SelectLanes(grey, _mm256_set1_ps(-1.0f), hue);
  out.s = SelectLanes(grey, none, saturation);
  return out;
}

// The rounded 0..M integers of HSLToRGB's red, green and blue (M 255, or 65535 when wide).
__attribute__((target("avx2"))) inline void HslToRgbLanes(__m256 h, __m256 s, __m256 l, __m256i* r, __m256i* g,
                                                          __m256i* b, bool wide = false) {
  const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(wide ? 65535.0f : 255.0f);
  const __m256 m2 =
      SelectLanes(_mm256_cmp_ps(l, half, _CMP_GT_OQ), _mm256_sub_ps(_mm256_add_ps(s, l), _mm256_mul_ps(s, l)),
                  _mm256_mul_ps(_mm256_add_ps(s, one), l));
  const __m256 h6 = _mm256_mul_ps(_mm256_set1_ps(6.0f), h);
  const __m256i k = _mm256_cvttps_epi32(h6);
  const __m256 f = _mm256_sub_ps(h6, _mm256_cvtepi32_ps(k));
  const __m256 m1 = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), l), m2);
  const __m256 d = _mm256_sub_ps(m2, m1);
  const __m256 down = _mm256_sub_ps(m2, _mm256_mul_ps(f, d)), up = _mm256_add_ps(m1, _mm256_mul_ps(f, d));
  const __m256 k1 = EqualLanes(k, _mm256_set1_epi32(1)), k2 = EqualLanes(k, _mm256_set1_epi32(2)),
               k3 = EqualLanes(k, _mm256_set1_epi32(3)), k4 = EqualLanes(k, _mm256_set1_epi32(4)),
               k5 = EqualLanes(k, _mm256_set1_epi32(5));
  // Sector 0 (and any other) is the default: m2, up, m1.
  __m256 rf = m2, gf = up, bf = m1;
  rf = SelectLanes(k1, down, rf), gf = SelectLanes(k1, m2, gf), bf = SelectLanes(k1, m1, bf);
  rf = SelectLanes(k2, m1, rf), gf = SelectLanes(k2, m2, gf), bf = SelectLanes(k2, up, bf);
  rf = SelectLanes(k3, m1, rf), gf = SelectLanes(k3, down, gf), bf = SelectLanes(k3, m2, bf);
  rf = SelectLanes(k4, up, rf), gf = SelectLanes(k4, m1, gf), bf = SelectLanes(k4, m2, bf);
  rf = SelectLanes(k5, m2, rf), gf = SelectLanes(k5, m1, gf), bf = SelectLanes(k5, down, bf);
  const __m256 flat = _mm256_or_ps(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                   _mm256_cmp_ps(h, _mm256_set1_ps(-1.0f), _CMP_EQ_OQ));
  rf = SelectLanes(flat, l, rf), gf = SelectLanes(flat, l, gf), bf = SelectLanes(flat, l, bf);
  *r = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(rf, top), half));
  *g = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(gf, top), half));
  *b = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(bf, top), half));
}

// The loops that work out much per pixel fall behind the hardware's own prefetching; ask for the
// rows' next lines early (a prefetch past the end of a row does no harm).
__attribute__((target("avx2"))) inline void PrefetchBlendRows(const BYTE* d, const BYTE* s) {
  _mm_prefetch(reinterpret_cast<const char*>(d + 1024), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(s + 1024), _MM_HINT_T0);
}

// Eight 24-bit pixels (the 16-byte loads read 4 bytes past them) as blue, green and red lanes.
__attribute__((target("avx2"))) inline void LoadPixelLanes(const BYTE* p, __m256i* b, __m256i* g, __m256i* r) {
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  const __m256i blue = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1, 3,
                                        -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m256i one = _mm256_set1_epi32(1);
  *b = _mm256_shuffle_epi8(v, blue);
  // Adding per 32-bit lane moves only the low byte of each index; the -1 bytes above it stay.
  *g = _mm256_shuffle_epi8(v, _mm256_add_epi32(blue, one));
  *r = _mm256_shuffle_epi8(v, _mm256_add_epi32(blue, _mm256_add_epi32(one, one)));
}

// Eight pixels back: exactly 24 bytes are written.
__attribute__((target("avx2"))) inline void StorePixelLanes(BYTE* p, __m256i b, __m256i g, __m256i r) {
  const __m256i packed = _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                           9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i bytes = _mm256_shuffle_epi8(packed, squeeze);
  const __m128i high = _mm256_extracti128_si256(bytes, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));  // its last 4 bytes are rewritten
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
  const int last = _mm_cvtsi128_si32(_mm_srli_si128(high, 8));
  std::memcpy(p + 20, &last, 4);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendHslRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  int x = 0;
  for (; x + 10 <= n; x += 8) {
    __m256i db, dg, dr, ob, og, orr;
    PrefetchBlendRows(d + 3 * x, s + 3 * x);
    LoadPixelLanes(d + 3 * x, &db, &dg, &dr);
    LoadPixelLanes(s + 3 * x, &ob, &og, &orr);
    HslLanes base = RgbToHslLanes(dr, dg, db), over = RgbToHslLanes(orr, og, ob);
    __m256i r, g, b;
    if (Mode == BlendHue)
      HslToRgbLanes(over.h, base.s, base.l, &r, &g, &b);
    else if (Mode == BlendSaturation)
      HslToRgbLanes(base.h, over.s, base.l, &r, &g, &b);
    else
      HslToRgbLanes(over.h, over.s, base.l, &r, &g, &b);
    if (a < 255) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixLanes(dr, r, strength), g = MixLanes(dg, g, strength), b = MixLanes(db, b, strength);
    }
    StorePixelLanes(d + 3 * x, b, g, r);
  }
  BlendPixelRowBody<Mode>(d + 3 * x, s + 3 * x, n - x, a);
}

// Int32 lanes as two vectors of doubles (lanes 0-3, 4-7) and back, truncating as a cast does.
__attribute__((target("avx2"))) inline void LanesToDoubles(__m256i v, __m256d* low, __m256d* high) {
  *low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
  *high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}
__attribute__((target("avx2"))) inline __m256i DoublesToLanes(__m256d low, __m256d high) {
  return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
}

// Soft light of one channel of eight pixels with the pixels' integer mean L.
__attribute__((target("avx2"))) inline __m256i SoftLightLanes(__m256i B, __m256i S, __m256i L) {
  const __m256i top = _mm256_set1_epi32(255);
  __m256i D = _mm256_max_epi32(
      _mm256_setzero_si256(),
      _mm256_sub_epi32(B,
                       _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(top, L), _mm256_sub_epi32(top, S)), 10)));
  __m256i E =
      _mm256_min_epi32(top, _mm256_srai_epi32(_mm256_add_epi32(B, _mm256_srai_epi32(_mm256_mullo_epi32(L, S), 7)), 1));
  __m256d s[2], d[2], e[2], r[2];
  LanesToDoubles(S, &s[0], &s[1]);
  LanesToDoubles(D, &d[0], &d[1]);
  LanesToDoubles(E, &e[0], &e[1]);
  for (int k = 0; k < 2; ++k) {
    __m256d t = _mm256_div_pd(s[k], _mm256_set1_pd(255.0));
    r[k] = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), t), d[k]), _mm256_mul_pd(t, e[k]));
  }
  return DoublesToLanes(r[0], r[1]);
}

// 0.3 red + 0.59 green + 0.11 blue of eight pixels, in doubles.
__attribute__((target("avx2"))) inline void LumaLanes(__m256i r, __m256i g, __m256i b, __m256d out[2]) {
  __m256d rd[2], gd[2], bd[2];
  LanesToDoubles(r, &rd[0], &rd[1]);
  LanesToDoubles(g, &gd[0], &gd[1]);
  LanesToDoubles(b, &bd[0], &bd[1]);
  for (int k = 0; k < 2; ++k)
    out[k] = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.3), rd[k]), _mm256_mul_pd(_mm256_set1_pd(0.59), gd[k])),
        _mm256_mul_pd(_mm256_set1_pd(0.11), bd[k]));
}

// Soft light and luminosity of 24-bit rows, eight pixels at a time, with the scalar steps.
template <int Mode>
__attribute__((target("avx2"))) void BlendLightRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  const __m256i top = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 10 <= n; x += 8) {
    __m256i db, dg, dr, ob, og, orr;
    PrefetchBlendRows(d + 3 * x, s + 3 * x);
    LoadPixelLanes(d + 3 * x, &db, &dg, &dr);
    LoadPixelLanes(s + 3 * x, &ob, &og, &orr);
    __m256i r, g, b;
    if (Mode == BlendSoftLight) {
      // The mean of the three (at most 765) divided by 3 as (sum * 43691) >> 17, exact in that range.
      __m256i L = _mm256_srli_epi32(
          _mm256_mullo_epi32(_mm256_add_epi32(db, _mm256_add_epi32(dg, dr)), _mm256_set1_epi32(43691)), 17);
      b = SoftLightLanes(db, ob, L), g = SoftLightLanes(dg, og, L), r = SoftLightLanes(dr, orr, L);
    } else {
      __m256d over[2], base[2];
      LumaLanes(orr, og, ob, over);
      LumaLanes(dr, dg, db, base);
      __m256i delta = DoublesToLanes(_mm256_sub_pd(over[0], base[0]), _mm256_sub_pd(over[1], base[1]));
      b = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(db, delta)));
      g = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(dg, delta)));
      r = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(dr, delta)));
    }
    if (a < 255) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixLanes(dr, r, strength), g = MixLanes(dg, g, strength), b = MixLanes(db, b, strength);
    }
    StorePixelLanes(d + 3 * x, b, g, r);
  }
  BlendPixelRowBody<Mode>(d + 3 * x, s + 3 * x, n - x, a);
}

// 64-bit pixels, colour only, modes whose 16-bit result needs only the two channel values.
#define BLEND_WORD_MODES(X)                                                                                      \
  X(BlendNormal) X(BlendScreen) X(BlendMultiply) X(BlendOverlay) X(BlendDifference) X(BlendDarken) X(BlendLighten) \
  X(BlendHardLight) X(BlendExclusion) X(BlendPinLight) X(BlendLinearLight) X(BlendHardMix) X(BlendSubtract)        \
  X(LinearBurn) X(LinearDodge)

template <int Mode>
BLEND_INLINE void BlendWordRowBody(BYTE* destination, const BYTE* overlay, int n, int a) {
  WORD* __restrict d = reinterpret_cast<WORD*>(destination);
  const WORD* __restrict s = reinterpret_cast<const WORD*>(overlay);
  // One flat run over every word, the alpha words written back as they were, so that the stores
  // stay whole vectors.
  const int words = 4 * n;
  for (int i = 0; i < words; ++i) {
    // No intermediate of these modes passes 2^31 at 16 bits (products are taken unsigned).
    const int B = d[i];
    const int r = ChannelResult<int>(Mode, B, s[i], 0, 0.0, 0, false, k16);
    // These modes give 0..65535, so B + ((r - B) * a >> 16) is (B (65536 - a) + r a) >> 16 in 32 bits.
    const int v = a >= 65535 ? r : int((uint32_t(B) * uint32_t(65536 - a) + uint32_t(r) * uint32_t(a)) >> 16);
    d[i] = WORD((i & 3) == 3 ? B : v);
  }
}

template <int Mode>
void BlendWordRowPortable(BYTE* d, const BYTE* s, int n, int a) {
  BlendWordRowBody<Mode>(d, s, n, a);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendWordRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  BlendWordRowBody<Mode>(d, s, n, a);
}

// Four 64-bit pixels' words widened to int32 (the pixels come out in the order 0, 2, 1, 3 of each
// half; StoreWordLanes puts them back).
__attribute__((target("avx2"))) inline void LoadWordLanes(const BYTE* p, __m256i* r, __m256i* g, __m256i* b,
                                                          __m256i* a) {
  __m256i q[4];
  for (int k = 0; k < 4; ++k)
    q[k] = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)));
  const __m256i t0 = _mm256_unpacklo_epi32(q[0], q[1]), t1 = _mm256_unpackhi_epi32(q[0], q[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(q[2], q[3]), t3 = _mm256_unpackhi_epi32(q[2], q[3]);
  *r = _mm256_unpacklo_epi64(t0, t2), *g = _mm256_unpackhi_epi64(t0, t2);
  *b = _mm256_unpacklo_epi64(t1, t3), *a = _mm256_unpackhi_epi64(t1, t3);
}

__attribute__((target("avx2"))) inline void StoreWordLanes(BYTE* p, __m256i r, __m256i g, __m256i b, __m256i a) {
  const __m256i t0 = _mm256_unpacklo_epi64(r, g), t2 = _mm256_unpackhi_epi64(r, g);
  const __m256i t1 = _mm256_unpacklo_epi64(b, a), t3 = _mm256_unpackhi_epi64(b, a);
  __m256i q[4];
  for (int k = 0; k < 2; ++k) {
    const __m256i x = k ? t2 : t0, y = k ? t3 : t1;
    const __m256i u0 = _mm256_unpacklo_epi32(x, y), u1 = _mm256_unpackhi_epi32(x, y);
    q[2 * k] = _mm256_unpacklo_epi32(u0, u1);
    q[2 * k + 1] = _mm256_unpackhi_epi32(u0, u1);
  }
  for (int k = 0; k < 2; ++k) {
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q[2 * k], q[2 * k + 1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * k), words);
  }
}

// b + ((r - b) * a >> 16) of 16-bit values as (b * (65536 - a) + r * a) >> 16 in 32 bits: the same
// floor, without overflow.
__attribute__((target("avx2"))) inline __m256i MixWordLanes(__m256i from, __m256i to, __m256i strength) {
  const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(65536), strength);
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(from, rest), _mm256_mullo_epi32(to, strength)), 16);
}

// Hue, Saturation and Color of 64-bit colour-only rows, eight pixels at a time.
template <int Mode>
__attribute__((target("avx2"))) void BlendHslWordRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i dr, dg, db, da, orr, og, ob, oa;
    PrefetchBlendRows(d + 8 * x, s + 8 * x);
    LoadWordLanes(d + 8 * x, &dr, &dg, &db, &da);
    LoadWordLanes(s + 8 * x, &orr, &og, &ob, &oa);
    HslLanes base = RgbToHslLanes(dr, dg, db, true), over = RgbToHslLanes(orr, og, ob, true);
    __m256i r, g, b;
    if (Mode == BlendHue)
      HslToRgbLanes(over.h, base.s, base.l, &r, &g, &b, true);
    else if (Mode == BlendSaturation)
      HslToRgbLanes(base.h, over.s, base.l, &r, &g, &b, true);
    else
      HslToRgbLanes(over.h, over.s, base.l, &r, &g, &b, true);
    if (a < 65535) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixWordLanes(dr, r, strength), g = MixWordLanes(dg, g, strength), b = MixWordLanes(db, b, strength);
    }
    StoreWordLanes(d + 8 * x, r, g, b, da);
  }
  for (; x < n; ++x) {
    int64_t bv[4], sv[4];
    Load(reinterpret_cast<const WORD*>(d) + 4 * x, bv, 4);
    Load(reinterpret_cast<const WORD*>(s) + 4 * x, sv, 4);
    ColourModeBlend(bv, sv, 3, a, Mode, nullptr, k16);
    Store(reinterpret_cast<WORD*>(d) + 4 * x, bv, 4);
  }
}

template <int Mode>
void BlendHslWordRowPortable(BYTE* d, const BYTE* s, int n, int a) {
  for (int x = 0; x < n; ++x) {
    int64_t bv[4], sv[4];
    Load(reinterpret_cast<const WORD*>(d) + 4 * x, bv, 4);
    Load(reinterpret_cast<const WORD*>(s) + 4 * x, sv, 4);
    ColourModeBlend(bv, sv, 3, a, Mode, nullptr, k16);
    Store(reinterpret_cast<WORD*>(d) + 4 * x, bv, 4);
  }
}

// 64-bit colour-only rows of the modes whose result needs the whole pixel.
template <int Mode>
BLEND_INLINE void BlendWordPixelRowBody(BYTE* destination, const BYTE* overlay, int n, int a) {
  WORD* __restrict d = reinterpret_cast<WORD*>(destination);
  const WORD* __restrict s = reinterpret_cast<const WORD*>(overlay);
  for (int x = 0; x < n; ++x) {
    int64_t bv[3], sv[3];
    Load(d + 4 * x, bv, 3);
    Load(s + 4 * x, sv, 3);
    ColourModeBlend(bv, sv, 3, a, Mode, nullptr, k16);
    Store(d + 4 * x, bv, 3);
  }
}

template <int Mode>
void BlendWordPixelRowPortable(BYTE* d, const BYTE* s, int n, int a) {
  BlendWordPixelRowBody<Mode>(d, s, n, a);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendWordPixelRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  BlendWordPixelRowBody<Mode>(d, s, n, a);
}

// v / 65535.0 of 16-bit values v without a division: e = v / 65536 is exact, and e + e * (1 / 65535)
// rounds to the very double the division gives, for each of the 65536 values.
__attribute__((target("avx2"))) inline __m256d WordUnitLanes(__m256d v) {
  const __m256d e = _mm256_mul_pd(v, _mm256_set1_pd(1.0 / 65536.0));
  return _mm256_add_pd(e, _mm256_mul_pd(e, _mm256_set1_pd(1.0 / 65535.0)));
}

// 16-bit soft light of one channel of eight pixels (in two halves of doubles), with the pixels'
// real mean Lr, as ChannelResult computes it.
__attribute__((target("avx2"))) inline __m256i SoftLightWordLanes(__m256i B, __m256i S, const __m256d Lr[2]) {
  __m256d bd[2], sd[2], r[2];
  LanesToDoubles(B, &bd[0], &bd[1]);
  LanesToDoubles(S, &sd[0], &sd[1]);
  const __m256d one = _mm256_set1_pd(1.0), top = _mm256_set1_pd(65535.0);
  for (int k = 0; k < 2; ++k) {
    const __m256d s = WordUnitLanes(sd[k]);
    const __m256d b = WordUnitLanes(bd[k]);
    const __m256d darker = _mm256_sub_pd(
        b, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.25), _mm256_sub_pd(one, Lr[k])), _mm256_sub_pd(one, s)));
    const __m256d D = _mm256_round_pd(_mm256_mul_pd(top, _mm256_max_pd(darker, _mm256_setzero_pd())),
                                      _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d lighter = _mm256_add_pd(_mm256_mul_pd(Lr[k], s), _mm256_mul_pd(_mm256_set1_pd(0.5), b));
    const __m256d E =
        _mm256_round_pd(_mm256_mul_pd(top, _mm256_min_pd(lighter, one)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    r[k] = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, s), D), _mm256_mul_pd(s, E));
  }
  return DoublesToLanes(r[0], r[1]);
}

// Soft light of 64-bit colour-only rows, eight pixels at a time.
__attribute__((target("avx2"))) void BlendSoftLightWordRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i dr, dg, db, da, orr, og, ob, oa;
    PrefetchBlendRows(d + 8 * x, s + 8 * x);
    LoadWordLanes(d + 8 * x, &dr, &dg, &db, &da);
    LoadWordLanes(s + 8 * x, &orr, &og, &ob, &oa);
    __m256d Lr[2];
    LanesToDoubles(_mm256_add_epi32(_mm256_add_epi32(dr, dg), db), &Lr[0], &Lr[1]);
    for (__m256d& v : Lr) v = _mm256_div_pd(v, _mm256_set1_pd(3.0 * 65535.0));
    __m256i r = SoftLightWordLanes(dr, orr, Lr), g = SoftLightWordLanes(dg, og, Lr), b = SoftLightWordLanes(db, ob, Lr);
    if (a < 65535) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixWordLanes(dr, r, strength), g = MixWordLanes(dg, g, strength), b = MixWordLanes(db, b, strength);
    }
    StoreWordLanes(d + 8 * x, r, g, b, da);
  }
  BlendWordPixelRowBody<BlendSoftLight>(d + 8 * x, s + 8 * x, n - x, a);
}

// 16-bit Dodge of one channel: S * L stays below 2^32, so its low 32 bits shifted unsigned are the
// scalar's value.
__attribute__((target("avx2"))) inline __m256i DodgeWordLanes(__m256i B, __m256i S, __m256i L) {
  return _mm256_min_epi32(_mm256_set1_epi32(65535),
                          _mm256_add_epi32(B, _mm256_srli_epi32(_mm256_mullo_epi32(S, L), 15)));
}

// 16-bit Burn of one channel: B - (M - S) (1 - Lr) in doubles, truncated, at least 0.
__attribute__((target("avx2"))) inline __m256i BurnWordLanes(__m256i B, __m256i S, const __m256d rest[2]) {
  __m256d bd[2], sd[2], out[2];
  LanesToDoubles(B, &bd[0], &bd[1]);
  LanesToDoubles(_mm256_sub_epi32(_mm256_set1_epi32(65535), S), &sd[0], &sd[1]);
  for (int k = 0; k < 2; ++k) out[k] = _mm256_sub_pd(bd[k], _mm256_mul_pd(sd[k], rest[k]));
  return _mm256_max_epi32(_mm256_setzero_si256(), DoublesToLanes(out[0], out[1]));
}

// The integer luminance (306 r + 601 g + 117 b + 512) >> 10 of 16-bit channels (below 2^31).
__attribute__((target("avx2"))) inline __m256i LumaIntLanes(__m256i R, __m256i G, __m256i B) {
  const __m256i sum = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(R, _mm256_set1_epi32(306)), _mm256_mullo_epi32(G, _mm256_set1_epi32(601))),
      _mm256_add_epi32(_mm256_mullo_epi32(B, _mm256_set1_epi32(117)), _mm256_set1_epi32(512)));
  return _mm256_srai_epi32(sum, 10);
}

// Dodge, Burn, Luminosity, Darker and Lighter Color of 64-bit colour-only rows, eight pixels at a
// time, with the scalar steps (the 16-bit mean, real mean and luminances as ColourModeBlend takes them).
template <int Mode>
__attribute__((target("avx2"))) void BlendWordPixelLanesRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  const __m256i top = _mm256_set1_epi32(65535), zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i dr, dg, db, da, orr, og, ob, oa;
    PrefetchBlendRows(d + 8 * x, s + 8 * x);
    LoadWordLanes(d + 8 * x, &dr, &dg, &db, &da);
    LoadWordLanes(s + 8 * x, &orr, &og, &ob, &oa);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(dr, dg), db);
    __m256i r, g, b;
    if (Mode == BlendDodge) {
      // The sum (below 2^18) over 3 in floats, truncated, is the integer mean exactly.
      const __m256i L = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(3.0f)));
      r = DodgeWordLanes(dr, orr, L), g = DodgeWordLanes(dg, og, L), b = DodgeWordLanes(db, ob, L);
    } else if (Mode == BlendBurn) {
      __m256d rest[2];
      LanesToDoubles(sum, &rest[0], &rest[1]);
      for (__m256d& v : rest) v = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_div_pd(v, _mm256_set1_pd(3.0 * 65535.0)));
      r = BurnWordLanes(dr, orr, rest), g = BurnWordLanes(dg, og, rest), b = BurnWordLanes(db, ob, rest);
    } else if (Mode == BlendLuminosity) {
      __m256d over[2], base[2];
      LumaLanes(orr, og, ob, over);
      LumaLanes(dr, dg, db, base);
      const __m256i delta = DoublesToLanes(_mm256_sub_pd(over[0], base[0]), _mm256_sub_pd(over[1], base[1]));
      r = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(dr, delta)));
      g = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(dg, delta)));
      b = _mm256_min_epi32(top, _mm256_max_epi32(zero, _mm256_add_epi32(db, delta)));
    } else {
      const __m256i ys = LumaIntLanes(orr, og, ob), yb = LumaIntLanes(dr, dg, db);
      const __m256i takeS = Mode == BlendDarkerColor ? _mm256_cmpgt_epi32(yb, ys) : _mm256_cmpgt_epi32(ys, yb);
      r = _mm256_blendv_epi8(dr, orr, takeS), g = _mm256_blendv_epi8(dg, og, takeS), b = _mm256_blendv_epi8(db, ob, takeS);
    }
    if (a < 65535) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixWordLanes(dr, r, strength), g = MixWordLanes(dg, g, strength), b = MixWordLanes(db, b, strength);
    }
    StoreWordLanes(d + 8 * x, r, g, b, da);
  }
  BlendWordPixelRowBody<Mode>(d + 8 * x, s + 8 * x, n - x, a);
}

// 16-bit Vivid Light or Divide of one channel of eight pixels: every branch's float steps worked
// out (the divisions of lanes a branch does not take are dropped), then chosen as ChannelResult does.
template <int Mode>
__attribute__((target("avx2"))) inline __m256i DivisionWordLanes(__m256i B, __m256i S) {
  const __m256 Bf = _mm256_cvtepi32_ps(B), Sf = _mm256_cvtepi32_ps(S), top = _mm256_set1_ps(65535.0f);
  const __m256i zero = _mm256_setzero_si256(), topI = _mm256_set1_epi32(65535);
  if (Mode == BlendVividLight) {
    const __m256 low = _mm256_sub_ps(
        top, _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(topI, S)), _mm256_set1_ps(65536.0f)),
                           _mm256_add_ps(Bf, Bf)));
    const __m256i den = _mm256_sub_epi32(topI, _mm256_slli_epi32(_mm256_sub_epi32(B, _mm256_set1_epi32(32768)), 1));
    const __m256 high = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(65536.0f), Sf), _mm256_cvtepi32_ps(den));
    const __m256i isLow = _mm256_cmpgt_epi32(_mm256_set1_epi32(32768), B);
    __m256 v = _mm256_blendv_ps(high, low, _mm256_castsi256_ps(isLow));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), top);
    __m256i r = _mm256_cvttps_epi32(v);
    r = _mm256_blendv_epi8(r, zero, _mm256_cmpeq_epi32(B, zero));
    return _mm256_blendv_epi8(r, topI, _mm256_cmpeq_epi32(B, topI));
  }
  const __m256 q = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(65791.0f), Bf),
                                 _mm256_cvtepi32_ps(_mm256_add_epi32(S, _mm256_set1_epi32(255))));
  const __m256i r = _mm256_cvttps_epi32(_mm256_min_ps(top, q));
  const __m256i taken = _mm256_and_si256(_mm256_cmpgt_epi32(B, zero), _mm256_cmpgt_epi32(S, B));
  return _mm256_blendv_epi8(topI, r, taken);
}

template <int Mode>
__attribute__((target("avx2"))) void BlendDivisionWordRowAvx2(BYTE* d, const BYTE* s, int n, int a) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i dr, dg, db, da, orr, og, ob, oa;
    PrefetchBlendRows(d + 8 * x, s + 8 * x);
    LoadWordLanes(d + 8 * x, &dr, &dg, &db, &da);
    LoadWordLanes(s + 8 * x, &orr, &og, &ob, &oa);
    __m256i r = DivisionWordLanes<Mode>(dr, orr), g = DivisionWordLanes<Mode>(dg, og),
            b = DivisionWordLanes<Mode>(db, ob);
    if (a < 65535) {
      const __m256i strength = _mm256_set1_epi32(a);
      r = MixWordLanes(dr, r, strength), g = MixWordLanes(dg, g, strength), b = MixWordLanes(db, b, strength);
    }
    StoreWordLanes(d + 8 * x, r, g, b, da);
  }
  BlendWordRowBody<Mode>(d + 8 * x, s + 8 * x, n - x, a);
}

// Dissolve over a row of 24-bit pixels or 64-bit ones (colour only): a pixel takes the overlay
// where its draw of the thread's random sequence falls under the threshold. The draws are made in
// blocks, in the order the per-pixel loop makes them, so the pattern is the same.
template <int Bytes>
void BlendDissolveRow(BYTE* d, const BYTE* s, int n, int threshold) {
  constexpr int kBlock = 512;
  int values[kBlock];
  // Per byte (24-bit) or per pixel (64-bit): the bits kept of the destination. The selection is
  // made without branches, which the random draws would mispredict.
  BYTE keepBytes[Bytes == 3 ? 3 * kBlock : 1];
  uint64_t keepPixels[Bytes == 8 ? kBlock : 1];
  for (int first = 0; first < n; first += kBlock) {
    const int count = std::min(kBlock, n - first);
    crt_rand_fill(values, count);
    if (threshold < 0) continue;  // nothing is taken; the draws are made all the same
    const uint16_t limit = uint16_t(threshold);
    BYTE* p = d + size_t(first) * Bytes;
    const BYTE* q = s + size_t(first) * Bytes;
    if constexpr (Bytes == 8) {
      // The alpha word is the top 16 bits of the little-endian pixel.
      for (int x = 0; x < count; ++x) {
        const uint64_t take = uint64_t(0) - uint64_t(uint16_t(uint16_t(values[x]) % 100) <= limit);
        keepPixels[x] = ~(take & 0x0000FFFFFFFFFFFFull);
      }
      for (int x = 0; x < count; ++x) {
        uint64_t dv, sv;
        std::memcpy(&dv, p + 8 * x, 8);
        std::memcpy(&sv, q + 8 * x, 8);
        dv = (dv & keepPixels[x]) | (sv & ~keepPixels[x]);
        std::memcpy(p + 8 * x, &dv, 8);
      }
    } else {
      for (int x = 0; x < count; ++x) {
        const BYTE keep = BYTE(uint16_t(uint16_t(values[x]) % 100) <= limit) - 1;
        keepBytes[3 * x] = keepBytes[3 * x + 1] = keepBytes[3 * x + 2] = keep;
      }
      for (int i = 0; i < 3 * count; ++i) p[i] = BYTE((p[i] & keepBytes[i]) | (q[i] & ~keepBytes[i]));
    }
  }
}

}  // namespace

void SetBlendRowsSpecialised(bool specialised) { g_blendRowsSpecialised = specialised; }

BlendChannelRowFn GetBlendChannelRow(int mode, bool avx2) {
  switch (mode) {
#define BLEND_CHANNEL_CASE(M) \
  case M: return avx2 ? &BlendChannelRowAvx2<M> : &BlendChannelRowPortable<M>;
    BLEND_CHANNEL_MODES(BLEND_CHANNEL_CASE)
#undef BLEND_CHANNEL_CASE
    default: return nullptr;
  }
}

BlendChannelRowFn GetBlendWordRow(int mode, bool avx2) {
  switch (mode) {
#define BLEND_WORD_CASE(M) \
  case M: return avx2 ? &BlendWordRowAvx2<M> : &BlendWordRowPortable<M>;
    BLEND_WORD_MODES(BLEND_WORD_CASE)
#undef BLEND_WORD_CASE
#define BLEND_WORD_PIXEL_CASE(M) \
  case M: return avx2 ? &BlendWordPixelLanesRowAvx2<M> : &BlendWordPixelRowPortable<M>;
    BLEND_WORD_PIXEL_CASE(BlendDodge)
    BLEND_WORD_PIXEL_CASE(BlendBurn)
    BLEND_WORD_PIXEL_CASE(BlendLuminosity)
    BLEND_WORD_PIXEL_CASE(BlendDarkerColor)
    BLEND_WORD_PIXEL_CASE(BlendLighterColor)
#undef BLEND_WORD_PIXEL_CASE
    case BlendScreenOverlay:
      return avx2 ? &BlendWordPixelRowAvx2<BlendScreenOverlay> : &BlendWordPixelRowPortable<BlendScreenOverlay>;
    case BlendSoftLight: return avx2 ? &BlendSoftLightWordRowAvx2 : &BlendWordPixelRowPortable<BlendSoftLight>;
    case BlendVividLight:
      return avx2 ? &BlendDivisionWordRowAvx2<BlendVividLight> : &BlendWordRowPortable<BlendVividLight>;
    case BlendDivide: return avx2 ? &BlendDivisionWordRowAvx2<BlendDivide> : &BlendWordRowPortable<BlendDivide>;
    case BlendHue: return avx2 ? &BlendHslWordRowAvx2<BlendHue> : &BlendHslWordRowPortable<BlendHue>;
    case BlendSaturation:
      return avx2 ? &BlendHslWordRowAvx2<BlendSaturation> : &BlendHslWordRowPortable<BlendSaturation>;
    case BlendColor: return avx2 ? &BlendHslWordRowAvx2<BlendColor> : &BlendHslWordRowPortable<BlendColor>;
    default: return nullptr;
  }
}

BlendChannelRowFn GetBlendPixelRow(int mode, bool avx2) {
  switch (mode) {
#define BLEND_PIXEL_CASE(M) \
  case M: return avx2 ? &BlendPixelRowAvx2<M> : &BlendPixelRowPortable<M>;
    BLEND_PIXEL_MODES(BLEND_PIXEL_CASE)
#undef BLEND_PIXEL_CASE
    case BlendSoftLight: return avx2 ? &BlendLightRowAvx2<BlendSoftLight> : &BlendPixelRowPortable<BlendSoftLight>;
    case BlendLuminosity: return avx2 ? &BlendLightRowAvx2<BlendLuminosity> : &BlendPixelRowPortable<BlendLuminosity>;
    case BlendHue: return avx2 ? &BlendHslRowAvx2<BlendHue> : &BlendPixelRowPortable<BlendHue>;
    case BlendSaturation: return avx2 ? &BlendHslRowAvx2<BlendSaturation> : &BlendPixelRowPortable<BlendSaturation>;
    case BlendColor: return avx2 ? &BlendHslRowAvx2<BlendColor> : &BlendPixelRowPortable<BlendColor>;
    default: return nullptr;
  }
}

namespace {

}  // namespace

const char* GetBlendModeName(int32_t mode) {
  static const char* const kNames[] = {"Normal",     "Screen",     "Multiply",     "Dodge",        "Burn",
                                       "Overlay",    "Difference", "Darken",       "Lighten",      "HardLight",
                                       "SoftLight",  "Hue",        "Saturation",   "Color",        "Luminosity",
                                       "Dissolve",   "Exclusion",  "VividLight",   "PinLight",     "LinearLight",
                                       "HardMix",    "Subtract",   "Divide",       "DarkerColor",  "LighterColor"};
  if (mode >= 0 && mode <= 24) return kNames[mode];
  if (mode == 27) return "ScreenOverlay";
  if (mode == 28) return "DiffNoMask";
  return nullptr;
}

void RGBToHSL8(int r, int g, int b, float* h, float* s, float* l) { RGBToHSL(r, g, b, 255.0f, h, s, l, false); }
void RGBToHSL16(int r, int g, int b, float* h, float* s, float* l) { RGBToHSL(r, g, b, 65535.0f, h, s, l, true); }

void HSLToRGB8(float h, float s, float l, BYTE* r, BYTE* g, BYTE* b) {
  float out[3];
  HSLToRGB(h, s, l, 255.0f, out);
  *r = BYTE(out[0]);
  *g = BYTE(out[1]);
  *b = BYTE(out[2]);
}

void HSLToRGB16(float h, float s, float l, WORD* r, WORD* g, WORD* b) {
  float out[3];
  HSLToRGB(h, s, l, 65535.0f, out);
  *r = WORD(out[0]);
  *g = WORD(out[1]);
  *b = WORD(out[2]);
}

void BlendPixel24(BYTE* destination, const BYTE* overlay, int strength, int32_t mode) {
  int64_t b[3], s[3];
  Load(destination, b, 3);
  Load(overlay, s, 3);
  ColourModeBlend(b, s, 3, strength, mode, nullptr, k8);
  Store(destination, b, 3);
}

void BlendPixel64(WORD* destination, const WORD* overlay, int strength, int32_t mode, int32_t alphaMode) {
  int64_t b[4], s[4];
  Load(destination, b, 4);
  Load(overlay, s, 4);
  if (mode == BlendNormal)
    NormalBlend(b, s, 4, strength, alphaMode, k16);
  else
    CompositeModeBlend(b, s, strength, mode, alphaMode, nullptr, k16);
  Store(destination, b, 4);
}

bool BlendWithMasks(const CDIBHandle& dst, const CDIBHandle& dstMask, const CDIBHandle& ovl, const CDIBHandle& ovlMask,
                    const BlendSettings* settings, DIBProgressCallback progress, void* data) {
  if (dst.IsNull() || ovl.IsNull() || !settings) return false;
  const int bits = dst->GetBitCount();
  if (bits != ovl->GetBitCount()) return false;
  const bool wide = IsWideImage(dst.Get());
  for (const CDIBHandle* m : {&dstMask, &ovlMask}) {
    if (m->IsNull()) continue;
    int mb = (*m)->GetBitCount();
    if (mb != 8 && mb != 16) return false;
    if ((mb == 16) != wide) return false;
  }
  if (!dstMask.IsNull() && !ovlMask.IsNull() && dstMask->GetBitCount() != ovlMask->GetBitCount()) return false;
  if (!dstMask.IsNull() && (dstMask->GetWidth() != dst->GetWidth() || dstMask->GetHeight() != dst->GetHeight()))
    return false;
  if (!ovlMask.IsNull() && (ovlMask->GetWidth() != ovl->GetWidth() || ovlMask->GetHeight() != ovl->GetHeight()))
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) return false;

  const Depth& depth = (bits == 16 || bits == 64) ? k16 : k8;
  const int64_t M = depth.M;
  const int64_t opacityM = int64_t(std::floor(double(settings->opacity) * double(M) / 100.0));
  const double opacityF = double(opacityM) / double(M);
  const int mode = settings->blendMode;
  const int alphaMode = settings->alphaMode;
  if (mode == BlendDissolve) crt_srand(1);

  const int H = dst->GetHeight(), W = dst->GetWidth();
  const int w = ovl->GetWidth(), h = ovl->GetHeight();
  int left = std::max(0, settings->x), right = std::min(W, settings->x + w);
  int top = std::max(0, H - settings->y - h), bottom = std::min(H, H - settings->y);
  if (settings->clip) {
    left = std::max(left, int(settings->clip->left));
    right = std::min(right, int(settings->clip->right));
    top = std::max(top, H - int(settings->clip->bottom));
    bottom = std::min(bottom, H - int(settings->clip->top));
  }
  if (left >= right || top >= bottom) return true;
  const int rowShift = H - settings->y - h;  // destination row i reads overlay row i - rowShift
  const int colShift = settings->x;
  const bool hasD = !dstMask.IsNull(), hasO = !ovlMask.IsNull();
  const int bpp = bits / 8;

  // D: plain copy of whole pixel runs.
  if (!hasD && !hasO && settings->opacity == 100 && mode == BlendNormal && alphaMode != Composite && bits >= 8) {
#pragma omp parallel for schedule(static)
    for (int i = top; i < bottom; ++i)
      std::memcpy(dst->GetScanLine(i) + size_t(left) * bpp, ovl->GetScanLine(i - rowShift) + size_t(left - colShift) * bpp,
                  size_t(right - left) * bpp);
    return true;
  }

  // E: masked copy.
  if (settings->opacity == 100 && mode == BlendNormal && !hasD && hasO && bits >= 8) {
#pragma omp parallel for schedule(static)
    for (int i = top; i < bottom; ++i) {
      BYTE* drow = dst->GetScanLine(i);
      const BYTE* orow = ovl->GetScanLine(i - rowShift);
      const BYTE* mrow = ovlMask->GetScanLine(i - rowShift);
      for (int j = left; j < right; ++j) {
        int oj = j - colShift;
        int64_t b[4], s[4];
        if (bits == 24 || bits == 32) {
          int m = mrow[oj];
          if (!m) continue;
          int n = bits / 8;
          Load(drow + j * n, b, n);
          Load(orow + oj * n, s, n);
          NormalBlend(b, s, n, m, alphaMode, k8);
          Store(drow + j * n, b, n);
        } else if (bits == 8) {
          int m = mrow[oj];
          if (!m) continue;
          int B = drow[j], S = orow[oj];
          drow[j] = BYTE(B + int(std::rint(float(S - B) * float(m) / 255.0f)));
        } else if (bits == 16) {
          int64_t m = reinterpret_cast<const WORD*>(mrow)[oj];
          if (!m) continue;
          WORD* d = reinterpret_cast<WORD*>(drow) + j;
          *d = WORD(Mix(*d, reinterpret_cast<const WORD*>(orow)[oj], m, k16));
        } else {
          int64_t m = reinterpret_cast<const WORD*>(mrow)[oj];
          WORD* d = reinterpret_cast<WORD*>(drow) + j * 4;
          const WORD* so = reinterpret_cast<const WORD*>(orow) + oj * 4;
          if (alphaMode != ColorOnly) {
            Load(d, b, 4);
            Load(so, s, 4);
            NormalBlend(b, s, 4, m, alphaMode, k16);
            Store(d, b, 4);
          } else if (m == 65535) {
            std::memcpy(d, so, 8);
          } else {
            for (int k = 0; k < 3; ++k) d[k] = WORD(Mix(d[k], so[k], m, k16));
          }
        }
      }
    }
    return true;
  }

  // F: the general loop, one row at a time through a loop made for the format and the mode.
  std::atomic<bool> ok{true};
  const int rowCount = bottom - top;
  BlendRowJob job{};
  job.left = left;
  job.right = right;
  job.colShift = colShift;
  job.opacityM = opacityM;
  job.opacityF = opacityF;
  job.mode = mode;
  job.alphaMode = alphaMode;
  job.hasD = hasD;
  job.hasO = hasO;
  job.weight = settings->overlayWeight;
  const bool specialised = g_blendRowsSpecialised.load(std::memory_order_relaxed);
  const bool wholeRows = specialised && !PixelsOverlap(dst.Get(), ovl.Get());
  // 24-bit without masks: modes that need nothing but the two channel values run over whole rows of bytes.
  BlendChannelRowFn channelRow = nullptr, pixelRow = nullptr;
  if (bits == 24 && !hasD && !hasO && wholeRows) {
    channelRow = GetBlendChannelRow(mode, PixelKernelsUseAvx2());
    pixelRow = GetBlendPixelRow(mode, PixelKernelsUseAvx2());
  } else if (bits == 64 && !hasD && !hasO && alphaMode == ColorOnly && wholeRows) {
    pixelRow = GetBlendWordRow(mode, PixelKernelsUseAvx2());
  }
  // Dissolve without masks: every pixel of the run draws once, in order.
  void (*dissolveRow)(BYTE*, const BYTE*, int, int) = nullptr;
  if (mode == BlendDissolve && !hasD && !hasO && wholeRows) {
    if (bits == 24) dissolveRow = &BlendDissolveRow<3>;
    if (bits == 64 && alphaMode == ColorOnly) dissolveRow = &BlendDissolveRow<8>;
  }
  const int dissolveThreshold = int((opacityM * 100) / M - 1);
  BlendRowFn rowFn = SelectBlendRow(bits, mode, specialised);
  if (!rowFn) return false;
  // Modes with a division per channel look their result up in a table of every pair, made once
  // per blend by the same row.
  std::vector<BYTE> channelTable;
  if (channelRow && opacityM > 0 && (mode == BlendVividLight || mode == BlendDivide)) {
    channelTable.resize(65536);
    std::vector<BYTE> overlayValues(65536);
    for (size_t v = 0; v < 65536; ++v) {
      channelTable[v] = BYTE(v >> 8);
      overlayValues[v] = BYTE(v);
    }
    channelRow(channelTable.data(), overlayValues.data(), 65536, int(opacityM));
  }
  const BYTE* const table = channelTable.empty() ? nullptr : channelTable.data();
#pragma omp parallel for schedule(static) firstprivate(job)
  for (int i = top; i < bottom; ++i) {
    if (!ok.load(std::memory_order_relaxed)) continue;
    BYTE* drow = dst->GetScanLine(i);
    const BYTE* orow = ovl->GetScanLine(i - rowShift);
    if (dissolveRow) {
      if (opacityM > 0)
        dissolveRow(drow + size_t(left) * bpp, orow + size_t(left - colShift) * bpp, right - left, dissolveThreshold);
    } else if (table) {
      BYTE* d = drow + size_t(left) * 3;
      const BYTE* o = orow + size_t(left - colShift) * 3;
      const int n = (right - left) * 3;
      for (int k = 0; k < n; ++k) d[k] = table[size_t(d[k]) << 8 | o[k]];
    } else if (channelRow) {
      if (opacityM > 0)
        channelRow(drow + size_t(left) * 3, orow + size_t(left - colShift) * 3, (right - left) * 3, int(opacityM));
    } else if (pixelRow) {
      if (opacityM > 0)
        pixelRow(drow + size_t(left) * bpp, orow + size_t(left - colShift) * bpp, right - left, int(opacityM));
    } else {
      job.drow = drow;
      job.orow = orow;
      job.dm = hasD ? dstMask->GetScanLine(i) : nullptr;
      job.om = hasO ? ovlMask->GetScanLine(i - rowShift) : nullptr;
      rowFn(job);
    }
    if (i % 10 == 0 && progress && data && omp_get_thread_num() == 0 && progress(data, i, rowCount) == 0) ok = false;
  }
  return ok;
}

CDIBHandle BlendDIBsWithMask(const CDIBHandle& base, const CDIBHandle& baseMask, const CDIBHandle& overlay,
                             const CDIBHandle& overlayMask, const BlendSettings* settings, DIBProgressCallback progress,
                             void* data) {
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  CDIBHandle copy;
  if (factory && !base.IsNull()) factory->CopyDIB(copy, base);
  if (copy.IsNull() || overlay.IsNull()) return CDIBHandle();
  CDIBHandle ovl = overlay;
  if (ovl->GetFormat() != copy->GetFormat()) {
    ovl = ConvertDIBFormat(overlay, copy->GetFormat());
    if (ovl.IsNull()) return CDIBHandle();
  }
  CDIBHandle om = overlayMask, bm = baseMask;
  if (ovl->IsHighBitDepth() && !om.IsNull() && om->GetBitCount() != 16) {
    om = ConvertDIBFormat(overlayMask, DIB_FORMAT_GREY16, progress, data);
    if (om.IsNull()) return CDIBHandle();
  }
  if (copy->IsHighBitDepth() && !bm.IsNull() && bm->GetBitCount() != 16) {
    bm = ConvertDIBFormat(baseMask, DIB_FORMAT_GREY16, progress, data);
    if (bm.IsNull()) return CDIBHandle();
  }
  if (!BlendWithMasks(copy, bm, ovl, om, settings, progress, data)) return CDIBHandle();
  return copy;
}

bool BlendDIBIntoWithMask(const CDIBHandle& destination, const CDIBHandle& destinationMask, const CDIBHandle& overlay,
                          const CDIBHandle& overlayMask, const BlendSettings* settings, DIBProgressCallback progress,
                          void* data) {
  if (destination.IsNull() || overlay.IsNull()) return false;
  CDIBHandle ovl = overlay;
  if (ovl->GetFormat() != destination->GetFormat()) {
    ovl = ConvertDIBFormat(overlay, destination->GetFormat(), progress, data);
    if (ovl.IsNull()) return false;
  }
  return BlendWithMasks(destination, destinationMask, ovl, overlayMask, settings, nullptr, nullptr);
}
