/*
 * Builds two tables of gain factors, one for brightening and one for darkening, in which 1.0 means
 * no change. They come from three sliders, from equalizer bands or from an automatic mixture of
 * bell curves. The automatic mixture, and the bands when measured, are fitted to histogram tables,
 * so SetHistograms has to run first. FindCurveScale does the fitting: it tries scales and lets the
 * two Measure functions weigh how much would clip. LCETuning supplies the widths and limits for
 * the mixture from an optional profile file.
 */
#include "LCELightCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "DualRegKey.h"
#include "WinProfile.h"

namespace {

// One tuning value of the file, or `current` when the key is missing or out of range. The
// profile reader gives unsigned values, so a negative number arrives huge and is refused.
double TuningValue(LPCWSTR file, LPCWSTR key, double current, UINT low, UINT high) {
  // Lies above the upper limits passed in by ReadFile, so a missing key fails the range test and
  // keeps the current value.
  const UINT missing = 0xFFFFFFFFu;
  const UINT value = GetPrivateProfileIntW(u"LCE", key, INT(missing), file);
  return value >= low && value <= high ? double(value) : current;
}

// Adds in 64 bits because the 32-bit counts together may exceed what one of them can hold.
int64_t Sum(const std::vector<int32_t>& table) {
  int64_t sum = 0;
  for (int32_t count : table)
    sum += count;
  return sum;
}

}  // namespace

// Starts from the defaults and replaces them one by one, so a file with a single key is enough. A
// MaxBrighteningFac of 100 is outside 1 to 64 and leaves the default.
LCETuning LCETuning::ReadFile(LPCWSTR file) {
  LCETuning tuning;
  if (file == nullptr || *file == 0)
    return tuning;
  tuning.MaxBrighteningFac = TuningValue(file, u"MaxBrighteningFac", tuning.MaxBrighteningFac, 1, 64);
  tuning.MaxDarkeningFac = TuningValue(file, u"MaxDarkeningFac", tuning.MaxDarkeningFac, 1, 64);
  tuning.FTGBrightenOffsetDelta = TuningValue(file, u"FTGBrightenOffsetDelta", tuning.FTGBrightenOffsetDelta, 0, 1024);
  tuning.FTGDarkenOffsetDelta = TuningValue(file, u"FTGDarkenOffsetDelta", tuning.FTGDarkenOffsetDelta, 0, 1024);
  tuning.MOGBrightenSigma = TuningValue(file, u"MOGBrightenSigma", tuning.MOGBrightenSigma, 1, 1024);
  tuning.MOGDarkenSigma = TuningValue(file, u"MOGDarkenSigma", tuning.MOGDarkenSigma, 1, 1024);
  tuning.MOGNumCurves = int32_t(TuningValue(file, u"MOGNumCurves", tuning.MOGNumCurves, 2, 64));
  return tuning;
}

// The registry value holds the path of the tuning file. Without the key or the value the defaults
// apply.
LCETuning LCETuning::Read() {
  CDualRegKey key;
  if (key.OpenReadOnly(HKEY_CURRENT_USER, LCE_TUNING_KEY) != ERROR_SUCCESS)
    return LCETuning();
  std::unique_ptr<BYTE[]> value(key.QueryString(LCE_TUNING_VALUE));
  return value ? ReadFile(reinterpret_cast<LPCWSTR>(value.get())) : LCETuning();
}

CLCELightCurve::CLCELightCurve() : CLCELightCurve(LCETuning::Read()) {}

CLCELightCurve::CLCELightCurve(const LCETuning& tuning) : m_tuning(tuning) {
  std::fill(std::begin(m_brightening), std::end(m_brightening), 1.0);
  std::fill(std::begin(m_darkening), std::end(m_darkening), 1.0);
}

CLCELightCurve::~CLCELightCurve() = default;

