// The CPU kernels that stand in for the program's compiled pixel shaders, and the shader
// descriptor they are found by. Every kernel works on straight (unpremultiplied) colour and
// stores premultiplied colour, as the shaders do with their premultiplied input.
#include <cmath>
#include <cstdlib>
#include <immintrin.h>
#include <memory>
#include <mutex>
#include <vector>

#include "CustomEffect.h"

namespace d2dsw {
namespace {

inline float ShaderConstant(const uint8_t* constants, int index) {
  float v;
  memcpy(&v, constants + 4 * index, 4);
  return v;
}

// Clamping without branches (the pixels are random to the branch predictor); NaN gives 0.
inline float KernelClamp01(float v) {
  return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_setzero_ps()), _mm_set_ss(1.0f)));
}

// Four pixels' values of one channel. The operators are the scalar ones lane by lane, in the same
// order, so a kernel written once over `auto` gives the same bits on lanes as on single floats.
struct KernelLanes {
  __m128 v;
};
inline KernelLanes KernelBroadcast(float a) { return KernelLanes{_mm_set1_ps(a)}; }
inline KernelLanes operator+(KernelLanes a, KernelLanes b) { return KernelLanes{_mm_add_ps(a.v, b.v)}; }
inline KernelLanes operator-(KernelLanes a, KernelLanes b) { return KernelLanes{_mm_sub_ps(a.v, b.v)}; }
inline KernelLanes operator*(KernelLanes a, KernelLanes b) { return KernelLanes{_mm_mul_ps(a.v, b.v)}; }
inline KernelLanes operator+(KernelLanes a, float b) { return a + KernelBroadcast(b); }
inline KernelLanes operator-(KernelLanes a, float b) { return a - KernelBroadcast(b); }
inline KernelLanes operator*(KernelLanes a, float b) { return a * KernelBroadcast(b); }
inline KernelLanes operator*(float a, KernelLanes b) { return KernelBroadcast(a) * b; }
inline KernelLanes& operator+=(KernelLanes& a, KernelLanes b) { return a = a + b; }
inline KernelLanes& operator+=(KernelLanes& a, float b) { return a = a + b; }
inline KernelLanes& operator*=(KernelLanes& a, float b) { return a = a * b; }
inline KernelLanes KernelClamp01(KernelLanes a) {
  return KernelLanes{_mm_min_ps(_mm_max_ps(a.v, _mm_setzero_ps()), _mm_set1_ps(1.0f))};
}

// Four premultiplied pixels to straight planes: alpha clamped, a transparent pixel black.
inline void KernelUnpremultiply4(const float* s, KernelLanes& r, KernelLanes& g, KernelLanes& b, KernelLanes& a) {
  __m128 p0 = _mm_loadu_ps(s), p1 = _mm_loadu_ps(s + 4), p2 = _mm_loadu_ps(s + 8), p3 = _mm_loadu_ps(s + 12);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  a = KernelClamp01(KernelLanes{p3});
  const __m128 inverse = _mm_and_ps(_mm_cmpgt_ps(a.v, _mm_setzero_ps()), _mm_div_ps(_mm_set1_ps(1.0f), a.v));
  b.v = _mm_mul_ps(p0, inverse);
  g.v = _mm_mul_ps(p1, inverse);
  r.v = _mm_mul_ps(p2, inverse);
}
// Straight planes, clamped and times alpha, back to four premultiplied pixels.
inline void KernelPremultiply4(KernelLanes r, KernelLanes g, KernelLanes b, KernelLanes a, float* d) {
  __m128 p0 = (KernelClamp01(b) * a).v, p1 = (KernelClamp01(g) * a).v, p2 = (KernelClamp01(r) * a).v, p3 = a.v;
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  _mm_storeu_ps(d, p0);
  _mm_storeu_ps(d + 4, p1);
  _mm_storeu_ps(d + 8, p2);
  _mm_storeu_ps(d + 12, p3);
}

