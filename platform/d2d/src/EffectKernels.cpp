// Per-pixel built-in effects: premultiply, composite, blend and arithmetic composite.
#include <cmath>
#include <utility>

#include "EffectProperties.h"

namespace d2dsw {
namespace {

// Scales colour by alpha, or by its reciprocal when m_inverse is set. An output pixel depends on
// the same pixel of in[0] alone, so the bounds pass through unchanged.
class CPremultiplyKernel : public EffectKernel {
 public:
  explicit CPremultiplyKernel(bool inverse) : m_inverse(inverse) {}
  IRect OutputBounds(const CSoftwareEffect&, const std::vector<IRect>& in) const override { return in[0]; }
  // Asking for exactly the output rectangle makes input and output rows start at the same column,
  // which is why Render can use one x index for both.
  IRect InputRect(const CSoftwareEffect&, UINT32, const IRect& out, const IRect&) const override { return out; }
  void Render(const CSoftwareEffect&, const IRect& out, const std::vector<FImage>& in, const std::vector<IRect>&,
              FImage& result) const override {
    const FImage& src = in[0];
    bool inverse = m_inverse;
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const float* s = src.Row(y);
        float* d = result.Row(y);
        for (int x = 0; x < out.W(); ++x) {
          float a = s[4 * x + 3];
          // Zero alpha gets factor 0, so the colour becomes 0 instead of infinity or NaN. With
          // alpha 0.5, a premultiplied 0.25 is multiplied by 2 and becomes 0.5.
          float k = inverse ? (a > 0.0f ? 1.0f / a : 0.0f) : a;
          d[4 * x + 0] = s[4 * x + 0] * k;
          d[4 * x + 1] = s[4 * x + 1] * k;
          d[4 * x + 2] = s[4 * x + 2] * k;
          d[4 * x + 3] = a;
        }
      }
    });
  }

 private:
  bool m_inverse;
};

// Rows of several inputs combined pixel by pixel into the output.
class CCombineKernel : public EffectKernel {
 public:
  UINT32 DefaultInputCount() const override { return 2; }
  // The union keeps the area of every input, even for modes whose visible result is smaller, such
  // as source in.
  IRect OutputBounds(const CSoftwareEffect&, const std::vector<IRect>& in) const override {
    IRect all;
    for (const IRect& r : in) all = all.Union(r);
    return all;
  }
  IRect InputRect(const CSoftwareEffect&, UINT32, const IRect& out, const IRect&) const override { return out; }
};

// Composites premultiplied s onto d in place as s * fs + d * fd, alpha included. For source atop
// with as 0.5 and ad 1, the factors are 1 and 0.5, so the new alpha is 0.5 + 0.5 = 1.
void CompositePixel(UINT32 mode, const float* s, float* d, bool insideSource) {
  // Both alphas are copied first because d[3] is overwritten by the result.
  float as = s[3], ad = d[3];
  float fs, fd;  // factors of source and destination
  switch (mode) {
    case D2D1_COMPOSITE_MODE_DESTINATION_OVER: fs = 1 - ad; fd = 1; break;
    case D2D1_COMPOSITE_MODE_SOURCE_IN: fs = ad; fd = 0; break;
    case D2D1_COMPOSITE_MODE_DESTINATION_IN: fs = 0; fd = as; break;
    case D2D1_COMPOSITE_MODE_SOURCE_OUT: fs = 1 - ad; fd = 0; break;
    case D2D1_COMPOSITE_MODE_DESTINATION_OUT: fs = 0; fd = 1 - as; break;
    case D2D1_COMPOSITE_MODE_SOURCE_ATOP: fs = ad; fd = 1 - as; break;
    case D2D1_COMPOSITE_MODE_DESTINATION_ATOP: fs = 1 - ad; fd = as; break;
    case D2D1_COMPOSITE_MODE_XOR: fs = 1 - ad; fd = 1 - as; break;
    case D2D1_COMPOSITE_MODE_PLUS:
      // The sum is limited per channel: alphas 0.7 and 0.6 give 1, not 1.3.
      for (int c = 0; c < 4; ++c) d[c] = std::min(1.0f, s[c] + d[c]);
      return;
    case D2D1_COMPOSITE_MODE_SOURCE_COPY: fs = 1; fd = 0; break;
    case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY:
      // Inside the source's bounds even a transparent source pixel replaces the destination;
      // outside them the destination stays as it was.
      if (insideSource)
        for (int c = 0; c < 4; ++c) d[c] = s[c];
      return;
    case D2D1_COMPOSITE_MODE_MASK_INVERT:
      // ad - d[c] inverts a premultiplied colour within its own alpha, and as fades between the
      // old and the inverted value. With ad 0.8, d[c] 0.2 and as 0.5 the result is 0.3 + 0.1 =
      // 0.4. Destination alpha is left alone.
      for (int c = 0; c < 3; ++c) d[c] = (ad - d[c]) * as + d[c] * (1 - as);
      return;
    // Source over, which also serves mode values without a case of their own.
    default: fs = 1; fd = 1 - as; break;
  }
  for (int c = 0; c < 4; ++c) d[c] = s[c] * fs + d[c] * fd;
}

