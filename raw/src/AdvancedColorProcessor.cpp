/*
 * Recolours RGB pixels along one of two routes that Setup prepares. Mode 0 copies three 256-entry
 * curves indexed by hue, and ApplyHSL works them out anew for each pixel. The other modes run an
 * appearance model over a coarse grid of colours, and ApplyTransform only interpolates in that
 * table; with want4D a second table adds an axis of three strengths for
 * ApplyTransformWithStrength. The Apply methods read the state Setup leaves and change none of it,
 * so a successful Setup has to come first.
 */
#include "AdvancedColorProcessor.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AppearanceModel.h"
#include "BlendModes.h"
#include "HueWeightCurves.h"
#include "LutGrid.h"

// The defaults are neutral: zero curves and zero sliders ask for no change.
CAdvancedColorProcessorParams::CAdvancedColorProcessorParams()
    : m_hueCurve(256, 0),
      m_saturationCurve(256, 0),
      m_brightnessCurve(256, 0),
      m_hueSliders(8, 0.0f),
      m_saturationSliders(8, 0.0f),
      m_brightnessSliders(8, 0.0f) {}

namespace {

bool SameInts(const std::vector<int>& a, const std::vector<int>& b) {
  // The test for empty keeps memcmp from getting the null pointer that data() may return for an
  // empty vector.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(int)) == 0);
}

bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] < b[i] || a[i] > b[i]) return false;
  return true;
}

// Exact, with no tolerance; 0 and -0 count as the same.
bool Differ(float a, float b) { return a < b || a > b; }

// The sRGB curve and its inverse, both linear near black, where the power branch would be too
// steep.
float SrgbDecode(float x) { return x > 0.04045f ? std::pow((x + 0.055f) / 1.055f, 2.4f) : x / 12.92f; }
float SrgbEncode(float x) { return x > 0.0031308f ? 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f : 12.92f * x; }

}  // namespace

bool CAdvancedColorProcessorParams::IsEqual(const CFilterParams& other) const {
  // The cast gives null for a record of another class, which therefore compares as different.
  const auto* o = dynamic_cast<const CAdvancedColorProcessorParams*>(&other);
  if (!o || !CFilterParams::IsEqual(other)) return false;
  // A new setting has to join these comparisons, or records that differ only in it would count as
  // equal.
  if (m_nMode != o->m_nMode || Differ(m_fSaturation, o->m_fSaturation) || Differ(m_fVibrance, o->m_fVibrance) ||
      Differ(m_fTintAmount, o->m_fTintAmount) || Differ(m_fTintHue, o->m_fTintHue))
    return false;
  return SameInts(m_hueCurve, o->m_hueCurve) && SameInts(m_saturationCurve, o->m_saturationCurve) &&
         SameInts(m_brightnessCurve, o->m_brightnessCurve) && SameFloats(m_hueSliders, o->m_hueSliders) &&
         SameFloats(m_saturationSliders, o->m_saturationSliders) &&
         SameFloats(m_brightnessSliders, o->m_brightnessSliders);
}

// Spreads eight sliders over 256 hues, 360 / 256 = 1.40625 degrees apart. Each slider holds its
// full value on a plateau that stops 10 degrees short of the band boundaries in T and fades out
// beyond it as a Gaussian. The first band lies across 0 degrees, so p[0] has two plateaus, one
// below 0 and one up to 360.
void BuildHueBandCurve(const float* p, float* c) {
  static const float T[8] = {0, 47, 80, 143, 195, 235, 280, 327};
  struct Plateau {
    float lo, hi, value;
  } plateaus[9];
  plateaus[0] = {-33, -10, p[0]};
  for (int k = 1; k < 8; ++k) plateaus[k] = {T[k - 1] + 10, T[k] - 10, p[k]};
  plateaus[8] = {337, 360, p[0]};
  for (int j = 0; j < 256; ++j) {
    const float theta = float(j) * 1.40625f;
    float sum = 0.0f;
    for (const Plateau& q : plateaus) {
      if (theta < q.lo)
        sum += q.value * std::pow(2.7182817f, -0.005f * (q.lo - theta) * (q.lo - theta));
      else if (theta > q.hi)
        sum += q.value * std::pow(2.7182817f, -0.005f * (theta - q.hi) * (theta - q.hi));
      else
        sum += q.value;
    }
    // The nearest band boundary (the lower index on a tie) and the sliders on its two sides.
    int n = 0;
    float best = std::fabs(theta - T[0]);
    for (int k = 1; k < 8; ++k) {
      const float d = std::fabs(theta - T[k]);
      if (d < best) best = d, n = k;
    }
    const float a = p[n], b = p[(n + 1) % 8];
    // The fading tails overlap, so their sum can overshoot. At a boundary both neighbours are 10
    // degrees away and weigh exp(-0.5) = 0.607 each: two sliders at 0.5 would add up to 0.607, and
    // the clamp brings that back to 0.5.
    c[j] = std::clamp(sum, std::min(a, b), std::max(a, b));
  }
}

