// The two tone curves of the lighting settings: 256 gains each (1.0 = no change) indexed by the
// 8-bit level of a local base image, one brightening, one darkening. Built from three simple
// values, from up to 16 band amounts, or automatically from two 256 x 256 count tables of the
// image (a mixture of one-sided Gaussians scaled until only a small fraction of the image clips).
//
// Tuning of the automatic curves (LCETuning) has built-in values. A developer may name an INI
// file in HKCU "Software\Qel Systems\Develop Mode", value "LCETuningFile" (REG_SZ): its section
// "LCE" may set MaxBrighteningFac (1..64), MaxDarkeningFac (1..64), FTGBrightenOffsetDelta and
// FTGDarkenOffsetDelta (0..1024), MOGBrightenSigma and MOGDarkenSigma (1..1024) and MOGNumCurves
// (2..64); a value outside its range keeps the built-in one. One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

#define LCE_TUNING_KEY u"Software\\Qel Systems\\Develop Mode"
#define LCE_TUNING_VALUE u"LCETuningFile"

struct LCETuning {
  double MaxBrighteningFac = 6.0;
  double MaxDarkeningFac = 3.0;
  double FTGBrightenOffsetDelta = 60.0;
  double FTGDarkenOffsetDelta = 70.0;
  double MOGBrightenSigma = 60.0;
  double MOGDarkenSigma = 70.0;
  int32_t MOGNumCurves = 15;

  // The built-in values, replaced by those of the INI file the developer setting names.
  static LCETuning Read();
  // The values of section "LCE" of file, each within its range.
  static LCETuning ReadFile(LPCWSTR file);
};

class CLCELightCurve {
 public:
  enum { CurveLength = 256, TableSize = 256 * 256 };

  CLCELightCurve();
  explicit CLCELightCurve(const LCETuning& tuning);
  virtual ~CLCELightCurve();
  CLCELightCurve(const CLCELightCurve&) = delete;
  CLCELightCurve& operator=(const CLCELightCurve&) = delete;

  // Called after every change of a curve or of the count tables.
  virtual void OnCurvesChanged() {}

  void SetPerceptualMode(int32_t on) { m_perceptual = on; }
  // Count tables of 256 rows (one per curve entry) of 256 bins, or null to leave that side alone.
  // Nothing happens when both sides are given unchanged.
  void SetHistograms(const int32_t* brightening, const int32_t* darkening);
  bool BuildSimpleCurves(double shadows, double midtones, double highlights);
  // n bands (at most 16 amounts each); mode 0 adds the bumps to the curves as they are, another
  // mode first finds the amounts from the count tables (and with -1 stops there).
  void BuildEQCurves(int n, double* brightening, double* darkening, int mode, double sigma, double brighteningPeak,
                     double darkeningPeak);
  // False, with nothing changed, while the matching count table is missing.
  bool BuildAutoBrighteningCurve(double comp, double fraction, double amplitude);
  bool BuildAutoDarkeningCurve(double comp, double fraction, double amplitude);
  void ResetBrighteningCurve();
  void ResetDarkeningCurve();
  void SetBrighteningCurve(const double* curve);
  void SetDarkeningCurve(const double* curve);
  void GetBrighteningCurve(double* curve) const;
  void GetDarkeningCurve(double* curve) const;

  // The scale of curve's gains at which about `fraction` of the counted values clip on one side.
  double FindCurveScale(const double* curve, double fraction, bool brightSide) const;
  int64_t MeasureBrightClipping(const double* curve, double scale) const;
  int64_t MeasureDarkClipping(const double* curve, double scale) const;
  // (input - 1) x scale + 1, at least 1 and, when max >= 1, at most max.
  static void ScaleCurveClamped(const double* input, double scale, double max, double* output);
  // offset + amplitude x exp(-(i - centre)^2 / (2 sigma^2)) for i = 0..255.
  static void FillGaussianCurve(double centre, double offset, double amplitude, double sigma, double* output);
  // count values over x = i / (count - 1); a flat side holds offset + amplitude beyond the centre.
  static void FillGaussianCurveClamped(double centre, double offset, double amplitude, double sigma, bool flatLeft,
                                       bool flatRight, double* output, int count);

  const LCETuning& GetTuning() const { return m_tuning; }
  int64_t GetTotal() const { return m_total; }

 private:
  void BuildMixture(double comp, double fraction, double amplitude, bool bright, double* curve);

  LCETuning m_tuning;
  double m_brightening[CurveLength];
  double m_darkening[CurveLength];
  int64_t m_total = 0;
  int32_t m_perceptual = 0;
  // Copies of the count tables and their cumulative forms: from the top bin down for the
  // brightening side, from bin 0 up for the darkening side. Empty until given.
  std::vector<int32_t> m_brighteningTable, m_darkeningTable;
  std::vector<int64_t> m_brighteningCumulative, m_darkeningCumulative;
};
