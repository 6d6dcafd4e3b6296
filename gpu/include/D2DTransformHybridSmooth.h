// One level of the local tone map: an edge-preserving smooth of input 0 against input 1 (a
// blurred, edge-clamped copy of it), on luminance or on each RGB channel. The radius is the whole
// constant buffer.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformHybridSmooth final : public CD2DGraphTransform<CD2DTransformHybridSmooth, 2> {
 public:
  static const GUID kLuminanceShaderGuid;
  static const GUID kRGBShaderGuid;

  // Loads both shaders on the context (a failure is traced and the transform carries on).
  explicit CD2DTransformHybridSmooth(ID2D1EffectContext* context);

  // max(1, radius); pushed at once when a draw info is held.
  HRESULT SetRadius(float radius);
  // Takes effect at the next SetDrawInfo.
  HRESULT SetLuminanceMode(int32_t luminance);
  float GetRadius() const { return m_radius; }
  int32_t GetLuminanceMode() const { return m_luminanceMode; }

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  // Input 1 is read up to the radius around each pixel.
  LONG Reach(UINT32 input) const { return input == 0 ? 0 : static_cast<LONG>(std::ceil(m_radius)); }

 private:
  float m_radius = 40.0f;
  int32_t m_luminanceMode = 1;
};
