// What the tone and colour stage of rendered images hands its per-pixel pass: the format, the
// rectangles, tables, masks and images, all prepared before the pass and read-only during it
// (but the output and thumbnail pixels, histograms and counters each thread owns).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "FilterParams.h"
#include "LocalMaskSet.h"

class CAdvancedColorProcessor;
class CDIB;
class LocalAdjustmentList;

struct PhotoTonePass {
  enum { Brush, Gradient, Radial, ListCount };

  // Images: the source's and output's stored rows; the others may be null.
  const CDIB* source = nullptr;
  CDIB* output = nullptr;
  bool intoTarget = false;  // the output is the params' target image, of the source's size
  const CDIB* baseA = nullptr;
  const CDIB* baseB = nullptr;
  CDIB* thumbnail = nullptr;
  const CDIB* overlay = nullptr;
  BYTE overlay8[3] = {0, 0, 0};   // B, G, R
  WORD overlay16[4] = {0, 0, 0, 0};  // R, G, B, -
  const CDIB* paintedMask = nullptr;  // rendering into the target: only this entry's pixels

  // The format of the source.
  bool grey = false, deep = false;
  int32_t shift = 0, maximum = 255, bytes = 3;

  int32_t width = 0, height = 0;  // of the full image
  RECT rect{0, 0, 0, 0};          // the output rectangle
  RECT work{0, 0, 0, 0};          // the rows and columns processed
  int32_t sampleStep = 1;
  bool wantHistograms = false, sourceIsRegion = false;
  int32_t maskOffsetX = 0, maskOffsetY = 0;
  double maskScale = 1.0;
  int32_t maskWidth = 0, maskHeight = 0;
  bool anyMask = false;

  // Exposure: the global table of levels entries, or the 256 x 256 local table with the sets.
  bool localExposure = false;
  double exposureGain = 1.0;  // EV with local exposure, else the factor
  const int32_t* exposureTable = nullptr;
  const WORD* localExposureTable = nullptr;
  const LocalMaskSet* exposureSets[ListCount] = {};

  // Contrast and fill light: the table, or per pixel from the lists' entries.
  bool localFillContrast = false;
  const LocalAdjustmentList* fillContrastLists[ListCount] = {};
  double fill = 0.0, contrast = 0.0, black = 0.0, white = 1.0;
  const int32_t* contrastTable = nullptr;

  // The light curve.
  bool lighting = false;
  const double* darkenCurve = nullptr;  // 256
  const float* lightTable = nullptr;    // 256 x 256, [second-base level x 256 + level]
  int32_t baseColumnOffset = 0;
  bool baseRowsByOutputRow = false;

  bool whiteBalance = false;
  const int32_t* highlightWeight = nullptr;  // levels entries
  float gains[3] = {1.0f, 1.0f, 1.0f};

  CAdvancedColorProcessor* colour = nullptr;
  bool colourSliders = false;  // modes 1 and 2
  bool localSaturation = false;
  int32_t saturationOffset = 0;
  const LocalMaskSet* saturationSets[ListCount] = {};

  bool crossProcess = false;
  const WORD* cross16 = nullptr;  // levels x {R, G, B, -}
  const BYTE* cross8 = nullptr;   // levels x {B, G, R, -}
  double crossStrength = 0.0;

  bool splitTone = false;
  const double* balance = nullptr;  // levels
  const WORD* shadow16 = nullptr;   // levels x {R, G, B}
  const WORD* highlight16 = nullptr;
  const BYTE* shadow8 = nullptr;    // levels x {B, G, R}
  const BYTE* highlight8 = nullptr;
  double shadowAmount = 0.0, highlightAmount = 0.0;

  bool toneCurve = false;
  const WORD* toneTable = nullptr;  // 3 x 65536

  bool softClip = false, tuningIII = false;

  // Per thread: 1024 counts (red, green, blue, luma) before and after the tone curves.
  std::vector<std::vector<int32_t>> before, after;

  FilterProgressCallback progress = nullptr;
  void* progressData = nullptr;
  double progressStart = 0.0, progressEnd = 1.0;
  std::atomic<int32_t> cancelled{0};
  std::atomic<int32_t> rowsDone{0};
};

// Runs the pass over the rows of pass.work; answers the pass's sample count (three per sampled
// pixel).
int64_t ApplyPhotoToneAndColorRows(PhotoTonePass& pass);