// Folds the inputs in index order: input 0 is the starting destination, and each later input is
// composited onto the result so far. A single input is therefore just copied.
class CCompositeKernel : public CCombineKernel {
 public:
  bool VariableInputs() const override { return true; }
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in,
              const std::vector<IRect>& bounds, FImage& result) const override {
    UINT32 mode = fx.Get<UINT32>(D2D1_COMPOSITE_PROP_MODE);
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* d = result.Row(y);
        // A pixel is four floats, hence 16 bytes.
        memcpy(d, in[0].Row(y), static_cast<size_t>(out.W()) * 16);
        for (size_t i = 1; i < in.size(); ++i) {
          const float* s = in[i].Row(y);
          // Source over has its own loop without a call and a switch per pixel. It computes the
          // same formula as the default case of CompositePixel, so the two must change together.
          if (mode == D2D1_COMPOSITE_MODE_SOURCE_OVER) {
            for (int x = 0; x < 4 * out.W(); x += 4) {
              float k = 1.0f - s[x + 3];
              d[x + 0] = s[x + 0] + d[x + 0] * k;
              d[x + 1] = s[x + 1] + d[x + 1] * k;
              d[x + 2] = s[x + 2] + d[x + 2] * k;
              d[x + 3] = s[x + 3] + d[x + 3] * k;
            }
          } else {
            const IRect& b = bounds[i];
            for (int x = 0; x < out.W(); ++x) {
              // The bounds are in absolute coordinates while x counts from out.l. With out.l 10, x
              // 5 is column 15, which lies outside a source whose b.r is 15 because right and
              // bottom edges are exclusive.
              int ax = out.l + x;
              bool inside = ax >= b.l && ax < b.r && y >= b.t && y < b.b;
              CompositePixel(mode, s + 4 * x, d + 4 * x, inside);
            }
          }
        }
      }
    });
  }
};

// Colours are in B, G, R order here, as the pixel buffers keep them.
inline float BlendLum(float b, float g, float r) { return 0.11f * b + 0.59f * g + 0.3f * r; }

// Brings channels back into 0..1 by pulling all three toward their luminosity, which keeps that
// luminosity because the BlendLum weights add up to 1. With l 0.4 and a lowest channel of -0.1, k
// is 0.4 / 0.5 = 0.8 and that channel lands on 0. A luminosity within 0..1 keeps both divisors
// positive.
void BlendClipColor(float& c0, float& c1, float& c2) {
  float l = BlendLum(c0, c1, c2);
  float n = std::min(c0, std::min(c1, c2));
  float x = std::max(c0, std::max(c1, c2));
  if (n < 0.0f) {
    float k = l / (l - n);
    c0 = l + (c0 - l) * k;
    c1 = l + (c1 - l) * k;
    c2 = l + (c2 - l) * k;
  }
  if (x > 1.0f) {
    float k = (1.0f - l) / (x - l);
    c0 = l + (c0 - l) * k;
    c1 = l + (c1 - l) * k;
    c2 = l + (c2 - l) * k;
  }
}