CAdvancedColorProcessor::CAdvancedColorProcessor() : m_pVibranceCurves(new CHueWeightCurves()) {}

CAdvancedColorProcessor::~CAdvancedColorProcessor() = default;

// Returns 0 when the vibrance curves, a table or the model cannot be made. Only a highBitDepth of
// exactly 1 selects 16-bit samples.
int CAdvancedColorProcessor::Setup(const CAdvancedColorProcessorParams& params, int highBitDepth, int, int want4D) {
  m_bHighBitDepth = highBitDepth;
  m_nMode = params.m_nMode;
  m_bWant4D = want4D;
  if (m_nMode == 0) {
    m_nSaturation = int(params.m_fSaturation * 100.0f + 0.5f);
    m_fVibrance = params.m_fVibrance;
    m_nMaxValue = highBitDepth == 1 ? 65535 : 255;
    if (m_fVibrance != 0.0f) {
      // The size of 256 matches the hue index 0..255 that ApplyHSL uses, and the curves are built
      // only once a vibrance other than 0 asks for them.
      if (m_nVibranceCurveSize != 256) {
        m_nVibranceCurveSize = 256;
        m_fVibranceCurveSize = 256.0f;
        if (!m_pVibranceCurves->Build(HueWeightParams{50, 50, 85, 85}, 256)) return 0;
      }
      m_pVibranceWeight = m_pVibranceCurves->GetCurve(m_fVibrance < 0.0f ? 5 : 2);
    }
    bool active = false;
    const std::vector<int>* from[3] = {&params.m_hueCurve, &params.m_saturationCurve, &params.m_brightnessCurve};
    int* to[3] = {m_hueCurve, m_saturationCurve, m_brightnessCurve};
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) {
        // A curve shorter than 256 is filled up with zeros, so ApplyHSL can index it without a
        // check.
        to[c][i] = i < int(from[c]->size()) ? (*from[c])[size_t(i)] : 0;
        active = active || to[c][i] != 0;
      }
    m_bCurvesActive = active ? 1 : 0;
    return 1;
  }
  // The grids outlive a set-up: a later one overwrites their samples instead of allocating again.
  if (!m_pTable3D) m_pTable3D.reset(new CLutGrid(3, 8, 3, 0));
  if (want4D && !m_pTable4D) {
    const int points[4] = {3, 8, 8, 8};
    m_pTable4D.reset(new CLutGrid(4, points, 3, 0));
  }
  if (!m_pTable3D->Params() || (want4D && !m_pTable4D->Params())) return 0;
  CAppearanceModel* model = CAppearanceModel::Create({95.047, 100.0, 108.883, 20.0, 4.0, 1, 1.0});
  if (!model) return 0;
  float hue[256], saturation[256], brightness[256];
  // Sliders are always eight values; a shorter vector counts as zeros.
  auto sliders = [](const std::vector<float>& v, float* out) {
    for (size_t i = 0; i < 8; ++i) out[i] = i < v.size() ? v[i] : 0.0f;
  };
  float p[8];
  sliders(params.m_hueSliders, p);
  BuildHueBandCurve(p, hue);
  sliders(params.m_saturationSliders, p);
  BuildHueBandCurve(p, saturation);
  sliders(params.m_brightnessSliders, p);
  BuildHueBandCurve(p, brightness);
  FillColorTables(params, *model, hue, saturation, brightness);
  CAppearanceModel::Destroy(model);
  return 1;
}

