// "Local Tone Map": a strongly smoothed copy of the input whose edges stay sharp, built as a graph
// of scale levels (each a Gaussian blur, an edge-clamping border and a hybrid smooth transform,
// radii growing by 2.5), the input scaled down first when the radius exceeds 100 pixels.
#pragma once

#include <vector>

#include "D2DGraphEffectBase.h"
#include "D2DTransformHybridSmooth.h"

class CD2DEffectLocalToneMap final : public CD2DGraphEffectImpl<CD2DEffectLocalToneMap> {
 public:
  static const GUID kClassId;
  enum { kRadiusProperty = 0, kLuminanceModeProperty = 1, kMultiscaleLevelsProperty = 2 };

  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetRadius(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetLuminanceMode(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetLuminanceMode(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetMultiscaleLevels(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetMultiscaleLevels(const IUnknown* effect, BYTE* data, UINT32 size,
                                                       UINT32* actual);

  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;

  // The level transforms of the current graph, lowest radius first.
  const std::vector<CComPtr<CD2DTransformHybridSmooth>>& Levels() const { return m_levels; }
  float InputScale() const { return m_inputScale; }

 private:
  friend class CD2DGraphEffectImpl<CD2DEffectLocalToneMap>;
  CD2DEffectLocalToneMap() = default;
  ~CD2DEffectLocalToneMap() override;

  std::vector<CComPtr<CD2DTransformHybridSmooth>> m_levels;
  float m_radius = 64.0f;
  int32_t m_luminanceMode = 1;
  uint32_t m_multiscaleLevels = 4;
  float m_inputScale = 1.0f;
};