void CLCELightCurve::SetHistograms(const int32_t* brightening, const int32_t* darkening) {
  // A null table is never the same, so the early return needs both tables given and unchanged; it
  // saves rebuilding the sums and the change notice.
  auto same = [](const std::vector<int32_t>& stored, const int32_t* table) {
    return !stored.empty() && table != nullptr && std::memcmp(stored.data(), table, TableSize * sizeof(int32_t)) == 0;
  };
  if (same(m_brighteningTable, brightening) && same(m_darkeningTable, darkening))
    return;
  if (brightening != nullptr) {
    m_brighteningTable.assign(brightening, brightening + TableSize);
    m_brighteningCumulative.assign(TableSize, 0);
    for (int r = 0; r < CurveLength; ++r) {
      int64_t sum = 0;
      // Sums from the right, so entry k of a row holds the count of columns k and above.
      // MeasureBrightClipping relies on this direction.
      for (int k = CurveLength - 1; k >= 0; --k) {
        sum += brightening[r * CurveLength + k];
        m_brighteningCumulative[size_t(r * CurveLength + k)] = sum;
      }
    }
    m_total = Sum(m_brighteningTable);
  }
  if (darkening != nullptr) {
    m_darkeningTable.assign(darkening, darkening + TableSize);
    m_darkeningCumulative.assign(TableSize, 0);
    for (int r = 0; r < CurveLength; ++r) {
      int64_t sum = 0;
      // Sums from the left: entry k holds the count of columns 0 to k, as MeasureDarkClipping
      // needs.
      for (int k = 0; k < CurveLength; ++k) {
        sum += darkening[r * CurveLength + k];
        m_darkeningCumulative[size_t(r * CurveLength + k)] = sum;
      }
    }
    m_total = Sum(m_darkeningTable);
  }
  OnCurvesChanged();
}

// Turns three sliders into both curves without using the histograms. A slider mainly drives one
// curve by its sign, with a small share going to the other: shadows 1 gives a gain of 6.0 below
// position 30, while shadows -1 gives 1.05 brightening and 1.1 darkening there. Since the
// coefficients are never negative, neither curve drops below 1.0.
bool CLCELightCurve::BuildSimpleCurves(double shadows, double midtones, double highlights) {
  auto positive = [](double v) { return std::max(v, 0.0); };
  auto negative = [](double v) { return std::fabs(std::min(v, 0.0)); };
  const double ba = 5.0 * positive(shadows) + 0.05 * negative(shadows);
  const double bb = 3.0 * positive(midtones) + 0.25 * negative(midtones);
  const double bc = 2.0 * positive(highlights) + 0.25 * negative(highlights);
  const double da = 0.1 * negative(shadows);
  const double db = 0.1 * positive(midtones) + 0.5 * negative(midtones);
  const double dc = 0.1 * positive(highlights) + negative(highlights);
  for (int i = 0; i < CurveLength; ++i) {
    // The three weights overlap around 30, 90 and 150, and the outer two stay at 1 towards their
    // ends. At position 130 the shadow weight is exp(-2), about 0.14.
    const double w1 = i < 30 ? 1.0 : std::exp(-double((i - 30) * (i - 30)) / 5000.0);
    const double w2 = std::exp(-double((i - 90) * (i - 90)) / 5000.0);
    const double w3 = i > 150 ? 1.0 : std::exp(-double((i - 150) * (i - 150)) / 5000.0);
    m_brightening[i] = 1.0 + w1 * ba + w2 * bb + w3 * bc;
    m_darkening[i] = 1.0 + w1 * da + w2 * db + w3 * dc;
  }
  OnCurvesChanged();
  return true;
}

