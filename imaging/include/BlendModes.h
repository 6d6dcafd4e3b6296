// Blending one image over another in 28 modes with opacity, up to two grey masks and four ways
// of combining alpha; single-pixel blends for the filters; RGB <-> HSL.
#pragma once

#include "Dib.h"

enum BlendMode : int32_t {
  BlendNormal = 0,
  BlendScreen = 1,
  BlendMultiply = 2,
  BlendDodge = 3,
  BlendBurn = 4,
  BlendOverlay = 5,
  BlendDifference = 6,
  BlendDarken = 7,
  BlendLighten = 8,
  BlendHardLight = 9,
  BlendSoftLight = 10,
  BlendHue = 11,
  BlendSaturation = 12,
  BlendColor = 13,
  BlendLuminosity = 14,
  BlendDissolve = 15,
  BlendExclusion = 16,
  BlendVividLight = 17,
  BlendPinLight = 18,
  BlendLinearLight = 19,
  BlendHardMix = 20,
  BlendSubtract = 21,
  BlendDivide = 22,
  BlendDarkerColor = 23,
  BlendLighterColor = 24,
  LinearBurn = 25,
  LinearDodge = 26,
  BlendScreenOverlay = 27,
  BlendDiffNoMask = 28,
};

enum BlendAlphaMode : int32_t {
  ColorOnly = 0,
  Composite = 1,
  AllChannels = 2,
  AlphaOnly = 3,
};

struct BlendSettings {
  int32_t alphaMode = ColorOnly;
  int32_t x = 0;
  int32_t y = 0;  // from the top, picture coordinates
  int32_t blendMode = BlendNormal;
  int32_t opacity = 100;
  const RECT* clip = nullptr;
  const int32_t* overlayWeight = nullptr;  // ScreenOverlay only
};

// The name of a mode code, or null for codes without a name (25, 26 and unknown codes).
const char* GetBlendModeName(int32_t mode);

CDIBHandle BlendDIBsWithMask(const CDIBHandle& base, const CDIBHandle& baseMask, const CDIBHandle& overlay,
                             const CDIBHandle& overlayMask, const BlendSettings* settings,
                             DIBProgressCallback progress = nullptr, void* data = nullptr);
bool BlendDIBIntoWithMask(const CDIBHandle& destination, const CDIBHandle& destinationMask, const CDIBHandle& overlay,
                          const CDIBHandle& overlayMask, const BlendSettings* settings,
                          DIBProgressCallback progress = nullptr, void* data = nullptr);
bool BlendWithMasks(const CDIBHandle& destination, const CDIBHandle& destinationMask, const CDIBHandle& overlay,
                    const CDIBHandle& overlayMask, const BlendSettings* settings, DIBProgressCallback progress,
                    void* data);

void BlendPixel24(BYTE* destination, const BYTE* overlay, int strength, int32_t mode);
void BlendPixel64(WORD* destination, const WORD* overlay, int strength, int32_t mode, int32_t alphaMode);

void RGBToHSL8(int r, int g, int b, float* hue, float* saturation, float* lightness);
void RGBToHSL16(int r, int g, int b, float* hue, float* saturation, float* lightness);
void HSLToRGB8(float hue, float saturation, float lightness, BYTE* r, BYTE* g, BYTE* b);
void HSLToRGB16(float hue, float saturation, float lightness, WORD* r, WORD* g, WORD* b);
