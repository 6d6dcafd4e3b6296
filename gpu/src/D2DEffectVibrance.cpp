/*
 * Changes the hue, saturation, lightness and vibrance of a picture one row at a time, and
 * registers this as a Direct2D effect with four float properties. Each setter names a slot of the
 * constant block; the row code reads the settings by index, divides the alpha out of the colours,
 * shades them in hue, saturation and lightness, and multiplies the alpha back in. The arithmetic
 * is written twice, for four lanes and for eight AVX2 lanes, and the processor's abilities decide
 * which one runs. A change to one version needs the same change in the other, or the picture would
 * depend on the machine.
 */
#include "D2DEffectVibrance.h"

#include <D2DShaderKernel.h>

#include <cstring>

#include "AdjustmentKernelLanes.h"
#include "KernelVectorPow.h"

// Callers ask Direct2D for the effect by this id; Register files the XML, the bindings and the
// creation function under it.
const GUID CD2DEffectVibrance::kClassId = {0x6a3c1004, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x01}};
const GUID CD2DEffectVibrance::kShaderGuid = {0x6a3c1104, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x02}};

namespace {

// Direct2D pairs properties with their setters and getters by name, so the four custom names here
// must stay equal to those in Register's bindings.
const WCHAR kEffectVibranceXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Changes hue, saturation, lightness and vibrance.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Hue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Hue'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Saturation' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Saturation'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Lightness' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Lightness'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Vibrance' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> </Effect>";

// x to the power e for a saturation in [0, 1]: KernelPow4's steps with shorter polynomials, within
// about 5e-4 of it relative to the result (2.5e-4 absolute), far below an 8-bit step. x <= 0 gives 0.
inline __m128 VibrancePow4(__m128 x, __m128 e) {
  const __m128 one = _mm_set1_ps(1.0f);
  // Zero, negative, denormal and NaN lanes fail this test and are masked to 0 at the end. The bit
  // steps below read the exponent field directly, which gives a usable exponent only for positive
  // normal numbers.
  const __m128 positive = _mm_cmpge_ps(x, _mm_set1_ps(1.17549435e-38f));
  const __m128i bits = _mm_castps_si128(x);
  // Splits x into m times 2^k. With x = 0.25 and e = 0.5 the exponent field is 125, so k = -2 and
  // m = 1; then ln = 0, y = -1, n = -1 and r = 0, and the biased exponent 126 gives a scale of
  // 0.5, the square root of x.
  __m128i k = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
  __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
  // Mantissas from the square root of 2 upwards are halved, so f stays between about -0.29 and
  // 0.41, where the short polynomial is accurate. For example m = 1.5 becomes 0.75 and k rises by
  // one to make up for it.
  const __m128 big = _mm_cmpge_ps(m, _mm_set1_ps(1.41421356f));
  m = _mm_sub_ps(m, _mm_and_ps(big, _mm_mul_ps(m, _mm_set1_ps(0.5f))));
  // A set mask is -1 as an integer, so subtracting it adds 1 to k in the halved lanes and leaves
  // the others alone.
  k = _mm_sub_epi32(k, _mm_castps_si128(big));
  const __m128 f = _mm_sub_ps(m, one);
  const __m128 z = _mm_mul_ps(f, f);
  const __m128 poly = _mm_add_ps(_mm_add_ps(_mm_set1_ps(3.3333331174e-1f), _mm_mul_ps(_mm_set1_ps(-2.4999993993e-1f), f)),
                                 _mm_mul_ps(_mm_add_ps(_mm_set1_ps(2.0000714765e-1f), _mm_mul_ps(_mm_set1_ps(-1.6668057665e-1f), f)), z));
  // The logarithm of 1 + f as f - f^2 / 2 + f^3 poly. The large term f is added last, so the small
  // corrections are summed before they meet it.
  const __m128 ln = _mm_add_ps(f, _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(z, f), poly), _mm_mul_ps(z, _mm_set1_ps(0.5f))));
  const __m128 log2x = _mm_add_ps(_mm_cvtepi32_ps(k), _mm_mul_ps(ln, _mm_set1_ps(1.44269504f)));
  __m128 y = _mm_mul_ps(e, log2x);
  // Stops n + 127 from going below 0. For x up to 1 and a positive exponent y is not above 0, so
  // the upper end needs no limit.
  y = _mm_max_ps(y, _mm_set1_ps(-127.0f));
  // Under the default rounding mode this goes to the nearest integer, which leaves r within -0.5
  // to 0.5 for the polynomial of 2^r.
  const __m128i n = _mm_cvtps_epi32(y);
  const __m128 r = _mm_sub_ps(y, _mm_cvtepi32_ps(n));
  const __m128 q = _mm_add_ps(_mm_add_ps(_mm_set1_ps(6.931472028550421e-1f), _mm_mul_ps(_mm_set1_ps(2.402264791363012e-1f), r)),
                              _mm_mul_ps(_mm_add_ps(_mm_set1_ps(5.550332471162809e-2f), _mm_mul_ps(_mm_set1_ps(9.618437357674640e-3f), r)),
                                         _mm_mul_ps(r, r)));
  const __m128 fraction = _mm_add_ps(one, _mm_mul_ps(q, r));
  const __m128i biased = _mm_add_epi32(n, _mm_set1_epi32(127));
  // Builds 2^n by moving the biased exponent into the float's exponent bits. Where it is 0 or less
  // the mask makes the scale 0, so a result too small for a normal float becomes 0.
  const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(biased, _mm_cmpgt_epi32(biased, _mm_setzero_si128())), 23));
  return _mm_and_ps(positive, _mm_mul_ps(fraction, scale));
}