// Mode 0 adds bands to the present curves with the amounts passed in. Other modes first measure
// the amounts and write them to the caller's arrays, which need room for n values.
void CLCELightCurve::BuildEQCurves(int n, double* brightening, double* darkening, int mode, double sigma,
                                   double brighteningPeak, double darkeningPeak) {
  if (n < 0)
    n = 0;
  if (sigma == 0.0 && n > 0)
    sigma = 150.0 / n;
  // Spreads the bands over 0 to 255: five bands sit at 0, 63.75, 127.5, 191.25 and 255. A single
  // band goes to the middle, which also avoids dividing by n - 1 = 0.
  auto centre = [n](int k) { return n == 1 ? 127.5 : double(k) / (n - 1) * 255.0; };
  double gauss[CurveLength], wide[CurveLength];
  if (mode != 0) {
    for (int k = 0; k < n; ++k) {
      FillGaussianCurve(centre(k), 1.0, 1.0, sigma, gauss);
      FillGaussianCurve(centre(k), 1.0, 1.0, 2.0 * sigma, wide);
      // Without a table the measure stays 0 and the search would only grow the scale, to 1.5^20 or
      // about 3325, so the amount is set to 0 instead.
      const double s1 = m_brighteningTable.empty() ? 0.0 : FindCurveScale(gauss, 0.001, true);
      const double s2 = m_darkeningTable.empty() ? 0.0 : FindCurveScale(wide, 0.001, false);
      // Expresses the scale as a share of the peak gain, at most 1. With peak 4 and scale 1.5 the
      // amount is 0.5, and the loop below turns it back into a gain of 2.5 at the centre.
      brightening[k] = std::min(s1 / (brighteningPeak - 1.0), 1.0);
      darkening[k] = std::min(s2 / (darkeningPeak - 1.0), 1.0);
    }
    // Mode -1 only measures: the arrays are filled, while the curves stay as they are and no
    // change is announced.
    if (mode == -1)
      return;
    ResetBrighteningCurve();
    ResetDarkeningCurve();
  }
  for (int k = 0; k < n; ++k) {
    FillGaussianCurve(centre(k), 1.0, 1.0, sigma, gauss);
    for (int j = 0; j < CurveLength; ++j) {
      // Bands add up where they overlap. A negative amount can lower what is there, but not below
      // the neutral 1.0.
      m_brightening[j] = std::max(1.0, m_brightening[j] + (gauss[j] - 1.0) * (brighteningPeak - 1.0) * brightening[k]);
      m_darkening[j] = std::max(1.0, m_darkening[j] + (gauss[j] - 1.0) * (darkeningPeak - 1.0) * darkening[k]);
    }
  }
  OnCurvesChanged();
}

// Fits a row of shifted bell curves one by one, takes the largest value at each position, and fits
// that envelope again before amplitude is applied. Amplitude 0 therefore gives a neutral curve.
void CLCELightCurve::BuildMixture(double comp, double fraction, double amplitude, bool bright, double* curve) {
  // At least two components are needed, because the shift divides by count - 1.
  const int32_t count = std::max(m_tuning.MOGNumCurves, 2);
  const double sigma = bright ? m_tuning.MOGBrightenSigma : m_tuning.MOGDarkenSigma;
  const double delta = bright ? m_tuning.FTGBrightenOffsetDelta : m_tuning.FTGDarkenOffsetDelta;
  const double limit = bright ? m_tuning.MaxBrighteningFac : m_tuning.MaxDarkeningFac;
  std::vector<double> components(size_t(count) * CurveLength);
#pragma omp parallel for schedule(static) if (bright)
  // Safe to run in parallel: an iteration writes only its own slice of components, and
  // FindCurveScale is const.
  for (int32_t i = 0; i < count; ++i) {
    double* component = &components[size_t(i) * CurveLength];
    // Bright components start at 255 and move down, dark ones start at 0 and move up. With five
    // components, comp 1 and delta 0, the bright centres are 255, 191.25, 127.5, 63.75 and 0.
    const double shift = double(i) * comp / (count - 1) * (delta + 255.0);
    const double h = bright ? 255.0 - shift : shift;
    for (int j = 0; j < CurveLength; ++j) {
      const bool flat = bright ? j < h : j > h;
      component[j] = flat ? 2.0 : std::exp(-(j - h) * (j - h) / (2.0 * sigma * sigma)) + 1.0;
    }
    const double s = FindCurveScale(component, fraction, bright);
    ScaleCurveClamped(component, s, limit, component);
  }
  double mixture[CurveLength];
  for (int j = 0; j < CurveLength; ++j) {
    double largest = 1.0;
    for (int32_t i = 0; i < count; ++i)
      largest = std::max(largest, components[size_t(i) * CurveLength + size_t(j)]);
    mixture[j] = largest;
  }
  const double s = FindCurveScale(mixture, fraction, bright);
  ScaleCurveClamped(mixture, s * amplitude, limit, curve);
  OnCurvesChanged();
}