// Adding d to all three channels moves the luminosity by exactly d and keeps their differences.
// The shift can push a channel out of range, so the clip has to follow it.
void BlendSetLum(float& c0, float& c1, float& c2, float l) {
  float d = l - BlendLum(c0, c1, c2);
  c0 += d;
  c1 += d;
  c2 += d;
  BlendClipColor(c0, c1, c2);
}

// Stretches the channels so that the lowest is 0, the highest is s and the middle keeps its
// relative place. (0.2, 0.5, 0.8) with s 0.3 becomes (0, 0.15, 0.3). This changes luminosity, so
// BlendColour calls BlendSetLum afterwards.
void BlendSetSat(float* c, float s) {
  int mx = 0, mn = 0;
  for (int i = 1; i < 3; ++i) {
    if (c[i] > c[mx]) mx = i;
    if (c[i] < c[mn]) mn = i;
  }
  // The strict comparisons leave both indexes equal just when all three channels are equal. A grey
  // has no range to stretch, and returning here avoids dividing by zero.
  if (mx == mn) {
    c[0] = c[1] = c[2] = 0.0f;
    return;
  }
  // The indexes 0, 1 and 2 add up to 3, so the remainder is the middle one. Its new value reads
  // c[mn] and must be computed before that is cleared.
  int md = 3 - mx - mn;
  float range = c[mx] - c[mn];
  c[md] = (c[md] - c[mn]) * s / range;
  c[mx] = s;
  c[mn] = 0.0f;
}

inline float BlendSat(const float* c) {
  return std::max(c[0], std::max(c[1], c[2])) - std::min(c[0], std::min(c[1], c[2]));
}

// Blends one straight channel, with b the backdrop and s the source. Several modes are built from
// others by calling back into this function with remapped arguments.
float BlendChannel(UINT32 mode, float b, float s) {
  switch (mode) {
    case D2D1_BLEND_MODE_MULTIPLY: return b * s;
    case D2D1_BLEND_MODE_SCREEN: return b + s - b * s;
    case D2D1_BLEND_MODE_DARKEN: return std::min(b, s);
    case D2D1_BLEND_MODE_LIGHTEN: return std::max(b, s);
    case D2D1_BLEND_MODE_COLOR_BURN:
      // The order of the guards decides the corner case: b 1 with s 0 gives 1. The second guard
      // also prevents a division by zero. For b 0.8 and s 0.5 the result is 1 - 0.4 = 0.6.
      if (b >= 1.0f) return 1.0f;
      if (s <= 0.0f) return 0.0f;
      return 1.0f - std::min(1.0f, (1.0f - b) / s);
    case D2D1_BLEND_MODE_LINEAR_BURN: return std::max(0.0f, b + s - 1.0f);
    case D2D1_BLEND_MODE_COLOR_DODGE:
      // A black backdrop stays black even under a full source, and the next test keeps 1 - s from
      // being zero in the division. For b 0.3 and s 0.4 the result is 0.5.
      if (b <= 0.0f) return 0.0f;
      if (s >= 1.0f) return 1.0f;
      return std::min(1.0f, b / (1.0f - s));
    case D2D1_BLEND_MODE_LINEAR_DODGE: return std::min(1.0f, b + s);
    // Overlay is hard light with the roles swapped, so the backdrop chooses between multiply and
    // screen.
    case D2D1_BLEND_MODE_OVERLAY: return BlendChannel(D2D1_BLEND_MODE_HARD_LIGHT, s, b);
    case D2D1_BLEND_MODE_SOFT_LIGHT: {
      if (s <= 0.5f) return b - (1.0f - 2.0f * s) * b * (1.0f - b);
      // The two curves meet at b 0.25, where both give 0.5, so there is no visible step.
      float dd = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(b);
      return b + (2.0f * s - 1.0f) * (dd - b);
    }
    case D2D1_BLEND_MODE_HARD_LIGHT:
      // At s 0.5 this half and the screen half both return b, so the switch between them is
      // continuous.
      if (s <= 0.5f) return b * 2.0f * s;
      return BlendChannel(D2D1_BLEND_MODE_SCREEN, b, 2.0f * s - 1.0f);
    case D2D1_BLEND_MODE_VIVID_LIGHT:
      if (s <= 0.5f) return BlendChannel(D2D1_BLEND_MODE_COLOR_BURN, b, 2.0f * s);
      return BlendChannel(D2D1_BLEND_MODE_COLOR_DODGE, b, 2.0f * s - 1.0f);
    case D2D1_BLEND_MODE_LINEAR_LIGHT: return Clamp01(b + 2.0f * s - 1.0f);
    case D2D1_BLEND_MODE_PIN_LIGHT:
      if (s <= 0.5f) return std::min(b, 2.0f * s);
      return std::max(b, 2.0f * s - 1.0f);
    case D2D1_BLEND_MODE_HARD_MIX: return b + s >= 1.0f ? 1.0f : 0.0f;
    case D2D1_BLEND_MODE_DIFFERENCE: return std::fabs(b - s);
    case D2D1_BLEND_MODE_EXCLUSION: return b + s - 2.0f * b * s;
    case D2D1_BLEND_MODE_SUBTRACT: return std::max(0.0f, b - s);
    case D2D1_BLEND_MODE_DIVISION:
      // Division by a zero source is settled here: 1 for a backdrop above zero, 0 for zero over
      // zero.
      if (s <= 0.0f) return b > 0.0f ? 1.0f : 0.0f;
      return std::min(1.0f, b / s);
    default: return s;
  }
}