// Calls fn(x, r, g, b) on the straight colour of each pixel (r, g, b adjusted in place); transparent
// pixels stay transparent. The row goes through planes of its own in blocks, so that the loops
// before and after fn vectorise.
template <class Fn>
inline void ShadeStraight(const PixelShaderRow& row, Fn fn) {
  constexpr int kBlock = 256;
  alignas(32) float rs[kBlock], gs[kBlock], bs[kBlock], as[kBlock];
  for (int start = 0; start < row.count; start += kBlock) {
    const int n = std::min(kBlock, row.count - start);
    const float* s = row.in + 4 * start;
    float* d = row.out + 4 * start;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      KernelLanes r, g, b, a;
      KernelUnpremultiply4(s + 4 * i, r, g, b, a);
      _mm_store_ps(rs + i, r.v);
      _mm_store_ps(gs + i, g.v);
      _mm_store_ps(bs + i, b.v);
      _mm_store_ps(as + i, a.v);
    }
    for (; i < n; ++i) {
      const float a = KernelClamp01(s[4 * i + 3]);
      // A transparent pixel has no colour: it is shaded as black and stored times 0.
      const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
      bs[i] = s[4 * i] * inverse;
      gs[i] = s[4 * i + 1] * inverse;
      rs[i] = s[4 * i + 2] * inverse;
      as[i] = a;
    }
    for (i = 0; i < n; ++i) fn(row.x + start + i, rs[i], gs[i], bs[i]);
    for (i = 0; i + 4 <= n; i += 4)
      KernelPremultiply4(KernelLanes{_mm_load_ps(rs + i)}, KernelLanes{_mm_load_ps(gs + i)},
                         KernelLanes{_mm_load_ps(bs + i)}, KernelLanes{_mm_load_ps(as + i)}, d + 4 * i);
    for (; i < n; ++i) {
      const float a = as[i];
      d[4 * i] = KernelClamp01(bs[i]) * a;
      d[4 * i + 1] = KernelClamp01(gs[i]) * a;
      d[4 * i + 2] = KernelClamp01(rs[i]) * a;
      d[4 * i + 3] = a;
    }
  }
}

// The same for a colour adjustment that does not depend on the position, written once over
// `auto` (KernelLanes four pixels at a time, float for the rest of the row).
template <class Fn>
inline void ShadeStraightLanes(const PixelShaderRow& row, Fn fn) {
  int i = 0;
  for (; i + 4 <= row.count; i += 4) {
    KernelLanes r, g, b, a;
    KernelUnpremultiply4(row.in + 4 * i, r, g, b, a);
    fn(r, g, b);
    KernelPremultiply4(r, g, b, a, row.out + 4 * i);
  }
  for (; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    float* d = row.out + 4 * i;
    const float a = KernelClamp01(s[3]);
    const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
    float b = s[0] * inverse, g = s[1] * inverse, r = s[2] * inverse;
    fn(r, g, b);
    d[0] = KernelClamp01(b) * a;
    d[1] = KernelClamp01(g) * a;
    d[2] = KernelClamp01(r) * a;
    d[3] = a;
  }
}

// Offsets per channel: Red, Green, Blue in [-1, 1].
void ShadeRGB(const PixelShaderRow& row) {
  const float dr = ShaderConstant(row.constants, 0), dg = ShaderConstant(row.constants, 1),
              db = ShaderConstant(row.constants, 2);
  ShadeStraightLanes(row, [&](auto& r, auto& g, auto& b) {
    r += dr;
    g += dg;
    b += db;
  });
}

