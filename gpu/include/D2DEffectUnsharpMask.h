// The unsharp mask as a custom effect with a graph of its own: the built-in Gaussian blur makes a
// blurred copy of the input, and the effect's draw transform gives its shader the unblurred input
// (input 0) and that copy (input 1). Properties by index: Strength (clamped to [-1, 1]), Radius
// (stored clamped to [0, 1000]; the blur's deviation is half the value set), Threshold ([0, 1]),
// Detail ([0, 100]); the four are also the shader's constant buffer. The declared second input
// 'Blurred' is connected to nothing.
//
// The object holds no locks and counts references without atomics: an instance is created,
// configured and drawn on one thread.
#pragma once

#include <d2d1effectauthor.h>

#include <atlbase.h>

#include <cstdint>

class CD2DEffectUnsharpMask final : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  enum { kStrengthSlot = 0, kRadiusSlot = 1, kThresholdSlot = 2, kDetailSlot = 3 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectUnsharpMask.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetStrength(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetStrength(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetRadius(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetThreshold(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetThreshold(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetDetail(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetDetail(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  // --- IUnknown (both bases) ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override;

  // --- ID2D1EffectImpl ---
  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }

  // --- ID2D1DrawTransform ---
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 2; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* inputOpaque,
                                                      UINT32 count, D2D1_RECT_L* output,
                                                      D2D1_RECT_L* outputOpaque) override;
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32 inputIndex, D2D1_RECT_L invalidInput,
                                           D2D1_RECT_L* invalidOutput) const override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;

  float Value(unsigned slot) const { return m_block[slot]; }
  // The internal blur (null before Initialize made it).
  ID2D1Effect* BlurEffect() const { return m_blurEffect; }

 private:
  CD2DEffectUnsharpMask() = default;
  ~CD2DEffectUnsharpMask() = default;
  static CD2DEffectUnsharpMask* FromUnknown(const IUnknown* effect);
  static HRESULT SetClamped(IUnknown* effect, const BYTE* data, UINT32 size, unsigned slot, float lo, float hi);
  static HRESULT GetSlot(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual, unsigned slot);

  float m_block[4] = {};  // Strength, Radius, Threshold, Detail: also the constant buffer
  CComPtr<ID2D1DrawInfo> m_drawInfo;
  CComPtr<ID2D1EffectContext> m_context;
  int32_t m_refs = 1;
  D2D1_RECT_L m_inputRect = {0, 0, 0, 0};
  FLOAT m_dpi = 96.0f;
  CComPtr<ID2D1Effect> m_blurEffect;
  CComPtr<ID2D1TransformNode> m_blurNode;
};
