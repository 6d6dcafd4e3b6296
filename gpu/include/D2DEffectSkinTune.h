// "Skin Tune": smooths and brightens skin. Its own two-input draw transform gets the source and
// an edge-preserving RGB smooth of it (a hybrid smooth fed by a Gaussian blur) and looks up in a
// 256 x 16 table (16 x 16 x 16 colours, made from Smoothing and Glow) how much each colour counts
// as skin and what to do with it.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DEffectSkinTune final : public CD2DGraphEffectWithTransform<CD2DEffectSkinTune, 2> {
 public:
  static const GUID kClassId;
  static const GUID kShaderGuid;
  // Off the reference paths: the same with the RGB hybrid smooth made in the kernel from the blur.
  static const GUID kSmoothedShaderGuid;
  enum { kSmoothingProperty = 0, kGlowProperty = 1, kRadiusProperty = 2, kImageSizeProperty = 3 };

  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetSmoothing(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetSmoothing(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetGlow(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetGlow(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetRadius(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;

  HRESULT UpdateLUTResourceTexture();

 private:
  friend class CD2DGraphEffectWithTransform<CD2DEffectSkinTune, 2>;
  CD2DEffectSkinTune() = default;
  ~CD2DEffectSkinTune() override;
  HRESULT SetShader(ID2D1DrawInfo* drawInfo);

  float m_smoothing = 0.0f;
  float m_glow = 0.0f;
  float m_radius = 0.01f;
  D2D1_VECTOR_2F m_imageSize = {1000.0f, 1000.0f};
  CComPtr<ID2D1ResourceTexture> m_lookupTexture;
  CComPtr<ID2D1Effect> m_blur;
  bool m_smoothedShader = false;
  // The hybrid smooth's radius when this transform smooths the blur itself (input 1); else 0.
  float m_smoothedRadius = 0.0f;
};
