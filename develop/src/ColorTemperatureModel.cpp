/*
 * Turns a temperature and a tint setting into red, green and blue gains. WhiteBalanceGains maps
 * the temperature to kelvin, and TemperatureToColor then sums blackbody radiance over the matching
 * functions, converts the chromaticity to RGB through the chosen primaries and white point,
 * applies the transfer curve and packs bytes. The tint gives a second colour, and the two are
 * combined after dividing each by its luma. A model must go through InitColorTemperatureModel
 * before use, because the radiance sum reads the table copied there; SetColorSystem may then
 * change its primaries, white point and transfer.
 */
#include "ColorTemperatureModel.h"

#include <algorithm>
#include <cmath>

#include "DevelopNumbers.h"

namespace {

// CIE 1931 2-degree standard observer, 380 to 780 nm in 5 nm steps, as published, rounded to four
// places.
const double kMatching[ColorTemperatureModel::MatchingRows][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0106}, {0.0042, 0.0001, 0.0201}, {0.0077, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0783}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2258, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4335, 0.9950, 0.0088}, {0.5121, 1.0000, 0.0058},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0028}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8545, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0001}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000},
};

struct SystemEntry {
  const char16_t* name;
  // Pairs of x and y for red, green, blue and white, in that order; SetColorSystem reads them by
  // position.
  double primaries[8];
  double transfer;
};

// The position in this table is the system number passed to SetColorSystem, so reordering the rows
// would change what callers select.
const SystemEntry kSystems[9] = {
    {u"NTSC", {0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162}, COLOR_TRANSFER_REC709},
    {u"EBU (PAL/SECAM)", {0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.312713, 0.329016}, COLOR_TRANSFER_REC709},
    {u"SMPTE", {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.312713, 0.329016}, COLOR_TRANSFER_REC709},
    {u"HDTV", {0.67, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016}, COLOR_TRANSFER_REC709},
    {u"CIE", {0.7355, 0.2645, 0.2658, 0.7243, 0.1669, 0.0085, 0.33333333, 0.33333333}, COLOR_TRANSFER_REC709},
    {u"CIE REC 709", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.312713, 0.329016}, COLOR_TRANSFER_SRGB},
    {u"ADOBE RGB", {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016}, COLOR_TRANSFER_REC709},
    {u"CIE RGB", {0.735, 0.265, 0.274, 0.717, 0.167, 0.009, 0.33333333, 0.33333333}, COLOR_TRANSFER_REC709},
    {u"WIDE GAMUT RGB", {0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585}, COLOR_TRANSFER_REC709},
};

// Illuminants B, C, D50, D65, E, A and D55.
const double kWhitePoints[7][2] = {{0.348, 0.3516},         {0.3101, 0.3162},         {0.3457, 0.3585},
                                   {0.312713, 0.329016},    {0.33333333, 0.33333333}, {0.4476, 0.4074},
                                   {0.3324, 0.3474}};

// Curves come in opposite pairs: 0 encodes and 1 decodes the sRGB curve, 2 and 3 do the same for
// gamma 1.8, 4 and 5 for gamma 2.2. For example, curve 0 takes 0.5 to about 0.735. Inputs are
// meant to be fractions from 0 up, since pow gives NaN for a negative base with these exponents.
double TransferValue(int curve, double v) {
  switch (curve) {
    case 0: return v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
    case 1: return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
    case 2: return std::pow(v, 1.0 / 1.8);
    case 3: return std::pow(v, 1.8);
    case 4: return std::pow(v, 1.0 / 2.2);
    default: return std::pow(v, 2.2);
  }
}

}  // namespace

void InitColorTemperatureModel(ColorTemperatureModel& model) {
  std::copy(&kMatching[0][0], &kMatching[0][0] + ColorTemperatureModel::MatchingRows * 3, &model.MatchingFunctions[0][0]);
  model.MaxTemperature = 50000;
  model.MinTemperature = 1920;
  model.MaxTint = 150;
  model.MinTint = -150;
  // Selects the CIE primaries, the D50 white point and the sRGB transfer.
  SetColorSystem(model, 4, 2, 2);
}

// A system number outside 0 to 8 falls back to entry 5, CIE REC 709. A white point outside 0 to 6
// keeps the one from the system's own row, and a transfer other than 1 or 2 keeps the row's
// transfer, so -1 works as "no override" for both.
void SetColorSystem(ColorTemperatureModel& model, int system, int whitePoint, int transfer) {
  const SystemEntry& entry = kSystems[system >= 0 && system < 9 ? system : 5];
  ColorSystem& s = model.System;
  s.Name = entry.name;
  s.RedX = entry.primaries[0];
  s.RedY = entry.primaries[1];
  s.GreenX = entry.primaries[2];
  s.GreenY = entry.primaries[3];
  s.BlueX = entry.primaries[4];
  s.BlueY = entry.primaries[5];
  s.WhiteX = entry.primaries[6];
  s.WhiteY = entry.primaries[7];
  s.Transfer = entry.transfer;
  if (whitePoint >= 0 && whitePoint < 7) {
    s.WhiteX = kWhitePoints[whitePoint][0];
    s.WhiteY = kWhitePoints[whitePoint][1];
  }
  if (transfer == 1)
    s.Transfer = COLOR_TRANSFER_REC709;
  else if (transfer == 2)
    s.Transfer = COLOR_TRANSFER_SRGB;
}

