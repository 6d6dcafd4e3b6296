/*
 * Samples tone curves into integer lookup tables and works out single tone and exposure values.
 * BuildChannelCurveTable relies on BuildCurveTable for the master and channel curves and joins
 * them into one 16-bit table; the Compute functions and MakeCrossProcessCurves stand alone. Both
 * curve builders return 0 for more than 256 nodes, before the output is written.
 */
#include "ToneCurveTables.h"

#include <algorithm>
#include <cmath>

#include "PerceptualGain.h"
#include "ToneCurveSpline.h"

namespace {

// Fewer than two nodes count as the identity, and x and y are not read then.
bool IsIdentityCurve(int32_t n, const double* x, const double* y) {
  return n < 2 || (n == 2 && x[0] == 0.0 && y[0] == 0.0 && x[1] == 1.0 && y[1] == 1.0);
}

double UsableGamma(double gamma) { return std::isfinite(gamma) && gamma > 0.0 ? gamma : 1.0; }

}  // namespace

int32_t BuildCurveTable(const void*, int32_t n, const double* x, const double* y, int32_t* out, int32_t m) {
  if (n > 256) return 0;
  if (IsIdentityCurve(n, x, y)) {
    for (int32_t k = 0; k < m; ++k) out[k] = k;
    return 1;
  }
  CToneCurveSpline::Point points[256];
  for (int32_t j = 0; j < n; ++j) {
    // Nodes go onto a grid of 0..1000 with y turned over: y = 0.25 becomes 750.
    points[j].x = int32_t(x[j] * 1000.0 + 0.5);
    points[j].y = int32_t((1.0 - y[j]) * 1000.0 + 0.5);
  }
  CToneCurveSpline spline;
  spline.LoadPoints(points, n);
  spline.Compute();
  spline.SampleCurve(out, 1000.0, 0.0, 1000.0, 0.0, m);
  return 1;
}

int32_t BuildChannelCurveTable(WORD* out, const ToneCurveInput& rgb, const ToneCurveInput& red,
                               const ToneCurveInput& green, const ToneCurveInput& blue, int32_t n,
                               int32_t masterOnly) {
  const ToneCurveInput* channels[3] = {&red, &green, &blue};
  // Each channel has a block of 65536 entries in out, hence the limit on n.
  if (n < 1 || n > 65536 || rgb.count > 256) return 0;
  for (const ToneCurveInput* c : channels)
    if (!masterOnly && c->count > 256) return 0;
  const int32_t max = n - 1;
  std::vector<int32_t> master(static_cast<size_t>(n));
  std::vector<int32_t> maps[3];
  if (!BuildCurveTable(nullptr, rgb.count, rgb.x, rgb.y, master.data(), n)) return 0;
  double exponent[3];
  for (int k = 0; k < 3; ++k) {
    maps[k].resize(size_t(n));
    if (masterOnly) {
      for (int32_t i = 0; i < n; ++i) maps[k][size_t(i)] = i;
    } else if (!BuildCurveTable(nullptr, channels[k]->count, channels[k]->x, channels[k]->y, maps[k].data(), n)) {
      return 0;
    }
    // Both gammas are divided out: master gamma 2 and channel gamma 1 give exponent 0.5, which
    // turns 0.25 into 0.5.
    exponent[k] = (1.0 / UsableGamma(rgb.gamma)) / (masterOnly ? 1.0 : UsableGamma(channels[k]->gamma));
  }
#pragma omp parallel for schedule(static)
  for (int32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      // The channel curve acts first and its result indexes the master curve; the clamp keeps that
      // index inside the table.
      const int32_t j = std::clamp(maps[k][size_t(i)], 0, max);
      const double v = max > 0 ? double(master[size_t(j)]) / max : 0.0;
      const double o = std::pow(std::max(v, 0.0), exponent[k]) * max + 0.5;
      out[size_t(k) * 65536 + size_t(i)] = WORD(std::clamp<int64_t>(int64_t(o), 0, max));
    }
  }
  return 1;
}

// Applies black and white points, then contrast, then fill, each on the result of the one before.
// Equal white and black skip the stretch, which would divide by zero. With low = 1, high = q,
// offset = 0 and scale = 1 / ln q, the fill step is the fill-light curve of CRawToneTables.
int32_t ComputeToneValue(int32_t level, double maximum, double half, double white, double black, double contrast,
                         double fill, double low, double high, double offset, double scale) {
  double o = level / maximum;
  if (white != black) o = (o - black) / (white - black);
  if (contrast != 0.0) {
    o += ((std::sin((level - half) * 3.141592653589793 / maximum) + 1.0) * 0.5 - o) * contrast;
    o = std::clamp(o, 0.0, 1.0);
  }
  if (fill != 0.0) o = (std::log((high - low) * o + low) - offset) * scale;
  return int32_t(o * maximum + 0.5);
}

int32_t ComputeExposureRecoveryValue(int32_t level, int32_t useAlternative, int32_t alternativeLevel, double maximum,
                                     double recovery, double low, double high, double offset, double, double scale,
                                     double gain) {
  double v = (useAlternative ? alternativeLevel : level) / maximum;
  // Moves v towards its logarithmic version, 30 percent of the way at recovery 1.
  if (recovery > 0.0) v += ((std::log((high - low) * v + low) - offset) * scale - v) * recovery * 0.3;
  if (gain != 1.0) v = ScaleInPerceptualSpace500(v, gain);
  return int32_t(v * maximum + 0.5);
}

void MakeCrossProcessCurves(std::vector<WORD>* curve16, std::vector<BYTE>* curve8, int32_t count, int32_t sixteenBit) {
  if (count < 1) return;
  // Holds count + 1 rows of four values, because level count itself has a row; the fourth value
  // stays 0.
  if (sixteenBit && curve16) curve16->assign(size_t(count + 1) * 4, 0);
  if (!sixteenBit && curve8) curve8->assign(size_t(count + 1) * 4, 0);
  const float c = float(count);
  for (int32_t j = 0; j <= count; ++j) {
    const float x = float(j) / c;
    const float a = std::pow(x, 1.3f) * 1.1f * c;
    const float b = (std::sin((x - 0.5f) * 3.1415927f) + 1.0f) * 0.5f * c;
    const float v = (0.8f * x + 0.1f) * c;
    const int32_t values[3] = {int32_t(std::clamp(std::nearbyint(a), 0.0f, c)),
                               int32_t(std::clamp(std::nearbyint(b), 0.0f, c)),
                               int32_t(std::clamp(std::nearbyint(v), 0.0f, c))};
    if (sixteenBit && curve16) {
      for (int k = 0; k < 3; ++k) (*curve16)[size_t(j) * 4 + size_t(k)] = WORD(values[k]);
    } else if (!sixteenBit && curve8) {
      // The 8-bit table stores the three curves in the reverse order of the 16-bit one.
      for (int k = 0; k < 3; ++k) (*curve8)[size_t(j) * 4 + size_t(k)] = BYTE(values[2 - k]);
    }
  }
}