// Grey from channel weights plus brightness, mixed over the picture by the opacity (a negative
// opacity, the value at creation, is the full effect).
void ShadeBlackAndWhite(const PixelShaderRow& row) {
  const float wr = ShaderConstant(row.constants, 0), wg = ShaderConstant(row.constants, 1),
              wb = ShaderConstant(row.constants, 2), brightness = ShaderConstant(row.constants, 3),
              opacity = ShaderConstant(row.constants, 4);
  const float amount = opacity < 0.0f ? 1.0f : KernelClamp01(opacity);
  ShadeStraightLanes(row, [&](auto& r, auto& g, auto& b) {
    const auto grey = KernelClamp01(wr * r + wg * g + wb * b + brightness);
    r += (grey - r) * amount;
    g += (grey - g) * amount;
    b += (grey - b) * amount;
  });
}

// Exposure in stops (the colour times 2^exposure), then contrast about mid grey (times 1 + contrast).
void ShadeExposure(const PixelShaderRow& row) {
  const float gain = std::exp2(ShaderConstant(row.constants, 0));
  const float contrast = 1.0f + ShaderConstant(row.constants, 1);
  auto tone = [&](auto c) { return (KernelClamp01(c * gain) - 0.5f) * contrast + 0.5f; };
  ShadeStraightLanes(row, [&](auto& r, auto& g, auto& b) {
    r = tone(r);
    g = tone(g);
    b = tone(b);
  });
}

// a where the mask is set, else b.
inline __m128 KernelSelect4(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Gains per channel: red, green, blue.
void ShadeWhiteBalance(const PixelShaderRow& row) {
  const float kr = ShaderConstant(row.constants, 0), kg = ShaderConstant(row.constants, 1),
              kb = ShaderConstant(row.constants, 2);
  ShadeStraightLanes(row, [&](auto& r, auto& g, auto& b) {
    r *= kr;
    g *= kg;
    b *= kb;
  });
}

// Unsharp mask: the picture pushed away from its blurred copy (input 1). The difference counts
// fully from the threshold (in luma) up and fades in linearly below it; the amount is Strength
// times 1 + Detail / 100. Radius is the blur's and not read here.
// Input `index` of the row's pixels as one run, when all of them lie in what was rendered of it.
const float* KernelInputRun(const PixelShaderRow& row, UINT32 index) {
  const ShaderRowState* state = static_cast<const ShaderRowState*>(row.state);
  if (!state || index >= state->inputs.size() || !state->inputs[index]) return nullptr;
  const FImage& image = *state->inputs[index];
  const IRect& r = image.rect;
  if (row.count <= 0 || row.y < r.t || row.y >= r.b || row.x < r.l || row.x + row.count > r.r) return nullptr;
  return image.At(row.x, row.y);
}

// Four pixels of each 128-bit half to channel planes and back (lanes 0-3 hold pixels 0, 2, 4, 6
// of the eight, lanes 4-7 pixels 1, 3, 5, 7; the way back undoes it).
#define UNSHARP_AVX2 __attribute__((target("avx2")))
UNSHARP_AVX2 inline void UnsharpTranspose8(__m256& a, __m256& b, __m256& c, __m256& d) {
  const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b), t2 = _mm256_unpacklo_ps(c, d),
               t3 = _mm256_unpackhi_ps(c, d);
  a = _mm256_shuffle_ps(t0, t2, 0x44);
  b = _mm256_shuffle_ps(t0, t2, 0xEE);
  c = _mm256_shuffle_ps(t1, t3, 0x44);
  d = _mm256_shuffle_ps(t1, t3, 0xEE);
}
UNSHARP_AVX2 inline __m256 UnsharpSelect8(__m256 mask, __m256 a, __m256 b) {
  return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}
