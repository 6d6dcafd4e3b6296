/*
 * Applies a gain between an exponential encoding and its logarithmic inverse, so gain 1 returns a
 * non-negative value unchanged apart from rounding.
 */
#include "PerceptualGain.h"

#include <cmath>

double ScaleInPerceptualSpace(double value, double gain, double base, double power) {
  double a = std::pow(base, std::pow(value, power));
  double b = std::log(((a - 1.0) / (base - 1.0)) * std::pow(gain, power) * (base - 1.0) + 1.0);
  return std::pow(b / std::log(base), 1.0 / power);
}

double ScaleInPerceptualSpace500(double value, double gain) { return ScaleInPerceptualSpace(value, gain, 500.0, 3.0); }
