// An instance of a registered effect class: the effect object producers see, wrapping the class's
// ID2D1EffectImpl, with the effect context, transform graph and draw infos the class talks to.
//
// Drawing pulls the graph like the built-in effects: a plan made from the graph turns every node
// into an image whose inputs are the images of the nodes (or effect inputs) connected to it. Draw
// transforms map their rectangles and run their kernel; effect nodes run their effect on the
// connected images. The class's calls are made under the effect's lock, one at a time; the pixel
// work runs unlocked on the worker pool.
#include <atomic>
#include <immintrin.h>

#include "CustomEffect.h"
#include "D2DEffect.h"

namespace d2dsw {
namespace {

struct CustomGuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// OrvaneD2DSetLuminanceNodes.
std::atomic<bool> g_luminanceNodes{true};

// Rows a kernel shades in one band (a kernel with shadeRows gets them at once).
constexpr int kShadeBand = 16;
// The farthest a transform may reach into its inputs and still be drawn in bands over them: each
// band of rows converts what it reads of its inputs, so a band reads at most a quarter more rows
// than it shades.
constexpr int kBandReach = 1;
// The most texture slots a draw info keeps (inputs and resource textures together).
constexpr UINT32 kCustomTextureSlots = 16;
// The largest constant buffer a draw info keeps before it knows its shader.
constexpr UINT32 kCustomMaxConstants = 4096;

D2D1_RECT_L CustomToRectL(const IRect& r) { return D2D1_RECT_L{r.l, r.t, r.r, r.b}; }
IRect CustomFromRectL(const D2D1_RECT_L& r) {
  IRect x{static_cast<int>(std::max<LONG>(r.left, -kFar)), static_cast<int>(std::max<LONG>(r.top, -kFar)),
          static_cast<int>(std::min<LONG>(r.right, kFar)), static_cast<int>(std::min<LONG>(r.bottom, kFar))};
  return x.Empty() ? IRect{} : x;
}

IUnknown* CustomIdentity(IUnknown* object) {
  if (!object) return nullptr;
  CComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) return object;
  return identity;  // the object keeps its own references; only the address is kept
}

// A transform node that runs an effect: its inputs are the effect's inputs.
class CEffectTransformNode final : public OrvaneComObject<ID2D1TransformNode> {
 public:
  CEffectTransformNode(ID2D1Effect* effect, GraphEffect* graphEffect) : m_effect(effect), m_graphEffect(graphEffect) {}
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return m_effect->GetInputCount(); }
  ID2D1Effect* Effect() const { return m_effect; }
  GraphEffect* Graph() const { return m_graphEffect; }

 private:
  CComPtr<ID2D1Effect> m_effect;
  GraphEffect* m_graphEffect;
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
  HRESULT STDMETHODCALLTYPE CreateTransformNodeFromEffect(ID2D1Effect* effect, ID2D1TransformNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    GraphEffect* graphEffect = effect ? dynamic_cast<GraphEffect*>(effect) : nullptr;
    if (!graphEffect) return E_INVALIDARG;  // only this renderer's effects run inside a graph
    *node = new CEffectTransformNode(effect, graphEffect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID shaderId, const BYTE* buffer, UINT32 count) override {
    const PixelShaderKernel* kernel = ParsePixelShaderDescriptor(buffer, count);
    if (!kernel) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    m_shaders[shaderId] = kernel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID*, const D2D1_RESOURCE_TEXTURE_PROPERTIES* properties,
                                                  const BYTE* data, const UINT32* strides, UINT32 dataSize,
                                                  ID2D1ResourceTexture** texture) override {
    // Textures are not shared by id: each call makes the caller's own.
    return CreateShaderTexture(properties, data, strides, dataSize, texture);
  }
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION precision) override {
    return m_context->IsBufferPrecisionSupported(precision);
  }
  const PixelShaderKernel* Shader(REFGUID id) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_shaders.find(id);
    return found == m_shaders.end() ? nullptr : found->second;
  }

 private:
  CComPtr<ID2D1DeviceContext> m_context;
  std::mutex m_lock;
  std::map<GUID, const PixelShaderKernel*, CustomGuidLess> m_shaders;
};

// What a draw transform set for its drawing, as one consistent copy.
struct CustomShading {
  const PixelShaderKernel* kernel = nullptr;
  std::vector<uint8_t> constants;
  std::vector<std::shared_ptr<const ShaderTexture>> textures;
};