UNSHARP_AVX2 inline __m256 UnsharpClamp8(__m256 v) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// The four-pixel sums below on eight pixels at a time; where all sixteen alphas are 1 the
// divisions by them, which change nothing, are left out. Returns the pixels done.
UNSHARP_AVX2 int ShadeUnsharpMaskWide(const PixelShaderRow& row, const float* blurred, float amount, float threshold) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), amounts = _mm256_set1_ps(amount),
               limit = _mm256_set1_ps(threshold);
  int i = 0;
  for (; i + 8 <= row.count; i += 8) {
    const float* in = row.in + 4 * i;
    __m256 s0 = _mm256_loadu_ps(in), s1 = _mm256_loadu_ps(in + 8), s2 = _mm256_loadu_ps(in + 16),
           s3 = _mm256_loadu_ps(in + 24);
    const __m256 p0 = s0, p1 = s1, p2 = s2, p3 = s3;
    UnsharpTranspose8(s0, s1, s2, s3);
    const float* bl = blurred + 4 * i;
    __m256 b0 = _mm256_loadu_ps(bl), b1 = _mm256_loadu_ps(bl + 8), b2 = _mm256_loadu_ps(bl + 16),
           b3 = _mm256_loadu_ps(bl + 24);
    UnsharpTranspose8(b0, b1, b2, b3);
    const __m256 a = s3;
    __m256 c0 = s0, c1 = s1, c2 = s2, u0 = b0, u1 = b1, u2 = b2;
    const __m256 opaque = _mm256_and_ps(_mm256_cmp_ps(a, one, _CMP_EQ_OQ), _mm256_cmp_ps(b3, one, _CMP_EQ_OQ));
    const bool allOpaque = _mm256_movemask_ps(opaque) == 0xFF;
    if (!allOpaque) {
      const __m256 ba = UnsharpSelect8(_mm256_cmp_ps(b3, zero, _CMP_GT_OQ), b3, one);
      c0 = _mm256_div_ps(s0, a), c1 = _mm256_div_ps(s1, a), c2 = _mm256_div_ps(s2, a);
      u0 = _mm256_div_ps(b0, ba), u1 = _mm256_div_ps(b1, ba), u2 = _mm256_div_ps(b2, ba);
    }
    const __m256 d0 = _mm256_sub_ps(c0, u0), d1 = _mm256_sub_ps(c1, u1), d2 = _mm256_sub_ps(c2, u2);
    const __m256 luma = _mm256_andnot_ps(
        _mm256_set1_ps(-0.0f),
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.114f), d0), _mm256_mul_ps(_mm256_set1_ps(0.587f), d1)),
                      _mm256_mul_ps(_mm256_set1_ps(0.299f), d2)));
    const __m256 weight = threshold > 0.0f
                              ? UnsharpSelect8(_mm256_cmp_ps(luma, limit, _CMP_LT_OQ), _mm256_div_ps(luma, limit), one)
                              : one;
    const __m256 k = _mm256_mul_ps(amounts, weight);
    __m256 o0 = _mm256_mul_ps(UnsharpClamp8(_mm256_add_ps(c0, _mm256_mul_ps(k, d0))), a);
    __m256 o1 = _mm256_mul_ps(UnsharpClamp8(_mm256_add_ps(c1, _mm256_mul_ps(k, d1))), a);
    __m256 o2 = _mm256_mul_ps(UnsharpClamp8(_mm256_add_ps(c2, _mm256_mul_ps(k, d2))), a);
    __m256 o3 = a;
    UnsharpTranspose8(o0, o1, o2, o3);
    float* d = row.out + 4 * i;
    if (allOpaque) {  // no pixel to copy as it is
      _mm256_storeu_ps(d, o0);
      _mm256_storeu_ps(d + 8, o1);
      _mm256_storeu_ps(d + 16, o2);
      _mm256_storeu_ps(d + 24, o3);
      continue;
    }
    // Transparent pixels are copied as they are: the mask of each pixel's alpha over its four lanes.
    __m256 c = _mm256_cmp_ps(a, zero, _CMP_LE_OQ);
    __m256 m0 = _mm256_shuffle_ps(c, c, 0x00), m1 = _mm256_shuffle_ps(c, c, 0x55), m2 = _mm256_shuffle_ps(c, c, 0xAA),
           m3 = _mm256_shuffle_ps(c, c, 0xFF);
    _mm256_storeu_ps(d, UnsharpSelect8(m0, p0, o0));
    _mm256_storeu_ps(d + 8, UnsharpSelect8(m1, p1, o1));
    _mm256_storeu_ps(d + 16, UnsharpSelect8(m2, p2, o2));
    _mm256_storeu_ps(d + 24, UnsharpSelect8(m3, p3, o3));
  }
  return i;
}