// Weights Planck's radiation law with the three matching functions and divides by the total, so x
// + y + z = 1 and the absolute brightness drops out.
void BlackbodyChromaticity(const ColorTemperatureModel& model, double kelvin, double& x, double& y, double& z) {
  // Written as a negated comparison so that NaN takes this branch too.
  if (!(kelvin > 0.0)) {
    // No blackbody has such a temperature: take the white point.
    x = model.System.WhiteX;
    y = model.System.WhiteY;
    z = 1.0 - x - y;
    return;
  }
  double X = 0.0, Y = 0.0, Z = 0.0;
  for (int i = 0; i < ColorTemperatureModel::MatchingRows; ++i) {
    // Wavelength in metres; row 0 is 380 nm and each row adds 5 nm, so this must agree with the
    // spacing of the matching table.
    const double w = (380.0 + 5.0 * i) * 1e-9;
    const double radiance = 3.74183e-16 * std::pow(w, -5.0) / (std::exp(0.014388 / (w * kelvin)) - 1.0);
    X += radiance * model.MatchingFunctions[i][0];
    Y += radiance * model.MatchingFunctions[i][1];
    Z += radiance * model.MatchingFunctions[i][2];
  }
  const double sum = X + Y + Z;
  // At a few kelvin the exponential overflows to infinity and each radiance becomes 0. The sum is
  // then 0, and dividing by it would give NaN, so the white point stands in.
  if (!(sum > 0.0) || !std::isfinite(sum)) {
    x = model.System.WhiteX;
    y = model.System.WhiteY;
    z = 1.0 - x - y;
    return;
  }
  x = X / sum;
  y = Y / sum;
  z = Z / sum;
}

// Inverts the matrix of primaries by cofactors and scales each row so that the white point gets
// equal red, green and blue. The chromaticity of white itself comes out as r = g = b = yw. All
// three primaries must not lie on one line, and yw must not be 0.
void XYZToRGB(const ColorTemperatureModel& model, double x, double y, double z, double& r, double& g, double& b) {
  const ColorSystem& s = model.System;
  const double xr = s.RedX, yr = s.RedY, zr = 1.0 - (xr + yr);
  const double xg = s.GreenX, yg = s.GreenY, zg = 1.0 - (xg + yg);
  const double xb = s.BlueX, yb = s.BlueY, zb = 1.0 - (xb + yb);
  const double xw = s.WhiteX, yw = s.WhiteY, zw = 1.0 - (xw + yw);
  double rx = yg * zb - yb * zg, ry = xb * zg - xg * zb, rz = xg * yb - xb * yg;
  double gx = yb * zr - yr * zb, gy = xr * zb - xb * zr, gz = xb * yr - xr * yb;
  double bx = yr * zg - yg * zr, by = xg * zr - xr * zg, bz = xr * yg - xg * yr;
  // The determinant is never divided out: it is a common factor of the row and of this scale, so
  // the division below cancels it.
  const double rw = (rx * xw + ry * yw + rz * zw) / yw;
  const double gw = (gx * xw + gy * yw + gz * zw) / yw;
  const double bw = (bx * xw + by * yw + bz * zw) / yw;
  rx /= rw, ry /= rw, rz /= rw;
  gx /= gw, gy /= gw, gz /= gw;
  bx /= bw, by /= bw, bz /= bw;
  r = rx * x + ry * y + rz * z;
  g = gx * x + gy * y + gz * z;
  b = bx * x + by * y + bz * z;
}

void GammaCorrect(const ColorTemperatureModel& model, double& value) {
  if (model.System.Transfer == COLOR_TRANSFER_REC709) {
    const double cc = 0.018;
    // The slope of the linear part is the power part's value at cc divided by cc, so both parts
    // meet at 0.018 without a step.
    value = value >= cc ? 1.099 * std::pow(value, 0.45) - 0.099 : value * ((1.099 * std::pow(cc, 0.45)) - 0.099) / cc;
  } else {
    // The threshold is the transfer's marker value itself.
    value = value > COLOR_TRANSFER_SRGB ? 1.055 * std::pow(value, 1.0 / 2.4) - 0.055 : 12.92 * value;
  }
}