// The blended colour B(backdrop, source) of straight colours.
void BlendColour(UINT32 mode, const float* cb, const float* cs, float* out) {
  switch (mode) {
    // Takes the hue from the source and the saturation and luminosity from the backdrop.
    // Saturation is set first because BlendSetSat disturbs the luminosity that BlendSetLum then
    // restores. The helpers work in place, hence the local copy.
    case D2D1_BLEND_MODE_HUE: {
      float c[3] = {cs[0], cs[1], cs[2]};
      BlendSetSat(c, BlendSat(cb));
      BlendSetLum(c[0], c[1], c[2], BlendLum(cb[0], cb[1], cb[2]));
      out[0] = c[0], out[1] = c[1], out[2] = c[2];
      return;
    }
    case D2D1_BLEND_MODE_SATURATION: {
      float c[3] = {cb[0], cb[1], cb[2]};
      BlendSetSat(c, BlendSat(cs));
      BlendSetLum(c[0], c[1], c[2], BlendLum(cb[0], cb[1], cb[2]));
      out[0] = c[0], out[1] = c[1], out[2] = c[2];
      return;
    }
    case D2D1_BLEND_MODE_COLOR: {
      float c[3] = {cs[0], cs[1], cs[2]};
      BlendSetLum(c[0], c[1], c[2], BlendLum(cb[0], cb[1], cb[2]));
      out[0] = c[0], out[1] = c[1], out[2] = c[2];
      return;
    }
    case D2D1_BLEND_MODE_LUMINOSITY: {
      float c[3] = {cb[0], cb[1], cb[2]};
      BlendSetLum(c[0], c[1], c[2], BlendLum(cs[0], cs[1], cs[2]));
      out[0] = c[0], out[1] = c[1], out[2] = c[2];
      return;
    }
    // Picks one whole colour by luminosity instead of choosing per channel, so the result is never
    // a mix of the two. A tie keeps the backdrop.
    case D2D1_BLEND_MODE_DARKER_COLOR: {
      bool source = BlendLum(cs[0], cs[1], cs[2]) < BlendLum(cb[0], cb[1], cb[2]);
      for (int i = 0; i < 3; ++i) out[i] = source ? cs[i] : cb[i];
      return;
    }
    case D2D1_BLEND_MODE_LIGHTER_COLOR: {
      bool source = BlendLum(cs[0], cs[1], cs[2]) > BlendLum(cb[0], cb[1], cb[2]);
      for (int i = 0; i < 3; ++i) out[i] = source ? cs[i] : cb[i];
      return;
    }
    default:
      for (int i = 0; i < 3; ++i) out[i] = BlendChannel(mode, cb[i], cs[i]);
  }
}