// Returns false and leaves the curve alone until a brightening table has been set.
bool CLCELightCurve::BuildAutoBrighteningCurve(double comp, double fraction, double amplitude) {
  if (m_brighteningTable.empty())
    return false;
  BuildMixture(comp, fraction, amplitude, true, m_brightening);
  return true;
}

bool CLCELightCurve::BuildAutoDarkeningCurve(double comp, double fraction, double amplitude) {
  if (m_darkeningTable.empty())
    return false;
  BuildMixture(comp, fraction, amplitude, false, m_darkening);
  return true;
}

void CLCELightCurve::ResetBrighteningCurve() {
  std::fill(std::begin(m_brightening), std::end(m_brightening), 1.0);
  OnCurvesChanged();
}

void CLCELightCurve::ResetDarkeningCurve() {
  std::fill(std::begin(m_darkening), std::end(m_darkening), 1.0);
  OnCurvesChanged();
}

void CLCELightCurve::SetBrighteningCurve(const double* curve) {
  std::copy(curve, curve + CurveLength, m_brightening);
  OnCurvesChanged();
}

void CLCELightCurve::SetDarkeningCurve(const double* curve) {
  std::copy(curve, curve + CurveLength, m_darkening);
  OnCurvesChanged();
}

void CLCELightCurve::GetBrighteningCurve(double* curve) const {
  std::copy(std::begin(m_brightening), std::end(m_brightening), curve);
}

void CLCELightCurve::GetDarkeningCurve(double* curve) const {
  std::copy(std::begin(m_darkening), std::end(m_darkening), curve);
}

// Searches for the scale at which the clipping measure meets the given fraction of m_total. The
// scale grows by 1.5 or halves until the target is enclosed, then the interval is bisected. This
// works because a larger scale cannot reduce the measure. After 20 steps the latest guess is
// returned, met or not.
double CLCELightCurve::FindCurveScale(const double* curve, double fraction, bool brightSide) const {
  // At least 1, so that a tiny fraction or an empty total still has a target the search can aim
  // at.
  const int64_t target = std::max<int64_t>(int64_t(std::trunc(double(m_total) * fraction + 0.5)), 1);
  const double largest = *std::max_element(curve, curve + CurveLength);
  // Stops once the remaining interval changes the largest factor by no more than about 1/255; for
  // a peak of 2 that is a width of about 0.002.
  const double tolerance = (1.0 / 255.0) / largest;
  double s = 1.0, lower = 0.0, upper = 0.0;
  bool hasLower = false, hasUpper = false;
  for (int step = 0; step < 20; ++step) {
    const int64_t measure = brightSide ? MeasureBrightClipping(curve, s) : MeasureDarkClipping(curve, s);
    if (hasLower && hasUpper && upper - lower < tolerance)
      break;
    if (measure < target) {
      lower = s;
      hasLower = true;
      s = hasUpper ? (upper + s) / 2.0 : 1.5 * s;
    } else if (measure > target) {
      upper = s;
      hasUpper = true;
      s = hasLower ? (lower + s) / 2.0 : s / 2.0;
    } else {
      break;
    }
    s = std::max(s, 0.0);
  }
  return s;
}