// Returns the colour with red in the low byte, then green, then blue; a temperature of 0 or less
// gives white.
uint32_t TemperatureToColor(const ColorTemperatureModel& model, int32_t kelvin) {
  if (kelvin <= 0)
    return 0x00FFFFFF;
  double x, y, z, r, g, b;
  BlackbodyChromaticity(model, double(kelvin), x, y, z);
  XYZToRGB(model, x, y, z, r, g, b);
  // A chromaticity outside the primaries' triangle has a negative component. Raising all three by
  // the same amount moves it towards white until the lowest is 0: (0.5, 0.2, -0.1) becomes (0.6,
  // 0.3, 0).
  const double white = std::min({0.0, r, g, b});
  if (white < 0.0) {
    r -= white;
    g -= white;
    b -= white;
  }
  GammaCorrect(model, r);
  GammaCorrect(model, g);
  GammaCorrect(model, b);
  // Scales the brightest channel to 1, so only the balance between channels is kept, not the
  // luminance.
  const double largest = std::max({r, g, b});
  if (largest > 0.0) {
    r /= largest;
    g /= largest;
    b /= largest;
  }
  const uint32_t red = uint32_t(TruncateToInt32(r * 255.0)) & 0xFF;
  const uint32_t green = uint32_t(TruncateToInt32(g * 255.0)) & 0xFF;
  const uint32_t blue = uint32_t(TruncateToInt32(b * 255.0)) & 0xFF;
  return red | green << 8 | blue << 16;
}

// Positive tints lean to green and negative ones to magenta, in blue, green, red order. A tint of
// 100 gives 155, 255, 155 and -100 gives 255, 155, 205, as red falls only half as fast as green.
void TintToColor(int32_t tint, BYTE bgr[3]) {
  // Clamping comes before abs, which keeps the bytes within range and avoids abs of the most
  // negative integer.
  const int m = std::abs(std::clamp(tint, -255, 255));
  if (tint > 0) {
    bgr[0] = BYTE(255 - m);
    bgr[1] = 255;
    bgr[2] = BYTE(255 - m);
  } else if (tint < 0) {
    bgr[0] = 255;
    bgr[1] = BYTE(255 - m);
    bgr[2] = BYTE(255 - m / 2);
  } else {
    bgr[0] = bgr[1] = bgr[2] = 255;
  }
}

// output needs room for count entries and is left untouched on bad arguments. Entry i is count
// times the curve at i / count: with 256 entries and curve 3, entry 128 is about 73.5 before
// conversion to an integer.
void BuildTransferTable(int32_t count, int32_t curve, int32_t* output) {
  if (output == nullptr || count <= 0 || curve < 0 || curve > 5)
    return;
#pragma omp parallel for schedule(static)
  for (int32_t i = 0; i < count; ++i)
    output[i] = TruncateToInt32(count * TransferValue(curve, double(i) / count));
}

void WhiteBalanceGains(float t, float u, float& red, float& green, float& blue) {
  // Neutral settings must give gains of exactly 1, which the rounded colour at 4990 K need not do.
  if (t == 0.0f && u == 0.0f) {
    red = green = blue = 1.0f;
    return;
  }
  ColorTemperatureModel model;
  InitColorTemperatureModel(model);
  SetColorSystem(model, 4, 2, 2);
  // Zero stands for 4990 K, 1 for 50000 K and -1 for 1920 K, the model's limits. The warm-to-cold
  // scale is uneven: upwards it is quadratic, so 0.5 gives 16242 K, and downwards linear, so -0.5
  // gives 3455 K.
  const int32_t kelvin = t > 0.0f ? 4990 + TruncateToInt32(45010.0f * (t * t))
                                  : 4990 - TruncateToInt32(3070.0f * (t < 0.0f ? -t : t));
  const uint32_t c = TemperatureToColor(model, kelvin);
  const int32_t r1 = c & 0xFF, g1 = (c >> 8) & 0xFF, b1 = (c >> 16) & 0xFF;
  // The weights add up to 1024, so the shift by 10 brings luma back to 0 to 255. A result of 0 is
  // raised to 1 because it is used as a divisor.
  int32_t y1 = (306 * r1 + 601 * g1 + 117 * b1) >> 10;
  if (y1 == 0) y1 = 1;
  BYTE tint[3];
  TintToColor(TruncateToInt32(u * 100.0f), tint);
  const int32_t b2 = tint[0], g2 = tint[1], r2 = tint[2];
  int32_t y2 = (306 * r2 + 601 * g2 + 117 * b2) >> 10;
  if (y2 == 0) y2 = 1;
  // A channel of 0 in either colour would make the correction divide by 0.
  constexpr float least = 1.0f / 255.0f;
  // Each colour is divided by its own luma, so a grey one contributes a factor of 1. With no tint,
  // the colour 255, 200, 150 has luma 210 and gives gains of about 1.21, 0.95 and 0.71.
  red = std::max(least, float((r1 * (1.0 / y1)) * (r2 * (1.0 / y2))));
  green = std::max(least, float((g1 * (1.0 / y1)) * (g2 * (1.0 / y2))));
  blue = std::max(least, float((b1 * (1.0 / y1)) * (b2 * (1.0 / y2))));
}
