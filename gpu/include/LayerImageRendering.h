// Puts one layer of the canvas over the frame composed so far, on the GPU: source, mask, effect
// chains, transform, opacity and blend mode in; background and layer combined out.
#pragma once

#include <d2d1effects.h>

#include "AdjustmentLayerEffect.h"
#include "Direct2DContextWrapper.h"

struct LayerRenderRecord {
  std::shared_ptr<CDirect2DContextWrapper> context;
  float opacity = 1.0f;
  int32_t blendMode = 0;
  CComPtr<ID2D1Bitmap1> background;
  CComPtr<ID2D1Bitmap1> source;
  CComPtr<ID2D1Bitmap1> mask;
  std::shared_ptr<CAdjustmentLayerEffectChainList> chains;
  int32_t featherRadius = 0;
  D2D1_MATRIX_3X2_F transform{{{1, 0, 0, 1, 0, 0}}};
  int32_t sourcePremultiplied = 1;
  int32_t backgroundPremultiplied = 1;
  int32_t pooledFirstTarget = 0;
  float featherScale = 1.0f;
  RECT rect{0, 0, 0, 0};
  int32_t useRect = 0;
  float sourceScale = 1.0f;
};

// A new, non-pooled bitmap owned by the caller, or null.
CComPtr<ID2D1Bitmap1> RenderLayerImage(const LayerRenderRecord& record);
CComPtr<ID2D1Bitmap1> CreateFeatheredMask(ID2D1Bitmap1* mask, const std::shared_ptr<CDirect2DContextWrapper>& context,
                                          int blur, bool flipVertically);
CComPtr<ID2D1Bitmap1> TransformBitmap(ID2D1Bitmap1* bitmap, const std::shared_ptr<CDirect2DContextWrapper>& context,
                                      const D2D1_MATRIX_3X2_F& matrix, DXGI_FORMAT format);
void DrawEffect(ID2D1DeviceContext* context, ID2D1Effect* effect, const D2D1_POINT_2F* targetOffset,
                const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite);
D2D1_BLEND_MODE BlendModeToD2DBlendMode(int32_t code);
