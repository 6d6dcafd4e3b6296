#include "D2DEffectVibrance.h"

#include <D2DShaderKernel.h>

#include <algorithm>
#include <cmath>

#include "AdjustmentKernelLanes.h"
#include "KernelVectorPow.h"

const GUID CD2DEffectVibrance::kClassId = {0x6a3c1004, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x01}};
const GUID CD2DEffectVibrance::kShaderGuid = {0x6a3c1104, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x02}};

namespace {

const WCHAR kEffectVibranceXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Changes hue, saturation, lightness and vibrance.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Hue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Hue'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Saturation' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Saturation'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Lightness' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Lightness'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Vibrance' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> </Effect>";

inline float VibranceHueToChannel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

// std::floor on four values (exact for every float; 2^23 and more, and NaN, are their own floor).
inline __m128 VibranceFloor4(__m128 x) {
  const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(8388608.0f));
  const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, x)));
  const __m128 floored = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
  return AdjustSelect(small, floored, x);
}

// VibranceHueToChannel on four values: every branch computed, the same sums, then selected.
inline __m128 VibranceHueToChannel4(__m128 p, __m128 q, __m128 t) {
  const __m128 one = _mm_set1_ps(1.0f);
  t = AdjustSelect(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_add_ps(t, one), t);
  t = AdjustSelect(_mm_cmpgt_ps(t, one), _mm_sub_ps(t, one), t);
  const __m128 qp = _mm_sub_ps(q, p);
  const __m128 rise = _mm_add_ps(p, _mm_mul_ps(_mm_mul_ps(qp, _mm_set1_ps(6.0f)), t));
  const __m128 fall =
      _mm_add_ps(p, _mm_mul_ps(_mm_mul_ps(qp, _mm_sub_ps(_mm_set1_ps(2.0f / 3.0f), t)), _mm_set1_ps(6.0f)));
  __m128 out = AdjustSelect(_mm_cmplt_ps(t, _mm_set1_ps(2.0f / 3.0f)), fall, p);
  out = AdjustSelect(_mm_cmplt_ps(t, _mm_set1_ps(0.5f)), q, out);
  return AdjustSelect(_mm_cmplt_ps(t, _mm_set1_ps(1.0f / 6.0f)), rise, out);
}

// In hue, saturation and lightness: the hue turns by hue x 180 degrees, the saturation scales by
// 1 + saturation, vibrance raises it to the power 1 / (1 + vibrance) (or 1 - vibrance when
// negative), so low saturation moves more than high and grey stays grey; lightness moves towards
// white (positive) or black (negative). One pixel (float) or four (lanes without branches, the
// pixels being random to the branch predictor), through the same sums and the same power.
struct VibranceShade {
  float dh, ds, dl, dv;
  float Exponent() const { return dv > 0.0f ? 1.0f / (1.0f + dv) : 1.0f - dv; }
  void operator()(float& r, float& g, float& b) const {
    r = AdjustClamp1(r);
    g = AdjustClamp1(g);
    b = AdjustClamp1(b);
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    float l = 0.5f * (mx + mn), h = 0.0f, s = 0.0f;
    const float c = mx - mn;
    if (c > 0.0f) {
      s = c / (1.0f - std::fabs(2.0f * l - 1.0f));
      if (mx == r)
        h = (g - b) / c / 6.0f;
      else if (mx == g)
        h = ((b - r) / c + 2.0f) / 6.0f;
      else
        h = ((r - g) / c + 4.0f) / 6.0f;
      if (h < 0.0f) h += 1.0f;
    }
    h += 0.5f * dh;
    h -= std::floor(h);
    s = AdjustClamp1(s * (1.0f + ds));
    if (dv != 0.0f && s > 0.0f) s = AdjustClamp1(KernelPow1(s, Exponent()));
    l = dl >= 0.0f ? l + (1.0f - l) * dl : l * (1.0f + dl);
    if (s <= 0.0f) {
      r = g = b = l;
      return;
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float pp = 2.0f * l - q;
    r = VibranceHueToChannel(pp, q, h + 1.0f / 3.0f);
    g = VibranceHueToChannel(pp, q, h);
    b = VibranceHueToChannel(pp, q, h - 1.0f / 3.0f);
  }
  void operator()(__m128& red, __m128& green, __m128& blue) const {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 r = AdjustClamp4(red), g = AdjustClamp4(green), b = AdjustClamp4(blue);
    const __m128 mx = _mm_max_ps(r, _mm_max_ps(g, b)), mn = _mm_min_ps(r, _mm_min_ps(g, b));
    __m128 l = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(mx, mn));
    const __m128 c = _mm_sub_ps(mx, mn);
    const __m128 coloured = _mm_cmpgt_ps(c, zero);
    const __m128 spread = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), l), one));
    __m128 s = _mm_and_ps(coloured, _mm_div_ps(c, _mm_sub_ps(one, spread)));
    // The sector's sum picked before dividing; red's adds 0, which changes nothing but the sign
    // of a zero, and the hue's next steps make that zero +0 either way.
    const __m128 isRed = _mm_cmpeq_ps(mx, r), isGreen = _mm_cmpeq_ps(mx, g);
    const __m128 num = AdjustSelect(isRed, _mm_sub_ps(g, b), AdjustSelect(isGreen, _mm_sub_ps(b, r), _mm_sub_ps(r, g)));
    const __m128 add = AdjustSelect(isRed, zero, AdjustSelect(isGreen, _mm_set1_ps(2.0f), _mm_set1_ps(4.0f)));
    __m128 h = _mm_div_ps(_mm_add_ps(_mm_div_ps(num, c), add), _mm_set1_ps(6.0f));
    h = AdjustSelect(_mm_cmplt_ps(h, zero), _mm_add_ps(h, one), h);
    h = _mm_and_ps(coloured, h);
    h = _mm_add_ps(h, _mm_set1_ps(0.5f * dh));
    h = _mm_sub_ps(h, VibranceFloor4(h));
    s = AdjustClamp4(_mm_mul_ps(s, _mm_set1_ps(1.0f + ds)));
    // A zero saturation stays zero (the power of 0 is 0 here too).
    if (dv != 0.0f) s = AdjustClamp4(KernelPow4(s, _mm_set1_ps(Exponent())));
    l = dl >= 0.0f ? _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(one, l), _mm_set1_ps(dl)))
                   : _mm_mul_ps(l, _mm_set1_ps(1.0f + dl));
    const __m128 grey = _mm_cmple_ps(s, zero);
    const __m128 q = AdjustSelect(_mm_cmplt_ps(l, _mm_set1_ps(0.5f)), _mm_mul_ps(l, _mm_add_ps(one, s)),
                                  _mm_sub_ps(_mm_add_ps(l, s), _mm_mul_ps(l, s)));
    const __m128 pp = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), l), q);
    red = AdjustSelect(grey, l, VibranceHueToChannel4(pp, q, _mm_add_ps(h, _mm_set1_ps(1.0f / 3.0f))));
    green = AdjustSelect(grey, l, VibranceHueToChannel4(pp, q, h));
    blue = AdjustSelect(grey, l, VibranceHueToChannel4(pp, q, _mm_sub_ps(h, _mm_set1_ps(1.0f / 3.0f))));
  }
};