bool UnsharpHasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2") != 0;
  return wide && !UseBaselineVectors();
}

void ShadeUnsharpMask(const PixelShaderRow& row) {
  const float strength = ShaderConstant(row.constants, 0), threshold = ShaderConstant(row.constants, 2),
              detail = ShaderConstant(row.constants, 3);
  const float amount = strength * (1.0f + detail * 0.01f);
  const float* blurred = KernelInputRun(row, 1);
  int i = 0;
  if (blurred && amount != 0.0f && UnsharpHasWideVectors()) i = ShadeUnsharpMaskWide(row, blurred, amount, threshold);
  if (blurred && amount != 0.0f) {
    // Four pixels at a time, the same sums as below.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), amounts = _mm_set1_ps(amount),
                 limit = _mm_set1_ps(threshold);
    for (; i + 4 <= row.count; i += 4) {
      __m128 s0 = _mm_loadu_ps(row.in + 4 * i), s1 = _mm_loadu_ps(row.in + 4 * i + 4),
             s2 = _mm_loadu_ps(row.in + 4 * i + 8), s3 = _mm_loadu_ps(row.in + 4 * i + 12);
      const __m128 p0 = s0, p1 = s1, p2 = s2, p3 = s3;
      _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
      __m128 b0 = _mm_loadu_ps(blurred + 4 * i), b1 = _mm_loadu_ps(blurred + 4 * i + 4),
             b2 = _mm_loadu_ps(blurred + 4 * i + 8), b3 = _mm_loadu_ps(blurred + 4 * i + 12);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      const __m128 a = s3;
      const __m128 ba = KernelSelect4(_mm_cmpgt_ps(b3, zero), b3, one);
      const __m128 c0 = _mm_div_ps(s0, a), c1 = _mm_div_ps(s1, a), c2 = _mm_div_ps(s2, a);
      const __m128 d0 = _mm_sub_ps(c0, _mm_div_ps(b0, ba)), d1 = _mm_sub_ps(c1, _mm_div_ps(b1, ba)),
                   d2 = _mm_sub_ps(c2, _mm_div_ps(b2, ba));
      const __m128 luma = _mm_andnot_ps(
          _mm_set1_ps(-0.0f),
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.114f), d0), _mm_mul_ps(_mm_set1_ps(0.587f), d1)),
                     _mm_mul_ps(_mm_set1_ps(0.299f), d2)));
      const __m128 weight =
          threshold > 0.0f ? KernelSelect4(_mm_cmplt_ps(luma, limit), _mm_div_ps(luma, limit), one) : one;
      const __m128 k = _mm_mul_ps(amounts, weight);
      __m128 o0 = (KernelClamp01(KernelLanes{_mm_add_ps(c0, _mm_mul_ps(k, d0))}) * KernelLanes{a}).v;
      __m128 o1 = (KernelClamp01(KernelLanes{_mm_add_ps(c1, _mm_mul_ps(k, d1))}) * KernelLanes{a}).v;
      __m128 o2 = (KernelClamp01(KernelLanes{_mm_add_ps(c2, _mm_mul_ps(k, d2))}) * KernelLanes{a}).v;
      __m128 o3 = a;
      _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
      // Transparent pixels are copied as they are.
      const __m128 copy = _mm_cmple_ps(a, zero);
      float* d = row.out + 4 * i;
      _mm_storeu_ps(d, KernelSelect4(_mm_shuffle_ps(copy, copy, 0x00), p0, o0));
      _mm_storeu_ps(d + 4, KernelSelect4(_mm_shuffle_ps(copy, copy, 0x55), p1, o1));
      _mm_storeu_ps(d + 8, KernelSelect4(_mm_shuffle_ps(copy, copy, 0xAA), p2, o2));
      _mm_storeu_ps(d + 12, KernelSelect4(_mm_shuffle_ps(copy, copy, 0xFF), p3, o3));
    }
  }
  for (; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    const float* b = blurred ? blurred + 4 * i : row.Input(1, row.x + i, row.y);
    float* d = row.out + 4 * i;
    const float a = s[3];
    if (a <= 0.0f || amount == 0.0f) {
      for (int c = 0; c < 4; ++c) d[c] = s[c];
      continue;
    }
    // Straight colour of both, the blurred one at its own alpha.
    const float ba = b[3] > 0.0f ? b[3] : 1.0f;
    float diff[3];
    for (int c = 0; c < 3; ++c) diff[c] = s[c] / a - b[c] / ba;
    const float luma = std::fabs(0.114f * diff[0] + 0.587f * diff[1] + 0.299f * diff[2]);
    const float weight = threshold > 0.0f && luma < threshold ? luma / threshold : 1.0f;
    for (int c = 0; c < 3; ++c) d[c] = KernelClamp01(s[c] / a + amount * weight * diff[c]) * a;
    d[3] = a;
  }
}

