// An instance of a registered effect class: the effect object producers see, wrapping the class's
// ID2D1EffectImpl, with the effect context, transform graph and draw info the class talks to.
#include "CustomEffect.h"

namespace d2dsw {
namespace {

struct CustomGuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
};

class CCustomEffectContext final : public OrvaneComObject<ID2D1EffectContext> {
 public:
  explicit CCustomEffectContext(ID2D1DeviceContext* context) : m_context(context) {}
  void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) override {
    if (dpiX) *dpiX = 96.0f;
    if (dpiY) *dpiY = 96.0f;
  }
  HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) override {
    return m_context->CreateEffect(effectId, effect);
  }
  HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID shaderId, const BYTE* buffer, UINT32 count) override {
    const PixelShaderKernel* kernel = ParsePixelShaderDescriptor(buffer, count);
    if (!kernel) return E_INVALIDARG;
    m_shaders[shaderId] = kernel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID*, const D2D1_RESOURCE_TEXTURE_PROPERTIES*, const BYTE*,
                                                  const UINT32*, UINT32, ID2D1ResourceTexture** texture) override {
    if (texture) *texture = nullptr;
    return E_NOTIMPL;
  }
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION precision) override {
    return m_context->IsBufferPrecisionSupported(precision);
  }
  const PixelShaderKernel* Shader(REFGUID id) const {
    auto found = m_shaders.find(id);
    return found == m_shaders.end() ? nullptr : found->second;
  }

 private:
  CComPtr<ID2D1DeviceContext> m_context;
  std::map<GUID, const PixelShaderKernel*, CustomGuidLess> m_shaders;
};

class CCustomDrawInfo final : public OrvaneComObject<ID2D1DrawInfo> {
 public:
  explicit CCustomDrawInfo(CCustomEffectContext* context) : m_context(context) {}
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 count) override {
    if (count > 0 && !buffer) return E_INVALIDARG;
    // The kernel reads exactly its own layout; another size would read past the block.
    if (!m_kernel || count != m_kernel->constantSize) return E_INVALIDARG;
    m_constants.assign(buffer, buffer + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID shaderId, D2D1_PIXEL_OPTIONS) override {
    const PixelShaderKernel* kernel = m_context->Shader(shaderId);
    if (!kernel) return E_INVALIDARG;
    if (kernel != m_kernel) m_constants.assign(kernel->constantSize, 0);
    m_kernel = kernel;
    return S_OK;
  }
  const PixelShaderKernel* Kernel() const { return m_kernel; }
  const std::vector<uint8_t>& Constants() const { return m_constants; }

 private:
  CComPtr<CCustomEffectContext> m_context;
  const PixelShaderKernel* m_kernel = nullptr;
  std::vector<uint8_t> m_constants;
};

class CCustomTransformGraph final : public OrvaneComObject<ID2D1TransformGraph> {
 public:
  explicit CCustomTransformGraph(UINT32 inputs) : m_inputs(inputs) {}
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return m_inputs; }
  HRESULT STDMETHODCALLTYPE SetSingleTransformNode(ID2D1TransformNode* node) override {
    if (!node) return E_INVALIDARG;
    CComPtr<ID2D1DrawTransform> draw;
    // Only draw transforms run here: a node must bring its own pixel shader.
    if (FAILED(node->QueryInterface(__uuidof(ID2D1DrawTransform), reinterpret_cast<void**>(&draw))) || !draw)
      return E_NOTIMPL;
    if (draw->GetInputCount() != m_inputs) return E_INVALIDARG;
    m_node = draw;
    return S_OK;
  }
  void STDMETHODCALLTYPE Clear() override { m_node.Release(); }
  ID2D1DrawTransform* Node() const { return m_node; }

 private:
  UINT32 m_inputs;
  CComPtr<ID2D1DrawTransform> m_node;
};

D2D1_RECT_L CustomToRectL(const IRect& r) { return D2D1_RECT_L{r.l, r.t, r.r, r.b}; }
IRect CustomFromRectL(const D2D1_RECT_L& r) {
  IRect x{static_cast<int>(std::max<LONG>(r.left, -kFar)), static_cast<int>(std::max<LONG>(r.top, -kFar)),
          static_cast<int>(std::min<LONG>(r.right, kFar)), static_cast<int>(std::min<LONG>(r.bottom, kFar))};
  return x.Empty() ? IRect{} : x;
}

