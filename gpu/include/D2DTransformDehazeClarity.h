// One level of the dehaze clarity effect: the level's image (input 0), a Gaussian blur of it
// (input 1, asked for the output grown by the radius) and the amount mask (input 2). Constant
// buffer: radius, amount.
//
// Once told to blur its input itself (BlurInside), input 1 is the level's image again, asked for
// the output grown by the blur's reach, and the level blurs it on its own rows: the pixels of the
// graph with a blur node (hard border) of that deviation, without the blurred image in between.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformDehazeClarity final : public CD2DGraphTransform<CD2DTransformDehazeClarity, 3> {
 public:
  static const GUID kShaderGuid;
  static const GUID kFusedShaderGuid;
  static const GUID kMappedShaderGuid;
  static const GUID kFusedMappedShaderGuid;

  // Loads the shader on the context (a failure is traced and the transform carries on).
  explicit CD2DTransformDehazeClarity(ID2D1EffectContext* context);

  // max(1, radius); both reach the shader at the next SetDrawInfo.
  HRESULT SetRadius(float radius) {
    m_radius = AtLeastEffectValue(radius, 1.0f);
    return S_OK;
  }
  HRESULT SetAmount(float amount) {
    m_amount = amount;
    return S_OK;
  }
  float GetRadius() const { return m_radius; }
  float GetAmount() const { return m_amount; }
  // Loads the shader that blurs inside the level; the blur's deviation reaches it at the next
  // SetDrawInfo. A shader that does not load is traced and returned, and the level stays as it was.
  HRESULT BlurInside(ID2D1EffectContext* context, float deviation);
  bool BlursInside() const { return m_blursInside; }
  // Takes the amount mask (input 2) as a small map that the level stretches by (sx, sy) itself,
  // as a linear scale with a hard border would: call after BlurInside. A shader that does not
  // load is traced and returned, and the level stays as it was.
  HRESULT StretchMask(ID2D1EffectContext* context, float sx, float sy);
  bool StretchesMask() const { return m_maskScale[0] > 0.0f; }

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* opaque, UINT32 count,
                                                      D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) override;
  LONG Reach(UINT32) const { return 0; }

 private:
  // radius, amount, the blur's deviation, unused, the mask's stretch.
  float m_constants[6] = {8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float m_amount = 0.0f;
  float m_radius = 8.0f;
  bool m_blursInside = false;
  float m_blurDeviation = 0.0f;
  float m_maskScale[2] = {0.0f, 0.0f};
  D2D1_RECT_L m_maskRect = {0, 0, 0, 0};
};
