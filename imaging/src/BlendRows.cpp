// The blend's whole-row loops, one per mode and pixel format, in portable and AVX2 forms.
#include "BlendRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlendMath.h"

namespace {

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
}  // namespace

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