class CCustomDrawInfo final : public OrvaneComObject<ID2D1DrawInfo> {
 public:
  CCustomDrawInfo(CCustomEffectContext* context, UINT32 inputs) : m_context(context), m_inputs(inputs) {}
  HRESULT STDMETHODCALLTYPE SetInputDescription(UINT32 index, D2D1_INPUT_DESCRIPTION description) override {
    if (index >= m_inputs) return E_INVALIDARG;
    // Kernels read their inputs pixel by pixel; the filter is kept but does not change them.
    m_descriptions.resize(m_inputs, D2D1_INPUT_DESCRIPTION{D2D1_FILTER_MIN_MAG_MIP_LINEAR, 0});
    m_descriptions[index] = description;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 count) override {
    if (count > 0 && !buffer) return E_INVALIDARG;
    // The kernel reads exactly its own layout; another size would read past the block. Before the
    // shader is known the block is kept and checked when the shader is set.
    if (m_kernel ? count != m_kernel->constantSize : count > kCustomMaxConstants) return E_INVALIDARG;
    m_constants.assign(buffer, buffer + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetResourceTexture(UINT32 index, ID2D1ResourceTexture* texture) override {
    if (index >= kCustomTextureSlots) return E_INVALIDARG;
    if (texture && !TextureSnapshot(texture)) return E_INVALIDARG;  // not made by an effect context here
    if (m_textures.size() <= index) m_textures.resize(index + 1);
    m_textures[index] = texture;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID shaderId, D2D1_PIXEL_OPTIONS) override {
    const PixelShaderKernel* kernel = m_context->Shader(shaderId);
    if (!kernel) return E_INVALIDARG;
    if (kernel != m_kernel && m_constants.size() != kernel->constantSize) m_constants.assign(kernel->constantSize, 0);
    m_kernel = kernel;
    return S_OK;
  }
  const PixelShaderKernel* Kernel() const { return m_kernel; }
  bool Shading(CustomShading& out) const {
    if (!m_kernel || m_constants.size() != m_kernel->constantSize) return false;
    out.kernel = m_kernel;
    out.constants = m_constants;
    out.textures.assign(std::max<size_t>(m_textures.size(), m_inputs), nullptr);
    for (size_t i = 0; i < m_textures.size(); ++i) out.textures[i] = TextureSnapshot(m_textures[i]);
    return true;
  }

 private:
  CComPtr<CCustomEffectContext> m_context;
  UINT32 m_inputs;
  const PixelShaderKernel* m_kernel = nullptr;
  std::vector<uint8_t> m_constants;
  std::vector<CComPtr<ID2D1ResourceTexture>> m_textures;
  std::vector<D2D1_INPUT_DESCRIPTION> m_descriptions;
};

// Where a node input takes its image from: an input of the effect or another node's output.
struct CustomSource {
  int effectInput = -1;
  IUnknown* node = nullptr;  // identity of the source node
  bool operator==(const CustomSource& o) const { return effectInput == o.effectInput && node == o.node; }
};

struct CustomGraphNode {
  CComPtr<ID2D1TransformNode> node;
  IUnknown* identity = nullptr;
  CComPtr<ID2D1DrawTransform> draw;           // a draw transform, or
  CComPtr<CEffectTransformNode> effectNode;   // an effect as a node
  std::vector<CustomSource> sources;          // one per node input
};

class CCustomTransformGraph final : public OrvaneComObject<ID2D1TransformGraph> {
 public:
  explicit CCustomTransformGraph(UINT32 inputs) : m_inputs(inputs) {}
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return m_inputs; }

  HRESULT STDMETHODCALLTYPE SetSingleTransformNode(ID2D1TransformNode* node) override {
    if (!node) return E_INVALIDARG;
    CustomGraphNode made;
    HRESULT hr = Make(node, made);
    if (FAILED(hr)) return hr;
    if (made.sources.size() != m_inputs) return E_INVALIDARG;
    for (UINT32 i = 0; i < m_inputs; ++i) made.sources[i].effectInput = static_cast<int>(i);
    std::vector<CustomGraphNode> nodes;
    nodes.push_back(std::move(made));
    // Setting the same single node again changes nothing.
    if (Same(nodes, nodes[0].identity)) return S_OK;
    m_nodes = std::move(nodes);
    m_output = m_nodes[0].identity;
    ++m_version;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddNode(ID2D1TransformNode* node) override {
    if (!node) return E_INVALIDARG;
    CustomGraphNode made;
    HRESULT hr = Make(node, made);
    if (FAILED(hr)) return hr;
    if (Find(made.identity)) return E_INVALIDARG;  // already in the graph
    m_nodes.push_back(std::move(made));
    ++m_version;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOutputNode(ID2D1TransformNode* node) override {
    CustomGraphNode* n = Find(CustomIdentity(node));
    if (!n) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    m_output = n->identity;
    ++m_version;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConnectNode(ID2D1TransformNode* from, ID2D1TransformNode* to, UINT32 index) override {
    CustomGraphNode* source = Find(CustomIdentity(from));
    CustomGraphNode* target = Find(CustomIdentity(to));
    if (!source || !target) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (index >= target->sources.size()) return E_INVALIDARG;
    target->sources[index] = CustomSource{-1, source->identity};
    ++m_version;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConnectToEffectInput(UINT32 effectInput, ID2D1TransformNode* node, UINT32 index) override {
    CustomGraphNode* target = Find(CustomIdentity(node));
    if (!target) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (effectInput >= m_inputs || index >= target->sources.size()) return E_INVALIDARG;
    target->sources[index] = CustomSource{static_cast<int>(effectInput), nullptr};
    ++m_version;
    return S_OK;
  }
  void STDMETHODCALLTYPE Clear() override {
    if (m_nodes.empty() && !m_output) return;
    m_nodes.clear();
    m_output = nullptr;
    ++m_version;
  }

  const std::vector<CustomGraphNode>& Nodes() const { return m_nodes; }
  IUnknown* Output() const { return m_output; }
  UINT64 Version() const { return m_version; }

 private:
  HRESULT Make(ID2D1TransformNode* node, CustomGraphNode& out) {
    out.node = node;
    out.identity = CustomIdentity(node);
    if (CEffectTransformNode* effectNode = dynamic_cast<CEffectTransformNode*>(node)) {
      out.effectNode = effectNode;
    } else if (FAILED(node->QueryInterface(__uuidof(ID2D1DrawTransform), reinterpret_cast<void**>(&out.draw))) ||
               !out.draw) {
      // Only draw transforms and effects run here: a node must bring its own pixels.
      return E_NOTIMPL;
    }
    out.sources.assign(node->GetInputCount(), CustomSource{});
    return S_OK;
  }
  CustomGraphNode* Find(IUnknown* identity) {
    if (!identity) return nullptr;
    for (CustomGraphNode& n : m_nodes)
      if (n.identity == identity) return &n;
    return nullptr;
  }
  bool Same(const std::vector<CustomGraphNode>& nodes, IUnknown* output) const {
    if (nodes.size() != m_nodes.size() || output != m_output) return false;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].identity != m_nodes[i].identity || nodes[i].sources != m_nodes[i].sources) return false;
    return true;
  }

  UINT32 m_inputs;
  std::vector<CustomGraphNode> m_nodes;
  IUnknown* m_output = nullptr;
  UINT64 m_version = 0;
};

// An image of the renderer that forwards to a node of a plan.
class CCustomNodeImage : public OrvaneComObject<ID2D1Image>, public ImageSource {
 public:
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override {
    if (!factory) return;
    *factory = GetResourceFactory();
    if (*factory) (*factory)->AddRef();
  }
  std::vector<CComPtr<ID2D1Image>> m_sources;

 protected:
  std::vector<ID2D1Image*> Sources() const {
    std::vector<ID2D1Image*> out;
    for (auto& s : m_sources) out.push_back(s);
    return out;
  }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<ID2D1Image*>(this);
      return true;
    }
    return false;
  }
};

class CCustomEffectNodeImage final : public CCustomNodeImage {
 public:
  explicit CCustomEffectNodeImage(CEffectTransformNode* node) : m_node(node) {}
  // The input of a node that only repeats its input's edge pixels outwards (a clamping border);
  // null for any other node.
  ID2D1Image* ClampedInput() const {
    auto* effect = dynamic_cast<CSoftwareEffect*>(m_node->Graph());
    return effect && m_sources.size() == 1 && effect->ClampsEdges() ? m_sources[0].p : nullptr;
  }
  // The effect when the node is a Gaussian blur with a hard border over one input; null for any
  // other node.
  CSoftwareEffect* HardBlur() const {
    auto* effect = dynamic_cast<CSoftwareEffect*>(m_node->Graph());
    if (!effect || m_sources.size() != 1 || !m_sources[0] || effect->ClassId() != CLSID_D2D1GaussianBlur) return nullptr;
    return effect->Get<UINT32>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD ? effect : nullptr;
  }
  // The effect when the node is a scale over one input; null for any other node.
  CSoftwareEffect* Scale() const {
    auto* effect = dynamic_cast<CSoftwareEffect*>(m_node->Graph());
    if (!effect || m_sources.size() != 1 || !m_sources[0] || effect->ClassId() != CLSID_D2D1Scale) return nullptr;
    return effect;
  }
  ID2D1Image* Source() const { return m_sources.empty() ? nullptr : m_sources[0].p; }
  IRect Bounds() override { return m_node->Graph()->BoundsWith(Sources()); }
  int Halo() override { return m_node->Graph()->HaloWith(Sources()); }
  void Render(const IRect& rect, FImage& out) override { m_node->Graph()->RenderWith(Sources(), rect, out); }
  void PlanInputs(std::vector<ID2D1Image*>& inputs) override { m_node->Graph()->PlanInputsWith(Sources(), inputs); }
  void PlanInputRects(const IRect& rect, std::vector<IRect>& rects) override {
    m_node->Graph()->PlanRectsWith(Sources(), rect, rects);
  }
  bool PlanForwards() override { return m_node->Graph()->PlanForwards(); }

 private:
  CComPtr<CEffectTransformNode> m_node;
};

// Pixels made within a drawing (no node of a graph), handed to an effect as its input: bounds of
// their own, and views of the pixels held.
class CHeldImage final : public CCustomNodeImage {
 public:
  explicit CHeldImage(const IRect& bounds) : m_bounds(bounds) {}
  FImage& Pixels() { return *m_pixels; }
  IRect Bounds() override { return m_bounds; }
  void Render(const IRect& rect, FImage& out) override {
    const IRect& have = m_pixels->rect;
    if (rect.l >= have.l && rect.t >= have.t && rect.r <= have.r && rect.b <= have.b) {
      out.View(*m_pixels, rect, m_pixels);
      return;
    }
    out.Reset(rect);
    const IRect both = rect.Intersect(have);
    for (int y = both.t; y < both.b; ++y)
      memcpy(out.At(both.l, y), m_pixels->At(both.l, y), static_cast<size_t>(both.W()) * 16);
  }

