// Parameter objects of the CPU image filters. The base carries what the filter framework needs
// (bands, conversion, the shared output and its rows, progress with its slice, in-place, pixel
// scale); each filter family adds its own settings. Plain values: copied into every band,
// cloned on the heap and compared to decide whether a cached result can be reused.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dng_matrix.h"
#include "dng_warp_params.h"
#include "DibHandle.h"
#include "DibTypes.h"

// (caller data, done, total = 100) -> 0 cancels.
typedef int32_t (*FilterProgressCallback)(void* data, int32_t done, int32_t total);

class CFilterParams {
 public:
  CFilterParams() = default;
  CFilterParams(const CFilterParams& other) = default;
  CFilterParams& operator=(const CFilterParams& other);
  virtual ~CFilterParams() = default;

  virtual void Reset();
  virtual bool IsEqual(const CFilterParams& other) const;
  virtual CFilterParams* Clone() const = 0;

  // Reports `fraction` of this run's own work through the slice; false when cancelled.
  bool ReportProgress(double fraction) const;

  int32_t AllowBands = 1;
  int32_t AllowConversion = 1;
  CDIBHandle Target;
  int32_t FirstRow = 0;
  int32_t EndRow = 0;
  FilterProgressCallback Progress = nullptr;
  void* ProgressData = nullptr;
  double ProgressStart = 0.0;
  double ProgressEnd = 1.0;
  int32_t Reserved1 = 0;
  int32_t InPlace = 0;
  float PixelScale = 1.0f;
  int32_t Reserved2 = 0;
};

typedef std::pair<int32_t, int32_t> IntPair;
struct DoublePoint {
  double x;
  double y;
};

#define ORVANE_FILTER_PARAMS_COMMON(Class)                       \
  Class() = default;                                             \
  Class(const Class&) = default;                                 \
  Class& operator=(const Class&) = default;                      \
  ~Class() override = default;                                   \
  bool IsEqual(const CFilterParams& other) const override;       \
  CFilterParams* Clone() const override { return new Class(*this); }

class CAddSolidColorParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CAddSolidColorParams)
  int32_t Color = 0;
};

class CColorizeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CColorizeParams)
  int32_t Hue = 8;
  int32_t Saturation = 24;
};

class CConvolveParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CConvolveParams)
  std::vector<int32_t> Kernel{0, -1, 0, -1, 4, -1, 0, -1, 0};  // k x k, row by row, k odd
  int32_t Divisor = 1;
  int32_t Bias = 0;
  int32_t KeepBorder = 0;  // pixels within the kernel radius of an edge stay as they were
  int32_t DefaultKernel[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
};

class CCropParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CCropParams)
  RECT Crop = {0, 0, 0, 0};
  RECT Bounds = {0, 0, 0, 0};
};

class CDNGLensCorrectionParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CDNGLensCorrectionParams)
  dng_warp_params_rectilinear warp;
  RECT sourceRect = {0, 0, 0, 0};  // the processed image in the full frame, top-down
  int32_t fullWidth = 0;           // 0: the image is the full frame
  int32_t fullHeight = 0;
};

class CDehazeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CDehazeParams)
  float Amount = 0.0f;
};

class CEdgeDetectParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CEdgeDetectParams)
};

class CEmbossParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CEmbossParams)
  int32_t Azimuth = 0;     // degrees
  int32_t Elevation = 15;  // degrees
  int32_t Depth = 15;      // below 1 counts as 1
  int32_t ConvertBack = 1;  // a relief of a colour source comes back in the source's format
};

class CGammaParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CGammaParams)
  float Gamma = 0.0f;
  std::vector<RGBQUAD> ColorTable;
};

class CGaussianBlurParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CGaussianBlurParams)
  float Radius = 30.0f;  // pixels; negative gives an empty result
  int32_t Mode = 0;      // 0: floating-point tent of a fractional half-width, else integer tent
  int32_t RenormalizeEdges = 1;  // 0: lines extend their end pixels instead
};

class CGradientMapParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CGradientMapParams)
  int32_t DarkColor = 0xFF0000;
  int32_t LightColor = 0x007CFF;
};

class CPhotoEffectParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPhotoEffectParams)
  int32_t Effect = 0;
};

class CRedEyeParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRedEyeParams)
  std::vector<DoublePoint> Eyes;
  std::vector<double> Sizes;
  std::vector<double> Amounts;
};

class CResampleParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CResampleParams)
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Method = 5;
  float Sharpness = 1.0f;  // method 7: 0 cubic B-spline, 1 Mitchell, 1.5 Catmull-Rom
  int32_t HueAdaptive = 0;  // method 7: thresholds of the refinement follow the colour
  int32_t FloatAccumulation = 1;  // 64-bit images accumulate in single precision
};

class CDevelopParams;

class CUnsharpMaskParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CUnsharpMaskParams)
  int32_t amount = 200;     // per cent
  float radius = 4.0f;      // pixels of the blur
  int32_t threshold = 0;    // end of the rising band, 8-bit levels
  int32_t detail = 50;      // width of the fading band, 0 .. 100
  int32_t reserved1 = 0;
  int32_t allowFastPath = 0;
  int32_t showEdgeMask = 0;
  int32_t edgeMasking = 0;  // per cent
  CDIBHandle edgeMaskSource;
  int32_t cropEdgeMask = 0;
  IntPair edgeMaskBaseSize{0, 0};
  IntPair fullImageSize{0, 0};
  RECT sourceRect = {0, 0, 0, 0};
  const CDevelopParams* developParams = nullptr;  // not owned
  int32_t showLocalMaskOverlay = 0;
  int32_t reserved2 = 0;
};

class CVignetteCorrectionParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CVignetteCorrectionParams)
  // Puts its own fields back to their defaults and leaves the base alone.
  void Reset() override;
  int32_t radius = 50;       // falloff band, percent of the half diagonal
  int32_t strength = 0;      // -100..100: > 0 brightens the corners, < 0 darkens them
  int32_t maxValue = 65535;  // largest 64-bit output sample
  int32_t useGain = 0;       // 64-bit: a multiplicative gain in place of the tone tables
  RECT sourceRect = {0, 0, 0, 0};  // the processed image in the full frame, top-down
  int32_t fullWidth = 0;     // both > 0: sub-rectangle mode
  int32_t fullHeight = 0;
};

// The lens-profile library's modifier (platform/lens); the record holds one by reference.
class CLensFunModWrapper;

class CDistortionCorrectionParams : public CFilterParams {
 public:
  CDistortionCorrectionParams() = default;
  // Copies never carry the modifier.
  CDistortionCorrectionParams(const CDistortionCorrectionParams& other);
  CDistortionCorrectionParams& operator=(const CDistortionCorrectionParams& other);
  ~CDistortionCorrectionParams() override = default;
  bool IsEqual(const CFilterParams& other) const override;
  CFilterParams* Clone() const override { return new CDistortionCorrectionParams(*this); }

  int32_t CenterX = 500;  // per mille of the full width
  int32_t CenterY = 500;  // per mille of the full height, in stored-row order
  int32_t Amount = 0;
  int32_t Model = 0;  // 0 cubic, 1 cubic with the sign turned, 2 fisheye
  int32_t KeepAtEdge = 0;
  int32_t TransparentBackground = 0;
  int32_t BlendEdges = 0;
  COLORREF BackgroundColor = 0;
  int32_t Interpolation = 2;  // 0 nearest, 1 bilinear, other bicubic
  int32_t Scale = 100;        // percent
  int32_t Tile = 0;           // the source is TileRect of an image of FullSize
  IntPair FullSize{0, 0};
  RECT TileRect = {0, 0, 0, 0};
  int32_t LensGeometry = 0;
  int32_t LensPerChannel = 0;
  int32_t RedValue = 0;
  int32_t BlueValue = 0;
  int32_t DefringeAmount = 0;
  int32_t EdgeBlurRadius = 1;
  int32_t FringeHue = 50;
  int32_t UseMultipliers = 0;
  std::vector<double> Multipliers = std::vector<double>(4, 1.0);
  std::shared_ptr<CLensFunModWrapper> Modifier;
};

// Four level records of the develop noise-reduction settings.
struct NoiseLevelRecord {
  double A, B, C, D, E;
  int32_t F, G;
};
void SetDefaultNoiseLevelTables(NoiseLevelRecord* first, NoiseLevelRecord* second);

#include "FilterParamsRetouchAndEffects.h"
