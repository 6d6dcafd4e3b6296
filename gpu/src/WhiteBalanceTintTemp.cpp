/*
 * Turns a temperature t and a tint u into red, green and blue gains. Each is mapped to a colour,
 * each colour is divided by its own luma so that mostly the balance between channels remains, and
 * the two results are multiplied.
 */
#include "WhiteBalanceTintTemp.h"

#include <cstdint>

#include "ColorTemperatureModel.h"

CWhiteBalanceTintTemp::CWhiteBalanceTintTemp() = default;
CWhiteBalanceTintTemp::~CWhiteBalanceTintTemp() = default;

void CWhiteBalanceTintTemp::ComputeGains(float t, float u, float& red, float& green, float& blue) const {
  if (t == 0.0f && u == 0.0f) {
    red = green = blue = 1.0f;
    return;
  }
  ColorTemperatureModel model;
  InitColorTemperatureModel(model);
  SetColorSystem(model, 4, 2, 2);
  // Quadratic above zero, linear below: t = 1 gives 50000, 0.5 gives 16242, -1 gives 1920.
  const int32_t kelvin = t > 0.0f ? 4990 + static_cast<int32_t>(45010.0f * (t * t))
                                  : 4990 - static_cast<int32_t>(3070.0f * (t < 0.0f ? -t : t));
  const uint32_t c = TemperatureToColor(model, kelvin);
  const int32_t r1 = c & 0xFF, g1 = (c >> 8) & 0xFF, b1 = (c >> 16) & 0xFF;
  int32_t y1 = (306 * r1 + 601 * g1 + 117 * b1) >> 10;
  // The weights sum to 1024, so near-black shifts down to 0, which the divisions below can't take.
  if (y1 == 0) y1 = 1;
  uint8_t tint[3];
  TintToColor(static_cast<int32_t>(u * 100.0f), tint);
  const int32_t b2 = tint[0], g2 = tint[1], r2 = tint[2];
  int32_t y2 = (306 * r2 + 601 * g2 + 117 * b2) >> 10;
  if (y2 == 0) y2 = 1;
  red = static_cast<float>((r1 * (1.0 / y1)) * (r2 * (1.0 / y2)));
  green = static_cast<float>((g1 * (1.0 / y1)) * (g2 * (1.0 / y2)));
  blue = static_cast<float>((b1 * (1.0 / y1)) * (b2 * (1.0 / y2)));
}