// Computes every grid point from scratch. The threads divide the first colour axis among
// themselves and each point has its own cells, so they need no lock.
void CAdvancedColorProcessor::FillColorTables(const CAdvancedColorProcessorParams& params,
                                              const CAppearanceModel& model, const float* hueCurve,
                                              const float* saturationCurve, const float* brightnessCurve) {
  const bool want4D = m_bWant4D != 0;
  const int mode = m_nMode, levels = want4D ? 3 : 1;
  CLutGrid* t3 = m_pTable3D.get();
  CLutGrid* t4 = want4D ? m_pTable4D.get() : nullptr;
  const float V = params.m_fVibrance;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k)
        for (int l = 0; l < levels; ++l) {
          // With want4D the levels 0, 1, 2 stand for strengths -100, 0 and 100, giving C = -1, 0
          // and 1; otherwise the single level is strength 0.
          const float a = want4D ? float((l - 1) * 100) : 0.0f, C = a * 0.01f;
          // The grid is even in encoded values, as the pixels are: point 1 of 0..7 is 0.143 and
          // decodes to about 0.018.
          const float R = SrgbDecode(float(i) / 7), G = SrgbDecode(float(j) / 7), B = SrgbDecode(float(k) / 7);
          // On the 0..1 scale against a white on 0..100, as stored settings were made with.
          const double X = 0.4124 * R + 0.3576 * G + 0.1805 * B, Y = 0.2126 * R + 0.7152 * G + 0.0722 * B,
                       Z = 0.0193 * R + 0.1192 * G + 0.9505 * B;
          const AppearanceCorrelates cor = model.Forward(X, Y, Z);
          const float J = float(cor.J), h = float(cor.h);
          float s = float(cor.s);
          // Adding 0.9111 turns the hue back by 32 degrees, so a model hue of 32 becomes o = 0,
          // the start of the slider curves. Mode 2 adds the same 32 to its tint hue.
          float o = h / 360.0f + 0.9111111f;
          o -= std::floor(o);
          const int E = std::clamp(int(std::lround(o * 255.0f)), 0, 255);
          const float alpha = std::exp(-15.0f * (o - 0.083333336f) * (o - 0.083333336f));
          // The nested fabs measures distance around the hue circle from o = 0.9, so the weight
          // carries on smoothly from o = 1 to o = 0.
          const float beta = std::exp(-15.0f * (0.5f - std::fabs(o - 0.4f)) * (0.5f - std::fabs(o - 0.4f)));
          const float gamma = std::exp(-15.0f * (o - 0.75f) * (o - 0.75f));
          // Holds back increases near o = 0.75 for colours that are already strong: at the centre
          // the factor is 1 up to s = 50, 0.5 at s = 75 and 0 at s = 100.
          const float Bw = 1.0f - gamma * std::max((s - 50.0f) * 0.02f, 0.0f);
          float D = C + params.m_fSaturation;
          if (D > 0) D *= Bw;
          float H = 0.0f, h2 = h;
          // The factor (s / 100)^2 leaves greys at their lightness; a curve value of 1 at s = 50
          // gives H = 0.25.
          if (mode == 1) {
            H = s * s * brightnessCurve[E] * 0.0001f;
            D += saturationCurve[E];
            h2 = h + 45.0f * hueCurve[E];
          } else if (mode == 2) {
            H = s * s * brightnessCurve[E] * 0.0001f;
            if (H < 0) H *= 2.0f;
            s = s * params.m_fTintAmount;
            D = C;
            h2 = params.m_fTintHue + 32.0f;
          }
          // At J = 10 the power term is 1 and only the factor of two acts: H = 0.25 gives 10 x
          // 2^0.3 = 12.3. Darkening also scales with J, so dark colours are lowered less.
          float J2 = J;
          if (H > 0)
            J2 = std::pow(0.1f * J, 1.0f - 0.6f * H) * 10.0f * std::pow(2.0f, 1.2f * H);
          else if (H < 0)
            J2 = std::pow(0.1f * J, 1.0f - 0.4f * H * J) * 10.0f * std::pow(2.0f, 0.5f * H * J);
          float K = 0.0f;
          if (V != 0.0f) {
            // Hues near o = 0.9 and o = 0.083 gain less from vibrance; the cap of 0.9 leaves them
            // at least a tenth of it.
            const float Lw = std::min(0.9f * beta + 0.4f * alpha, 0.9f);
            const float f = V > 0 ? std::max(1.0f - Lw, 0.0f) * V * Bw + 1.0f
                                  : std::max(std::max(1.0f - Lw / 3.0f, 0.0f) * V * 1.5f + 1.0f, 0.0f);
            K = f * s - s;
          }
          float Ls = 0.0f;
          // Ls, like K, is a change of s and not a new value. At D = -1 or below it is -s, which
          // removes all saturation.
          if (D > 0)
            Ls = (std::max(1.0f - (0.2f * beta + 0.1f * alpha), 0.0f) * D * 0.5f + 1.0f) * s - s;
          else if (D < 0)
            Ls = std::max(D + 1.0f, 0.0f) * s - s;
          // Joins the two changes without doubling them. With equal signs the larger one wins (10
          // and 6 give 10, -10 and -6 give -10); with opposite signs they add (10 and -6 give 4).
          // Neither is below -s, so s2 does not go negative.
          const float delta = std::max(std::min(Ls, K), std::min(std::max(Ls, K), Ls + K));
          const float s2 = s + delta;
          double x, y, z;
          model.Reverse(J2, s2, h2, x, y, z);
          const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                                 0.0557 * x - 0.2040 * y + 1.0570 * z};
          uint16_t out[3];
          for (int c = 0; c < 3; ++c) {
            const float e = SrgbEncode(float(std::clamp(lin[c], 0.0, 1.0)));
            // NaN (a lightness of 0) comes out as 0.
            const float v = e * 65535.0f + 0.5f;
            out[c] = uint16_t(v >= 0.0f ? std::min(v, 65535.0f) : 0.0f);
          }
          // Without saturation the three channels must match exactly, whatever differences the
          // matrices and rounding leave.
          if (s2 <= 0) out[0] = out[2] = out[1];
          // Strength 0 feeds the 3D table, and with want4D also the middle level of the 4D one.
          if (a == 0.0f) {
            uint16_t* q = t3->Table() + i * t3->GetStride(0) + j * t3->GetStride(1) + k * t3->GetStride(2);
            std::memcpy(q, out, sizeof(out));
          }
          if (t4) {
            uint16_t* q = t4->Table() + l * t4->GetStride(0) + i * t4->GetStride(1) + j * t4->GetStride(2) +
                          k * t4->GetStride(3);
            std::memcpy(q, out, sizeof(out));
          }
        }
}

