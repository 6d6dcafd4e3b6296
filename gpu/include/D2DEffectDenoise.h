// "Denoise": removes sensor noise over a three-level Laplacian pyramid (full, half and quarter
// size) made of Scale and ArithmeticComposite effects, denoising from the coarsest level up with
// one level transform each: non-local means for QualityLevel 1, the similarity-weighted average
// for any other value.
#pragma once

#include "D2DGraphEffectBase.h"

// Takes its settings through static property accessors, keeps them in plain fields, and builds its
// transform graph in SetGraph. The accessors are static because Direct2D calls them through plain
// function pointers and passes the effect as an IUnknown. The two graph builders share one pyramid
// template and differ in the level transform.
class CD2DEffectDenoise final : public CD2DGraphEffectImpl<CD2DEffectDenoise> {
 public:
  static const GUID kClassId;
  // Direct2D addresses properties by these numbers, so renumbering one breaks callers that set
  // values by index.
  enum {
    kLumaAmountProperty = 0,
    kColorAmountProperty = 1,
    kImageSizeProperty = 2,
    kScaleProperty = 3,
    kQualityLevelProperty = 4
  };

  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetLumaAmount(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetLumaAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetColorAmount(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetColorAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetScale(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetScale(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetQualityLevel(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetQualityLevel(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;
  HRESULT SetGraphNLM(ID2D1TransformGraph* graph);
  HRESULT SetGraphSWA(ID2D1TransformGraph* graph);

 private:
  friend class CD2DGraphEffectImpl<CD2DEffectDenoise>;
  // Private, so outside code gets an instance only through CreateInstance, as a counted IUnknown.
  CD2DEffectDenoise() = default;
  ~CD2DEffectDenoise() override;
  // Nothing in the signature ties nlm to Level, so a caller must choose both for the same
  // denoising method.
  template <class Level>
  HRESULT BuildPyramid(ID2D1TransformGraph* graph, bool nlm, const char* function);

  float m_lumaAmount = 0.5f;
  float m_colorAmount = 0.5f;
  float m_scale = 1.0f;
  // Holds until ImageSize is set.
  D2D1_VECTOR_2F m_imageSize = {1000.0f, 1000.0f};
  // The default 1 selects non-local means; 0 or 2, for example, selects the weighted average.
  uint32_t m_qualityLevel = 1;
};