const PixelShaderKernel kPixelShaderKernels[] = {
    {"D2DEffectUnsharpMask", 16, 2, ShadeUnsharpMask},
    {"D2DEffectRGB", 12, 1, ShadeRGB},
    {"D2DEffectBlackAndWhite", 20, 1, ShadeBlackAndWhite},
    {"D2DEffectExposure", 8, 1, ShadeExposure},
    {"D2DEffectWhiteBalance", 12, 1, ShadeWhiteBalance},
};

// Kernels added at run time (OrvaneD2DRegisterShaderKernel); never removed, so the pointers
// handed out stay valid.
std::mutex g_shaderKernelLock;
std::vector<std::unique_ptr<PixelShaderKernel>>& AddedShaderKernels() {
  static std::vector<std::unique_ptr<PixelShaderKernel>> kernels;
  return kernels;
}

const PixelShaderKernel* FindBuiltinShaderKernel(const std::string& name) {
  for (const PixelShaderKernel& k : kPixelShaderKernels)
    if (name == k.name) return &k;
  for (const PixelShaderKernel* k : TransitionShaderKernels())
    if (name == k->name) return k;
  return nullptr;
}

const ShaderRowState& RowState(const OrvaneShaderRow& row) { return *static_cast<const ShaderRowState*>(row.state); }

const float kTransparentTexel[4] = {0.0f, 0.0f, 0.0f, 0.0f};

void SampleSlot(const OrvaneShaderRow& row, UINT32 slot, float u, float v, int mode, float out[4]) {
  const ShaderRowState* state = static_cast<const ShaderRowState*>(row.state);
  if (!state || slot >= state->textures.size() || !state->textures[slot]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  const ShaderTexture& t = *state->textures[slot];
  t.Sample(u, v, mode < 0 ? t.linear : mode > 0, out);
}

}  // namespace

const PixelShaderKernel* FindPixelShaderKernel(const std::string& name) {
  if (const PixelShaderKernel* k = FindBuiltinShaderKernel(name)) return k;
  std::lock_guard<std::mutex> hold(g_shaderKernelLock);
  for (const auto& k : AddedShaderKernels())
    if (name == k->name) return k.get();
  return nullptr;
}

