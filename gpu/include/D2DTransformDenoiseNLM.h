// One pyramid level of the denoise effect: non-local means (3 x 3 patches over a 5 x 5 window,
// reaching 3 pixels beyond the output). Constant buffer: FactorA, FactorB, luma weight, colour
// weight.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformDenoiseNLM final : public CD2DGraphTransform<CD2DTransformDenoiseNLM, 1> {
 public:
  static const GUID kShaderGuid;

  // Loads the shader on the context (a failure is traced and the transform carries on).
  explicit CD2DTransformDenoiseNLM(ID2D1EffectContext* context);

  HRESULT SetLumaStrength(float strength) { m_lumaStrength = strength; return S_OK; }
  HRESULT SetColorStrength(float strength) { m_colorStrength = strength; return S_OK; }
  HRESULT SetFactorA(float factor) { m_factorA = factor; return S_OK; }
  HRESULT SetFactorB(float factor) { m_factorB = factor; return S_OK; }
  float GetLumaStrength() const { return m_lumaStrength; }
  float GetColorStrength() const { return m_colorStrength; }
  // The block SetDrawInfo pushes.
  void FillConstants(float* block) const;

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  LONG Reach(UINT32) const { return 3; }

 private:
  float m_constants[4] = {};
  float m_lumaStrength = 0.0f;
  float m_colorStrength = 0.0f;
  float m_factorA = 0.5f;
  float m_factorB = 1.0f;
};