// Leaves the pixel alone when there is no usable table, as after a set-up in mode 0 alone.
void CAdvancedColorProcessor::ApplyTransform(int& r, int& g, int& b) const {
  if (!m_pTable3D || !m_pTable3D->Params()) return;
  const bool deep = m_bHighBitDepth == 1;
  uint16_t in[3], out[3];
  const int v[3] = {r, g, b};
  // A byte goes to the middle of its 256 codes, so that the shift by 8 afterwards returns it
  // despite small interpolation errors: 200 becomes 51327, and 51327 >> 8 is 200.
  for (int k = 0; k < 3; ++k) in[k] = uint16_t(deep ? std::clamp(v[k], 0, 65535) : std::clamp(v[k], 0, 255) * 256 + 127);
  m_pTable3D->Evaluate(in, out);
  r = deep ? out[0] : out[0] >> 8;
  g = deep ? out[1] : out[1] >> 8;
  b = deep ? out[2] : out[2] >> 8;
}

// Strength 0 takes the 3D table, which holds the same samples as the middle level and costs one
// interpolation less.
void CAdvancedColorProcessor::ApplyTransformWithStrength(int& r, int& g, int& b, int strength) const {
  if (strength == 0 || !m_pTable4D || !m_pTable4D->Params()) {
    ApplyTransform(r, g, b);
    return;
  }
  const bool deep = m_bHighBitDepth == 1;
  uint16_t in[4], out[3];
  // Maps -100..100 onto the whole axis: -100 gives 0, 100 gives 65535, and 50 gives 49151, halfway
  // between the levels for 0 and 100.
  in[0] = uint16_t(MulDiv(std::clamp(strength, -100, 100) + 100, 65535, 200));
  const int v[3] = {r, g, b};
  for (int k = 0; k < 3; ++k)
    in[k + 1] = uint16_t(deep ? std::clamp(v[k], 0, 65535) : std::clamp(v[k], 0, 255) * 256 + 127);
  m_pTable4D->Evaluate(in, out);
  r = deep ? out[0] : out[0] >> 8;
  g = deep ? out[1] : out[1] >> 8;
  b = deep ? out[2] : out[2] >> 8;
}