void ShaderTexture::Sample(float u, float v, bool linearFilter, float out[4]) const {
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const int c = static_cast<int>(channels);
  auto texel = [&](int x, int y, float* px) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const float* t = texels.data() + (static_cast<size_t>(y) * w + x) * c;
    if (c == 1) {
      px[0] = t[0];
      px[1] = px[2] = 0.0f;
      px[3] = 1.0f;
    } else {
      px[0] = t[0], px[1] = t[1], px[2] = t[2], px[3] = t[3];
    }
  };
  if (!(u == u)) u = 0.0f;  // NaN coordinates read the first texel
  if (!(v == v)) v = 0.0f;
  const float fx = std::clamp(u, -1.0f, 2.0f) * static_cast<float>(w);
  const float fy = std::clamp(v, -1.0f, 2.0f) * static_cast<float>(h);
  if (!linearFilter) {
    texel(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)), out);
    return;
  }
  // Texel centres lie at half-texel positions.
  const float tx = fx - 0.5f, ty = fy - 0.5f;
  const float x0 = std::floor(tx), y0 = std::floor(ty);
  const float ax = tx - x0, ay = ty - y0;
  float p00[4], p10[4], p01[4], p11[4];
  const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
  texel(ix, iy, p00);
  texel(ix + 1, iy, p10);
  texel(ix, iy + 1, p01);
  texel(ix + 1, iy + 1, p11);
  for (int i = 0; i < 4; ++i) {
    const float top = p00[i] + (p10[i] - p00[i]) * ax;
    const float bottom = p01[i] + (p11[i] - p01[i]) * ax;
    out[i] = top + (bottom - top) * ay;
  }
}

const PixelShaderKernel* ParsePixelShaderDescriptor(const BYTE* bytes, UINT32 count) {
  if (!bytes || count == 0 || count > 4096) return nullptr;
  std::vector<std::string> lines(1);
  for (UINT32 i = 0; i < count; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back() += c;
  }
  // Every line, the last included, ends with a newline: a cut-off file leaves text after it.
  if (!lines.back().empty()) return nullptr;
  lines.pop_back();
  if (lines.size() != 4 || lines[0] != "ORVANE-PIXEL-SHADER" || lines[1] != "version 1") return nullptr;
  if (lines[2].rfind("kernel ", 0) != 0 || lines[3].rfind("constants ", 0) != 0) return nullptr;
  const PixelShaderKernel* kernel = FindPixelShaderKernel(lines[2].substr(7));
  if (!kernel) return nullptr;
  const std::string size = lines[3].substr(10);
  char* end = nullptr;
  const unsigned long constants = std::strtoul(size.c_str(), &end, 10);
  if (size.empty() || *end != 0 || constants != kernel->constantSize) return nullptr;
  return kernel;
}

}  // namespace d2dsw

const float* OrvaneShaderRow::Input(UINT32 index, int px, int py) const {
  using namespace d2dsw;
  if (!state) return index == 0 && py == y && px >= x && px < x + count ? in + 4 * (px - x) : kTransparentTexel;
  const ShaderRowState& s = RowState(*this);
  if (index >= s.inputs.size() || !s.inputs[index]) return kTransparentTexel;
  const FImage& image = *s.inputs[index];
  if (index < s.clamped.size() && s.clamped[index]) {
    const IRect& asked = s.asked[index];
    if (px < asked.l || px >= asked.r || py < asked.t || py >= asked.b) return kTransparentTexel;
    const IRect& b = s.bounds[index];
    px = std::min(std::max(px, b.l), b.r - 1);
    py = std::min(std::max(py, b.t), b.b - 1);
  }
  if (px < image.rect.l || px >= image.rect.r || py < image.rect.t || py >= image.rect.b || !image.HasPixels())
    return kTransparentTexel;
  return image.At(px, py);
}

D2D1_RECT_L OrvaneShaderRow::InputBounds(UINT32 index) const {
  using namespace d2dsw;
  if (!state) return index == 0 ? bounds : D2D1_RECT_L{0, 0, 0, 0};
  const ShaderRowState& s = RowState(*this);
  if (index >= s.bounds.size()) return D2D1_RECT_L{0, 0, 0, 0};
  const IRect& r = s.bounds[index];
  return D2D1_RECT_L{r.l, r.t, r.r, r.b};
}