 private:
  IRect m_bounds;
  std::shared_ptr<FImage> m_pixels = std::make_shared<FImage>();
};

// A hard-border blur of a picture read only for its luminance, worked on luminance and alpha:
// the area is cut into two strips of columns side by side, the first strip's luminance and
// alpha in the blue and green channels of a picture half as wide, the second's in red and
// alpha, so the blur filters half the values. The second strip starts a multiple of 16 columns
// on, which keeps every sample grid of the blur on the same absolute columns; each strip is
// given its neighbours up to the blur's reach, so no strip sees another's edge.
struct LumaBlurLayout {
  IRect area;       // what the blur gives, in the input's columns
  int half = 0;     // the first strip's width; the second strip is that far to the right
  IRect packedOut;  // the packed picture blurred: area.l .. area.l + half
  IRect packedIn;   // what the blur reads of the packed picture
  IRect source;     // what is read of the blur's input
  bool operator==(const LumaBlurLayout& o) const {
    return area == o.area && half == o.half && packedOut == o.packedOut && packedIn == o.packedIn && source == o.source;
  }
};

// A blur's packed input asked of the node it blurs (PlanAsk): that node packs each row as it
// shades it, while the row is still in the cache, instead of the blur reading the whole picture
// back afterwards.
struct LumaPairsAsk {
  LumaBlurLayout layout;
  FImage packed;
  bool made = false;
};

// One pixel's luminance (of its premultiplied colour, so also of its straight colour times its
// alpha) and alpha, into two floats.
inline void LumaAlphaPixel(const float* bgra, float* out) {
  out[0] = 0.299f * bgra[2] + 0.587f * bgra[1] + 0.114f * bgra[0];
  out[1] = bgra[3];
}
// The same for n pixels, into two floats of every four at `out`: four pixels a step with the
// same sums.
void LumaAlphaIntoPlain(const float* bgra, int n, float* out) {
  const __m128 kr = _mm_set1_ps(0.299f), kg = _mm_set1_ps(0.587f), kb = _mm_set1_ps(0.114f);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 p0 = _mm_loadu_ps(bgra + 4 * i), p1 = _mm_loadu_ps(bgra + 4 * i + 4), p2 = _mm_loadu_ps(bgra + 4 * i + 8),
           p3 = _mm_loadu_ps(bgra + 4 * i + 12);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kr, p2), _mm_mul_ps(kg, p1)), _mm_mul_ps(kb, p0));
    const __m128 low = _mm_unpacklo_ps(y, p3), high = _mm_unpackhi_ps(y, p3);
    float* o = out + 4 * i;
    _mm_storel_pi(reinterpret_cast<__m64*>(o), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(o + 8), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(o + 12), high);
  }
  for (; i < n; ++i) LumaAlphaPixel(bgra + 4 * i, out + 4 * i);
}
// Eight pixels a step, pixels 0-3 and 4-7 in the halves of the registers: the same sums lane by
// lane, and the same pairs written (two floats each, the other two left as they are).
__attribute__((target("avx2"))) inline __m256 LumaAlphaPixelPair(const float* s) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s)), _mm_loadu_ps(s + 16), 1);
}
__attribute__((target("avx2"))) void LumaAlphaIntoWide(const float* bgra, int n, float* out) {
  const __m256 kr = _mm256_set1_ps(0.299f), kg = _mm256_set1_ps(0.587f), kb = _mm256_set1_ps(0.114f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const float* s = bgra + 4 * i;
    const __m256 p0 = LumaAlphaPixelPair(s), p1 = LumaAlphaPixelPair(s + 4), p2 = LumaAlphaPixelPair(s + 8),
                 p3 = LumaAlphaPixelPair(s + 12);
    const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpacklo_ps(p2, p3), t2 = _mm256_unpackhi_ps(p0, p1),
                 t3 = _mm256_unpackhi_ps(p2, p3);
    const __m256 b = _mm256_shuffle_ps(t0, t1, 0x44), g = _mm256_shuffle_ps(t0, t1, 0xee),
                 r = _mm256_shuffle_ps(t2, t3, 0x44), a = _mm256_shuffle_ps(t2, t3, 0xee);
    const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, r), _mm256_mul_ps(kg, g)), _mm256_mul_ps(kb, b));
    const __m256 low = _mm256_unpacklo_ps(y, a), high = _mm256_unpackhi_ps(y, a);
    float* o = out + 4 * i;
    for (int half = 0; half < 2; ++half, o += 16) {
      const __m128 l = half ? _mm256_extractf128_ps(low, 1) : _mm256_castps256_ps128(low);
      const __m128 h = half ? _mm256_extractf128_ps(high, 1) : _mm256_castps256_ps128(high);
      _mm_storel_pi(reinterpret_cast<__m64*>(o), l);
      _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), l);
      _mm_storel_pi(reinterpret_cast<__m64*>(o + 8), h);
      _mm_storeh_pi(reinterpret_cast<__m64*>(o + 12), h);
    }
  }
  for (; i < n; ++i) LumaAlphaPixel(bgra + 4 * i, out + 4 * i);
}
void LumaAlphaInto(const float* bgra, int n, float* out) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && !UseBaselineVectors()) LumaAlphaIntoWide(bgra, n, out);
  else LumaAlphaIntoPlain(bgra, n, out);
}
// n whole packed pixels from the pixels at `row` (first strip) and half pixels further (second
// strip): the same sums as LumaAlphaPixel, two pixels of each strip a step, each pixel's luminance
// and alpha side by side with no transpose.
__attribute__((target("avx2"))) void LumaPairsBothStripsWide(const float* row, int half, int n, float* out) {
  const __m256 k = _mm256_setr_ps(0.114f, 0.587f, 0.299f, 0.0f, 0.114f, 0.587f, 0.299f, 0.0f);
  const float* second = row + 4 * static_cast<ptrdiff_t>(half);
  for (int j = 0; j + 2 <= n; j += 2) {
    const __m256 a = _mm256_loadu_ps(row + 4 * j), b = _mm256_loadu_ps(second + 4 * j);
    const __m256 ma = _mm256_mul_ps(a, k), mb = _mm256_mul_ps(b, k);
    // Each pixel's red lane: (0.299 r + 0.587 g) + 0.114 b.
    const __m256 ya = _mm256_add_ps(_mm256_add_ps(ma, _mm256_permute_ps(ma, 0x10)), _mm256_permute_ps(ma, 0x00));
    const __m256 yb = _mm256_add_ps(_mm256_add_ps(mb, _mm256_permute_ps(mb, 0x10)), _mm256_permute_ps(mb, 0x00));
    const __m256 pa = _mm256_blend_ps(ya, a, 0x88), pb = _mm256_blend_ps(yb, b, 0x88);
    _mm256_storeu_ps(out + 4 * j, _mm256_shuffle_ps(pa, pb, 0xEE));
  }
}

// n grey pixels (the luminance in each colour channel, then alpha) from packed pixels' two
// floats at `packed` (4 floats apart). The second strip's pairs sit two floats into each pixel, so
// a group's last 16-byte load would reach two floats past its fourth pixel: the vector loop stops a
// pixel early and never reads past the row.
void GreyFromLumaAlpha(const float* packed, int n, float* out) {
  int i = 0;
  for (; i + 5 <= n; i += 4) {
    __m128 p0 = _mm_loadu_ps(packed + 4 * i), p1 = _mm_loadu_ps(packed + 4 * i + 4), p2 = _mm_loadu_ps(packed + 4 * i + 8),
           p3 = _mm_loadu_ps(packed + 4 * i + 12);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // p0: luminances, p1: alphas
    __m128 b = p0, g = p0, r = p0, a = p1;
    _MM_TRANSPOSE4_PS(b, g, r, a);
    _mm_storeu_ps(out + 4 * i, b);
    _mm_storeu_ps(out + 4 * i + 4, g);
    _mm_storeu_ps(out + 4 * i + 8, r);
    _mm_storeu_ps(out + 4 * i + 12, a);
  }
  for (; i < n; ++i) {
    const float* q = packed + 4 * i;
    float* o = out + 4 * i;
    o[0] = o[1] = o[2] = q[0];
    o[3] = q[1];
  }
}

// Narrower areas are blurred as they are.
constexpr int kLumaBlurMinWidth = 64;

// The packed picture's bounds: its rows are the input's (the blur extends its top and bottom
// rows itself), its columns reach as far as the blur asks.
IRect LumaBlurPackedBounds(const IRect& sourceBounds) { return IRect{-kFar, sourceBounds.t, kFar, sourceBounds.b}; }

bool PlanLumaBlur(CSoftwareEffect* blur, const IRect& area, const IRect& sourceBounds, LumaBlurLayout& out) {
  if (area.W() < kLumaBlurMinWidth || area.Empty() || sourceBounds.Empty()) return false;
  out.area = area;
  out.half = (area.W() + 31) / 32 * 16;
  out.packedOut = IRect{area.l, area.t, area.l + out.half, area.b};
  CComPtr<CHeldImage> probe;
  probe.Attach(new CHeldImage(LumaBlurPackedBounds(sourceBounds)));
  std::vector<IRect> rects;
  blur->PlanRectsWith(std::vector<ID2D1Image*>{probe.p}, out.packedOut, rects);
  if (rects.size() != 1 || rects[0].Empty()) return false;
  out.packedIn = rects[0];
  const IRect reads{out.packedIn.l, out.packedIn.t, out.packedIn.r + out.half, out.packedIn.b};
  out.source = reads.Intersect(sourceBounds);
  return !out.source.Empty();
}

// The input `index` of a kernel that it has converted once per drawing (when it has it so),
// converted row by row over `image`.
bool ConvertsInput(const PixelShaderKernel& kernel, UINT32 index) {
  return kernel.convertedInputs && kernel.convert && kernel.convertedPlanes != 0 && index < 32 &&
         (kernel.convertedInputs & (1u << index)) != 0;
}
void ConvertRows(const PixelShaderKernel& kernel, const FImage& image, int y0, int y1, ShaderRowState::Converted& c) {
  const size_t width = static_cast<size_t>(image.rect.W());
  for (int y = y0; y < y1; ++y)
    kernel.convert(image.Row(y), image.rect.W(), c.values.data() + static_cast<size_t>(y - image.rect.t) * width * c.planes,
                   width);
}

// For a kernel that reads an input through its conversion only: `converted` sized for the
// conversion of `area`, and `out` the area's extent without pixels.
void StartConvertedOnly(const PixelShaderKernel& kernel, const IRect& area, ShaderRowState::Converted& converted,
                        FImage& out) {
  converted.planes = kernel.convertedPlanes;
  converted.values.resize(static_cast<size_t>(area.W()) * area.H() * converted.planes);
  out = FImage();
  out.rect = area;
}

// Packed columns x0 .. x1 - 1 of a row of the packed picture (PackLumaPairsRow).
void PackLumaPairsRowPart(const float* row, const IRect& columns, const LumaBlurLayout& layout, int x0, int x1, float* d) {
  const IRect& in = layout.packedIn;
  if (x1 <= x0) return;
  float first[2], last[2];
  LumaAlphaPixel(row, first);
  LumaAlphaPixel(row + 4 * static_cast<ptrdiff_t>(columns.W() - 1), last);
  for (int strip = 0; strip < 2; ++strip) {
    const int offset = strip * layout.half;
    const int lo = std::min(std::max(columns.l - offset, x0), x1);
    const int hi = std::max(std::min(columns.r - offset, x1), lo);
    float* o = d + 2 * strip;
    for (int x = x0; x < lo; ++x) o[4 * (x - in.l)] = first[0], o[4 * (x - in.l) + 1] = first[1];
    LumaAlphaInto(row + 4 * static_cast<ptrdiff_t>(lo + offset - columns.l), hi - lo, o + 4 * (lo - in.l));
    for (int x = hi; x < x1; ++x) o[4 * (x - in.l)] = last[0], o[4 * (x - in.l) + 1] = last[1];
  }
}

