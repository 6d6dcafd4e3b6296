/*
 * Works out the numbers behind several photo effects: blur radii, pass sizes, filter weights and
 * lookup tables. Most radii derive from the image diagonal, so an effect keeps its proportions at
 * other sizes. The functions keep no state; the table builders write into buffers the caller has
 * sized.
 */
#include "PhotoEffectMath.h"

#include <cmath>

// Radii below 1 are raised to 1. Above 100 the input is to be shrunk instead: radius 250 gives
// scale 0.4 and a working radius of 100.
LocalToneMapPlan PlanLocalToneMap(float radius, uint32_t levels) {
  LocalToneMapPlan plan;
  float r = radius >= 1.0f ? radius : 1.0f;
  plan.inputScale = 1.0f;
  if (r > 100.0f) {
    plan.inputScale = 100.0f / r;
    r *= plan.inputScale;
  }
  plan.radii = PlanDehazeClarityRadii(r, levels);
  return plan;
}

// Each radius is 2.5 times the one before. Levels 0 and 1 give one entry, and more levels give
// levels - 1: radius 100 with 3 levels starts from 16 and yields 40 and 100.
std::vector<float> PlanDehazeClarityRadii(float radius, uint32_t levels) {
  const uint32_t n = levels ? levels : 1;
  const float r0 = radius / powf(2.5f, static_cast<float>(n - 1));
  std::vector<float> radii;
  if (n == 1) {
    radii.push_back(r0);
    return radii;
  }
  float r = r0;
  for (uint32_t k = 1; k < n; ++k) {
    r *= 2.5f;
    // The last entry is the requested radius itself, free of rounding from the repeated
    // multiplication.
    radii.push_back(k + 1 == n ? radius : r);
  }
  return radii;
}

float LCESmoothingRadius(float width, float height) { return sqrtf(width * width + height * height) * 0.5f * 0.1f; }

// Brightening fades out as y nears 1 and darkening as y nears 0, while x = 0 and x = 1 stay fixed.
// With x = 0.5, y = 0 and brightening 0.25 the result is 0.75. y must not be negative because of
// the root.
float LCEToneCurve(float x, float y, float brightening, float darkening) {
  const float x1 = x + 4.0f * brightening * (1.0f - sqrtf(y)) * (x - x * x);
  const float x2 = x1 + 3.0f * darkening * y * y * (x1 * x1 - x1);
  if (x2 >= 0.0f) return x2 <= 1.0f ? x2 : 1.0f;
  return 0.0f;
}

// Needs room for 4096 floats: 16 rows over y, 256 columns over x.
void ComputeLCECurveTable(float brightening, float darkening, float* table) {
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 256; ++column)
      table[row * 256 + column] = LCEToneCurve(column / 255.0f, row / 15.0f, brightening, darkening);
}

// Plans full, half and quarter size, rounded up, so a width of 5 gives 5, 3 and 2. The plan is
// filled in even when false is returned for an empty size.
bool PlanDenoise(float width, float height, float lumaAmount, float colorAmount, float scale, bool nlm,
                 DenoisePlan& plan) {
  plan.width[0] = static_cast<int>(std::ceil(width));
  plan.height[0] = static_cast<int>(std::ceil(height));
  plan.width[1] = static_cast<int>(std::ceil(width * 0.5f));
  plan.height[1] = static_cast<int>(std::ceil(height * 0.5f));
  plan.width[2] = static_cast<int>(std::ceil(width * 0.25f));
  plan.height[2] = static_cast<int>(std::ceil(height * 0.25f));
  // For scales below 1 the 0.6 power weakens the strength more: 0.25 gives about 0.44 against 0.5.
  const float k = nlm ? powf(scale, 0.6f) : sqrtf(scale);
  const float luma = k * lumaAmount;
  plan.lumaStrength[0] = luma;
  plan.lumaStrength[1] = luma * 0.5f;
  plan.lumaStrength[2] = luma * 0.25f;
  plan.colorStrength = k * colorAmount;
  for (int i = 0; i < 3; ++i)
    if (!(plan.width[i] > 0 && plan.height[i] > 0)) return false;
  return true;
}