const float* OrvaneShaderRow::InputSpan(UINT32 index, int px, int py, int n) const {
  using namespace d2dsw;
  if (!state) return index == 0 && py == y && px >= x && px + n <= x + count ? in + 4 * (px - x) : nullptr;
  const ShaderRowState& s = RowState(*this);
  if (index >= s.inputs.size() || !s.inputs[index]) return nullptr;
  const FImage& image = *s.inputs[index];
  if (n <= 0 || px < image.rect.l || px + n > image.rect.r || py < image.rect.t || py >= image.rect.b ||
      !image.HasPixels())
    return nullptr;
  return image.At(px, py);
}

const float* OrvaneShaderRow::Texels(UINT32 slot, UINT32* width, UINT32* height, UINT32* channels) const {
  using namespace d2dsw;
  const ShaderRowState* s = static_cast<const ShaderRowState*>(state);
  if (!s || slot >= s->textures.size() || !s->textures[slot]) return nullptr;
  const ShaderTexture& t = *s->textures[slot];
  if (width) *width = t.width;
  if (height) *height = t.height;
  if (channels) *channels = t.channels;
  return t.texels.data();
}

const float* OrvaneShaderRow::ConvertedInput(UINT32 index, int px, int py, int n, size_t* planeStride) const {
  using namespace d2dsw;
  if (!state) return nullptr;
  const ShaderRowState& s = RowState(*this);
  if (index >= s.converted.size() || s.converted[index].values.empty() || !s.inputs[index]) return nullptr;
  const IRect& r = s.inputs[index]->rect;
  if (n <= 0 || px < r.l || px + n > r.r || py < r.t || py >= r.b) return nullptr;
  const ShaderRowState::Converted& c = s.converted[index];
  const size_t width = static_cast<size_t>(r.W());
  if (planeStride) *planeStride = width;
  return c.values.data() + static_cast<size_t>(py - r.t) * width * c.planes + (px - r.l);
}

const uint8_t* OrvaneShaderRow::TexelBytes(UINT32 slot, UINT32* width, UINT32* height, UINT32* channels) const {
  using namespace d2dsw;
  const ShaderRowState* s = static_cast<const ShaderRowState*>(state);
  if (!s || slot >= s->textures.size() || !s->textures[slot] || s->textures[slot]->bytes.empty()) return nullptr;
  const ShaderTexture& t = *s->textures[slot];
  if (width) *width = t.width;
  if (height) *height = t.height;
  if (channels) *channels = t.channels;
  return t.bytes.data();
}

void OrvaneShaderRow::Sample(UINT32 slot, float u, float v, float out[4]) const {
  d2dsw::SampleSlot(*this, slot, u, v, -1, out);
}
void OrvaneShaderRow::SamplePoint(UINT32 slot, float u, float v, float out[4]) const {
  d2dsw::SampleSlot(*this, slot, u, v, 0, out);
}
void OrvaneShaderRow::SampleLinear(UINT32 slot, float u, float v, float out[4]) const {
  d2dsw::SampleSlot(*this, slot, u, v, 1, out);
}

bool OrvaneD2DRegisterShaderKernel(const OrvaneShaderKernel& kernel) {
  using namespace d2dsw;
  if (!kernel.name || !*kernel.name || !kernel.shade || kernel.inputCount == 0) return false;
  const std::string name = kernel.name;
  auto same = [&](const PixelShaderKernel& k) {
    return k.constantSize == kernel.constantSize && k.inputCount == kernel.inputCount && k.shade == kernel.shade;
  };
  if (const PixelShaderKernel* k = FindBuiltinShaderKernel(name)) return same(*k);
  std::lock_guard<std::mutex> hold(g_shaderKernelLock);
  for (const auto& k : AddedShaderKernels())
    if (name == k->name) return same(*k);
  // The name is copied: callers may pass a temporary text.
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(name));
  auto added = std::make_unique<PixelShaderKernel>(kernel);
  added->name = names.back()->c_str();
  AddedShaderKernels().push_back(std::move(added));
  return true;
}