// A row of the packed picture from the same row of the blur's input (`row` its pixel at column
// columns.l, the input's columns `columns`): each strip's columns left of the input repeat its
// first pixel, those right of it its last one.
void PackLumaPairsRow(const float* row, const IRect& columns, const LumaBlurLayout& layout, float* d) {
  const IRect& in = layout.packedIn;
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && !UseBaselineVectors()) {
    // The packed columns whose two pixels both lie in the input, whole packed pixels at a time.
    const int lo = std::max(in.l, columns.l), hi = std::min(in.r, columns.r - layout.half);
    if (hi - lo >= 2) {
      const int n = (hi - lo) & ~1;
      LumaPairsBothStripsWide(row + 4 * static_cast<ptrdiff_t>(lo - columns.l), layout.half, n, d + 4 * (lo - in.l));
      PackLumaPairsRowPart(row, columns, layout, in.l, lo, d);
      PackLumaPairsRowPart(row, columns, layout, lo + n, in.r, d);
      return;
    }
  }
  PackLumaPairsRowPart(row, columns, layout, in.l, in.r, d);
}

// The blur of `blurNode` over `area` as grey of the blurred luminance: premultiplied, each colour
// channel the luminance times alpha, which is what blurring the colour gives the luminance.
// With `converted`, the kernel's conversion of that input is made as each row comes out, and
// `out` gets the area's extent without pixels (the kernel reads the input through it alone).
void RenderLumaBlur(CCustomEffectNodeImage* blurNode, const IRect& area, FImage& out, const PixelShaderKernel* kernel,
                    ShaderRowState::Converted* converted) {
  CSoftwareEffect* blur = blurNode->HardBlur();
  ID2D1Image* source = blurNode->Source();
  const IRect sourceBounds = ImageBounds(source);
  LumaBlurLayout layout;
  if (!blur || !PlanLumaBlur(blur, area, sourceBounds, layout)) {
    RenderImage(blurNode, area, out);
    return;  // converted with the other inputs
  }
  CComPtr<CHeldImage> packed;
  packed.Attach(new CHeldImage(LumaBlurPackedBounds(sourceBounds)));
  FImage& p = packed->Pixels();
  const IRect& in = layout.packedIn;
  const int half = layout.half;
  auto ask = std::static_pointer_cast<LumaPairsAsk>(PlanAsked(AsSource(source)));
  if (ask && ask->made && ask->layout == layout) {
    p = std::move(ask->packed);  // packed by the input as it was drawn
    ask->made = false;
  } else {
    FImage input;
    RenderImage(source, layout.source, input);
    p.Reset(in, false);
    ParallelRows(in.t, in.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) PackLumaPairsRow(input.At(input.rect.l, y), input.rect, layout, p.Row(y));
    });
  }
  if (converted) {
    // The kernel reads this input through its conversion only: each blurred row is converted as
    // it comes out and not kept (the blur makes its rows one at a time where it can). The input
    // keeps its extent, without pixels.
    StartConvertedOnly(*kernel, area, *converted, out);
    const size_t width = static_cast<size_t>(area.W());
    auto convertRow = [&](int y, const float* q) {
      float* values = converted->values.data() + static_cast<size_t>(y - area.t) * width * converted->planes;
      if (kernel->convertLumaAlpha) {
        // Straight from the pairs: no grey pixels are made.
        kernel->convertLumaAlpha(q, half, values, width);
        kernel->convertLumaAlpha(q + 2, area.W() - half, values + half, width);
        return;
      }
      thread_local std::vector<float> grey;
      grey.resize(width * 4);
      GreyFromLumaAlpha(q, half, grey.data());
      GreyFromLumaAlpha(q + 2, area.W() - half, grey.data() + static_cast<size_t>(half) * 4);
      kernel->convert(grey.data(), area.W(), values, width);
    };
    const std::vector<ID2D1Image*> blurInputs{packed.p};
    if (blur->RenderRowsWith(blurInputs, layout.packedOut, convertRow)) return;
    FImage blurred;
    blur->RenderWith(blurInputs, layout.packedOut, blurred);
    packed.Release();  // not held beside what is made of the blur
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) convertRow(y, blurred.Row(y));
    });
    return;
  }
  FImage blurred;
  blur->RenderWith(std::vector<ID2D1Image*>{packed.p}, layout.packedOut, blurred);
  packed.Release();  // not held beside what is made of the blur
  out.Reset(area, false);
  ParallelRows(area.t, area.b, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const float* q = blurred.Row(y);
      GreyFromLumaAlpha(q, half, out.Row(y));
      GreyFromLumaAlpha(q + 2, area.W() - half, out.At(area.l + half, y));
    }
  });
}

// The scale of `scaleNode` over `area` for a kernel that reads it through its conversion only:
// each row is scaled into a buffer of one row and converted there, so the scaled picture is
// never written out. `out` gets the area's extent without pixels. False (nothing made) when the
// scale cannot be drawn a row at a time.
bool RenderConvertedScale(CCustomEffectNodeImage* scaleNode, const IRect& area, FImage& out, const PixelShaderKernel& kernel,
                          ShaderRowState::Converted& converted) {
  const size_t width = static_cast<size_t>(area.W());
  const size_t planes = kernel.convertedPlanes;
  StartConvertedOnly(kernel, area, converted, out);
  const bool made = scaleNode->Scale()->RenderRowsWith(
      std::vector<ID2D1Image*>{scaleNode->Source()}, area, [&](int y, const float* row) {
        kernel.convert(row, area.W(), converted.values.data() + static_cast<size_t>(y - area.t) * width * planes, width);
      });
  if (!made) converted = ShaderRowState::Converted();
  return made;
}

// The blur of `blurNode` over `area` for a kernel that reads it through its conversion only: each
// row the blur makes in a buffer of one row is converted there, so the blurred picture is never
// written out; `out` gets the area's extent without pixels. A blur that cannot be made a row at
// a time is drawn whole and converted with the other inputs.
void RenderConvertedBlur(CCustomEffectNodeImage* blurNode, const IRect& area, FImage& out, const PixelShaderKernel& kernel,
                         ShaderRowState::Converted& converted) {
  const size_t width = static_cast<size_t>(area.W());
  const size_t planes = kernel.convertedPlanes;
  StartConvertedOnly(kernel, area, converted, out);
  const bool made = !area.Empty() && blurNode->HardBlur()->RenderRowsWith(
      std::vector<ID2D1Image*>{blurNode->Source()}, area, [&](int y, const float* row) {
        kernel.convert(row, area.W(), converted.values.data() + static_cast<size_t>(y - area.t) * width * planes, width);
      });
  if (made) return;
  converted = ShaderRowState::Converted();
  RenderImage(blurNode, area, out);
}

class CLumaAlphaNodeImage;
bool RenderLumaAlphaScale(CCustomEffectNodeImage* scaleNode, CLumaAlphaNodeImage* pairs, const IRect& area, FImage& out,
                          const PixelShaderKernel& kernel, ShaderRowState::Converted& converted);
IRect LumaAlphaPackedRect(const IRect& rect);

class CCustomDrawNodeImage final : public CCustomNodeImage {
 public:
  CCustomDrawNodeImage(std::shared_ptr<std::recursive_mutex> lock, ID2D1DrawTransform* draw, CCustomDrawInfo* info)
      : m_lock(std::move(lock)), m_draw(draw), m_info(info) {}

  IRect Bounds() override {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    std::vector<IRect> inputs;
    return BoundsLocked(inputs);
  }

  int Halo() override {
    int halo = 0;
    for (auto& s : m_sources) halo = std::max(halo, ImageHalo(s));
    return std::min(kFar, halo + Reach());
  }

  // Drawn in bands over inputs rendered whole when the transform reaches only a few pixels past
  // what it shades and blurs none of its inputs itself (a luminance blur would be worked again
  // over each band's reach), or when its kernel takes bands of its own height (PlanBandRows).
  bool PlanBands() override {
    const PixelShaderKernel* kernel = Kernel();
    if (!kernel) return false;
    for (UINT32 i = 1; i < m_sources.size(); ++i)
      if (LumaBlurOf(kernel, i)) return false;
    return PlanBandRows() > 0 || Reach() <= kBandReach;
  }
  // A kernel that shades bands of its own height and converts none of its inputs (which each band
  // would convert again over its reach) is drawn in bands of that height: it works the rows
  // around each band itself, as it does within a whole drawing.
  int PlanBandRows() override {
    const PixelShaderKernel* kernel = Kernel();
    return kernel && kernel->shadeRows && kernel->bandRows && !kernel->convertedInputs ? static_cast<int>(kernel->bandRows)
                                                                                       : 0;
  }

