// One pyramid level of the denoise effect: a similarity-weighted average over a radius of 4
// pixels. Constant buffer: radius, FactorA, FactorB, luma weight, colour weight, 0.5.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformDenoiseSWA final : public CD2DGraphTransform<CD2DTransformDenoiseSWA, 1> {
 public:
  static const GUID kShaderGuid;

  // Loads the shader on the context (a failure is traced and the transform carries on).
  explicit CD2DTransformDenoiseSWA(ID2D1EffectContext* context);

  HRESULT SetLumaStrength(float strength) { m_lumaStrength = strength; return S_OK; }
  HRESULT SetColorStrength(float strength) { m_colorStrength = strength; return S_OK; }
  HRESULT SetFactorA(float factor) { m_factorA = factor; return S_OK; }
  HRESULT SetFactorB(float factor) { m_factorB = factor; return S_OK; }
  float GetLumaStrength() const { return m_lumaStrength; }
  float GetColorStrength() const { return m_colorStrength; }
  // The block SetDrawInfo pushes.
  void FillConstants(float* block) const;

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  LONG Reach(UINT32) const { return static_cast<LONG>(std::ceil(m_radius)); }

 private:
  float m_constants[6] = {};
  float m_radius = 4.0f;
  float m_lumaStrength = 0.0f;
  float m_colorStrength = 0.0f;
  float m_factorA = 1.0f;
  float m_factorB = 1.0f;
};
