// CAdvancedColorProcessor: the per-hue colour work of a development (hue, saturation and
// brightness by hue band, black and white with a tint) with the global saturation and vibrance, in
// the form the develop pixel loops apply: mode 0 keeps three curves by hue and a vibrance weight
// curve; modes 1 and 2 fill colour lookup grids (8 x 8 x 8 RGB, and optionally a fourth input for
// a per-pixel saturation amount) whose every point is edited in the appearance model.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FilterParams.h"

class CHueWeightCurves;
class CLutGrid;
class CAppearanceModel;

class CAdvancedColorProcessorParams : public CFilterParams {
 public:
  CAdvancedColorProcessorParams();
  CAdvancedColorProcessorParams(const CAdvancedColorProcessorParams&) = default;
  CAdvancedColorProcessorParams& operator=(const CAdvancedColorProcessorParams&) = default;
  ~CAdvancedColorProcessorParams() override = default;
  bool IsEqual(const CFilterParams& other) const override;
  CFilterParams* Clone() const override { return new CAdvancedColorProcessorParams(*this); }

  int m_nMode = 1;  // 0 curves, 1 hue-band sliders, 2 black and white
  float m_fSaturation = 0.0f;
  float m_fVibrance = 0.0f;
  std::vector<int> m_hueCurve, m_saturationCurve, m_brightnessCurve;              // 256 each
  std::vector<float> m_hueSliders, m_saturationSliders, m_brightnessSliders;      // 8 each
  float m_fTintAmount = 0.0f;
  float m_fTintHue = 0.0f;  // degrees
};

class CAdvancedColorProcessor {
 public:
  CAdvancedColorProcessor();
  ~CAdvancedColorProcessor();
  CAdvancedColorProcessor(const CAdvancedColorProcessor&) = delete;
  CAdvancedColorProcessor& operator=(const CAdvancedColorProcessor&) = delete;

  // 1 on success, 0 on failure; `ignored` has no effect.
  int Setup(const CAdvancedColorProcessorParams& params, int highBitDepth, int ignored, int want4D);

  // The per-pixel operations of the develop passes, on 16-bit values in 16-bit mode, else 8-bit.
  // ApplyTransform: the colour through the 3-input grid. ApplyTransformWithStrength: through the
  // 4-input grid with a per-pixel saturation amount (-100..100) as its first input; 0, or no such
  // grid, is ApplyTransform. ApplyHSL (mode 0): saturation by hue with the amount added, hue shift,
  // vibrance and brightness by hue in the HSL model.
  void ApplyTransform(int& r, int& g, int& b) const;
  void ApplyTransformWithStrength(int& r, int& g, int& b, int strength) const;
  void ApplyHSL(int& r, int& g, int& b, int saturation) const;

  int m_nMode = 1;
  float m_fVibrance = 0.0f;
  int m_nSaturation = 0;
  int m_hueCurve[256] = {};
  int m_saturationCurve[256] = {};
  int m_brightnessCurve[256] = {};
  int m_nVibranceCurveSize = 0;
  float m_fVibranceCurveSize = 0.0f;
  std::unique_ptr<CHueWeightCurves> m_pVibranceCurves;
  const float* m_pVibranceWeight = nullptr;
  int m_bHighBitDepth = 0;
  int m_nMaxValue = 0;
  int m_bCurvesActive = 0;
  std::unique_ptr<CLutGrid> m_pTable3D;
  std::unique_ptr<CLutGrid> m_pTable4D;
  int m_bWant4D = 0;

 private:
  void FillColorTables(const CAdvancedColorProcessorParams& params, const CAppearanceModel& model,
                       const float* hueCurve, const float* saturationCurve, const float* brightnessCurve);
};

// Eight hue-band sliders into 256 entries over the hue circle: plateaus with soft edges, each entry
// held between the two sliders of the band boundary nearest to it.
void BuildHueBandCurve(const float* sliders, float* curve);