  void Render(const IRect& rect, FImage& out) override { Draw(rect, out, false); }
  // Whether the kernel can write its pixels as their luminance and alpha.
  bool ShadesLumaAlpha() const {
    const PixelShaderKernel* kernel = Kernel();
    return kernel && kernel->shadeLumaAlpha;
  }
  // Render's pixels of `rect` (its columns even and an even number of them) as their luminance
  // and alpha (the kernel's shadeLumaAlpha): two pixels' pairs to each pixel of `packed`, which
  // gets the rectangle LumaAlphaPackedRect gives.
  void RenderLumaAlpha(const IRect& rect, FImage& packed) { Draw(rect, packed, true); }

 private:
  void Draw(const IRect& rect, FImage& out, bool lumaAlpha) {
    const UINT32 count = static_cast<UINT32>(m_sources.size());
    IRect area;
    CustomShading shading;
    ShaderRowState state;
    std::vector<IRect> need;
    if (!Needs(rect, area, shading, state.bounds, need) || (lumaAlpha && !shading.kernel->shadeLumaAlpha)) {
      out.Reset(lumaAlpha ? LumaAlphaPackedRect(rect) : rect);
      return;
    }
    const PixelShaderKernel* kernel = shading.kernel;
    std::vector<FImage> inputs(count);
    state.converted.resize(count);
    state.clamped.assign(count, 0);
    state.asked = need;
    for (UINT32 i = 0; i < count; ++i) {
      IRect innerBounds;
      if (ID2D1Image* inner = ClampedSource(i, need[i], innerBounds)) {
        // The border's input itself, looked up at clamped positions: the same pixels without a copy.
        if (CCustomEffectNodeImage* blur = LumaBlurOf(kernel, i))
          RenderLumaBlur(blur, ClampInto(need[i], innerBounds), inputs[i], kernel,
                         ConvertsInput(*kernel, i) ? &state.converted[i] : nullptr);
        else if (CCustomEffectNodeImage* blur = ConvertedBlurOf(kernel, i))
          RenderConvertedBlur(blur, ClampInto(need[i], innerBounds), inputs[i], *kernel, state.converted[i]);
        else
          RenderImage(inner, ClampInto(need[i], innerBounds), inputs[i]);
        state.clamped[i] = 1;
        state.bounds[i] = innerBounds;
      } else if (CCustomEffectNodeImage* scale = ConvertedScaleOf(kernel, i, need[i])) {
        CComPtr<CLumaAlphaNodeImage> pairs = LumaAlphaOf(i);
        if (!(pairs && RenderLumaAlphaScale(scale, pairs, need[i], inputs[i], *kernel, state.converted[i])) &&
            !RenderConvertedScale(scale, need[i], inputs[i], *kernel, state.converted[i]))
          RenderImage(m_sources[i], need[i], inputs[i]);
      } else {
        RenderImage(m_sources[i], need[i], inputs[i]);
      }
      state.inputs.push_back(&inputs[i]);
    }
    state.textures = std::move(shading.textures);
    ConvertInputs(*kernel, inputs, state);
    // The kernel writes every pixel of the area: only what lies outside it starts transparent.
    // Made once the inputs are, so that it is not held beside what making them takes; drawn over
    // input 0 when that input is read by nothing after this drawing (a pyramid level over the
    // one before), so that the two are not held at once.
    const bool over = !lumaAlpha && kernel->drawsOverInput0 && area == rect && inputs[0].rect == rect &&
                      !state.clamped[0] && !ConvertsInput(*kernel, 0) && DrawOverInput0(rect, inputs[0], out);
    const D2D1_RECT_L bounds0 = CustomToRectL(state.bounds[0]);
    const uint8_t* constants = shading.constants.data();
    if (lumaAlpha) {
      out.Reset(LumaAlphaPackedRect(rect), !(area == rect));
      ParallelRows(area.t, area.b, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          PixelShaderRow row{constants, bounds0, area.l, y, area.W(), inputs[0].At(area.l, y),
                             out.Row(y) + 2 * static_cast<ptrdiff_t>(area.l - rect.l), &state};
          kernel->shadeLumaAlpha(row);
        }
      });
      return;
    }
    if (!over) out.ResetAround(rect, area);
    // Packed for a blur that asked for it, each row or band as soon as it is shaded, when every
    // pixel the blur reads is shaded here.
    auto pairs = std::static_pointer_cast<LumaPairsAsk>(PlanAsked(this));
    const IRect packedIn = pairs ? pairs->layout.packedIn : IRect{};
    if (pairs && !(pairs->layout.source.Intersect(area) == pairs->layout.source && packedIn.t >= pairs->layout.source.t &&
                   packedIn.b <= pairs->layout.source.b && !packedIn.Empty()))
      pairs.reset();
    if (pairs) pairs->packed.Reset(packedIn, false);
    const auto pack = [&](int y0, int y1) {
      if (!pairs) return;
      const IRect& columns = pairs->layout.source;
      for (int y = std::max(y0, packedIn.t); y < std::min(y1, packedIn.b); ++y)
        PackLumaPairsRow(out.At(columns.l, y), columns, pairs->layout, pairs->packed.Row(y));
    };
    const int band = kernel->shadeRows && kernel->bandRows ? static_cast<int>(kernel->bandRows) : kShadeBand;
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      if (kernel->shadeRows) {
        PixelShaderRow few[kShadeBand];
        std::vector<PixelShaderRow> many(y1 - y0 > kShadeBand ? y1 - y0 : 0);
        PixelShaderRow* rows = many.empty() ? few : many.data();
        for (int y = y0; y < y1; ++y)
          rows[y - y0] = PixelShaderRow{constants, bounds0, area.l, y, area.W(), inputs[0].At(area.l, y), out.At(area.l, y), &state};
        kernel->shadeRows(rows, y1 - y0);
        pack(y0, y1);
        return;
      }
      for (int y = y0; y < y1; ++y) {
        PixelShaderRow row{constants, bounds0, area.l, y, area.W(), inputs[0].At(area.l, y), out.At(area.l, y), &state};
        kernel->shade(row);
        pack(y, y + 1);
      }
    }, band);
    if (pairs) pairs->made = true;
  }

 public:
  void PlanInputs(std::vector<ID2D1Image*>& inputs) override {
    inputs = Sources();
    const PixelShaderKernel* kernel = Kernel();
    ResolveConvertedScales(kernel);
    for (size_t i = 1; i < inputs.size(); ++i) {
      if (CCustomEffectNodeImage* blur = LumaBlurOf(kernel, static_cast<UINT32>(i)))
        inputs[i] = blur->Source();  // blurred here as luminance
      else if (CCustomEffectNodeImage* blur = ConvertedBlurOf(kernel, static_cast<UINT32>(i)))
        inputs[i] = blur->Source();  // blurred here a row at a time
      else if (CCustomEffectNodeImage* scale = ConvertedScaleOf(kernel, static_cast<UINT32>(i), IRect{0, 0, 1, 1}))
        inputs[i] = LumaAlphaImageOf(static_cast<UINT32>(i), scale->Source());  // scaled here a row at a time
      else if (ID2D1Image* inner = ClampedInputOf(inputs[i]))
        inputs[i] = inner;
    }
  }
  void PlanInputRects(const IRect& rect, std::vector<IRect>& rects) override {
    IRect area;
    CustomShading shading;
    std::vector<IRect> bounds;
    if (!Needs(rect, area, shading, bounds, rects)) {
      rects.clear();
      return;
    }
    for (UINT32 i = 0; i < rects.size(); ++i) {
      if (CCustomEffectNodeImage* scale = ConvertedScaleOf(shading.kernel, i, rects[i])) {
        std::vector<IRect> scaled;
        scale->Scale()->PlanRectsWith(std::vector<ID2D1Image*>{scale->Source()}, rects[i], scaled);
        rects[i] = scaled.empty() ? IRect{} : scaled[0];
        if (LumaAlphaOf(i)) rects[i] = LumaAlphaPackedRect(rects[i]);
        continue;
      }
      IRect innerBounds;
      if (!ClampedSource(i, rects[i], innerBounds)) continue;
      rects[i] = ClampInto(rects[i], innerBounds);
      if (CCustomEffectNodeImage* blur = LumaBlurOf(shading.kernel, i)) {
        rects[i] = PlanLumaBlurInput(blur, rects[i]);
      } else if (CCustomEffectNodeImage* blur = ConvertedBlurOf(shading.kernel, i)) {
        std::vector<IRect> read;
        blur->HardBlur()->PlanRectsWith(std::vector<ID2D1Image*>{blur->Source()}, rects[i], read);
        rects[i] = read.empty() ? IRect{} : read[0];
      }
    }
  }

 private:
  // Input 0's pixels over `rect` moved into `out` for the kernel to draw over, `input` (its view
  // of them) made a view of `out`; false, with `input` as it was, when the plan still needs them.
  bool DrawOverInput0(const IRect& rect, FImage& input, FImage& out) {
    if (!PlanTakeInput(this, m_sources[0], rect, input, out)) return false;
    input.View(out, rect, std::shared_ptr<const void>(&out, [](const void*) {}));
    return true;
  }

  // The inputs the kernel reads converted, converted once over what was rendered of them.
  // (Those converted as they were made are left as they are.)
  static void ConvertInputs(const PixelShaderKernel& kernel, const std::vector<FImage>& inputs, ShaderRowState& state) {
    state.converted.resize(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      const FImage& image = inputs[i];
      ShaderRowState::Converted& c = state.converted[i];
      if (!ConvertsInput(kernel, static_cast<UINT32>(i)) || image.rect.Empty() || !c.values.empty()) continue;
      c.planes = kernel.convertedPlanes;
      c.values.resize(static_cast<size_t>(image.rect.W()) * image.rect.H() * c.planes);
      ParallelRows(image.rect.t, image.rect.b, [&](int y0, int y1) { ConvertRows(kernel, image, y0, y1, c); });
    }
  }

  const PixelShaderKernel* Kernel() const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_info->Kernel();
  }
  // How far the transform reaches beyond a probe rectangle into its inputs.
  int Reach() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    std::vector<IRect> inputs;
    const IRect bounds = BoundsLocked(inputs);
    const IRect probe{bounds.l, bounds.t, bounds.l + 16, bounds.t + 16};
    std::vector<D2D1_RECT_L> need(m_sources.size(), D2D1_RECT_L{0, 0, 0, 0});
    const D2D1_RECT_L wanted = CustomToRectL(probe);
    if (need.empty() || FAILED(m_draw->MapOutputRectToInputRects(&wanted, need.data(), static_cast<UINT32>(need.size()))))
      return 0;
    int reach = 0;
    for (const D2D1_RECT_L& n : need) {
      const IRect r = CustomFromRectL(n);
      if (r.Empty()) continue;
      reach = std::max({reach, probe.l - r.l, probe.t - r.t, r.r - probe.r, r.b - probe.b});
    }
    return reach;
  }
  // Input i when the kernel reads only its luminance and it is a clamping border over a
  // hard-border Gaussian blur: that blur, whose picture the drawing works out from the blur's
  // input as luminance (RenderLumaBlur). Not on the reference paths.
  CCustomEffectNodeImage* LumaBlurOf(const PixelShaderKernel* kernel, UINT32 i) const {
    if (!kernel || i == 0 || i >= 32 || i >= m_sources.size() || !(kernel->lumaInputs & (1u << i)) || UseReferencePaths())
      return nullptr;
    auto* blur = dynamic_cast<CCustomEffectNodeImage*>(ClampedInputOf(m_sources[i]));
    return blur && blur->HardBlur() ? blur : nullptr;
  }
  // Input i when the kernel reads it only through its conversion and it is a clamping border over
  // a hard-border Gaussian blur that it does not read as luminance: that blur, whose rows the
  // drawing converts as the blur makes them (RenderConvertedBlur). Not on the reference paths.
  CCustomEffectNodeImage* ConvertedBlurOf(const PixelShaderKernel* kernel, UINT32 i) const {
    if (!kernel || i == 0 || i >= 32 || i >= m_sources.size() || !(kernel->convertedOnlyInputs & (1u << i)) ||
        !ConvertsInput(*kernel, i) || (kernel->lumaInputs & (1u << i)) || UseReferencePaths())
      return nullptr;
    auto* blur = dynamic_cast<CCustomEffectNodeImage*>(ClampedInputOf(m_sources[i]));
    return blur && blur->HardBlur() ? blur : nullptr;
  }
  // What the blur's input is read over for `area` of the blur; the input, when it is a drawing
  // of this kind, is asked to pack itself for the blur as it is drawn (LumaPairsAsk).
  static IRect PlanLumaBlurInput(CCustomEffectNodeImage* blur, const IRect& area) {
    ID2D1Image* source = blur->Source();
    LumaBlurLayout layout;
    if (PlanLumaBlur(blur->HardBlur(), area, ImageBounds(source), layout)) {
      auto* node = dynamic_cast<CCustomDrawNodeImage*>(AsSource(source));
      if (node && !PlanAsked(node)) {
        auto ask = std::make_shared<LumaPairsAsk>();
        ask->layout = layout;
        PlanAsk(node, std::move(ask));
      }
      return layout.source;
    }
    std::vector<IRect> rects;
    blur->HardBlur()->PlanRectsWith(std::vector<ID2D1Image*>{source}, area, rects);
    return rects.empty() ? IRect{} : rects[0];
  }

  // Input i when the kernel reads it only as its luminance, through its conversion only, and it
  // is (or an effect hands on) a scale: that scale, which the drawing makes a row at a time and
  // converts (RenderConvertedScale). Found when a drawing's plan walks the node (PlanInputs);
  // never for an empty `need`, nor on the reference paths.
  CCustomEffectNodeImage* ConvertedScaleOf(const PixelShaderKernel* kernel, UINT32 i, const IRect& need) const {
    if (!kernel || i == 0 || i >= 32 || need.Empty() || !(kernel->lumaInputs & (1u << i)) || !ConvertsInput(*kernel, i) ||
        UseReferencePaths())
      return nullptr;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return i < m_scales.size() && m_scales[i].source == m_sources[i].p ? m_scales[i].scale.p : nullptr;
  }
  void ResolveConvertedScales(const PixelShaderKernel* kernel) {
    std::vector<ResolvedScale> scales(m_sources.size());
    if (kernel && !UseReferencePaths())
      for (UINT32 i = 1; i < scales.size() && i < 32; ++i) {
        if (!(kernel->lumaInputs & (1u << i)) || !ConvertsInput(*kernel, i) || ClampedInputOf(m_sources[i])) continue;
        scales[i].source = m_sources[i].p;
        scales[i].scale = ScaleHandedOn(m_sources[i]);
        if (scales[i].scale && kernel->convertLumaAlpha)
          scales[i].lumaAlpha = LumaAlphaImageFor(i, scales[i].scale->Source());
      }
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    m_scales = std::move(scales);
  }
  // The image of input i's scale's source as luminance and alpha, when that source is a transform
  // that can draw itself so (the last one made for it, if any, else a new one); null otherwise.
  CComPtr<CLumaAlphaNodeImage> LumaAlphaImageFor(UINT32 i, ID2D1Image* source);
  // The image the plan reads for input i's scale: its luminance and alpha where that is made, else
  // the scale's source itself.
  ID2D1Image* LumaAlphaImageOf(UINT32 i, ID2D1Image* source);
  CComPtr<CLumaAlphaNodeImage> LumaAlphaOf(UINT32 i) const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return i < m_scales.size() && m_scales[i].source == m_sources[i].p ? m_scales[i].lumaAlpha : nullptr;
  }
  // The scale node `image` is, or that effects handing on their one input lead to; null if none.
  static CComPtr<CCustomEffectNodeImage> ScaleHandedOn(ID2D1Image* image) {
    for (int depth = 0; depth < 8 && image; ++depth) {
      auto* node = dynamic_cast<CCustomEffectNodeImage*>(image);
      if (!node) return nullptr;
      if (node->Scale()) return CComPtr<CCustomEffectNodeImage>(node);
      if (!node->PlanForwards()) return nullptr;
      std::vector<ID2D1Image*> next;
      node->PlanInputs(next);
      if (next.size() != 1) return nullptr;
      image = next[0];
    }
    return nullptr;
  }

  static ID2D1Image* ClampedInputOf(ID2D1Image* source) {
    auto* node = dynamic_cast<CCustomEffectNodeImage*>(source);
    return node ? node->ClampedInput() : nullptr;
  }
  // Input i (past input 0, whose extent the kernel's texture coordinates follow) when it is a
  // clamping border over another image: that image, and its bounds.
  ID2D1Image* ClampedSource(UINT32 i, const IRect& need, IRect& innerBounds) const {
    if (i == 0 || i >= m_sources.size() || need.Empty()) return nullptr;
    ID2D1Image* inner = ClampedInputOf(m_sources[i]);
    if (!inner) return nullptr;
    innerBounds = ImageBounds(inner);
    return innerBounds.Empty() ? nullptr : inner;
  }
  // The part of `bounds` that positions of `need` clamp to.
  static IRect ClampInto(const IRect& need, const IRect& bounds) {
    auto clamp = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    const int l = clamp(need.l, bounds.l, bounds.r - 1), t = clamp(need.t, bounds.t, bounds.b - 1);
    return IRect{l, t, clamp(need.r - 1, bounds.l, bounds.r - 1) + 1, clamp(need.b - 1, bounds.t, bounds.b - 1) + 1};
  }

  // The part of `rect` the kernel shades (`area`), what it shades with, and the rectangle it
  // reads of each input; false when it draws nothing there.
  bool Needs(const IRect& rect, IRect& area, CustomShading& shading, std::vector<IRect>& bounds,
             std::vector<IRect>& need) {
    const UINT32 count = static_cast<UINT32>(m_sources.size());
    std::vector<D2D1_RECT_L> asked(count, D2D1_RECT_L{0, 0, 0, 0});
    {
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      area = rect.Intersect(BoundsLocked(bounds));
      const bool shaded = !area.Empty() && count > 0 && m_info->Shading(shading) &&
                          shading.kernel->inputCount == count;  // else it would read inputs that are not there
      const D2D1_RECT_L wanted = CustomToRectL(area);
      if (!shaded || FAILED(m_draw->MapOutputRectToInputRects(&wanted, asked.data(), count))) return false;
    }
    need.clear();
    for (UINT32 i = 0; i < count; ++i) {
      IRect r = CustomFromRectL(asked[i]);
      // Input 0 is also handed to the kernel at the pixels it writes.
      if (i == 0) r = r.Union(area);
      IRect beyond;
      if (i == 0 && KernelInputBeyond(shading.kernel, shading.constants.data(), area, bounds[0], beyond))
        r = r.Union(beyond);
      need.push_back(r);
    }
    return true;
  }

  IRect BoundsLocked(std::vector<IRect>& inputBounds) {
    inputBounds.clear();
    std::vector<D2D1_RECT_L> in, opaque(m_sources.size() + 1, D2D1_RECT_L{0, 0, 0, 0});
    for (auto& s : m_sources) {
      inputBounds.push_back(ImageBounds(s));
      in.push_back(CustomToRectL(inputBounds.back()));
    }
    in.push_back(D2D1_RECT_L{0, 0, 0, 0});
    D2D1_RECT_L result{0, 0, 0, 0}, resultOpaque{0, 0, 0, 0};
    if (FAILED(m_draw->MapInputRectsToOutputRect(in.data(), opaque.data(), static_cast<UINT32>(m_sources.size()),
                                                 &result, &resultOpaque)))
      return IRect{};
    return CustomFromRectL(result);
  }

  std::shared_ptr<std::recursive_mutex> m_lock;
  // Per input, the scale found behind it by the last plan (ResolveConvertedScales).
  struct ResolvedScale {
    ID2D1Image* source = nullptr;  // the input it was found for (compared by address)
    CComPtr<CCustomEffectNodeImage> scale;
    CComPtr<CLumaAlphaNodeImage> lumaAlpha;  // the scale's source as luminance and alpha, if made so
  };
  std::vector<ResolvedScale> m_scales;
  CComPtr<ID2D1DrawTransform> m_draw;
  CComPtr<CCustomDrawInfo> m_info;
};

