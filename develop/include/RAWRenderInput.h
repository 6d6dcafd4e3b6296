// RAWRenderInput: the RAW decoder's description of the mosaic it delivered, handed with the
// picture to the develop pipeline. The picture is a 64-bit image holding each photosite's sample,
// black level subtracted and multiplied by LevelMultiplier, in the channel of its colour (0 red,
// 1 green, 2 blue, 3 a second green); WhiteLevel is the saturation level on that scale.
// MosaicPattern is the colour word of the stored (bottom-up) rows as CDemosaik reads it: two bits
// per (row & 7, column & 1) cell, 9 for the 6 x 6 X-Trans layout, 0 for a picture that is no
// mosaic. Orientation and Flip say how the camera was held: mirror the rows (Flip), then turn
// clockwise by Orientation degrees (0, 90, 180 or 270).
// Copies are deep (the render parameters included).
#pragma once

#include <cstdint>

#include "RAWRenderParams.h"

struct RAWRenderInput {
  enum { CameraTextLength = 255 };  // characters, the terminator included

  // The eight values that a RAW plug-in hands over first.
  int32_t LevelMultiplier = 1;
  int32_t BlackLevel = 0;
  int32_t ColorPlanes = 0;
  int32_t WhiteLevel = 65535;
  int32_t MosaicPattern = 0;
  int32_t RowFactor = 1;     // rows of the mosaic that repeat (split-band layouts)
  int32_t ColumnFactor = 1;  // columns likewise
  int32_t MosaicColors = 3;  // colours of the demosaiced picture
  // Channel multipliers the demosaic balances the mosaic with while it interpolates.
  double DemosaicGains[4] = {1.0, 1.0, 1.0, 1.0};

  int32_t Orientation = 0;
  int32_t Flip = 0;
  // The picture is 2^ReductionPower times smaller than the sensor on each side; -1: not said.
  int32_t ReductionPower = -1;
  int32_t FullWidth = 0;   // the sensor picture's size before any reduction
  int32_t FullHeight = 0;
  int32_t Reserved = 0;

  char16_t CameraMaker[CameraTextLength] = {};
  char16_t CameraModel[CameraTextLength] = {};
  char16_t LensModel[CameraTextLength] = {};
  int32_t IsoSpeed = 0;
  int32_t ShutterMicroseconds = 0;
  int32_t ApertureHundredths = 0;    // f-number x 100
  int32_t FocalLengthTenths = 0;     // millimetres x 10
  int32_t CameraValues[2] = {0, 0};  // reserved

  CRAWRenderParams RenderParams;
};