// In hue, saturation and lightness: the hue turns by hue x 180 degrees, the saturation scales by
// 1 + saturation, vibrance raises it to the power 1 / (1 + vibrance) (or 1 - vibrance when
// negative), so low saturation moves more than high and grey stays grey; lightness moves towards
// white (positive) or black (negative). Four pixels at a time without branches (the pixels are
// random to the branch predictor); the hue is kept in sixths of a turn, and the colour comes back
// as l - a clamp(min(k - 3, 9 - k), -1, 1) with k the hue in twelfths from each channel's own.
struct VibranceShade {
  // Members are initialised in order of declaration, so these four must stay ahead of the lanes
  // computed from them. The exponent splits on the sign of dv to avoid dividing by 1 + dv near
  // zero: dv = 1 gives 0.5, dv = -1 gives 2.
  float dh, ds, dl, dv;
  // The settings' lanes, made once for the row.
  __m128 turn = _mm_set1_ps(3.0f * dh), scale = _mm_set1_ps(1.0f + ds),
         exponent = _mm_set1_ps(dv > 0.0f ? 1.0f / (1.0f + dv) : 1.0f - dv),
         light = _mm_set1_ps(dl >= 0.0f ? dl : 1.0f + dl);
  void operator()(__m128& red, __m128& green, __m128& blue) const {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), six = _mm_set1_ps(6.0f),
                 twelve = _mm_set1_ps(12.0f);
    const __m128 r = AdjustClamp4(red), g = AdjustClamp4(green), b = AdjustClamp4(blue);
    const __m128 mx = _mm_max_ps(r, _mm_max_ps(g, b)), mn = _mm_min_ps(r, _mm_min_ps(g, b));
    // Red 0.8, green 0.4 and blue 0.2 give l = 0.5, c = 0.6, s = 0.6 and h = 0.2 / 0.6 = 0.33.
    // With all settings at 0, a is 0.3 and the channels come back as 0.5 + 0.3, 0.5 - 0.3 x 0.33
    // and 0.5 - 0.3, the colour that went in.
    __m128 l = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(mx, mn));
    const __m128 c = _mm_sub_ps(mx, mn);
    // A grey has no chroma, so its hue division is 0 / 0, and for black and white the saturation
    // division is too. This mask turns those NaN lanes into 0 before they reach the sums.
    const __m128 coloured = _mm_cmpgt_ps(c, zero);
    // Clearing the sign bit gives the absolute value of 2l - 1.
    const __m128 spread = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(_mm_add_ps(l, l), one));
    __m128 s = _mm_and_ps(coloured, _mm_div_ps(c, _mm_sub_ps(one, spread)));
    // The hue in [0, 6): the sector's difference over the chroma plus the sector's start.
    const __m128 isRed = _mm_cmpeq_ps(mx, r), isGreen = _mm_cmpeq_ps(mx, g);
    // Red wins a tie with green, and green one with blue. The choice does not change the hue: for
    // equal red and green maxima the red sector gives 1 + 0 and the green one -1 + 2.
    const __m128 num = AdjustSelect(isRed, _mm_sub_ps(g, b), AdjustSelect(isGreen, _mm_sub_ps(b, r), _mm_sub_ps(r, g)));
    const __m128 add = AdjustSelect(isRed, zero, AdjustSelect(isGreen, _mm_set1_ps(2.0f), _mm_set1_ps(4.0f)));
    __m128 h = _mm_and_ps(coloured, _mm_add_ps(_mm_div_ps(num, c), add));
    // The hue is within -1 to 5 here, and a setting between -1 and 1 turns it by at most 3. The
    // sum is then within -4 to 8, so one correction in each direction is enough.
    h = _mm_add_ps(h, turn);
    // Into [0, 6) by taking away the mask's -6, 6 or 0: x - 0 is x (even -0) and x - -6 is x + 6.
    h = _mm_sub_ps(h, _mm_and_ps(_mm_cmplt_ps(h, zero), _mm_set1_ps(-6.0f)));
    // This has to follow the correction of negative hues: a tiny negative hue plus 6 can round to
    // exactly 6, which this step takes back to 0.
    h = _mm_sub_ps(h, _mm_and_ps(_mm_cmpge_ps(h, six), six));
    // Clamped before the power, whose argument must not exceed 1: a saturation of 0.8 at scale 1.5
    // would otherwise go in as 1.2.
    s = AdjustClamp4(_mm_mul_ps(s, scale));
    // A zero saturation stays zero (the power of 0 is 0 here too).
    if (dv != 0.0f) s = AdjustClamp4(VibrancePow4(s, exponent));
    // With l = 0.4, a setting of 0.5 gives 0.4 + 0.6 x 0.5 = 0.7, and a setting of -0.25 gives 0.4
    // x 0.75 = 0.3.
    l = dl >= 0.0f ? _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(one, l), light)) : _mm_mul_ps(l, light);
    // Grey has a = 0 and comes back as l exactly.
    const __m128 a = _mm_mul_ps(s, _mm_min_ps(l, _mm_sub_ps(one, l)));
    const __m128 twelfths = _mm_add_ps(h, h);
    auto channel = [&](float start) {
      // The hue in twelfths is below 12 and the start is at most 8, so k is below 20 and a single
      // subtraction wraps it.
      __m128 k = _mm_add_ps(twelfths, _mm_set1_ps(start));
      k = _mm_sub_ps(k, _mm_and_ps(_mm_cmpge_ps(k, twelve), twelve));
      const __m128 ramp = _mm_min_ps(_mm_sub_ps(k, _mm_set1_ps(3.0f)), _mm_sub_ps(_mm_set1_ps(9.0f), k));
      return _mm_sub_ps(l, _mm_mul_ps(a, _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(ramp, one))));
    };
    // The starts place each channel's peak a third of a turn apart. At hue 0 k is 0, 8 and 4, the
    // clamped ramps are -1, 1 and 1, and so red becomes l + a while green and blue become l - a.
    red = channel(0.0f);
    green = channel(8.0f);
    blue = channel(4.0f);
  }
};