// Columns x of a rectangle to the pixels of its luminance and alpha two to a pixel: pixel X holds
// the pairs of columns 2 X and 2 X + 1.
int LumaAlphaFloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
IRect LumaAlphaPackedRect(const IRect& rect) {
  if (rect.Empty()) return IRect{};
  return IRect{LumaAlphaFloorHalf(rect.l), rect.t, LumaAlphaFloorHalf(rect.r + 1), rect.b};
}
IRect LumaAlphaSourceRect(const IRect& packed) { return IRect{2 * packed.l, packed.t, 2 * packed.r, packed.b}; }

// A draw transform's pixels as their luminance and alpha, for a reader that reads nothing else of
// them (a scale handed to a luminance input): half the floats of its colour to write, hold and
// scale. Two pixels to each of its own (LumaAlphaPackedRect); a node of a drawing's plan of its own,
// reading the transform's inputs.
class CLumaAlphaNodeImage final : public CCustomNodeImage {
 public:
  explicit CLumaAlphaNodeImage(CCustomDrawNodeImage* node) : m_node(node) {}
  CCustomDrawNodeImage* Node() const { return m_node; }
  IRect Bounds() override { return LumaAlphaPackedRect(ImageBounds(m_node)); }
  int Halo() override { return ImageHalo(m_node); }
  void Render(const IRect& rect, FImage& out) override { m_node->RenderLumaAlpha(LumaAlphaSourceRect(rect), out); }
  void PlanInputs(std::vector<ID2D1Image*>& inputs) override { m_node->PlanInputs(inputs); }
  void PlanInputRects(const IRect& rect, std::vector<IRect>& rects) override {
    m_node->PlanInputRects(LumaAlphaSourceRect(rect), rects);
  }