// A fixed pseudo-random value in [0, 1) per pixel position, so dissolve is the same on every run.
inline float DissolveNoise(int x, int y) {
  // Unsigned arithmetic makes negative coordinates and overflow wrap in a defined way.
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and stays below 1.
  // Converting all 32 bits could round up to 1.
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// One row of a blend in mode `Mode` (n pixels): W3C compositing of premultiplied colours,
// result = Cs(1 - ab) + Cb(1 - as) + as ab B(cb, cs), alpha = as + ab - as ab.
template <UINT32 Mode>
void BlendRowT(const float* __restrict dst, const float* __restrict src, float* __restrict out, int n) {
  // The rows are declared __restrict, so out must not overlap dst or src.
  for (int x = 0; x < n; ++x) {
    const float* d = dst + 4 * x;
    const float* s = src + 4 * x;
    float* r = out + 4 * x;
    float as = s[3], ab = d[3];
    if constexpr (Mode == D2D1_BLEND_MODE_MULTIPLY || Mode == D2D1_BLEND_MODE_SCREEN) {
      // Both reduce to products of premultiplied values.
      for (int c = 0; c < 3; ++c) {
        float sc = s[c], dc = d[c];
        // For multiply, as * ab * B(cb, cs) is simply sc * dc, so the pixel needs no division by
        // alpha.
        r[c] = Mode == D2D1_BLEND_MODE_SCREEN ? sc + dc - sc * dc : sc * (1.0f - ab) + dc * (1.0f - as) + sc * dc;
      }
    } else {
      // A transparent pixel gets a zero straight colour. Its blended colour then carries no
      // weight, because k below is zero as well.
      float is = as > 0.0f ? 1.0f / as : 0.0f, ib = ab > 0.0f ? 1.0f / ab : 0.0f;
      float cb[3] = {d[0] * ib, d[1] * ib, d[2] * ib};
      float cs[3] = {s[0] * is, s[1] * is, s[2] * is};
      float mixed[3];
      if constexpr (Mode == D2D1_BLEND_MODE_HUE || Mode == D2D1_BLEND_MODE_SATURATION ||
                    Mode == D2D1_BLEND_MODE_COLOR || Mode == D2D1_BLEND_MODE_LUMINOSITY ||
                    Mode == D2D1_BLEND_MODE_DARKER_COLOR || Mode == D2D1_BLEND_MODE_LIGHTER_COLOR) {
        BlendColour(Mode, cb, cs, mixed);
      } else {
        for (int c = 0; c < 3; ++c) mixed[c] = BlendChannel(Mode, cb[c], cs[c]);
      }
      float k = as * ab;
      for (int c = 0; c < 3; ++c) r[c] = s[c] * (1.0f - ab) + d[c] * (1.0f - as) + k * mixed[c];
    }
    // Coverage of the union: two alphas of 0.5 give 0.75.
    r[3] = as + ab - as * ab;
  }
}

typedef void (*BlendRowFn)(const float*, const float*, float*, int);

// Maps the run-time mode to its compiled row function. The fold stops at the first match, and a
// mode outside the sequence keeps the multiply row set as the start value.
template <UINT32... Modes>
BlendRowFn PickBlendRow(UINT32 mode, std::integer_sequence<UINT32, Modes...>) {
  BlendRowFn fn = BlendRowT<D2D1_BLEND_MODE_MULTIPLY>;
  (void)((mode == Modes && (fn = BlendRowT<Modes>, true)) || ...);
  return fn;
}

// Blends input 1, the source, over input 0, the backdrop.
class CBlendKernel : public CCombineKernel {
 public:
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in, const std::vector<IRect>&,
              FImage& result) const override {
    UINT32 mode = fx.Get<UINT32>(D2D1_BLEND_PROP_MODE);
    // The mode is resolved once per render instead of per pixel. The sequence excludes its upper
    // limit, so the + 1 is needed to include division.
    BlendRowFn row = PickBlendRow(mode, std::make_integer_sequence<UINT32, D2D1_BLEND_MODE_DIVISION + 1>());
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const float* dst = in[0].Row(y);
        const float* src = in[1].Row(y);
        float* o = result.Row(y);
        // Dissolve depends on the pixel position, which row functions are not given, so it is
        // handled in the loop below.
        if (mode != D2D1_BLEND_MODE_DISSOLVE) {
          row(dst, src, o, out.W());
          continue;
        }
        // The noise takes the absolute position out.l + x, so the pattern does not shift when the
        // picture is rendered in different rectangles.
        for (int x = 0; x < out.W(); ++x) {
          const float* d = dst + 4 * x;
          const float* s = src + 4 * x;
          float* r = o + 4 * x;
          float as = s[3];
          // The source shows, opaque, at a share of the pixels equal to its alpha.
          if (as > 0.0f && DissolveNoise(out.l + x, y) < as) {
            // The pixel becomes opaque, so its colour must be divided by the source alpha to
            // match.
            for (int c = 0; c < 3; ++c) r[c] = s[c] / as;
            r[3] = 1.0f;
          } else {
            for (int c = 0; c < 4; ++c) r[c] = d[c];
          }
        }
      }
    });
  }
};

