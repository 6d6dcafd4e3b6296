// The numbers the photo effects' graphs are built from (radii, scale levels, pyramid sizes,
// shader weights) and the lookup tables they compute on the CPU, kept apart from the effect
// classes so that each rule can be checked on its own.
#pragma once

#include <cstdint>
#include <vector>

// --- Local tone map and dehaze clarity: levels growing by 2.5 ---

struct LocalToneMapPlan {
  float inputScale;            // the input is scaled by this before the levels (1 when R <= 100)
  std::vector<float> radii;    // one per level built, lowest first, in the scaled image
};
// Radius R (at least 1) over `levels` levels (at least 1): levels 1..n-1 (one level for n <= 2).
LocalToneMapPlan PlanLocalToneMap(float radius, uint32_t levels);
// The clarity levels: same radii without the input scaling.
std::vector<float> PlanDehazeClarityRadii(float radius, uint32_t levels);

// --- LCE ---

// A twentieth of the image diagonal: the local tone map's radius.
float LCESmoothingRadius(float width, float height);
// The tone curve at x = column / 255 and y = row / 15, limited to [0, 1] (NaN gives 0).
float LCEToneCurve(float x, float y, float brightening, float darkening);
// 256 columns x 16 rows of the curve, row by row.
void ComputeLCECurveTable(float brightening, float darkening, float* table);

// --- Denoise ---

struct DenoisePlan {
  int width[3], height[3];  // full, half and quarter level
  float lumaStrength[3];    // per level, full size first
  float colorStrength;
};
// The pyramid of ImageSize (W, H), the strengths after the Scale power law (NLM k = Scale^0.6,
// SWA k = sqrt(Scale)). False for a size that gives an empty level.
bool PlanDenoise(float width, float height, float lumaAmount, float colorAmount, float scale, bool nlm,
                 DenoisePlan& plan);
float DenoiseNLMWeight(float strength);
float DenoiseSWALumaWeight(float strength);
float DenoiseSWAColorWeight(float strength);

// --- Dehaze ---

struct DehazePlan {
  float toneMapRadius;
  uint32_t toneMapLevels;
  bool clarity;  // QualityLevel 0 has no clarity stage
  float clarityRadius;
  uint32_t clarityLevels;
  float clarityAmount;
};
DehazePlan PlanDehaze(float width, float height, uint32_t qualityLevel, float amount);

// --- Skin tune ---

// Hue in [0, 1] (-1 for a grey), saturation and lightness in [0, 1]; a pure red has hue 1.0.
void RGBToHSLFloat(float r, float g, float b, float& hue, float& saturation, float& lightness);
// The skin weight of a colour and its texel: 256 x 16 texels of four floats, the colour
// (r, g, b) / 15 at column 16 b + r, row g.
void ComputeSkinTuneLUT(float smoothing, float glow, float* texels);
// The blur radius r; the hybrid smooth gets 4 r.
float SkinTuneBlurRadius(float width, float height, float radius);