class CCustomEffect final : public OrvaneComObject<ID2D1Effect> {
 public:
  CCustomEffect(const CustomEffectRegistration& registration, IUnknown* impl, ID2D1EffectImpl* effectImpl)
      : m_properties(registration.properties), m_impl(impl), m_effectImpl(effectImpl) {
    m_inputs.resize(registration.inputCount);
    m_values.resize(m_properties.size());
  }
  ~CCustomEffect() override {
    // The graph holds the class's draw transform, which may hold the graph: break the loop.
    if (m_graph) m_graph->Clear();
  }

  HRESULT Create(ID2D1DeviceContext* context) {
    for (size_t i = 0; i < m_properties.size(); ++i) {
      const CustomPropertyDesc& p = m_properties[i];
      if (p.defaultValue.empty()) continue;
      // Defaults go through the setters so that the class's own range rules apply to them.
      if (p.setter)
        p.setter(m_impl, p.defaultValue.data(), static_cast<UINT32>(p.defaultValue.size()));
      else
        m_values[i] = p.defaultValue;
    }
    m_context.Attach(new CCustomEffectContext(context));
    m_graph.Attach(new CCustomTransformGraph(static_cast<UINT32>(m_inputs.size())));
    HRESULT hr = m_effectImpl->Initialize(m_context, m_graph);
    if (FAILED(hr)) return hr;
    if (ID2D1DrawTransform* node = m_graph->Node()) {
      m_drawInfo.Attach(new CCustomDrawInfo(m_context));
      HRESULT drawHr = node->SetDrawInfo(m_drawInfo);
      if (FAILED(drawHr)) return drawHr;
    }
    return S_OK;
  }

  UINT32 STDMETHODCALLTYPE GetPropertyCount() override { return static_cast<UINT32>(m_properties.size()); }
  HRESULT STDMETHODCALLTYPE SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 size) override {
    if (index >= m_properties.size()) return D2DERR_INVALID_PROPERTY;
    const CustomPropertyDesc& p = m_properties[index];
    if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != p.type) return E_INVALIDARG;
    if (!data) return E_INVALIDARG;
    if (p.setter) return p.setter(m_impl, data, size);
    if (size != CustomTypeSize(p.type)) return E_INVALIDARG;
    m_values[index].assign(data, data + size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 size) override {
    if (index >= m_properties.size()) return D2DERR_INVALID_PROPERTY;
    const CustomPropertyDesc& p = m_properties[index];
    if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != p.type) return E_INVALIDARG;
    if (!data) return E_INVALIDARG;
    if (p.getter) return p.getter(m_impl, data, size, nullptr);
    const UINT32 need = CustomTypeSize(p.type);
    if (size < need) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    memset(data, 0, need);
    if (m_values[index].size() == need) memcpy(data, m_values[index].data(), need);
    return S_OK;
  }
  UINT32 STDMETHODCALLTYPE GetValueSize(UINT32 index) override {
    if (index >= m_properties.size()) return 0;
    const CustomPropertyDesc& p = m_properties[index];
    UINT32 actual = CustomTypeSize(p.type);
    if (p.getter && FAILED(p.getter(m_impl, nullptr, 0, &actual))) return 0;
    return actual;
  }
  void STDMETHODCALLTYPE SetInput(UINT32 index, ID2D1Image* input, BOOL) override {
    if (index < m_inputs.size()) m_inputs[index] = input;
  }
  HRESULT STDMETHODCALLTYPE SetInputCount(UINT32) override { return E_INVALIDARG; }
  void STDMETHODCALLTYPE GetInput(UINT32 index, ID2D1Image** input) override {
    if (!input) return;
    *input = nullptr;
    if (index < m_inputs.size()) m_inputs[index].CopyTo(input);
  }
  UINT32 STDMETHODCALLTYPE GetInputCount() override { return static_cast<UINT32>(m_inputs.size()); }
  void STDMETHODCALLTYPE GetOutput(ID2D1Image** outputImage) override;

  IRect Bounds() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ID2D1DrawTransform* node = m_graph ? m_graph->Node() : nullptr;
    if (!node) return IRect{};
    std::vector<D2D1_RECT_L> in, opaque(m_inputs.size() + 1, D2D1_RECT_L{0, 0, 0, 0});
    for (auto& input : m_inputs) in.push_back(CustomToRectL(ImageBounds(input)));
    in.push_back(D2D1_RECT_L{0, 0, 0, 0});
    D2D1_RECT_L out{0, 0, 0, 0}, outOpaque{0, 0, 0, 0};
    if (FAILED(node->MapInputRectsToOutputRect(in.data(), opaque.data(), static_cast<UINT32>(m_inputs.size()), &out,
                                               &outOpaque)))
      return IRect{};
    return CustomFromRectL(out);
  }

  int Halo() {
    int halo = 0;
    for (auto& input : m_inputs) halo = std::max(halo, ImageHalo(input));
    return halo;
  }

  void Render(const IRect& rect, FImage& out) {
    out.Reset(rect);
    ID2D1DrawTransform* node = m_graph ? m_graph->Node() : nullptr;
    if (rect.Empty() || !node || !m_drawInfo || m_inputs.size() != 1) return;
    IRect area;
    const PixelShaderKernel* kernel = nullptr;
    std::vector<uint8_t> constants;
    D2D1_RECT_L need{0, 0, 0, 0};
    {
      // Large areas are drawn in bands on several threads, but the class is written for one
      // thread: its calls are made one at a time; the shading runs unlocked.
      std::lock_guard<std::recursive_mutex> hold(m_lock);
      area = rect.Intersect(Bounds());
      if (area.Empty()) return;
      if (FAILED(m_effectImpl->PrepareForRender(D2D1_CHANGE_TYPE_NONE))) return;
      kernel = m_drawInfo->Kernel();
      constants = m_drawInfo->Constants();
      if (!kernel || constants.size() != kernel->constantSize) return;
      const D2D1_RECT_L wanted = CustomToRectL(area);
      if (FAILED(node->MapOutputRectToInputRects(&wanted, &need, 1))) return;
    }
    // The kernels shade pixel for pixel: they read the input where they write.
    const IRect needRect = CustomFromRectL(need).Union(area);
    FImage input;
    RenderImage(m_inputs[0], needRect, input);
    const IRect inputBounds = ImageBounds(m_inputs[0]);
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        PixelShaderRow row{constants.data(), inputBounds, area.l, y, area.W(), input.At(area.l, y), out.At(area.l, y)};
        kernel->shade(row);
      }
    });
  }

 private:
  static UINT32 CustomTypeSize(D2D1_PROPERTY_TYPE type) { return type == D2D1_PROPERTY_TYPE_VECTOR2 ? 8 : 4; }

  std::recursive_mutex m_lock;
  std::vector<CustomPropertyDesc> m_properties;
  std::vector<std::vector<uint8_t>> m_values;  // properties without accessors
  std::vector<CComPtr<ID2D1Image>> m_inputs;
  CComPtr<IUnknown> m_impl;
  CComPtr<ID2D1EffectImpl> m_effectImpl;
  CComPtr<CCustomEffectContext> m_context;
  CComPtr<CCustomTransformGraph> m_graph;
  CComPtr<CCustomDrawInfo> m_drawInfo;
};