// Computes kx * dst * src + ky * dst + kz * src + kw for all four channels, alpha included.
// Coefficients (0, 0.5, 0.5, 0) give the average of the two inputs.
class CArithmeticKernel : public CCombineKernel {
 public:
  void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& in, const std::vector<IRect>&,
              FImage& result) const override {
    D2D1_VECTOR_4F k = fx.Get<D2D1_VECTOR_4F>(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS);
    bool clamp = fx.Get<BOOL>(D2D1_ARITHMETICCOMPOSITE_PROP_CLAMP_OUTPUT) != 0;
    ParallelRows(out.t, out.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        // in[0] is the destination, in[1] the source.
        if (clamp) ArithmeticRow<true>(in[0].Row(y), in[1].Row(y), 4 * out.W(), k, result.Row(y));
        else ArithmeticRow<false>(in[0].Row(y), in[1].Row(y), 4 * out.W(), k, result.Row(y));
      }
    });
  }

 private:
  // Coefficients in registers and rows that do not overlap, so the loop is vectorised.
  template <bool kClamp>
  static void ArithmeticRow(const float* __restrict a, const float* __restrict b, int n, D2D1_VECTOR_4F k,
                            float* __restrict o) {
    const float kx = k.x, ky = k.y, kz = k.z, kw = k.w;
    for (int i = 0; i < n; ++i) {
      // The row is treated as n separate floats, so the caller passes four times the pixel width.
      // Choosing the clamp as a template argument keeps that test out of the loop.
      const float v = kx * a[i] * b[i] + ky * a[i] + kz * b[i] + kw;
      o[i] = kClamp ? Clamp01(v) : v;
    }
  }
};

// Creates a Kernel from args and passes its ownership, together with the starting properties, to a
// new effect.
template <class Kernel, class... Args>
HRESULT MakeEffect(ID2D1Effect** effect, std::vector<EffectProperty> properties, Args... args) {
  *effect = new CSoftwareEffect(std::make_unique<Kernel>(args...), std::move(properties));
  return S_OK;
}

}  // namespace

// Chooses the kernel and its default properties by class id. A property's place in the list is the
// index used to get and set it, so the order must match the indexes the kernel reads.
HRESULT CreateBuiltinEffect(REFCLSID clsid, ID2D1Effect** effect) {
  if (!effect) return E_POINTER;
  *effect = nullptr;
  if (clsid == CLSID_D2D1Premultiply) return MakeEffect<CPremultiplyKernel>(effect, {}, false);
  if (clsid == CLSID_D2D1UnPremultiply) return MakeEffect<CPremultiplyKernel>(effect, {}, true);
  if (clsid == CLSID_D2D1Composite)
    return MakeEffect<CCompositeKernel>(effect, {EnumProperty(D2D1_COMPOSITE_MODE_SOURCE_OVER)});
  if (clsid == CLSID_D2D1Blend) return MakeEffect<CBlendKernel>(effect, {EnumProperty(D2D1_BLEND_MODE_MULTIPLY)});
  if (clsid == CLSID_D2D1ArithmeticComposite)
    return MakeEffect<CArithmeticKernel>(
        effect, {MakeProperty(D2D1_PROPERTY_TYPE_VECTOR4, D2D1_VECTOR_4F{1.0f, 0.0f, 0.0f, 0.0f}), BoolProperty(FALSE)});
  // Class ids not matched above are left to CreateFilterEffect, whose result is returned as it is.
  return CreateFilterEffect(clsid, effect);
}

}  // namespace d2dsw
