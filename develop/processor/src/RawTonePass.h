// What the RAW tone and colour stage hands its per-pixel pass: switches, tables, masks, images and
// per-thread buffers, all prepared before the pass and read-only during it (but the row buffers,
// histograms and output rows each thread owns).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "DevelopProcessor.h"
#include "LocalMaskSet.h"

class CAdvancedColorProcessor;

struct RawTonePass {
  enum { M = 65535 };
  enum { Exposure, Fill, Saturation, Contrast, SettingCount };  // mask-set settings
  enum { Brush, Gradient, Radial, ListCount };

  // Images: source and output stored rows; bases, defringe mask and block image may be null.
  const CDIB* source = nullptr;
  CDIB* output = nullptr;
  const CDIB* baseA = nullptr;
  const CDIB* baseB = nullptr;
  const CDIB* defringeMask = nullptr;
  CDIB* block = nullptr;
  const CDIB* overlay = nullptr;
  WORD overlayColour[4] = {0, 0, 0, 0};
  const CDIB* skipMask = nullptr;  // the selected brush entry's mask: only its pixels are processed

  int32_t width = 0, height = 0;  // of the full image
  RECT region{0, 0, 0, 0};        // the caller's region (output)
  RECT rect{0, 0, 0, 0};          // the rows and columns processed
  int32_t skipExposure = 0, pass1 = 0, pass2 = 0, sourceIsRegion = 0;
  int32_t maskOffsetX = 0, maskOffsetY = 0;
  // Added to an image column, and to an image row counted from the top, to address the base images.
  int32_t baseColumnOffset = 0, baseRowOffset = 0, baseRowsByOutputRow = 0;

  bool localSetting[SettingCount] = {false, false, false, false};
  double E = 1.0, F = 0.0, C = 0.0, G = 1.0;
  bool highlights = false, fillActive = false, contrastActive = false, advancedColour = false;
  bool manyPlanes = false, softClip = false, lightingNeeded = false, responseCurves = false;
  bool localContrastEffects = false, crossProcess = false, defringe = false, splitTone = false, toneCurve = false;
  bool wholeImage = false, blockSamples = false, fastPower = false, earlyHistogram = false;
  bool legacyCurve = false, rawCurves = false;
  int32_t blockSize = 1;

  const WORD* exposure[4] = {nullptr, nullptr, nullptr, nullptr};       // 65536 each
  const WORD* localExposure[4] = {nullptr, nullptr, nullptr, nullptr};  // 700 x 256 each
  const int32_t* highlightTable = nullptr;
  const WORD* fillLight = nullptr;
  const WORD* localFillLight = nullptr;
  const int32_t* brightenFactor = nullptr;
  const int32_t* darkenFactor = nullptr;
  const int32_t* darkenOffset = nullptr;
  const WORD* cameraCurve = nullptr;
  const int32_t* contrast = nullptr;
  const int32_t* localContrast = nullptr;
  const int32_t* workingEncode = nullptr;
  const int32_t* workingDecode = nullptr;
  const int32_t* outputEncode = nullptr;
  const WORD* toneCurve16 = nullptr;
  const float* gainTable = nullptr;  // 256 x 256, [second-base level x 256 + level]
  double darkenCurve[256] = {};
  double cameraToWorking[3][4] = {};
  double workingToOutput[3][3] = {};
  double highlightNormaliser = 1.0;

  CAdvancedColorProcessor* colour = nullptr;
  bool colourIcc = false, localSaturationOn = false;
  int32_t saturationOffset = 0;

  const WORD* crossCurve = nullptr;  // (M + 1) x {A, B, C, -}
  double crossStrength = 0.0;
  double shadowStrength = 0.0, highlightStrength = 0.0;
  const double* balance = nullptr;      // M + 1
  const WORD* shadowRamp = nullptr;     // (M + 1) x 3
  const WORD* highlightRamp = nullptr;  // (M + 1) x 3
  double hueCentre = 0.0, defringeStrength = 0.0;
  float gaussian[256] = {};

  // Mask sets by list and setting, null when off.
  const LocalMaskSet* masks[ListCount][SettingCount] = {};
  double maskScale = 1.0;
  int32_t maskWidth = 0, maskHeight = 0;

  // Per thread: 1024 histogram counts (red, green, blue, luma) before and after the curves.
  std::vector<std::vector<int32_t>> histogramsBefore, histogramsAfter;
  bool countBefore = false, countAfter = false;

  FilterProgressCallback progress = nullptr;
  void* progressData = nullptr;
  double progressStart = 0.0, progressEnd = 1.0;
  std::atomic<int32_t> cancelled{0};
  std::atomic<int32_t> rowsDone{0};
};

// Runs the pass over the rows of pass.rect; answers three times the number of block samples.
int64_t ApplyRawToneAndColorRows(RawTonePass& pass);
