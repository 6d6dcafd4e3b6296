/*
 * Darkens or lightens a picture towards its edges, one row at a time, and registers this as a
 * Direct2D effect with three float properties. For a row the code first gets the horizontal powers
 * of its columns, which a thread keeps between rows, then combines them with the row's vertical
 * power into a fall-off per pixel, and finally shades the colours with it. A fall-off of -1 marks
 * a pixel to leave alone, and the shading steps must test for it. The fall-off and the shading
 * exist in four-lane and eight-lane forms that have to agree.
 */
#include "D2DEffectVignette.h"

#include <D2DShaderKernel.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AdjustmentKernelLanes.h"
#include "KernelVectorPow.h"

const GUID CD2DEffectVignette::kClassId = {0x6a3c1003, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x01}};
const GUID CD2DEffectVignette::kShaderGuid = {0x6a3c1103, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x02}};

namespace {

// The names Strength, Distance and Shape have to match Register's bindings, since Direct2D
// connects them by name.
const WCHAR kEffectVignetteXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Vignette'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Darkens or lightens the picture towards its edges.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Strength' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Strength'/> </Property> <Property name = 'Distance' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Distance'/> </Property> <Property name = 'Shape' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Shape'/> </Property> </Effect>";

// Darkens (positive strength) or lightens (negative) towards the edges. The radius is 0 in the
// centre and 1 at the middle of each edge, measured with the exponent 1 + shape (shape 1 is an
// ellipse over the picture); the fall-off starts at the distance and is a smoothstep over 1.5 -
// distance. Every power goes through KernelPow4, four columns at a time (or KernelPow8, eight).

// The fall-off of columns i .. i + 7 and their shading, as the four-lane steps below do them.
ORVANE_KERNEL_AVX2 void VignetteFalloff8(const float* powers, float* falloff, float vp, float inner, float outer,
                                         float distance, float inverseExponent) {
  // A column's power plus the row's power is the radius raised to the exponent, so the inverse
  // exponent turns it into the radius.
  const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(powers), _mm256_set1_ps(vp));
  // From the outer limit on, the radius is set to 1.5, which makes t exactly 1 whatever the power
  // function would round to.
  const __m256 radius = AdjustSelect8(_mm256_cmp_ps(sum, _mm256_set1_ps(outer), _CMP_GE_OS), _mm256_set1_ps(1.5f),
                                      KernelPow8(sum, _mm256_set1_ps(inverseExponent)));
  // With a distance of 0.7, a radius of 1.1 gives t = 0.4 / 0.8 = 0.5, and the smoothstep 0.25 x
  // (3 - 1) = 0.5.
  const __m256 t = AdjustClamp8(_mm256_div_ps(_mm256_sub_ps(radius, _mm256_set1_ps(distance)),
                                              _mm256_set1_ps(1.5f - distance)));
  const __m256 smooth = _mm256_mul_ps(_mm256_mul_ps(t, t),
                                      _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), t)));
  _mm256_storeu_ps(falloff, AdjustSelect8(_mm256_cmp_ps(sum, _mm256_set1_ps(inner), _CMP_LE_OS),
                                          _mm256_set1_ps(-1.0f), smooth));
}

// Shades eight pixels from their stored fall-off. At strength 0.5 and t = 0.5 a channel of 0.4 is
// multiplied by 0.75 to give 0.3; at strength -0.5 it moves a quarter of the way to white, to
// 0.55.
ORVANE_KERNEL_AVX2 void VignetteShadeEight(const float* falloff, float strength, const float* in, float* out) {
  __m256 r, g, b, a;
  AdjustUnpremultiply8(in, r, g, b, a);
  const __m256 t = _mm256_loadu_ps(falloff), one = _mm256_set1_ps(1.0f);
  const __m256 keep = _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_LT_OS);
  __m256 sr, sg, sb;
  if (strength >= 0.0f) {
    const __m256 k = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(strength), t));
    sr = _mm256_mul_ps(r, k), sg = _mm256_mul_ps(g, k), sb = _mm256_mul_ps(b, k);
  } else {
    const __m256 k = _mm256_mul_ps(_mm256_set1_ps(-strength), t);
    sr = _mm256_add_ps(r, _mm256_mul_ps(_mm256_sub_ps(one, r), k));
    sg = _mm256_add_ps(g, _mm256_mul_ps(_mm256_sub_ps(one, g), k));
    sb = _mm256_add_ps(b, _mm256_mul_ps(_mm256_sub_ps(one, b), k));
  }
  // Marked pixels must take their old colour here: with t = -1 and strength 0.5 the factor would
  // be 1.5 and brighten them.
  r = AdjustSelect8(keep, r, sr), g = AdjustSelect8(keep, g, sg), b = AdjustSelect8(keep, b, sb);
  AdjustPremultiply8(r, g, b, a, out);
}

