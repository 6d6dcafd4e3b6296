// The shape shared by the program's single-pass custom effects: one object that is both the effect
// and its only draw transform, one input, and a block of 32-bit float properties that is also the
// pixel shader's constant buffer. A class derives from CD2DSinglePassEffect<itself, property count>
// and gives its shader GUID and shader file (kShaderGuid, kShaderFile) and its static Register,
// CreateInstance and property accessors.
//
// The objects hold no locks and count references without atomics: an instance is created,
// configured and drawn on one thread.
#pragma once

#include <d2d1effectauthor.h>

#include <atlbase.h>

#include <cmath>
#include <cstring>
#include <new>

// The path of a shader file relative to the executable's folder, e.g.
// "D2DCustomEffects\\D2DEffectRGB.cso"; false when the executable's path cannot be had.
bool BuildShaderPathBesideExecutable(LPCWSTR relativePath, WCHAR (&path)[261]);

// Reads a shader file beside the executable and loads it on the context under shaderId: S_FALSE
// when the file is unreadable, else the result of LoadPixelShader.
HRESULT LoadShaderBesideExecutable(ID2D1EffectContext* context, REFGUID shaderId, LPCWSTR relativePath);

// [lo, hi] as the effects' setters clamp: a value of at least lo is limited to at most hi; any
// other value, NaN included, gives lo.
inline float ClampEffectValue(float value, float lo, float hi) {
  if (value >= lo) return value <= hi ? value : hi;
  return lo;
}

// QueryInterface of an object that is both an effect and its own draw transform.
inline HRESULT QueryEffectAndTransform(ID2D1EffectImpl* effect, ID2D1DrawTransform* transform, REFIID riid,
                                       void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_ID2D1EffectImpl || riid == IID_IUnknown)
    *ppv = effect;
  else if (riid == IID_ID2D1DrawTransform || riid == IID_ID2D1Transform || riid == IID_ID2D1TransformNode)
    *ppv = transform;
  else
    return E_NOINTERFACE;
  effect->AddRef();
  return S_OK;
}

template <class T, unsigned N>
class CD2DSinglePassEffect : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  // --- IUnknown (both bases) ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return QueryEffectAndTransform(this, this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--m_refs > 0) return static_cast<ULONG>(m_refs);
    m_context.Release();
    m_drawInfo.Release();
    delete static_cast<T*>(this);
    return 0;
  }

  // --- ID2D1EffectImpl ---
  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
    m_context = context;
    HRESULT hr = LoadShaderBesideExecutable(context, T::kShaderGuid, T::kShaderFile);
    if (hr != S_OK) return hr;  // S_FALSE: no shader file, no graph
    return graph ? graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this)) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override {
    if (m_context) {
      FLOAT dpiY = 0;
      m_context->GetDpi(&m_dpi, &dpiY);
    }
    if (!m_drawInfo) return E_UNEXPECTED;
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_block), sizeof(m_block));
  }
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }

  // --- ID2D1DrawTransform ---
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override {
    if (count != 1 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = *output;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) override {
    if (count != 1 || !inputs || !output) return E_INVALIDARG;
    *output = inputs[0];
    m_inputRect = inputs[0];
    if (outputOpaque) *outputOpaque = D2D1_RECT_L{0, 0, 0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32, D2D1_RECT_L, D2D1_RECT_L* invalidOutput) const override {
    if (!invalidOutput) return E_INVALIDARG;
    *invalidOutput = m_inputRect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override {
    m_drawInfo = drawInfo;
    if (!drawInfo) return E_INVALIDARG;
    return drawInfo->SetPixelShader(T::kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  }

  // The value stored at creation or by the last setter call.
  float Value(unsigned slot) const { return m_block[slot]; }

 protected:
  CD2DSinglePassEffect() = default;
  virtual ~CD2DSinglePassEffect() = default;

  static HRESULT MakeInstance(IUnknown** out) {
    if (!out) return E_POINTER;
    T* object = new (std::nothrow) T();
    if (!object) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    *out = static_cast<ID2D1EffectImpl*>(object);
    return S_OK;
  }

  static T* FromUnknown(const IUnknown* effect) {
    return static_cast<T*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(effect)));
  }

  // Setter of a float slot: (value * scale + shift) clamped into [lo, hi].
  static HRESULT SetSlot(IUnknown* effect, const BYTE* data, UINT32 size, unsigned slot, float lo, float hi,
                         float scale = 1.0f, float shift = 0.0f) {
    if (!effect || !data || size != sizeof(float)) return E_INVALIDARG;
    float value;
    memcpy(&value, data, sizeof(float));
    FromUnknown(effect)->m_block[slot] = ClampEffectValue(value * scale + shift, lo, hi);
    return S_OK;
  }

  static HRESULT GetSlot(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual, unsigned slot) {
    if (actual) *actual = sizeof(float);
    if (data && size != 0) {
      if (size < sizeof(float)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
      if (!effect) return E_INVALIDARG;
      memcpy(data, &FromUnknown(effect)->m_block[slot], sizeof(float));
    }
    return S_OK;
  }

  float m_block[N] = {};  // the property block, also the shader's constant buffer
  CComPtr<ID2D1DrawInfo> m_drawInfo;
  CComPtr<ID2D1EffectContext> m_context;
  int32_t m_refs = 1;
  D2D1_RECT_L m_inputRect = {0, 0, 0, 0};
  FLOAT m_dpi = 96.0f;
};