float DenoiseNLMWeight(float strength) {
  // The small offset keeps the divisor below from being zero at strength 0.
  const float h = 0.37f * strength + 0.001f;
  return 1.0f / (2.0f * h * h * h);
}
float DenoiseSWALumaWeight(float strength) {
  const float h = strength + 0.001f;
  return 0.1f * h * h * h * h;
}
float DenoiseSWAColorWeight(float strength) {
  const float h = strength + 0.001f;
  return 0.03f * h * h * h * h;
}

// The clarity radius is a tenth of the tone map's: a diagonal of 1000 at level 0 gives 25 and 2.5.
// Level 0 turns clarity off, though its other fields are still set.
DehazePlan PlanDehaze(float width, float height, uint32_t qualityLevel, float amount) {
  DehazePlan plan;
  const float q = static_cast<float>(qualityLevel) + 2.0f;
  const float d = sqrtf(width * width + height * height);
  plan.toneMapRadius = 0.5f * 0.025f * d * q;
  plan.toneMapLevels = qualityLevel + 2;
  plan.clarity = qualityLevel != 0;
  plan.clarityRadius = 0.5f * 0.0025f * d * q;
  plan.clarityLevels = qualityLevel + 2;
  plan.clarityAmount = 0.5f * amount;
  return plan;
}

// Hue is a fraction of a full turn, with -1 for greys. Pure red comes out as 1, while reds leaning
// to yellow start near 0.
void RGBToHSLFloat(float r, float g, float b, float& hue, float& saturation, float& lightness) {
  const float mx = fmaxf(r, fmaxf(g, b)), mn = fminf(r, fminf(g, b));
  lightness = (mx + mn) * 0.5f;
  if (mx == mn) {
    hue = -1.0f;
    saturation = 0.0f;
    return;
  }
  const float delta = mx - mn;
  saturation = lightness > 0.5f ? delta / (2.0f - (mx + mn)) : delta / (mx + mn);
  if (r == mx)
    hue = g == mn ? 5.0f / 6.0f + (mx - b) / (6.0f * delta) : 1.0f / 6.0f - (mx - g) / (6.0f * delta);
  else if (g == mx)
    hue = b == mn ? 1.0f / 6.0f + (mx - r) / (6.0f * delta) : 0.5f - (mx - b) / (6.0f * delta);
  else
    hue = r == mn ? 0.5f + (mx - g) / (6.0f * delta) : 5.0f / 6.0f - (mx - r) / (6.0f * delta);
}

// Fills 256 x 16 texels of four floats, with the 16 blue slices side by side.
void ComputeSkinTuneLUT(float smoothing, float glow, float* texels) {
  const float e = 2.7182817f;
  for (int b = 0; b < 16; ++b)
    for (int g = 0; g < 16; ++g)
      for (int r = 0; r < 16; ++r) {
        float hue, saturation, lightness;
        RGBToHSLFloat(r * 0.06666667f, g * 0.06666667f, b * 0.06666667f, hue, saturation, lightness);
        const float dh = 0.999f - hue;
        // Red sits at both ends of the hue range, so two bells are added to catch either side.
        float w = powf(e, -50.0f * dh * dh) + powf(e, -50.0f * hue * hue);
        if (w > 1.0f) w = 1.0f;
        // Fades the weight out for near-greys, whose hue means little; at saturation 0 it is zero.
        w *= 1.0f - powf(e, -50.0f * saturation * saturation);
        const int x = 16 * b + r;
        const float u = x * 0.003921569f;
        float* t = texels + (static_cast<size_t>(g) * 256 + x) * 4;
        t[0] = w * smoothing;
        t[1] = sqrtf(w) * glow;
        // Depends on the column alone, not on the colour: a separate falloff curve carried in the
        // third channel.
        t[2] = powf(e, -8.0f * u * u);
        t[3] = 1.0f;
      }
}

float SkinTuneBlurRadius(float width, float height, float radius) {
  return 0.5f * sqrtf(width * width + height * height) * radius;
}