void ShadeVignetteRow(const OrvaneShaderRow& row, bool wide) {
  const float strength = AdjustConstant(row.constants, 0), distance = AdjustConstant(row.constants, 1),
              shape = AdjustConstant(row.constants, 2);
  const float p = 1.0f + shape;
  const __m128 exponent = _mm_set1_ps(p), inverseExponent = _mm_set1_ps(1.0f / p);
  // Centre and half size come from the picture's bounds, not from the row, so a row covering part
  // of the width still gets the right radius. Bounds of 0 to 100 give a centre of 50 and a half
  // width of 50.
  const float cx = 0.5f * static_cast<float>(row.bounds.left + row.bounds.right),
              cy = 0.5f * static_cast<float>(row.bounds.top + row.bounds.bottom);
  // The lower limit of 1 keeps empty bounds from causing a division by zero.
  const float hw = 0.5f * static_cast<float>(std::max<LONG>(1, row.bounds.right - row.bounds.left)),
              hh = 0.5f * static_cast<float>(std::max<LONG>(1, row.bounds.bottom - row.bounds.top));
  // Half a pixel is added to measure from the pixel's centre; the top row of a picture 100 high
  // lies at 49.5 / 50 = 0.99.
  const float vp = KernelPow1(std::fabs((row.y + 0.5f - cy) / hh), p);
  // Inside the distance and beyond 1.5 the fall-off is flat.
  const float inner = distance > 0.0f ? KernelPow1(distance, p) : -1.0f, outer = KernelPow1(1.5f, p);
  // The columns' powers are the same on every row: a thread keeps them for its next rows. The
  // planes are padded to whole groups of eight.
  const int padded = (row.count + 7) & ~7;
  // The first five members are the key of the stored powers, and a count of -1 matches no row.
  // Anything new that the powers depend on must join the key, or rows would use stale columns. The
  // fall-off also depends on the row's height in the picture, so it is computed anew each time and
  // only its memory is reused.
  struct VignetteColumns {
    float p = 0.0f, cx = 0.0f, hw = 0.0f;
    int x = 0, count = -1;
    std::vector<float> powers, falloff;
  };
  thread_local VignetteColumns columns;
  if (!(columns.p == p && columns.cx == cx && columns.hw == hw && columns.x == row.x && columns.count == row.count)) {
    columns.powers.assign(static_cast<size_t>(padded), 0.0f);
    for (int i = 0; i < padded; i += 4) {
      alignas(16) float bases[4];
      for (int j = 0; j < 4; ++j) bases[j] = std::fabs((row.x + i + j + 0.5f - cx) / hw);
      _mm_storeu_ps(columns.powers.data() + i, KernelPow4(_mm_load_ps(bases), exponent));
    }
    // The key is written after the powers are complete, so it never describes columns that are
    // still being filled.
    columns.p = p, columns.cx = cx, columns.hw = hw, columns.x = row.x, columns.count = row.count;
  }
  // The fall-off t of each pixel (-1: untouched). A column mirrored about the centre has the same
  // power, so the same t: groups wholly in the right half are copied from the left.
  std::vector<float>& falloff = columns.falloff;
  falloff.resize(static_cast<size_t>(padded));
  // Column X mirrors to left + right - 1 - X. With bounds 0 to 10 and a row starting at 0, index 7
  // mirrors to 2.
  const int mirrorSum = static_cast<int>(row.bounds.left + row.bounds.right) - 1;
  auto mirrored = [&](int i) {
    // The mirror as an index into this row. If the row starts at 3 in bounds 0 to 10, index 4 is
    // column 7, whose mirror, column 2, lies before the row: the index is -1 and the pixel is
    // computed itself.
    const int mirror = mirrorSum - (row.x + i) - row.x;
    return mirror >= 0 && mirror < i;
  };
  const __m128 vps = _mm_set1_ps(vp), inners = _mm_set1_ps(inner), outers = _mm_set1_ps(outer),
               distances = _mm_set1_ps(distance), span = _mm_set1_ps(1.5f - distance);
  int group = 0;
  if (wide)
    for (; group < padded; group += 8) {
      // Mirrored columns form one unbroken run, so testing both ends covers the group. Groups
      // reaching into the padding are computed.
      if (mirrored(group) && group + 7 < row.count && mirrored(group + 7)) continue;
      VignetteFalloff8(columns.powers.data() + group, falloff.data() + group, vp, inner, outer, distance, 1.0f / p);
    }
  // The wide loop has already reached the end of the padded row, so this one does work only in the
  // four-lane version.
  for (int i = group; i < padded; i += 4) {
    if (mirrored(i) && i + 3 < row.count && mirrored(i + 3)) continue;
    const __m128 sum = _mm_add_ps(_mm_loadu_ps(columns.powers.data() + i), vps);
    const __m128 radius = AdjustSelect(_mm_cmpge_ps(sum, outers), _mm_set1_ps(1.5f), KernelPow4(sum, inverseExponent));
    const __m128 t = AdjustClamp4(_mm_div_ps(_mm_sub_ps(radius, distances), span));
    const __m128 smooth = _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), t)));
    _mm_storeu_ps(falloff.data() + i, AdjustSelect(_mm_cmple_ps(sum, inners), _mm_set1_ps(-1.0f), smooth));
  }
  // Fills the skipped groups. A source lies left of its copy and is not mirrored itself, so it was
  // computed above and the order of copying does not matter.
  for (int i = 0; i < row.count; ++i)
    if (mirrored(i)) falloff[i] = falloff[mirrorSum - (row.x + i) - row.x];
  // Darkening multiplies by 1 - strength t, lightening moves towards white by -strength t; an
  // untouched pixel keeps its colour.
  const __m128 one = _mm_set1_ps(1.0f), strengths = _mm_set1_ps(strength), lighten = _mm_set1_ps(-strength);
  // Both the groups of four and the single pixels use this, with the same rules as
  // VignetteShadeEight.
  auto shade = [&](__m128 t, __m128& r, __m128& g, __m128& b) {
    const __m128 keep = _mm_cmplt_ps(t, _mm_setzero_ps());
    __m128 sr, sg, sb;
    if (strength >= 0.0f) {
      const __m128 k = _mm_sub_ps(one, _mm_mul_ps(strengths, t));
      sr = _mm_mul_ps(r, k), sg = _mm_mul_ps(g, k), sb = _mm_mul_ps(b, k);
    } else {
      const __m128 k = _mm_mul_ps(lighten, t);
      sr = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(one, r), k));
      sg = _mm_add_ps(g, _mm_mul_ps(_mm_sub_ps(one, g), k));
      sb = _mm_add_ps(b, _mm_mul_ps(_mm_sub_ps(one, b), k));
    }
    r = AdjustSelect(keep, r, sr), g = AdjustSelect(keep, g, sg), b = AdjustSelect(keep, b, sb);
  };
  int i = 0;
  if (wide)
    for (; i + 8 <= row.count; i += 8) VignetteShadeEight(falloff.data() + i, strength, row.in + 4 * i, row.out + 4 * i);
  for (; i + 4 <= row.count; i += 4) {
    __m128 r, g, b, a;
    AdjustUnpremultiply4(row.in + 4 * i, r, g, b, a);
    shade(_mm_loadu_ps(falloff.data() + i), r, g, b);
    AdjustPremultiply4(r, g, b, a, row.out + 4 * i);
  }
  // The last one to three pixels go through the first lane alone; the other lanes are ignored when
  // the result is read.
  for (; i < row.count; ++i) {
    float r, g, b, a;
    AdjustUnpremultiply1(row.in + 4 * i, r, g, b, a);
    __m128 r4 = _mm_set_ss(r), g4 = _mm_set_ss(g), b4 = _mm_set_ss(b);
    shade(_mm_set_ss(falloff[i]), r4, g4, b4);
    AdjustPremultiply1(_mm_cvtss_f32(r4), _mm_cvtss_f32(g4), _mm_cvtss_f32(b4), a, row.out + 4 * i);
  }
}