void CAdvancedColorProcessor::ApplyHSL(int& r, int& g, int& b, int saturation) const {
  const int top = m_nMaxValue > 0 ? m_nMaxValue : (m_bHighBitDepth == 1 ? 65535 : 255);
  const bool deep = top > 255;
  r = std::clamp(r, 0, top);
  g = std::clamp(g, 0, top);
  b = std::clamp(b, 0, top);
  float h, S, L;
  if (deep)
    RGBToHSL16(r, g, b, &h, &S, &L);
  else
    RGBToHSL8(r, g, b, &h, &S, &L);
  // A hue of -1 or less cannot index the curves, so the pixel stays as clamped.
  if (h <= -1.0f) return;
  const int i = std::clamp(int(std::lround(h * 255.0f)), 0, 255);
  double s1 = S;
  int shift = 0;
  if (m_bCurvesActive || saturation != 0) {
    const double amount = saturation + m_saturationCurve[i];
    // Cuts count in hundredths and boosts in 64ths: -50 halves the saturation, 50 multiplies it by
    // 1.78.
    s1 = S * (amount < 0.0 ? 1.0 + amount * 0.01 : 1.0 + amount * 0.015625);
    shift = m_hueCurve[i];
  }
  if (m_fVibrance != 0.0f && m_pVibranceWeight) {
    // A boost shrinks as S nears 1, sparing colours that are already strong: v = 0.5 at S = 0.2
    // gives a factor of 1.8.
    const double v = m_fVibrance * m_pVibranceWeight[i];
    if (v > 0.0)
      s1 *= 1.0 + 2.0 * v * (1.0 - S);
    else if (v < 0.0)
      s1 += 1.2 * v * S;
  }
  // A loss of saturation is not done in HSL: the pixel is rebuilt with its old S, if its hue moves
  // at all, and then mixed with its grey below. A gain goes straight into the rebuild.
  const bool desaturate = S > s1;
  const double o = desaturate ? std::clamp(s1, 0.0, 2.0) : std::clamp(s1, 0.0, 1.0);
  const double rebuild = desaturate ? S : o;
  if (shift != 0 || !desaturate) {
    // A shift of 128 is half a turn; floor brings the result back into 0..1.
    double hue = h - shift * 0.5 / 128.0;
    hue -= std::floor(hue);
    if (deep) {
      WORD R, G, B;
      HSLToRGB16(float(hue), float(rebuild), L, &R, &G, &B);
      r = R, g = G, b = B;
    } else {
      BYTE R, G, B;
      HSLToRGB8(float(hue), float(rebuild), L, &R, &G, &B);
      r = R, g = G, b = B;
    }
  }
  if (desaturate && S > 0.0f) {
    // Towards the pixel's own grey by the saturation that is left.
    const double q = o / S;
    // The weights add up to 256 at q = 0. For 200, 100, 50 and q = 0.5 they are 40, 78 and 11, y
    // is 63, and the pixel becomes 163, 113, 88.
    const int wr = int(std::lround((1.0 - q) * 79.0)), wg = int(std::lround((1.0 - q) * 156.0)),
              wb = int(std::lround((1.0 - q) * 21.0));
    const int y = (wr * r + wg * g + wb * b) >> 8;
    r = std::clamp(int(std::lround(r * q + y)), 0, top);
    g = std::clamp(int(std::lround(g * q + y)), 0, top);
    b = std::clamp(int(std::lround(b * q + y)), 0, top);
  }
  if (m_brightnessCurve[i] != 0) {
    const double m = std::min<double>(L, 1.0 - L);
    // The step nearly vanishes at black and white and is largest at L = 0.5; the factor S spares
    // greys. A curve value of 10 at L = 0.5 and S = 1 gives 17 in 8 bits. One step for all
    // channels keeps their differences until the clamp acts.
    const double w = m_brightnessCurve[i] * (deep ? 256.0 : 1.0) * 2.0 * (1.0 - 0.2 * std::pow(4.8, 1.04 - 2.6 * m)) * S;
    const int step = int(std::lround(w));
    r = std::clamp(r + step, 0, top);
    g = std::clamp(g + step, 0, top);
    b = std::clamp(b + step, 0, top);
  }
}
