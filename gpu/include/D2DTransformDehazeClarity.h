// One level of the dehaze clarity effect: the level's image (input 0), a Gaussian blur of it
// (input 1, asked for the output grown by the radius) and the amount mask (input 2). Constant
// buffer: radius, amount.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformDehazeClarity final : public CD2DGraphTransform<CD2DTransformDehazeClarity, 3> {
 public:
  static const GUID kShaderGuid;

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

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  LONG Reach(UINT32) const { return 0; }

 private:
  float m_constants[2] = {8.0f, 0.0f};
  float m_amount = 0.0f;
  float m_radius = 8.0f;
};
