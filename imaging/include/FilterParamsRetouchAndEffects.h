// The further filter parameter classes: the retouch, geometry, RAW and develop families, and the
// effect records that CImageFilter keeps only as cache keys. Included by FilterParams.h; the same
// rules hold: IsEqual compares the class's own settings (never the base fields), handles and
// pointers by identity, strings by content; copies share handles and deep-copy vectors.
#pragma once

#include "AfxString.h"

class CBorderParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CBorderParams)
  int32_t textureMode = 0;  // 1 tiles the texture DIB, else a solid colour
  int32_t colour = 0;       // 0x00BBGGRR
  CString texturePath;      // compared only
  int32_t edgeMode = 0;     // 1: the picture's outline is the shape DIB, else a rectangle
  CString shapePath;        // the shape's identity in the stage caches
  int32_t top = 0, bottom = 0, left = 0, right = 0;  // 0.033 % of the mean side each
  int32_t shadowSoftness = 0;  // 0.2 % of the shorter side
  int32_t shadowOpacity = 0;   // percent
  int32_t angle = 0;           // degrees: shadow direction and relief light
  int32_t edgeWidth = 0;       // 0.4 % of the shorter side
  int32_t bevelSize = 0;       // 0.1 % of the shorter side
  int32_t embossDepth = 0;
  double depth = 0.0;          // shadow distance factor and relief elevation
  int32_t colorize = 0;
  int32_t style = 0;           // 0 plain, 1 drop shadow, 2 bevel
  int32_t textureReferenceWidth = 0;
  int32_t textureReferenceHeight = 0;
  CDIBHandle texture;
  CDIBHandle shape;  // 8-bit grey, white where the picture shows
};

class CDemosaikParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CDemosaikParams)
  int32_t Settings[6] = {0, 0, 1, 1, 1, 3};
  double Gains[4] = {1.0, 1.0, 1.0, 1.0};  // compared bit for bit
  int32_t Flags = 1;
};

class CDevelopParams;

class CDevelopTuningPartIIIParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CDevelopTuningPartIIIParams)
  double m_dClarityStrength = 0.0;
  int32_t m_nBlurRadius = 50;
  double m_dSoftFocusStrength = 0.0;
  double m_dSoftFocusBrightness = 0.0;
  double m_dSoftFocusContrast = 0.0;
  double m_dSoftFocusTonalWidth = 0.5;
  int32_t m_bShowClipping = 0;
  int32_t m_nClipLow = 0;
  int32_t m_nClipHigh = 255;
  int32_t m_bShowTuningMask = 0;
  int32_t m_nTransferIn = 1;   // transfer-curve kinds around the colour matrix
  int32_t m_nTransferOut = 0;
  dng_matrix m_colorMatrix;    // 0 x 0: no matrix step
  double m_dVignetteStrength = 0.0;
  double m_dVignetteRadius = 0.5;
  double m_dVignetteFeathering = 0.5;
  double m_dVignetteRoundness = 0.0;
  IntPair m_fullSize{0, 0};    // the whole image the DIB belongs to
  RECT m_rcPiece = {0, 0, 0, 0};  // the DIB in the whole image
  RECT m_rcCrop = {0, 0, 0, 0};   // in DIB coordinates: the only area processed
  const CDevelopParams* m_pDevelopParams = nullptr;  // not owned; compared by identity
};

class CExtractTextureParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CExtractTextureParams)
  int32_t referenceGrey = 1;  // subtracted before mid-grey is added
};

class CFreeAngleRotateParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CFreeAngleRotateParams)
  double Angle = 0.0;          // degrees; the output size follows it
  int32_t Interpolation = 2;   // 0 nearest, 1 bilinear, other bicubic
  COLORREF BackgroundColor = 0;
  int32_t BlendEdges = 0;      // bicubic: the picture's edge blends into the background
  int32_t TransparentBackground = 0;  // 32- and 64-bit background alpha 0
  int32_t SourceTile = 0;      // the source is SourceTileRect of an image of FullSize
  RECT SourceTileRect = {0, 0, 0, 0};
  IntPair FullSize{0, 0};
  int32_t OutputTile = 0;      // only OutputTileRect of the rotated image is made
  RECT OutputTileRect = {0, 0, 0, 0};
  int32_t SkipTransparent = 0;  // 32- and 64-bit bicubic never blends transparent neighbours
};

class COutsideInParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(COutsideInParams)
  int32_t diameter = 0;         // brush diameter in pixels
  int32_t strokeMode = 1;       // 1 along the stroke points, 0 a central circle
  RECT area = {0, 0, 0, 0};     // part of the source to fill; empty: all of it
  std::vector<IntPair> points;  // stroke points in source pixels, y down
};

class CPerspectiveCorrectionParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPerspectiveCorrectionParams)
  std::vector<IntPair> corners;  // (x, y) of top-left, top-right, bottom-right, bottom-left, y down
  int32_t keepOriginalOutside = 0;
  int32_t transparentBackground = 0;
  int32_t blendEdgesWithBackground = 0;
  COLORREF backgroundColor = 0;
  int32_t interpolation = 2;  // 0 nearest, 1 bilinear, other bicubic
  RECT referenceRect = {0, 0, 0, 0};
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  int32_t useOutputRect = 0;
  RECT sourceRect = {0, 0, 0, 0};
  RECT outputRect = {0, 0, 0, 0};
  int32_t alwaysApply = 0;
  int32_t skipTransparentNeighbours = 0;
};

class CPyramidNLMDenoiseParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPyramidNLMDenoiseParams)
  float Strengths[5] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  int32_t Levels[3] = {0, 0, 0};
  float Detail = 0.0f;
  float Mix = 0.5f;
  int32_t Extra1 = 0;
  int32_t Extra2 = 0;
};

class CRepairBrushParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRepairBrushParams)
  int32_t featherPixels = 0;
  int32_t diameterPixels = 0;
  CDIBHandle strokeMask;             // 8- or 16-bit grey, the whole image's size
  RECT targetRect = {0, 0, 0, 0};    // image pixels
  IntPair sourceOffset{0, 0};        // the source area is the target area moved by this
  std::vector<IntPair> strokePixels;  // image pixels, y down
};

class CRepairParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRepairParams)
  int32_t option = 0;
  CDIBHandle textureImage;  // grey detail around mid-grey
  CDIBHandle baseImage;
};

// Develop settings "SkinTune.Smoothing", "SkinTune.Glow" and "SkinTune.Radius", each x 0.01. The
// reference size scales the radius to the image being processed and takes no part in IsEqual.
class CSkinTuneParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CSkinTuneParams)
  float Smoothing = 0.0f;
  float Glow = 0.0f;
  float Radius = 0.003f;
  int32_t ReferenceWidth = 0;
  int32_t ReferenceHeight = 0;
};

class CDevelopParams;

class CVariableBlurParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CVariableBlurParams)
  float strength = 50.0f;  // mask mode: the largest blur
  CDIBHandle mask;         // mask mode: 8-bit, the image's size
  int32_t passes = 2;      // horizontal and vertical pass pairs
  const CDevelopParams* developParams = nullptr;  // detail mode; not owned, compared by identity
  int32_t showDetailMask = 0;
  RECT roi = {0, 0, 0, 0};  // of the output, in the full image
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
};

// Effects whose parameters serve only as keys of CImageFilter's cached results. Centres are in
// thousandths of the image size.

class CCloudParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CCloudParams)
  int32_t Scale = 4;
  double Density = 80.0;
  double Coverage = 33.0;
  int32_t Detail = 20;
  double Amount = 99.0;
  int32_t Seed = 0;
  int32_t Mode = 0;
  int32_t Blend = 0;
  int32_t Color = 0xFFFFFF;  // COLORREF
};

class CDauberParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CDauberParams)
  int32_t BrushSize = 500;
  int32_t Strength = 200;
  int32_t Smoothness = 1;
  int32_t Direction = 0;
  int32_t Detail = 1;
};

class CGlowingEdgesParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CGlowingEdgesParams)
  int32_t Width = 500;
  int32_t Mode = 0;
};

class COldParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(COldParams)
  int32_t Amount = 180;
};

class CPixelateParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CPixelateParams)
  int32_t CellWidth = 80;
  int32_t CellHeight = 80;
  int32_t Shape = 1;
};

class CRadialBlurParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRadialBlurParams)
  int32_t CenterX = 500;
  int32_t CenterY = 500;
  int32_t Amount = 45;
  int32_t Quality = 1;
};

class CRadialWavesParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRadialWavesParams)
  int32_t CenterX = 500;
  int32_t CenterY = 500;
  int32_t Amplitude = 200;
  int32_t WaveCountComplement = 400;  // 500 minus the number of waves around the centre
  int32_t Shading = 30;
  int32_t MoveHorizontally = 1;
  int32_t MoveVertically = 1;
  int32_t KeepAtEdge = 1;
  COLORREF BackgroundColor = 0;
};

class CRippleParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CRippleParams)
  int32_t CenterX = 500;  // the filter clamps both to 0..1000
  int32_t CenterY = 500;
  int32_t Amplitude = 8;   // clamped 1..100
  int32_t Wavelength = 20;  // clamped 1..100
  int32_t Shading = 30;    // clamped 0..100
  int32_t MoveHorizontally = 1;
  int32_t MoveVertically = 1;
  int32_t KeepAtEdge = 1;
  COLORREF BackgroundColor = 0;
};

class CZoomBlurParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CZoomBlurParams)
  int32_t CenterX = 500;
  int32_t CenterY = 500;
  int32_t Amount = 500;
  int32_t Quality = 1;
};
