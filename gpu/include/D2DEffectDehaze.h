// "Dehaze": removes haze. Its own three-input draw transform gets the source, an edge-preserving
// RGB smooth of it (the local tone map) and its low-frequency map (shrunk to 6 x 6 and stretched
// back); at QualityLevel 1 and 2 a dehaze clarity stage then restores local detail.
#pragma once

#include <vector>

#include "D2DGraphEffectBase.h"
#include "PhotoEffectMath.h"

class CD2DEffectDehaze final : public CD2DGraphEffectWithTransform<CD2DEffectDehaze, 3> {
 public:
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static const GUID kMappedShaderGuid;  // the low-frequency map as its 6 x 6 map, stretched inside
  static const GUID kWithClarityShaderGuid;  // the same with the clarity levels inside
  enum { kAmountProperty = 0, kImageSizeProperty = 1, kQualityLevelProperty = 2 };

  // Registers this class, the local tone map and the dehaze clarity effect, stopping at the first
  // failure.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetAmount(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetQualityLevel(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetQualityLevel(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* opaque, UINT32 count,
                                                      D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) override;

  // The sub-effects of the current graph (the clarity effect is empty at QualityLevel 0, and
  // when the clarity levels run in this effect's own kernel).
  ID2D1Effect* ToneMapEffect() const { return m_toneMapEffect; }
  ID2D1Effect* ClarityEffect() const { return m_clarityEffect; }
  // Off the reference paths, clarity levels that all blur inside (their deviations below the
  // clarity effect's limit for that) run in this effect's kernel after the dehaze, a band of rows
  // at a time, with the same pixels: no picture of the dehaze or of a level is written out.
  bool ClarityInKernel() const { return m_clarityInKernel; }
  // False keeps the clarity effect for graphs made from then on (tests compare the two forms).
  static void AllowClarityInKernel(bool allow);

 private:
  friend class CD2DGraphEffectWithTransform<CD2DEffectDehaze, 3>;
  CD2DEffectDehaze() = default;
  ~CD2DEffectDehaze() override;
  // The shader and constants of the current graph's form.
  HRESULT SetShader(ID2D1DrawInfo* drawInfo);
  // Whether the clarity levels of `plan` run in the kernel (ClarityInKernel), and its constants.
  void PlanClarityInKernel(const DehazePlan& plan);

  float m_amount = 0.0f;
  D2D1_VECTOR_2F m_imageSize = {1000.0f, 1000.0f};
  uint32_t m_qualityLevel = 1;
  // The stretch the kernels apply to the 6 x 6 map (input 2); (0, 0) when it comes stretched.
  D2D1_VECTOR_2F m_mapScale = {0.0f, 0.0f};
  D2D1_RECT_L m_mapRect = {0, 0, 0, 0};
  // The clarity levels inside the kernel: its constants, and how far the levels reach around
  // each output pixel into inputs 0 and 1.
  bool m_clarityInKernel = false;
  std::vector<float> m_withClarity;
  LONG m_clarityReach = 0;
  CComPtr<ID2D1Effect> m_toneMapEffect;
  CComPtr<ID2D1TransformNode> m_toneMapNode;
  // Held by the graph only: the clarity stage draws from this effect's own transform, so counted
  // references here would keep the effect and the stage alive through each other.
  ID2D1Effect* m_clarityEffect = nullptr;
  ID2D1TransformNode* m_clarityNode = nullptr;
};