void ShadeVibrance(const OrvaneShaderRow& row) {
  const VibranceShade shade{AdjustConstant(row.constants, 0), AdjustConstant(row.constants, 1),
                            AdjustConstant(row.constants, 2), AdjustConstant(row.constants, 3)};
  int i = 0;
  for (; i + 4 <= row.count; i += 4) {
    __m128 r, g, b, a;
    AdjustUnpremultiply4(row.in + 4 * i, r, g, b, a);
    shade(r, g, b);
    AdjustPremultiply4(r, g, b, a, row.out + 4 * i);
  }
  for (; i < row.count; ++i) {
    float r, g, b, a;
    AdjustUnpremultiply1(row.in + 4 * i, r, g, b, a);
    shade(r, g, b);
    AdjustPremultiply1(r, g, b, a, row.out + 4 * i);
  }
}

const OrvaneShaderKernel kVibranceShaderKernel = {"D2DShadeVibrance", 16, 1, ShadeVibrance};

}  // namespace

CD2DEffectVibrance::CD2DEffectVibrance() {
  m_block[kHueSlot] = 0.0f;
  m_block[kSaturationSlot] = 0.0f;
  m_block[kLightnessSlot] = 0.0f;
  m_block[kVibranceSlot] = 0.0f;
}

HRESULT CD2DEffectVibrance::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  OrvaneD2DRegisterShaderKernel(kVibranceShaderKernel);
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Hue", &CD2DEffectVibrance::SetHue, &CD2DEffectVibrance::GetHue},
      {u"Saturation", &CD2DEffectVibrance::SetSaturation, &CD2DEffectVibrance::GetSaturation},
      {u"Lightness", &CD2DEffectVibrance::SetLightness, &CD2DEffectVibrance::GetLightness},
      {u"Vibrance", &CD2DEffectVibrance::SetVibrance, &CD2DEffectVibrance::GetVibrance},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectVibranceXml, bindings, 4, &CD2DEffectVibrance::CreateInstance);
}

HRESULT CD2DEffectVibrance::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectVibrance::SetHue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kHueSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetHue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kHueSlot);
}

HRESULT CD2DEffectVibrance::SetSaturation(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kSaturationSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetSaturation(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kSaturationSlot);
}

HRESULT CD2DEffectVibrance::SetLightness(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kLightnessSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetLightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kLightnessSlot);
}

HRESULT CD2DEffectVibrance::SetVibrance(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kVibranceSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetVibrance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kVibranceSlot);
}
