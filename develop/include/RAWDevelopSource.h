// RAWDevelopSource: the source record of one develop run, built by the develop entry, copied into
// the processor (SetSource) and read by every stage. Fields the entry leaves at their defaults
// serve the interactive chains; the stages that read them say what they mean.
// Copies share the three images and the shared clone/heal cache; the RAW input and the curves are
// copied.
#pragma once

#include <cstdint>

#include "CloneHealCacheMgr.h"
#include "DibHandle.h"
#include "DibTypes.h"
#include "RAWRenderInput.h"
#include "afx.h"

// One of the camera's default tone curves: node x and y in 0..1.
struct RAWToneCurve {
  enum { MaxNodes = 256 };
  int32_t NodeCount = 2;
  double X[MaxNodes] = {0.0, 1.0};
  double Y[MaxNodes] = {0.0, 1.0};
  bool operator==(const RAWToneCurve& other) const;
};

struct RAWDevelopSource {
  enum { CurveRGB = 0, CurveRed, CurveGreen, CurveBlue, CurveCount };

  int32_t RenderMode = 0;     // the processor's chain; 0 the full develop
  int32_t FinalRender = 0;    // full quality; clear: an interactive preview
  int32_t RenderQuality = 2;  // interpolation quality of the geometry stages
  CDIBHandle FirstImage;      // cached images of the interactive chains
  CDIBHandle SecondImage;
  CDIBHandle ThirdImage;
  int32_t SoftClipHighlights = 0;
  int32_t UnsharpMaskSwitch = 0;       // the detail stage's unsharp-mask switch
  int32_t NoiseWords[3] = {0, 0, 0};   // the noise-reduction decisions of the chain
  int32_t ShowMaskOverlay = 0;
  RECT SourceRect = {0, 0, 0, 0};
  double Factor = 1.0;
  double Scale = 1.0;  // decoded pixels over the full image's pixels
  int32_t ComputeHistograms = 0;
  int32_t AnalyzeLighting = 0;
  int32_t GeometryFilterFlag = 0;
  int32_t ReduceTo8Bits = 0;
  int64_t Reserved64[2] = {0, 0};
  int32_t UseRegion = 0;
  int32_t IsRAW = 0;
  RAWRenderInput RAWInput;
  double AsShotMultipliers[4] = {0.0, 0.0, 0.0, 0.0};
  int32_t RAWFlag = 0;
  int32_t DemosaicEnabled = 0;
  int32_t DemosaicMode = 0;  // handed to the demosaic as its pattern mode
  int32_t EarlyHistogram = 0;
  int32_t NoHistogramsWithBrushes = 0;
  CloneHealCacheRef SharedBuffer;
  int32_t RAWCurvesPresent = 0;
  RAWToneCurve RAWCurves[CurveCount];
};

// Reads the camera's default tone curves (typed settings XML: "CurveControlWidthEx",
// "CurveControlHeightEx", "NumRGBNodesEx" ... and "RGBNodesExX%d" ...) into source's curves and
// sets RAWCurvesPresent; 0 leaves the default curves for a text that does not parse, a size below
// 1, a count below 2 or above 256, or a first node without both coordinates. A later node missing
// a coordinate takes it from the node before.
int32_t ReadRAWToneCurves(CString text, RAWDevelopSource& source);
