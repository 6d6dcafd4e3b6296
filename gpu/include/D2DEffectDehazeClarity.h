// "Dehaze Clarity": brings back local detail after the dehaze tone mapping over a chain of levels
// whose radii grow by 2.5; each level is a Gaussian blur and a clarity transform fed with the
// level's image, its blur and the amount mask (input 1).
#pragma once

#include <vector>

#include "D2DGraphEffectBase.h"
#include "D2DTransformDehazeClarity.h"

class CD2DEffectDehazeClarity final : public CD2DGraphEffectImpl<CD2DEffectDehazeClarity> {
 public:
  static const GUID kClassId;
  // Levels whose blur deviation is below this blur their input on their own rows (off the
  // reference paths); wider blurs go through a blur node.
  static constexpr float kBlurInsideBelow = 6.0f;
  // MaskStretch: (0, 0) takes the amount mask at full size; a scale takes it as a small map that
  // the levels stretch by that scale themselves (off the reference paths).
  enum { kAmountProperty = 0, kRadiusProperty = 1, kMultiscaleLevelsProperty = 2, kMaskStretchProperty = 3 };

  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetAmount(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetRadius(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetMultiscaleLevels(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetMultiscaleLevels(const IUnknown* effect, BYTE* data, UINT32 size,
                                                       UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetMaskStretch(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetMaskStretch(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;

 private:
  friend class CD2DGraphEffectImpl<CD2DEffectDehazeClarity>;
  CD2DEffectDehazeClarity() = default;
  ~CD2DEffectDehazeClarity() override;

  std::vector<CComPtr<ID2D1Effect>> m_blurs;
  std::vector<CComPtr<CD2DTransformDehazeClarity>> m_levels;
  float m_amount = 0.0f;
  float m_radius = 8.0f;
  uint32_t m_multiscaleLevels = 4;
  D2D1_VECTOR_2F m_maskStretch = {0.0f, 0.0f};
};
