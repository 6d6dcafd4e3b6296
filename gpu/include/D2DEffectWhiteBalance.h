// The white balance as a single-pass custom effect: one input 'Source'; properties by index
// TemperatureOffset and TintOffset (each clamped to [-1, 1]). The constant buffer is not the
// properties but the three channel gains computed from them before each drawing (1, 1, 1 at
// creation). Unlike the other single-pass effects, a shader that cannot be loaded fails the
// creation (traced), and the shader is set when the effect is prepared.
//
// The object holds no locks and counts references without atomics: an instance is created,
// configured and drawn on one thread.
#pragma once

#include <d2d1effectauthor.h>

#include <atlbase.h>

#include <cstdint>

class CD2DEffectWhiteBalance final : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFileName = u"D2DEffectWhiteBalance.cso";

  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetTemperatureOffset(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetTemperatureOffset(const IUnknown* effect, BYTE* data, UINT32 size,
                                                        UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetTintOffset(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetTintOffset(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }

  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* inputOpaque,
                                                      UINT32 count, D2D1_RECT_L* output,
                                                      D2D1_RECT_L* outputOpaque) override;
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32 inputIndex, D2D1_RECT_L invalidInput,
                                           D2D1_RECT_L* invalidOutput) const override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;

  // The gains last computed: red, green, blue.
  float Gain(unsigned channel) const { return m_gains[channel]; }

 private:
  CD2DEffectWhiteBalance() = default;
  ~CD2DEffectWhiteBalance() = default;
  static CD2DEffectWhiteBalance* FromUnknown(const IUnknown* effect);
  static HRESULT SetOffset(IUnknown* effect, const BYTE* data, UINT32 size, float CD2DEffectWhiteBalance::*field);
  static HRESULT GetOffset(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual,
                           float CD2DEffectWhiteBalance::*field);

  float m_gains[3] = {1.0f, 1.0f, 1.0f};  // the constant buffer
  CComPtr<ID2D1DrawInfo> m_drawInfo;
  CComPtr<ID2D1EffectContext> m_context;
  int32_t m_refs = 1;
  D2D1_RECT_L m_inputRect = {0, 0, 0, 0};
  CComPtr<ID2D1TransformGraph> m_graph;
  float m_temperatureOffset = 0.0f;
  float m_tintOffset = 0.0f;
};