class CCustomEffectOutput final : public OrvaneComObject<ID2D1Image>, public ImageSource {
 public:
  explicit CCustomEffectOutput(CCustomEffect* effect) : m_effect(effect) {}
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override {
    if (!factory) return;
    *factory = GetResourceFactory();
    if (*factory) (*factory)->AddRef();
  }
  IRect Bounds() override { return m_effect->Bounds(); }
  int Halo() override { return m_effect->Halo(); }
  void Render(const IRect& rect, FImage& out) override { m_effect->Render(rect, out); }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<ID2D1Image*>(this);
      return true;
    }
    return false;
  }
  CComPtr<CCustomEffect> m_effect;
};

void CCustomEffect::GetOutput(ID2D1Image** outputImage) {
  if (outputImage) *outputImage = new CCustomEffectOutput(this);
}

}  // namespace

HRESULT CreateCustomEffect(ID2D1DeviceContext* context, REFCLSID clsid, ID2D1Effect** effect) {
  if (!effect) return E_POINTER;
  *effect = nullptr;
  ID2D1Device* device = nullptr;
  context->GetDevice(&device);
  CComPtr<ID2D1Device> holdDevice;
  holdDevice.Attach(device);
  CEffectRegistry* registry = RegistryOfDevice(device);
  CustomEffectRegistration registration;
  if (!registry || !registry->Find(clsid, registration)) return D2DERR_EFFECT_IS_NOT_REGISTERED;
  IUnknown* made = nullptr;
  HRESULT hr = registration.factory(&made);
  CComPtr<IUnknown> impl;
  impl.Attach(made);
  if (FAILED(hr)) return hr;
  if (!impl) return E_OUTOFMEMORY;
  CComPtr<ID2D1EffectImpl> effectImpl;
  if (FAILED(impl->QueryInterface(__uuidof(ID2D1EffectImpl), reinterpret_cast<void**>(&effectImpl))) || !effectImpl)
    return E_NOINTERFACE;
  CComPtr<CCustomEffect> object;
  object.Attach(new CCustomEffect(registration, impl, effectImpl));
  hr = object->Create(context);
  if (FAILED(hr)) return hr;
  *effect = object.Detach();
  return S_OK;
}

}  // namespace d2dsw
