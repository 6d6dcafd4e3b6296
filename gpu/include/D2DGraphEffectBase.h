// The plumbing shared by the photo effects that build transform graphs of several nodes: the
// effect objects (with or without a draw transform of their own), the level draw transforms they
// put into their graphs, and the property setters' byte handling.
//
// Like the single-pass effects, the objects count references without atomics and hold no locks:
// an instance is created, built and drawn on one thread.
#pragma once

#include <d2d1effectauthor.h>

#include <atlbase.h>

#include <cmath>
#include <cstring>
#include <new>

#include "D2DSinglePassEffect.h"

// --- property bytes ---

template <class V>
HRESULT ReadEffectValue(const BYTE* data, UINT32 size, V& value) {
  if (!data || size != sizeof(V)) return E_INVALIDARG;
  memcpy(&value, data, sizeof(V));
  return S_OK;
}

// Getter: reports the size; a smaller buffer gets ERROR_INSUFFICIENT_BUFFER.
template <class V>
HRESULT WriteEffectValue(const V& value, BYTE* data, UINT32 size, UINT32* actual) {
  if (actual) *actual = sizeof(V);
  if (data && size != 0) {
    if (size < sizeof(V)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    memcpy(data, &value, sizeof(V));
  }
  return S_OK;
}

// max(lo, value), NaN giving lo.
inline float AtLeastEffectValue(float value, float lo) { return value >= lo ? value : lo; }

// Writes the trace of a failed graph step and, for E_NOINTERFACE, the unsupported-system message.
void TraceGraphEffectFailure(HRESULT hr, const char* file, int line, const char* function);

// --- effects ---

// IUnknown and the graph-effect lifecycle: Initialize keeps the context and the graph,
// PrepareForRender rebuilds the graph through SetGraph and reports S_OK whatever it gave.
template <class T>
class CD2DGraphEffectImpl : public ID2D1EffectImpl {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_ID2D1EffectImpl && riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = static_cast<ID2D1EffectImpl*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--m_refs > 0) return static_cast<ULONG>(m_refs);
    delete static_cast<T*>(this);
    return 0;
  }
  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
    m_context = context;
    m_graph = graph;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override {
    SetGraph(m_graph);
    return S_OK;
  }

 protected:
  CD2DGraphEffectImpl() = default;
  virtual ~CD2DGraphEffectImpl() = default;

  static HRESULT MakeInstance(IUnknown** out) {
    if (!out) return E_POINTER;
    T* object = new (std::nothrow) T();
    *out = object ? static_cast<ID2D1EffectImpl*>(object) : nullptr;
    return object ? S_OK : E_OUTOFMEMORY;
  }
  static T* FromUnknown(const IUnknown* effect) {
    return static_cast<T*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(effect)));
  }

  CComPtr<ID2D1EffectContext> m_context;
  int32_t m_refs = 1;
  CComPtr<ID2D1TransformGraph> m_graph;
};

// An effect that is also a draw transform of `Inputs` inputs taking its output rectangle of each;
// the class gives SetGraph, SetDrawInfo and its own initialisation.
template <class T, UINT32 Inputs>
class CD2DGraphEffectWithTransform : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return QueryEffectAndTransform(this, this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--m_refs > 0) return static_cast<ULONG>(m_refs);
    delete static_cast<T*>(this);
    return 0;
  }

  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return Inputs; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override {
    if (count != Inputs || !output || !inputs) return E_INVALIDARG;
    for (UINT32 i = 0; i < count; ++i) inputs[i] = *output;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) override {
    if (count != Inputs || !inputs || !output) return E_INVALIDARG;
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

 protected:
  CD2DGraphEffectWithTransform() = default;
  virtual ~CD2DGraphEffectWithTransform() = default;

  static HRESULT MakeInstance(IUnknown** out) {
    if (!out) return E_POINTER;
    T* object = new (std::nothrow) T();
    *out = object ? static_cast<ID2D1EffectImpl*>(object) : nullptr;
    return object ? S_OK : E_OUTOFMEMORY;
  }
  static T* FromUnknown(const IUnknown* effect) {
    return static_cast<T*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(effect)));
  }
  ID2D1TransformNode* Node() { return static_cast<ID2D1DrawTransform*>(this); }

  CComPtr<ID2D1DrawInfo> m_drawInfo;
  CComPtr<ID2D1EffectContext> m_context;
  int32_t m_refs = 1;
  D2D1_RECT_L m_inputRect = {0, 0, 0, 0};
  CComPtr<ID2D1TransformGraph> m_graph;
};

// --- level transforms ---

// A draw transform of `Inputs` inputs put into an effect's graph: the count starts at 0 (the
// creator takes the first reference); the output is input 0's rectangle. Input i is asked for the
// output grown by T::Reach(i) pixels.
template <class T, UINT32 Inputs>
class CD2DGraphTransform : public ID2D1DrawTransform {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_ID2D1DrawTransform && riid != IID_ID2D1Transform && riid != IID_ID2D1TransformNode &&
        riid != IID_IUnknown)
      return E_NOINTERFACE;
    *ppv = static_cast<ID2D1DrawTransform*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--m_refs > 0) return static_cast<ULONG>(m_refs);
    delete static_cast<T*>(this);
    return 0;
  }
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return Inputs; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override {
    if (count != Inputs || !output || !inputs) return E_INVALIDARG;
    for (UINT32 i = 0; i < count; ++i) {
      const LONG reach = static_cast<const T*>(this)->Reach(i);
      inputs[i] = D2D1_RECT_L{output->left - reach, output->top - reach, output->right + reach, output->bottom + reach};
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) override {
    if (count != Inputs || !inputs || !output) return E_INVALIDARG;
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

 protected:
  CD2DGraphTransform() = default;
  virtual ~CD2DGraphTransform() = default;

  int32_t m_refs = 0;
  D2D1_RECT_L m_inputRect = {0, 0, 0, 0};
  CComPtr<ID2D1DrawInfo> m_drawInfo;
};

// Adds an effect of the context as a node of the graph; its node in `node`.
HRESULT AddEffectNode(ID2D1EffectContext* context, ID2D1TransformGraph* graph, ID2D1Effect* effect,
                      CComPtr<ID2D1TransformNode>& node);
