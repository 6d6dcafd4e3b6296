// The colour of a blackbody of a given temperature and of a tint offset, for the white-balance
// gains. The model lives on the caller's stack for one computation.
//
// It belongs with the photo develop pipeline; it is here until that is built, because the
// white-balance effect needs it.
#pragma once

#include <cstdint>
#include <string>

struct ColorSystem {
  std::u16string name;
  double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
  double transfer;  // 1.0: the Rec. 709 curve; 0.00304: the sRGB curve
};

struct ColorTemperatureModel {
  double matching[81][3];  // CIE 1931 2-degree x-bar, y-bar, z-bar, 380 to 780 nm in 5 nm steps
  int32_t maxTemperature, minTemperature, maxTint, minTint;
  ColorSystem system;
};

// The table, the ranges, and the "CIE" system with the D50 white point and the sRGB transfer.
void InitColorTemperatureModel(ColorTemperatureModel& model);
// Selects system `systemIndex` (0..8; others: 5), then white point `whiteIndex` (0..6; others keep
// the system's) and transfer `transferIndex` (1 Rec. 709, 2 sRGB; others keep the system's).
void SetColorSystem(ColorTemperatureModel& model, int systemIndex, int whiteIndex, int transferIndex);
void BlackbodyChromaticity(const ColorTemperatureModel& model, double kelvin, double& x, double& y, double& z);
void XYZToRGB(const ColorTemperatureModel& model, double x, double y, double z, double& r, double& g, double& b);
void GammaCorrect(const ColorTemperatureModel& model, double& value);
// 0x00BBGGRR, the largest channel 255. Temperatures of 0 K or less are outside the model and give black.
uint32_t TemperatureToColor(const ColorTemperatureModel& model, int32_t kelvin);
// Blue, green, red bytes of a tint offset in -255..255 (8-bit arithmetic).
void TintToColor(int32_t tint, uint8_t bgr[3]);