int64_t CLCELightCurve::MeasureBrightClipping(const double* curve, double scale) const {
  if (m_brighteningCumulative.empty())
    return 0;
  int64_t measure = 0;
  for (int r = 0; r < CurveLength; ++r) {
    // Scales only the part above 1, so scale 0 means no change, and never lets the factor fall
    // below neutral.
    const double f = std::max((curve[r] - 1.0) * scale + 1.0, 1.0);
    double threshold;
    if (m_perceptual) {
      const double lifted = std::log(1.0 + (std::pow(49.0, std::pow(257.5 / 255.0, 3.0)) - 1.0) / (f * f * f));
      threshold = std::trunc(255.0 * std::cbrt(lifted / std::log(50.0)) + 0.5);
    } else {
      threshold = std::ceil(257.5 / f);
    }
    // A factor of 1 gives 257 in the perceptual form and 258 in the linear one, both cut to 256; a
    // linear factor of 2 gives 129.
    const int t = int(std::clamp(threshold, 0.0, 256.0));
    // Adding up cumulative sums weights the counts by distance: one at column t + 2 is included
    // for t, t + 1 and t + 2, so it counts three times.
    for (int k = t; k < CurveLength; ++k)
      measure += m_brighteningCumulative[size_t(r * CurveLength + k)];
  }
  return measure;
}

int64_t CLCELightCurve::MeasureDarkClipping(const double* curve, double scale) const {
  if (m_darkeningCumulative.empty())
    return 0;
  int64_t measure = 0;
  for (int r = 0; r < CurveLength; ++r) {
    const double f = std::max((curve[r] - 1.0) * scale + 1.0, 1.0);
    // A factor of 1 gives 0, so column 0 is measured even for a neutral curve; a factor of 2 gives
    // 127. Counts weigh more the further they lie below the threshold.
    const int t = int(std::clamp(std::trunc(255.0 - 255.5 / f), 0.0, 255.0));
    for (int k = 0; k <= t; ++k)
      measure += m_darkeningCumulative[size_t(r * CurveLength + k)];
  }
  return measure;
}

// Without an output array the result overwrites input, which must then be writable. Input and
// output may be the same array, since an element depends only on itself.
void CLCELightCurve::ScaleCurveClamped(const double* input, double scale, double max, double* output) {
  if (output == nullptr)
    output = const_cast<double*>(input);
  for (int i = 0; i < CurveLength; ++i) {
    double v = (input[i] - 1.0) * scale + 1.0;
    // Written as a negated test so that NaN also becomes 1.0. A max below 1 switches the upper
    // limit off.
    if (!(v >= 1.0))
      v = 1.0;
    else if (max >= 1.0)
      v = std::min(v, max);
    output[i] = v;
  }
}

// Centre and sigma are in curve positions. With offset 1 and amplitude 1 the curve peaks at 2 and
// fades to the neutral 1.
void CLCELightCurve::FillGaussianCurve(double centre, double offset, double amplitude, double sigma, double* output) {
  for (int i = 0; i < CurveLength; ++i)
    output[i] = offset + amplitude * std::exp(-(i - centre) * (i - centre) / (2.0 * sigma * sigma));
}

void CLCELightCurve::FillGaussianCurveClamped(double centre, double offset, double amplitude, double sigma,
                                              bool flatLeft, bool flatRight, double* output, int count) {
  for (int i = 0; i < count; ++i) {
    // Here centre and sigma are on a 0 to 1 scale: five points lie at 0, 0.25, 0.5, 0.75 and 1. A
    // single point is placed at 0 to avoid dividing by zero.
    const double x = count > 1 ? double(i) / (count - 1) : 0.0;
    if ((flatLeft && x < centre) || (flatRight && x > centre))
      output[i] = offset + amplitude;
    else
      output[i] = offset + amplitude * std::exp(-(x - centre) * (x - centre) / (2.0 * sigma * sigma));
  }
}
