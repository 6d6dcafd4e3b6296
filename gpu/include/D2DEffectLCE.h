// "LCE": the LCE adjustment layer's effect. Its graph smooths the input with the local tone map
// (radius a twentieth of the image diagonal) and its own draw transform gives the shader the
// input, the smooth and a 256 x 16 tone-curve texture made from Brightening and Darkening.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DEffectLCE final : public CD2DGraphEffectWithTransform<CD2DEffectLCE, 2> {
 public:
  static const GUID kClassId;
  static const GUID kShaderGuid;
  enum { kCurveWidth = 256, kCurveHeight = 16 };

  // Registers the local tone map first; a failure of either is returned.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetBrightening(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetBrightening(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetDarkening(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetDarkening(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetEqualizerValue0(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetEqualizerValue0(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetEqualizerValue1(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetEqualizerValue1(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetEqualizerValue2(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetEqualizerValue2(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetEqualizerValue3(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetEqualizerValue3(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetEqualizerValue4(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetEqualizerValue4(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;

  // The local tone map's radius of the current graph.
  float SmoothingRadius() const { return m_smoothingRadius; }

 private:
  friend class CD2DGraphEffectWithTransform<CD2DEffectLCE, 2>;
  CD2DEffectLCE() = default;
  ~CD2DEffectLCE() override;
  static HRESULT SetEqualizer(IUnknown* effect, const BYTE* data, UINT32 size, int band);
  static HRESULT GetEqualizer(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual, int band);
  HRESULT BindCurve(ID2D1DrawInfo* drawInfo);

  float m_brightening = 0.0f;
  float m_darkening = 0.0f;
  float m_equalizer[5] = {0, 0, 0, 0, 0};
  D2D1_VECTOR_2F m_imageSize = {1000.0f, 1000.0f};
  CComPtr<ID2D1TransformNode> m_smoothingNode;
  CComPtr<ID2D1Effect> m_smoothingEffect;
  CComPtr<ID2D1ResourceTexture> m_curveTexture;
  float m_smoothingRadius = 0.0f;
};