// Every mask here is a comparison's (all ones or all zeros), so a blend picks what
// AdjustSelect's and, and-not and or pick, in one step.
ORVANE_KERNEL_AVX2 __attribute__((always_inline)) inline __m256 VibranceSelect8(__m256 mask, __m256 a, __m256 b) {
  // The blend takes its second operand where the mask is set, hence b before a.
  return _mm256_blendv_ps(b, a, mask);
}

// VibrancePow4 on eight lanes, in the same order.
ORVANE_KERNEL_AVX2 __attribute__((always_inline)) inline __m256 VibrancePow8(__m256 x, __m256 e) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 positive = _mm256_cmp_ps(x, _mm256_set1_ps(1.17549435e-38f), _CMP_GE_OS);
  const __m256i bits = _mm256_castps_si256(x);
  __m256i k = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
  __m256 m = _mm256_castsi256_ps(
      _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007fffff)), _mm256_set1_epi32(0x3f800000)));
  const __m256 big = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GE_OS);
  m = _mm256_sub_ps(m, _mm256_and_ps(big, _mm256_mul_ps(m, _mm256_set1_ps(0.5f))));
  k = _mm256_sub_epi32(k, _mm256_castps_si256(big));
  const __m256 f = _mm256_sub_ps(m, one);
  const __m256 z = _mm256_mul_ps(f, f);
  // KernelPair8 stands where the four-lane version writes a constant plus another times f; the
  // coefficients must stay the same in both.
  const __m256 poly = _mm256_add_ps(KernelPair8(f, 3.3333331174e-1f, -2.4999993993e-1f),
                                    _mm256_mul_ps(KernelPair8(f, 2.0000714765e-1f, -1.6668057665e-1f), z));
  const __m256 ln =
      _mm256_add_ps(f, _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(z, f), poly), _mm256_mul_ps(z, _mm256_set1_ps(0.5f))));
  const __m256 log2x = _mm256_add_ps(_mm256_cvtepi32_ps(k), _mm256_mul_ps(ln, _mm256_set1_ps(1.44269504f)));
  __m256 y = _mm256_mul_ps(e, log2x);
  y = _mm256_max_ps(y, _mm256_set1_ps(-127.0f));
  const __m256i n = _mm256_cvtps_epi32(y);
  const __m256 r = _mm256_sub_ps(y, _mm256_cvtepi32_ps(n));
  const __m256 q = _mm256_add_ps(KernelPair8(r, 6.931472028550421e-1f, 2.402264791363012e-1f),
                                 _mm256_mul_ps(KernelPair8(r, 5.550332471162809e-2f, 9.618437357674640e-3f),
                                               _mm256_mul_ps(r, r)));
  const __m256 fraction = _mm256_add_ps(one, _mm256_mul_ps(q, r));
  const __m256i biased = _mm256_add_epi32(n, _mm256_set1_epi32(127));
  const __m256 scale = _mm256_castsi256_ps(
      _mm256_slli_epi32(_mm256_and_si256(biased, _mm256_cmpgt_epi32(biased, _mm256_setzero_si256())), 23));
  return _mm256_and_ps(positive, _mm256_mul_ps(fraction, scale));
}