void ShadeVignette(const OrvaneShaderRow& row) { ShadeVignetteRow(row, KernelHasAvx2()); }

const OrvaneShaderKernel kVignetteShaderKernel = {"D2DShadeVignette", 12, 1, ShadeVignette};

}  // namespace

// Gives callers a choice of version; wide requires a processor with AVX2.
void KernelShadeVignetteRow(const OrvaneShaderRow& row, bool wide) { ShadeVignetteRow(row, wide); }

// A strength of 0 makes the factor 1 at every fall-off, so a new effect leaves the picture as it
// is whatever the other two slots hold.
CD2DEffectVignette::CD2DEffectVignette() {
  m_block[kStrengthSlot] = 0.0f;
  m_block[kDistanceSlot] = 0.0f;
  m_block[kShapeSlot] = 0.0f;
}

// The kernel goes in before the effect, so it is there when the first instance needs it. The 3
// must follow the number of bindings.
HRESULT CD2DEffectVignette::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  OrvaneD2DRegisterShaderKernel(kVignetteShaderKernel);
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Strength", &CD2DEffectVignette::SetStrength, &CD2DEffectVignette::GetStrength},
      {u"Distance", &CD2DEffectVignette::SetDistance, &CD2DEffectVignette::GetDistance},
      {u"Shape", &CD2DEffectVignette::SetShape, &CD2DEffectVignette::GetShape},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectVignetteXml, bindings, 3, &CD2DEffectVignette::CreateInstance);
}

HRESULT CD2DEffectVignette::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectVignette::SetStrength(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kStrengthSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVignette::GetStrength(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kStrengthSlot);
}

// The kernel divides by 1.5 minus the slot's value, so what is stored here has to stay below 1.5.
HRESULT CD2DEffectVignette::SetDistance(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kDistanceSlot, -1.0f, 1.0f, 0.7f, 0.0f);
}
HRESULT CD2DEffectVignette::GetDistance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kDistanceSlot);
}

// The kernel uses 1 plus the slot's value as exponent and also divides by it, so the stored value
// has to stay above -1.
HRESULT CD2DEffectVignette::SetShape(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kShapeSlot, 0.0f, 2.0f, 1.0f, 0.5f);
}
HRESULT CD2DEffectVignette::GetShape(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kShapeSlot);
}
