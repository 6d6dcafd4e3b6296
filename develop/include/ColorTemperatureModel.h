// Colour science of the white-balance code: the colour of a blackbody of a given temperature, the
// colour of a tint offset, and integer transfer tables (sRGB, gamma 1.8 and 2.2 and their
// inverses). The model is filled on the caller's stack before each use.
#pragma once

#include <cstdint>

#include "afx.h"

struct ColorSystem {
  CString Name;
  double RedX, RedY, GreenX, GreenY, BlueX, BlueY, WhiteX, WhiteY;
  double Transfer;  // COLOR_TRANSFER_REC709 or COLOR_TRANSFER_SRGB
};

#define COLOR_TRANSFER_REC709 1.0
#define COLOR_TRANSFER_SRGB 0.00304

struct ColorTemperatureModel {
  enum { MatchingRows = 81 };  // 380 to 780 nm in steps of 5 nm

  double MatchingFunctions[MatchingRows][3];  // CIE 1931 2-degree x-bar, y-bar, z-bar
  int32_t MaxTemperature;
  int32_t MinTemperature;
  int32_t MaxTint;
  int32_t MinTint;
  ColorSystem System;
};

// The tables, the ranges and the "CIE" system with the D50 white point and the sRGB transfer.
void InitColorTemperatureModel(ColorTemperatureModel& model);
// System 0..8 (others: 5 "CIE REC 709"); white point 0..6 (B, C, D50, D65, E, A, D55; others keep
// the system's); transfer 1 Rec. 709, 2 sRGB (others keep the system's).
void SetColorSystem(ColorTemperatureModel& model, int system, int whitePoint, int transfer);
// Chromaticity of a blackbody; a temperature of 0 K or below (or NaN) gives the white point's.
void BlackbodyChromaticity(const ColorTemperatureModel& model, double kelvin, double& x, double& y, double& z);
void XYZToRGB(const ColorTemperatureModel& model, double x, double y, double z, double& r, double& g, double& b);
void GammaCorrect(const ColorTemperatureModel& model, double& value);
// 0x00BBGGRR with 255 in the largest channel; temperatures of 0 K or below give white.
uint32_t TemperatureToColor(const ColorTemperatureModel& model, int32_t kelvin);
// Bytes blue, green, red of a tint; the tint is held to -255..255.
void TintToColor(int32_t tint, BYTE bgr[3]);
// The white-balance gains of a temperature offset t and a tint offset u (the slider values, 0
// neutral): the colour of a blackbody at 4990 + 45010 t^2 K (t > 0) or 4990 - 3070 |t| K in the
// "CIE" system with D50 and the sRGB transfer, times the tint colour of u x 100, each divided by
// its own luma. A gain above 1 means the illuminant is strong in that channel; every gain is at
// least 1/255, so dividing by it stays finite. Both offsets 0 give 1, 1, 1.
void WhiteBalanceGains(float temperatureOffset, float tintOffset, float& red, float& green, float& blue);
// output[i] = trunc(count x f(i / count)) for curve 0 sRGB encode, 1 sRGB decode, 2 x^(1/1.8),
// 3 x^1.8, 4 x^(1/2.2), 5 x^2.2; other curves leave output untouched.
void BuildTransferTable(int32_t count, int32_t curve, int32_t* output);