// VibranceShade's steps on eight lanes, in the same order.
// Forced inline: as calls, the two groups of a step would not overlap and the settings' lanes
// would be made again for every group.
ORVANE_KERNEL_AVX2 __attribute__((always_inline)) inline __m256 VibranceChannel8(__m256 twelfths, float start, __m256 l, __m256 a) {
  const __m256 twelve = _mm256_set1_ps(12.0f);
  __m256 k = _mm256_add_ps(twelfths, _mm256_set1_ps(start));
  k = _mm256_sub_ps(k, _mm256_and_ps(_mm256_cmp_ps(k, twelve, _CMP_GE_OS), twelve));
  const __m256 ramp = _mm256_min_ps(_mm256_sub_ps(k, _mm256_set1_ps(3.0f)), _mm256_sub_ps(_mm256_set1_ps(9.0f), k));
  return _mm256_sub_ps(l, _mm256_mul_ps(a, _mm256_max_ps(_mm256_set1_ps(-1.0f), _mm256_min_ps(ramp, _mm256_set1_ps(1.0f)))));
}

// Replaces the three colour lanes in place. The settings' lanes repeat the formulas of
// VibranceShade's members, so those have to be changed together.
ORVANE_KERNEL_AVX2 __attribute__((always_inline)) inline void VibranceShade8(float dh, float ds, float dl, float dv, __m256& red, __m256& green,
                                       __m256& blue) {
  const __m256 turn = _mm256_set1_ps(3.0f * dh), scale = _mm256_set1_ps(1.0f + ds),
               exponent = _mm256_set1_ps(dv > 0.0f ? 1.0f / (1.0f + dv) : 1.0f - dv),
               light = _mm256_set1_ps(dl >= 0.0f ? dl : 1.0f + dl);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), six = _mm256_set1_ps(6.0f);
  const __m256 r = AdjustClamp8(red), g = AdjustClamp8(green), b = AdjustClamp8(blue);
  const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b)), mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
  __m256 l = _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(mx, mn));
  const __m256 c = _mm256_sub_ps(mx, mn);
  const __m256 coloured = _mm256_cmp_ps(c, zero, _CMP_GT_OS);
  const __m256 spread = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(_mm256_add_ps(l, l), one));
  __m256 s = _mm256_and_ps(coloured, _mm256_div_ps(c, _mm256_sub_ps(one, spread)));
  const __m256 isRed = _mm256_cmp_ps(mx, r, _CMP_EQ_OQ), isGreen = _mm256_cmp_ps(mx, g, _CMP_EQ_OQ);
  const __m256 num = VibranceSelect8(isRed, _mm256_sub_ps(g, b),
                                   VibranceSelect8(isGreen, _mm256_sub_ps(b, r), _mm256_sub_ps(r, g)));
  const __m256 add = VibranceSelect8(isRed, zero, VibranceSelect8(isGreen, _mm256_set1_ps(2.0f), _mm256_set1_ps(4.0f)));
  __m256 h = _mm256_and_ps(coloured, _mm256_add_ps(_mm256_div_ps(num, c), add));
  h = _mm256_add_ps(h, turn);
  h = _mm256_sub_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, zero, _CMP_LT_OS), _mm256_set1_ps(-6.0f)));
  h = _mm256_sub_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, six, _CMP_GE_OS), six));
  s = AdjustClamp8(_mm256_mul_ps(s, scale));
  if (dv != 0.0f) s = AdjustClamp8(VibrancePow8(s, exponent));
  l = dl >= 0.0f ? _mm256_add_ps(l, _mm256_mul_ps(_mm256_sub_ps(one, l), light)) : _mm256_mul_ps(l, light);
  const __m256 a = _mm256_mul_ps(s, _mm256_min_ps(l, _mm256_sub_ps(one, l)));
  const __m256 twelfths = _mm256_add_ps(h, h);
  red = VibranceChannel8(twelfths, 0.0f, l, a);
  green = VibranceChannel8(twelfths, 8.0f, l, a);
  blue = VibranceChannel8(twelfths, 4.0f, l, a);
}