 private:
  CComPtr<CCustomDrawNodeImage> m_node;
};

CComPtr<CLumaAlphaNodeImage> CCustomDrawNodeImage::LumaAlphaImageFor(UINT32 i, ID2D1Image* source) {
  auto* node = dynamic_cast<CCustomDrawNodeImage*>(source);
  if (!node || !node->ShadesLumaAlpha() || !g_luminanceNodes.load(std::memory_order_relaxed)) return nullptr;
  // The same image again for the same source: a plan made meanwhile on another thread keeps
  // finding what it rendered.
  if (CComPtr<CLumaAlphaNodeImage> kept = LumaAlphaOf(i))
    if (kept->Node() == node) return kept;
  CComPtr<CLumaAlphaNodeImage> made;
  made.Attach(new CLumaAlphaNodeImage(node));
  return made;
}

ID2D1Image* CCustomDrawNodeImage::LumaAlphaImageOf(UINT32 i, ID2D1Image* source) {
  CComPtr<CLumaAlphaNodeImage> pairs = LumaAlphaOf(i);
  return pairs ? static_cast<ID2D1Image*>(pairs.p) : source;  // the resolved scales hold it
}

// The scale of `scaleNode` over `area` for a kernel that reads it through its conversion of
// luminance and alpha, from its source drawn as luminance and alpha (`pairs`): each row is scaled
// as pairs into a buffer of one row and converted there. `out` gets the area's extent without
// pixels. False (nothing made) when the scale cannot be drawn so.
bool RenderLumaAlphaScale(CCustomEffectNodeImage* scaleNode, CLumaAlphaNodeImage* pairs, const IRect& area, FImage& out,
                          const PixelShaderKernel& kernel, ShaderRowState::Converted& converted) {
  if (!kernel.convertLumaAlpha) return false;
  ID2D1Image* source = scaleNode->Source();
  std::vector<IRect> read;
  scaleNode->Scale()->PlanRectsWith(std::vector<ID2D1Image*>{source}, area, read);
  const IRect sourceRect = read.empty() ? IRect{} : read[0];
  const IRect packedRect = LumaAlphaPackedRect(sourceRect);
  FImage packed;
  if (!packedRect.Empty()) RenderImage(pairs, packedRect, packed);
  // Pairs of the source's columns from sourceRect.l, which may be the second of its pixel's two.
  const ptrdiff_t skip = 2 * static_cast<ptrdiff_t>(sourceRect.l - 2 * packedRect.l);
  const size_t width = static_cast<size_t>(area.W());
  const size_t planes = kernel.convertedPlanes;
  StartConvertedOnly(kernel, area, converted, out);
  const bool made = scaleNode->Scale()->RenderLumaAlphaRowsWith(
      source, sourceRect, [&](int y) { return static_cast<const float*>(packed.Row(y)) + skip; }, area,
      [&](int y, const float* row) {
        kernel.convertLumaAlpha(row, area.W(), converted.values.data() + static_cast<size_t>(y - area.t) * width * planes,
                                width);
      });
  if (!made) converted = ShaderRowState::Converted();
  return made;
}

// The graph as drawn for one set of effect inputs.
struct CustomPlan {
  UINT64 version = 0;
  std::vector<ID2D1Image*> inputs;  // the effect inputs it was made for (compared by address)
  CComPtr<ID2D1Image> output;       // null: the graph cannot be drawn
};

class CCustomEffect final : public OrvaneComObject<ID2D1Effect>, public GraphEffect {
 public:
  CCustomEffect(const CustomEffectRegistration& registration, IUnknown* impl, ID2D1EffectImpl* effectImpl)
      : m_properties(registration.properties), m_impl(impl), m_effectImpl(effectImpl) {
    m_inputs.resize(registration.inputCount);
    m_values.resize(m_properties.size());
  }
  ~CCustomEffect() override {
    // The graph holds the class's transforms, which may hold the graph: break the loop.
    m_plan.reset();
    if (m_graph) m_graph->Clear();
    m_drawInfos.clear();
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
    // S_FALSE: made without its shader; such an effect is never prepared and draws nothing.
    m_inert = hr == S_FALSE;
    // Nodes set in Initialize get their draw info now.
    if (!m_inert && !m_graph->Nodes().empty()) return Realize();
    return S_OK;
  }