// Shades eight pixels, 32 floats, from in to out. Alpha is split off before the shading and put
// back after it, so the settings act on the colour alone.
ORVANE_KERNEL_AVX2 __attribute__((always_inline)) inline void VibranceEight(float dh, float ds, float dl, float dv, const float* in, float* out) {
  __m256 r, g, b, a;
  AdjustUnpremultiply8(in, r, g, b, a);
  VibranceShade8(dh, ds, dl, dv, r, g, b);
  AdjustPremultiply8(r, g, b, a, out);
}

// Works through the row in ever smaller groups. A row of 29 pixels takes one step of 16, one of 8,
// and then the 5 that remain through a padded buffer.
ORVANE_KERNEL_AVX2 void ShadeVibranceWide(const OrvaneShaderRow& row) {
  const float dh = AdjustConstant(row.constants, 0), ds = AdjustConstant(row.constants, 1),
              dl = AdjustConstant(row.constants, 2), dv = AdjustConstant(row.constants, 3);
  int i = 0;
  // Two groups a step: their long chains of sums overlap.
  for (; i + 16 <= row.count; i += 16) {
    VibranceEight(dh, ds, dl, dv, row.in + 4 * i, row.out + 4 * i);
    // Eight pixels of four floats each put the second group 32 floats further on.
    VibranceEight(dh, ds, dl, dv, row.in + 4 * i + 32, row.out + 4 * i + 32);
  }
  for (; i + 8 <= row.count; i += 8) VibranceEight(dh, ds, dl, dv, row.in + 4 * i, row.out + 4 * i);
  // The row's last pixels through the same lanes, padded with transparent ones.
  if (i < row.count) {
    // A full group is read and written here, so it goes through local buffers: touching the row
    // directly would run past its end. Only the remaining pixels are copied back, 80 bytes for 5
    // of them.
    alignas(32) float in[32] = {0.0f}, out[32];
    const int rest = row.count - i;
    memcpy(in, row.in + 4 * i, sizeof(float) * 4 * rest);
    VibranceEight(dh, ds, dl, dv, in, out);
    memcpy(row.out + 4 * i, out, sizeof(float) * 4 * rest);
  }
}

// The same walk with groups of four, for processors without AVX2. The shade object is built once,
// so its settings' lanes serve the whole row.
void ShadeVibranceNarrow(const OrvaneShaderRow& row) {
  const VibranceShade shade{AdjustConstant(row.constants, 0), AdjustConstant(row.constants, 1),
                            AdjustConstant(row.constants, 2), AdjustConstant(row.constants, 3)};
  auto four = [&](const float* in, float* out) {
    __m128 r, g, b, a;
    AdjustUnpremultiply4(in, r, g, b, a);
    shade(r, g, b);
    AdjustPremultiply4(r, g, b, a, out);
  };
  int i = 0;
  // Two groups a step: their long chains of sums overlap.
  for (; i + 8 <= row.count; i += 8) {
    four(row.in + 4 * i, row.out + 4 * i);
    four(row.in + 4 * i + 16, row.out + 4 * i + 16);
  }
  for (; i + 4 <= row.count; i += 4) four(row.in + 4 * i, row.out + 4 * i);
  // The row's last pixels through the same lanes, padded with transparent ones.
  if (i < row.count) {
    // As in the wide version, the buffers keep a full group from reading or writing beyond the
    // row's last pixel.
    alignas(16) float in[16] = {0.0f}, out[16];
    const int rest = row.count - i;
    memcpy(in, row.in + 4 * i, sizeof(float) * 4 * rest);
    four(in, out);
    memcpy(row.out + 4 * i, out, sizeof(float) * 4 * rest);
  }
}

void ShadeVibrance(const OrvaneShaderRow& row) { KernelShadeVibranceRow(row, KernelHasAvx2()); }

const OrvaneShaderKernel kVibranceShaderKernel = {"D2DShadeVibrance", 16, 1, ShadeVibrance};

}  // namespace

// Lets the caller choose the version, for instance to compare the two. Pass wide as true only
// where the processor has AVX2, since the instructions cannot run elsewhere.
void KernelShadeVibranceRow(const OrvaneShaderRow& row, bool wide) {
  if (wide)
    ShadeVibranceWide(row);
  else
    ShadeVibranceNarrow(row);
}

// Zero is neutral for each setting: no turn, a saturation scale of 1, no power step, and a
// lightness that moves by nothing.
CD2DEffectVibrance::CD2DEffectVibrance() {
  m_block[kHueSlot] = 0.0f;
  m_block[kSaturationSlot] = 0.0f;
  m_block[kLightnessSlot] = 0.0f;
  m_block[kVibranceSlot] = 0.0f;
}

// Makes the effect known to the factory. The shader kernel is registered first, so it is in place
// before an instance can be created. The count passed at the end must equal the number of
// bindings.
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

// The kernel turns by 3 sixths for 1 and by -3 for -1, which differ by a whole turn, so both ends
// give the same hue.
HRESULT CD2DEffectVibrance::SetHue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kHueSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetHue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kHueSlot);
}

// The kernel scales by 1 plus this value: -1 removes the colour and 1 doubles the saturation, up
// to the clamp.
HRESULT CD2DEffectVibrance::SetSaturation(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kSaturationSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetSaturation(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kSaturationSlot);
}

// At -1 the kernel multiplies the lightness by 0, which is black; at 1 it moves it all the way to
// white.
HRESULT CD2DEffectVibrance::SetLightness(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kLightnessSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetLightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kLightnessSlot);
}

// A saturation of 0.25 becomes about 0.5 at a vibrance of 1 and about 0.06 at -1.
HRESULT CD2DEffectVibrance::SetVibrance(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kVibranceSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetVibrance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kVibranceSlot);
}