  UINT32 STDMETHODCALLTYPE GetPropertyCount() override { return static_cast<UINT32>(m_properties.size()); }
  HRESULT STDMETHODCALLTYPE SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 size) override {
    if (index >= m_properties.size()) return D2DERR_INVALID_PROPERTY;
    const CustomPropertyDesc& p = m_properties[index];
    if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != p.type) return E_INVALIDARG;
    if (!data) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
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
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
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
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (p.getter && FAILED(p.getter(m_impl, nullptr, 0, &actual))) return 0;
    return actual;
  }
  void STDMETHODCALLTYPE SetInput(UINT32 index, ID2D1Image* input, BOOL) override {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (index < m_inputs.size()) m_inputs[index] = input;
  }
  // The inputs are those the registration declares.
  HRESULT STDMETHODCALLTYPE SetInputCount(UINT32 count) override {
    return count == m_inputs.size() ? S_OK : E_INVALIDARG;
  }
  void STDMETHODCALLTYPE GetInput(UINT32 index, ID2D1Image** input) override {
    if (!input) return;
    *input = nullptr;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (index < m_inputs.size()) m_inputs[index].CopyTo(input);
  }
  UINT32 STDMETHODCALLTYPE GetInputCount() override { return static_cast<UINT32>(m_inputs.size()); }
  void STDMETHODCALLTYPE GetOutput(ID2D1Image** outputImage) override;

  std::vector<ID2D1Image*> OwnInputs() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    std::vector<ID2D1Image*> out;
    for (auto& input : m_inputs) out.push_back(input);
    return out;
  }

  IRect BoundsWith(const std::vector<ID2D1Image*>& inputs) override {
    CComPtr<ID2D1Image> output;
    {
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      if (m_inert || inputs.size() != m_inputs.size()) return IRect{};
      // An effect that builds its graph when it is prepared has to be prepared to have a size.
      if (!m_prepared && !Prepare()) return IRect{};
      output = PlanFor(inputs);
    }
    return output ? ImageBounds(output) : IRect{};
  }

  int HaloWith(const std::vector<ID2D1Image*>& inputs) override {
    CComPtr<ID2D1Image> output;
    {
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      if (m_inert || inputs.size() != m_inputs.size()) return 0;
      // As for its size: a fresh effect's graph, and so its reach, exists once it is prepared
      // (a drawing asks the reach first, to cut its bands).
      if (!m_prepared && !Prepare()) return 0;
      output = PlanFor(inputs);
    }
    return output ? ImageHalo(output) : 0;
  }

  // A drawing's plan prepares the effect once and walks into its graph's output.
  void PlanInputsWith(const std::vector<ID2D1Image*>& inputs, std::vector<ID2D1Image*>& out) override {
    out.clear();
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (m_inert || inputs.size() != m_inputs.size() || !Prepare()) return;
    CComPtr<ID2D1Image> output = PlanFor(inputs);
    if (output) out.push_back(output);
  }
  void PlanRectsWith(const std::vector<ID2D1Image*>&, const IRect& rect, std::vector<IRect>& out) override {
    out.assign(1, rect);
  }
  bool PlanForwards() const override { return true; }

  void RenderWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, FImage& out) override {
    CComPtr<ID2D1Image> output;
    {
      // Large areas are drawn in bands on several threads, but the class is written for one
      // thread: its calls are made one at a time; the pixels are computed unlocked.
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      if (!m_inert && inputs.size() == m_inputs.size() && Prepare()) output = PlanFor(inputs);
    }
    if (!output) {
      out.Reset(rect);
      return;
    }
    RenderImage(output, rect, out);
  }

 private:
  static UINT32 CustomTypeSize(D2D1_PROPERTY_TYPE type) { return type == D2D1_PROPERTY_TYPE_VECTOR2 ? 8 : 4; }

  bool Prepare() {
    m_prepared = true;
    return SUCCEEDED(m_effectImpl->PrepareForRender(D2D1_CHANGE_TYPE_NONE));
  }

  // Gives every draw transform of a changed graph its draw info (kept per transform).
  HRESULT Realize() {
    m_realized = m_graph->Version();
    m_realizeResult = S_OK;
    std::map<IUnknown*, CComPtr<CCustomDrawInfo>> kept;
    for (const CustomGraphNode& n : m_graph->Nodes()) {
      if (!n.draw) continue;
      CComPtr<CCustomDrawInfo>& info = kept[n.identity];
      auto found = m_drawInfos.find(n.identity);
      if (found != m_drawInfos.end())
        info = found->second;
      else
        info.Attach(new CCustomDrawInfo(m_context, n.draw->GetInputCount()));
      HRESULT hr = n.draw->SetDrawInfo(info);
      if (FAILED(hr) && SUCCEEDED(m_realizeResult)) m_realizeResult = hr;
    }
    m_drawInfos = std::move(kept);
    return m_realizeResult;
  }

  // The output image of the graph for these inputs; null when the graph cannot be drawn.
  CComPtr<ID2D1Image> PlanFor(const std::vector<ID2D1Image*>& inputs) {
    if (m_graph->Version() != m_realized) Realize();
    if (m_plan && m_plan->version == m_graph->Version() && m_plan->inputs == inputs) return m_plan->output;
    auto plan = std::make_shared<CustomPlan>();
    plan->version = m_graph->Version();
    plan->inputs = inputs;
    if (SUCCEEDED(m_realizeResult)) plan->output = BuildPlan(inputs);
    m_plan = plan;
    return plan->output;
  }

  CComPtr<ID2D1Image> BuildPlan(const std::vector<ID2D1Image*>& inputs) {
    const std::vector<CustomGraphNode>& nodes = m_graph->Nodes();
    std::map<IUnknown*, CComPtr<CCustomNodeImage>> images;
    for (const CustomGraphNode& n : nodes) {
      CComPtr<CCustomNodeImage>& image = images[n.identity];
      if (n.effectNode) {
        image.Attach(new CCustomEffectNodeImage(n.effectNode));
      } else {
        auto info = m_drawInfos.find(n.identity);
        if (info == m_drawInfos.end()) return nullptr;
        image.Attach(new CCustomDrawNodeImage(m_lock, n.draw, info->second));
      }
    }
    // Only what the output reaches is wired; every input on the way must be connected, and a
    // node may not feed itself.
    std::map<IUnknown*, int> state;  // 1 visiting, 2 done
    std::function<bool(const CustomGraphNode&)> wire = [&](const CustomGraphNode& n) {
      int& s = state[n.identity];
      if (s == 2) return true;
      if (s == 1) return false;
      s = 1;
      CCustomNodeImage* image = images[n.identity];
      for (const CustomSource& source : n.sources) {
        if (source.effectInput >= 0) {
          if (static_cast<size_t>(source.effectInput) >= inputs.size()) return false;
          image->m_sources.push_back(inputs[static_cast<size_t>(source.effectInput)]);
          continue;
        }
        const CustomGraphNode* from = nullptr;
        for (const CustomGraphNode& other : nodes)
          if (other.identity == source.node) from = &other;
        if (!from || !wire(*from)) return false;
        image->m_sources.push_back(images[from->identity].p);
      }
      state[n.identity] = 2;
      return true;
    };
    const CustomGraphNode* output = nullptr;
    for (const CustomGraphNode& n : nodes)
      if (n.identity == m_graph->Output()) output = &n;
    if (!output || !wire(*output)) return nullptr;
    return CComPtr<ID2D1Image>(images[output->identity].p);
  }

  std::shared_ptr<std::recursive_mutex> m_lock = std::make_shared<std::recursive_mutex>();
  std::vector<CustomPropertyDesc> m_properties;
  std::vector<std::vector<uint8_t>> m_values;  // properties without accessors
  std::vector<CComPtr<ID2D1Image>> m_inputs;
  CComPtr<IUnknown> m_impl;
  CComPtr<ID2D1EffectImpl> m_effectImpl;
  CComPtr<CCustomEffectContext> m_context;
  CComPtr<CCustomTransformGraph> m_graph;
  std::map<IUnknown*, CComPtr<CCustomDrawInfo>> m_drawInfos;
  bool m_inert = false;
  bool m_prepared = false;
  UINT64 m_realized = ~0ull;
  HRESULT m_realizeResult = S_OK;
  std::shared_ptr<CustomPlan> m_plan;
};

class CCustomEffectOutput final : public OrvaneComObject<ID2D1Image>, public ImageSource {
 public:
  explicit CCustomEffectOutput(CCustomEffect* effect) : m_effect(effect) {}
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override {
    if (!factory) return;
    *factory = GetResourceFactory();
    if (*factory) (*factory)->AddRef();
  }
  IRect Bounds() override { return m_effect->BoundsWith(m_effect->OwnInputs()); }
  int Halo() override { return m_effect->HaloWith(m_effect->OwnInputs()); }
  void Render(const IRect& rect, FImage& out) override { m_effect->RenderWith(m_effect->OwnInputs(), rect, out); }
  void PlanInputs(std::vector<ID2D1Image*>& inputs) override { m_effect->PlanInputsWith(m_effect->OwnInputs(), inputs); }
  void PlanInputRects(const IRect& rect, std::vector<IRect>& rects) override {
    m_effect->PlanRectsWith(m_effect->OwnInputs(), rect, rects);
  }
  bool PlanForwards() override { return true; }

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

void OrvaneD2DSetLuminanceNodes(BOOL allow) { d2dsw::g_luminanceNodes.store(allow != FALSE); }
