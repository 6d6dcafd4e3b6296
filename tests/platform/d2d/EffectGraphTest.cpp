// Custom effects with graphs of several nodes: built-in effects as nodes, draw transforms with
// several inputs, kernels reading neighbouring pixels, resource textures, graphs set when the
// effect is prepared, and the wiring rules of the transform graph.
#include <D2DShaderKernel.h>
#include <d2d1effectauthor.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "D2DTestBase.h"

namespace {

const GUID kGraphProbeClsid = {0x33c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09}};
const GUID kGraphProbeShader = {0x44c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0a}};

// in0 + amount × (in0 − in1): a sharpening of input 0 against input 1.
void GraphShadeDifference(const OrvaneShaderRow& row) {
  float amount;
  memcpy(&amount, row.constants, 4);
  for (int i = 0; i < row.count; ++i) {
    const float* a = row.Input(0, row.x + i, row.y);
    const float* b = row.Input(1, row.x + i, row.y);
    for (int c = 0; c < 4; ++c) row.out[4 * i + c] = std::clamp(a[c] + amount * (a[c] - b[c]), 0.0f, 1.0f);
  }
}

// The mean of a pixel and its left and right neighbours.
void GraphShadeBox3(const OrvaneShaderRow& row) {
  for (int i = 0; i < row.count; ++i) {
    const int x = row.x + i;
    const float *l = row.Input(0, x - 1, row.y), *m = row.in + 4 * i, *r = row.Input(0, x + 1, row.y);
    for (int c = 0; c < 4; ++c) row.out[4 * i + c] = (l[c] + m[c] + r[c]) / 3.0f;
  }
}

// Looks the red channel up in texture slot 1 at (red, green); the first texel channel becomes
// grey, the second alpha-free blue.
void GraphShadeLookup(const OrvaneShaderRow& row) {
  for (int i = 0; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    float t[4];
    row.Sample(1, s[2], s[1], t);
    float* d = row.out + 4 * i;
    d[0] = d[1] = d[2] = std::clamp(t[0], 0.0f, 1.0f);
    d[3] = 1.0f;
  }
}

// Which threads prepared the probe in MakesWhenPrepared mode, and how its creations went.
// Waits are on conditions; the guard only turns a lock cycle into a failure instead of a hang.
struct GraphMeetLog {
  std::mutex lock;
  std::condition_variable changed;
  std::set<std::thread::id> preparers;
  int pending = 0, failures = 0;
  bool blocked = false;  // a creation did not finish within the guard
  bool met = false;      // the first band may go on
  static constexpr std::chrono::seconds kGuard{20};
  void Reset() {
    std::lock_guard<std::mutex> hold(lock);
    preparers.clear();
    pending = failures = 0;
    blocked = met = false;
  }
};
GraphMeetLog g_graphMeet;

// Copies its input; the first row shaded waits until a second thread has prepared the effect, so
// that a worker surely prepares it while the drawing thread holds the context.
void GraphShadeMeet(const OrvaneShaderRow& row) {
  {
    std::unique_lock<std::mutex> hold(g_graphMeet.lock);
    if (!g_graphMeet.met) {
      g_graphMeet.met = true;
      g_graphMeet.changed.wait_for(hold, GraphMeetLog::kGuard, [] { return g_graphMeet.preparers.size() >= 2; });
    }
  }
  memcpy(row.out, row.in, sizeof(float) * 4 * static_cast<size_t>(row.count));
}

// Copies its input and counts the rows it shades.
std::atomic<int> g_graphCountedRows{0};
void GraphShadeCounted(const OrvaneShaderRow& row) {
  ++g_graphCountedRows;
  memcpy(row.out, row.in, static_cast<size_t>(row.count) * 16);
}

// Input 1 three pixels to the right and two up.
void GraphShadeShifted(const OrvaneShaderRow& row) {
  for (int i = 0; i < row.count; ++i) memcpy(row.out + 4 * i, row.Input(1, row.x + i + 3, row.y - 2), 16);
}

// Input 1 four pixels to the left and four down, straight: its luminance in blue and its green
// in green, opaque.
void GraphShadeLuma(const OrvaneShaderRow& row) {
  for (int i = 0; i < row.count; ++i) {
    const float* p = row.Input(1, row.x + i - 4, row.y + 4);
    const float a = p[3], k = a >= 1.0f ? 1.0f : 1.0f / a;
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = a <= 0.0f ? 0.0f : std::clamp(p[j] * k, 0.0f, 1.0f);
    float* d = row.out + 4 * i;
    d[0] = 0.299f * c[2] + 0.587f * c[1] + 0.114f * c[0];
    d[1] = c[1];
    d[2] = 0.0f;
    d[3] = 1.0f;
  }
}

// The luminance of n straight pixels as GraphShadeLuma works it out: the conversion of input 1
// by the kernel below.
void GraphLumaRow(const float* bgra, int n, float* out, size_t) {
  for (int i = 0; i < n; ++i) {
    const float* p = bgra + 4 * i;
    const float a = p[3], k = a >= 1.0f ? 1.0f : 1.0f / a;
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = a <= 0.0f ? 0.0f : std::clamp(p[j] * k, 0.0f, 1.0f);
    out[i] = 0.299f * c[2] + 0.587f * c[1] + 0.114f * c[0];
  }
}

// GraphLumaRow of grey pixels (l, l, l, a) given as their luminance and alpha (pixel i's pair at
// lumaAlpha[4 i]).
void GraphLumaAlphaRow(const float* lumaAlpha, int n, float* out, size_t) {
  for (int i = 0; i < n; ++i) {
    const float l = lumaAlpha[4 * i], a = lumaAlpha[4 * i + 1], k = a >= 1.0f ? 1.0f : 1.0f / a;
    const float c = a <= 0.0f ? 0.0f : std::clamp(l * k, 0.0f, 1.0f);
    out[i] = 0.299f * c + 0.587f * c + 0.114f * c;
  }
}

// GraphShadeLuma's blue read through the conversion only (positions clamped into the input's
// bounds, as its clamping border gives them); green and red 0.
void GraphShadeLumaConverted(const OrvaneShaderRow& row) {
  const D2D1_RECT_L b = row.InputBounds(1);
  const int y = std::clamp<int>(row.y + 4, b.top, b.bottom - 1);
  for (int i = 0; i < row.count; ++i) {
    const int x = std::clamp<int>(row.x + i - 4, b.left, b.right - 1);
    const float* luma = row.ConvertedInput(1, x, y, 1, nullptr);
    float* d = row.out + 4 * i;
    d[0] = luma ? *luma : 1.0f;  // white where the conversion is missing
    d[1] = d[2] = 0.0f;
    d[3] = 1.0f;
  }
}

// GraphShadeLuma's blue read through the conversion only, at the same positions; white where
// the conversion is missing.
void GraphShadeLumaConvertedAt(const OrvaneShaderRow& row) {
  for (int i = 0; i < row.count; ++i) {
    const float* luma = row.ConvertedInput(1, row.x + i - 4, row.y + 4, 1, nullptr);
    float* d = row.out + 4 * i;
    d[0] = luma ? *luma : 1.0f;
    d[1] = d[2] = 0.0f;
    d[3] = 1.0f;
  }
}

// Input 1's premultiplied channels, a plane each.
void GraphPlanesRow(const float* bgra, int n, float* out, size_t stride) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) out[c * stride + i] = bgra[4 * i + c];
}
// Input 1 four pixels to the left and four down (clamped into its bounds) read through its
// planes only; white where they are missing.
void GraphShadePlanes(const OrvaneShaderRow& row) {
  const D2D1_RECT_L b = row.InputBounds(1);
  const int y = std::clamp<int>(row.y + 4, b.top, b.bottom - 1);
  for (int i = 0; i < row.count; ++i) {
    const int x = std::clamp<int>(row.x + i - 4, b.left, b.right - 1);
    size_t stride = 0;
    const float* p = row.ConvertedInput(1, x, y, 1, &stride);
    float* d = row.out + 4 * i;
    for (int c = 0; c < 4; ++c) d[c] = p ? p[c * stride] : 1.0f;
  }
}

// The colour inverted (premultiplied: alpha minus each channel), alpha kept; and the same pixels
// as their luminance and alpha. Counts the rows each form shades.
std::atomic<int> g_graphColourRows{0}, g_graphPairRows{0};
void GraphShadeInverted(const OrvaneShaderRow& row) {
  ++g_graphColourRows;
  for (int i = 0; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    float* d = row.out + 4 * i;
    for (int c = 0; c < 3; ++c) d[c] = s[3] - s[c];
    d[3] = s[3];
  }
}
void GraphShadeInvertedPairs(const OrvaneShaderRow& row) {
  ++g_graphPairRows;
  for (int i = 0; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    row.out[2 * i] = 0.299f * (s[3] - s[2]) + 0.587f * (s[3] - s[1]) + 0.114f * (s[3] - s[0]);
    row.out[2 * i + 1] = s[3];
  }
}

// The same two kernels, declaring that they may draw over input 0, and counting the rows they
// shade over it.
std::atomic<int> g_graphOverRows{0};
void GraphShadeInvertedOver(const OrvaneShaderRow& row) {
  if (row.in == row.out) ++g_graphOverRows;
  GraphShadeInverted(row);
}
void GraphShadeShiftedOver(const OrvaneShaderRow& row) {
  if (row.in == row.out) ++g_graphOverRows;
  GraphShadeShifted(row);
}

const OrvaneShaderKernel kGraphKernels[] = {
    // The same kernel, once declaring that it reads input 1 only for its luminance (which is
    // not so: it also shows the green it is given).
    {"TestGraphLuma", 4, 2, GraphShadeLuma, 0, 0, nullptr, nullptr, 2},
    {"TestGraphLumaColour", 4, 2, GraphShadeLuma},
    {"TestGraphDifference", 4, 2, GraphShadeDifference},
    {"TestGraphShifted", 4, 2, GraphShadeShifted},
    {"TestGraphCounted", 4, 1, GraphShadeCounted},
    {"TestGraphBox3", 4, 1, GraphShadeBox3},
    {"TestGraphLookup", 4, 1, GraphShadeLookup},
    {"TestGraphMeet", 4, 1, GraphShadeMeet},
    // Reads input 1 for its luminance through its own conversion only.
    {"TestGraphLumaConverted", 4, 2, GraphShadeLumaConverted, 2, 1, GraphLumaRow, nullptr, 2},
    {"TestGraphLumaConvertedAt", 4, 2, GraphShadeLumaConvertedAt, 2, 1, GraphLumaRow, nullptr, 2},
    // The same, converting a blur of the luminance from its luminance and alpha.
    {"TestGraphLumaConvertedPairs", 4, 2, GraphShadeLumaConverted, 2, 1, GraphLumaRow, nullptr, 2, 0, 0,
     GraphLumaAlphaRow},
    // The same at the shifted positions, converting a scale of pixels given as luminance and alpha.
    {"TestGraphLumaConvertedAtPairs", 4, 2, GraphShadeLumaConvertedAt, 2, 1, GraphLumaRow, nullptr, 2, 0, 0,
     GraphLumaAlphaRow},
    // Inverts its input's colour, in colour or as luminance and alpha.
    {"TestGraphInverted", 4, 1, GraphShadeInverted, 0, 0, nullptr, nullptr, 0, 0, 0, nullptr, GraphShadeInvertedPairs},
    // Reads input 1's colour through its own conversion, declaring (or not) that it reads it so only.
    {"TestGraphPlanes", 4, 2, GraphShadePlanes, 2, 4, GraphPlanesRow},
    {"TestGraphPlanesOnly", 4, 2, GraphShadePlanes, 2, 4, GraphPlanesRow, nullptr, 0, 2},
    {"TestGraphInvertedOver", 4, 1, GraphShadeInvertedOver, 0, 0, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, true},
    // Reads input 1 (the same node as input 0) elsewhere than the pixel it shades.
    {"TestGraphShiftedOver", 4, 2, GraphShadeShiftedOver, 0, 0, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, true},
};

std::string GraphDescriptor(const char* kernel) {
  return std::string("ORVANE-PIXEL-SHADER\nversion 1\nkernel ") + kernel + "\nconstants 4\n";
}

// LateWide: when prepared, the graph becomes the probe's copy followed by a wide blur, so its
// reach is only known once it is prepared.
// Clamped: input 1 is the effect's input through a clamping border, read beyond its edges.
// LumaBlur: input 1 is a hard-border blur of the effect's input through a clamping border.
// Over: the input through an inverting stage that may be drawn over, read by a kernel that may
// draw over it (and, when `shared`, reads it as input 1 too, shifted, over the same rectangle).
enum class GraphMode { Sharpen, Neighbours, Lookup, Late, MakesWhenPrepared, LateWide, Clamped, LumaBlur, Over };

// What the probe builds and saw; reset by each test.
struct GraphProbeLog {
  GraphMode mode = GraphMode::Sharpen;
  float amount = 1.0f;
  bool skipBlurNode = false;  // the blur is made but not added, so the wiring fails
  float deviation = 1.0f;     // LumaBlur's blur
  float scale = 0.0f;         // LumaBlur's input 1 a linear scale of the input by this instead
  bool lumaOnly = false;      // LumaBlur's kernel declares that it reads input 1 as luminance
  bool lumaConverted = false;  // ... and reads it through its conversion only
  bool lumaPairs = false;  // ... which converts a blur of the luminance from its pairs
  bool invertedStage = false;  // LumaBlur's scale or blur reads the input inverted by a transform of its own
  int planes = 0;  // LumaBlur's kernel reads input 1's colour through its conversion (2: only so)
  bool shared = false;  // Over's stage feeds input 1 as well
  D2D1_RESOURCE_TEXTURE_PROPERTIES texture{};
  std::vector<UINT32> extents;
  std::vector<BYTE> texels;
  std::vector<UINT32> strides;
  HRESULT textureResult = S_OK;
  int drawInfos = 0, prepares = 0;
  D2D1_RECT_L asked[2] = {};
};
GraphProbeLog g_graphProbe;

const GUID kGraphStageShader = {0x44c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0b}};

// A draw transform of one input inside the probe's graph, drawn by the stage shader at the pixels
// it writes.
class CGraphStage final : public ID2D1DrawTransform {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_ID2D1DrawTransform && riid != IID_ID2D1Transform && riid != IID_ID2D1TransformNode &&
        riid != IID_IUnknown)
      return E_NOINTERFACE;
    *ppv = static_cast<ID2D1DrawTransform*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* out, D2D1_RECT_L* in, UINT32 count) const override {
    if (count != 1) return E_INVALIDARG;
    in[0] = *out;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* in, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* out, D2D1_RECT_L* opaque) override {
    if (count != 1) return E_INVALIDARG;
    *out = in[0];
    *opaque = D2D1_RECT_L{0, 0, 0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32, D2D1_RECT_L in, D2D1_RECT_L* out) const override {
    *out = in;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* info) override {
    return info->SetPixelShader(kGraphStageShader, D2D1_PIXEL_OPTIONS_NONE);
  }

 private:
  ~CGraphStage() = default;
  ULONG m_refs = 1;
};

class CGraphProbe final : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_ID2D1EffectImpl || riid == IID_IUnknown)
      *ppv = static_cast<ID2D1EffectImpl*>(this);
    else if (riid == IID_ID2D1DrawTransform || riid == IID_ID2D1Transform || riid == IID_ID2D1TransformNode)
      *ppv = static_cast<ID2D1DrawTransform*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // The effect's input into `node`, through the inverting stage when the probe asks for it.
  HRESULT ConnectInputTo(ID2D1EffectContext* context, ID2D1TransformGraph* graph, ID2D1TransformNode* node) {
    if (!g_graphProbe.invertedStage) return graph->ConnectToEffectInput(0, node, 0);
    const std::string inverted = GraphDescriptor("TestGraphInverted");
    HRESULT hr = context->LoadPixelShader(kGraphStageShader, reinterpret_cast<const BYTE*>(inverted.data()),
                                          static_cast<UINT32>(inverted.size()));
    m_stage.Attach(new CGraphStage());
    if (SUCCEEDED(hr)) hr = graph->AddNode(m_stage);
    if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, m_stage, 0);
    if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_stage, node, 0);
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
    m_context = context;
    m_graph = graph;
    const GraphMode mode = g_graphProbe.mode;
    const char* kernel = mode == GraphMode::Sharpen      ? "TestGraphDifference"
                         : mode == GraphMode::Neighbours ? "TestGraphBox3"
                                                         : "TestGraphLookup";
    if (mode == GraphMode::Late) kernel = "TestGraphBox3";
    if (mode == GraphMode::LateWide) kernel = "TestGraphCounted";
    if (mode == GraphMode::Clamped) kernel = "TestGraphShifted";
    if (mode == GraphMode::MakesWhenPrepared) kernel = "TestGraphMeet";
    if (mode == GraphMode::LumaBlur)
      kernel = !g_graphProbe.lumaOnly ? "TestGraphLumaColour"
               : !g_graphProbe.lumaConverted ? "TestGraphLuma"
               : g_graphProbe.scale > 0.0f ? (g_graphProbe.invertedStage ? "TestGraphLumaConvertedAtPairs"
                                                                              : "TestGraphLumaConvertedAt")
               : (g_graphProbe.lumaPairs ? "TestGraphLumaConvertedPairs" : "TestGraphLumaConverted");
    if (mode == GraphMode::LumaBlur && g_graphProbe.planes) kernel = g_graphProbe.planes == 2 ? "TestGraphPlanesOnly" : "TestGraphPlanes";
    if (mode == GraphMode::Over) kernel = g_graphProbe.shared ? "TestGraphShiftedOver" : "TestGraphInvertedOver";
    const std::string d = GraphDescriptor(kernel);
    HRESULT hr = context->LoadPixelShader(kGraphProbeShader, reinterpret_cast<const BYTE*>(d.data()),
                                          static_cast<UINT32>(d.size()));
    if (FAILED(hr)) return hr;
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    if (mode == GraphMode::Clamped) {
      hr = context->CreateEffect(CLSID_D2D1Border, &m_blur);
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_BORDER_PROP_EDGE_MODE_X, D2D1_BORDER_EDGE_MODE_CLAMP);
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_BORDER_PROP_EDGE_MODE_Y, D2D1_BORDER_EDGE_MODE_CLAMP);
      if (SUCCEEDED(hr)) hr = context->CreateTransformNodeFromEffect(m_blur, &m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(self);
      if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, m_blurNode, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, self, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_blurNode, self, 1);
      if (SUCCEEDED(hr)) hr = graph->SetOutputNode(self);
      return hr;
    }
    if (mode == GraphMode::Over) {
      const std::string stage = GraphDescriptor("TestGraphInvertedOver");
      hr = context->LoadPixelShader(kGraphStageShader, reinterpret_cast<const BYTE*>(stage.data()),
                                    static_cast<UINT32>(stage.size()));
      m_stage.Attach(new CGraphStage());
      if (SUCCEEDED(hr)) hr = graph->AddNode(m_stage);
      if (SUCCEEDED(hr)) hr = graph->AddNode(self);
      if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, m_stage, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_stage, self, 0);
      if (SUCCEEDED(hr) && g_graphProbe.shared) hr = graph->ConnectNode(m_stage, self, 1);
      if (SUCCEEDED(hr)) hr = graph->SetOutputNode(self);
      return hr;
    }
    if (mode == GraphMode::LumaBlur && g_graphProbe.scale > 0.0f) {
      hr = context->CreateEffect(CLSID_D2D1Scale, &m_blur);
      const D2D1_VECTOR_2F factor{g_graphProbe.scale, g_graphProbe.scale};
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_SCALE_PROP_SCALE, factor);
      if (SUCCEEDED(hr)) hr = context->CreateTransformNodeFromEffect(m_blur, &m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(self);
      if (SUCCEEDED(hr)) hr = ConnectInputTo(context, graph, m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, self, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_blurNode, self, 1);
      if (SUCCEEDED(hr)) hr = graph->SetOutputNode(self);
      return hr;
    }
    if (mode == GraphMode::LumaBlur) {
      hr = context->CreateEffect(CLSID_D2D1GaussianBlur, &m_blur);
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, g_graphProbe.deviation);
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
      if (SUCCEEDED(hr)) hr = context->CreateTransformNodeFromEffect(m_blur, &m_blurNode);
      if (SUCCEEDED(hr)) hr = context->CreateEffect(CLSID_D2D1Border, &m_border);
      if (SUCCEEDED(hr)) hr = m_border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_X, D2D1_BORDER_EDGE_MODE_CLAMP);
      if (SUCCEEDED(hr)) hr = m_border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_Y, D2D1_BORDER_EDGE_MODE_CLAMP);
      if (SUCCEEDED(hr)) hr = context->CreateTransformNodeFromEffect(m_border, &m_borderNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(m_borderNode);
      if (SUCCEEDED(hr)) hr = graph->AddNode(self);
      if (SUCCEEDED(hr)) hr = ConnectInputTo(context, graph, m_blurNode);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_blurNode, m_borderNode, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectToEffectInput(0, self, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_borderNode, self, 1);
      if (SUCCEEDED(hr)) hr = graph->SetOutputNode(self);
      return hr;
    }
    if (mode == GraphMode::Sharpen) {
      hr = context->CreateEffect(CLSID_D2D1GaussianBlur, &m_blur);
      if (FAILED(hr)) return hr;
      m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f);
      m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
      hr = context->CreateTransformNodeFromEffect(m_blur, &m_blurNode);
      if (FAILED(hr)) return hr;
      if (!g_graphProbe.skipBlurNode) {
        hr = graph->AddNode(m_blurNode);
        if (FAILED(hr)) return hr;
      }
      hr = graph->AddNode(self);
      if (FAILED(hr)) return hr;
      graph->ConnectToEffectInput(0, m_blurNode, 0);
      hr = graph->ConnectToEffectInput(0, self, 0);
      if (SUCCEEDED(hr)) hr = graph->ConnectNode(m_blurNode, self, 1);
      if (SUCCEEDED(hr)) hr = graph->SetOutputNode(self);
      return hr;
    }
    if (mode == GraphMode::Lookup) {
      g_graphProbe.textureResult = context->CreateResourceTexture(
          nullptr, &g_graphProbe.texture, g_graphProbe.texels.empty() ? nullptr : g_graphProbe.texels.data(),
          g_graphProbe.strides.empty() ? nullptr : g_graphProbe.strides.data(),
          static_cast<UINT32>(g_graphProbe.texels.size()), &m_texture);
    }
    // The graph is set when the effect is prepared.
    if (mode == GraphMode::Late || mode == GraphMode::LateWide) return S_OK;
    return graph->SetSingleTransformNode(self);
  }
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override {
    ++g_graphProbe.prepares;
    if (g_graphProbe.mode == GraphMode::MakesWhenPrepared) MakeEffects();
    if (g_graphProbe.mode == GraphMode::Late) {
      HRESULT hr = m_graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
      if (FAILED(hr)) return hr;
    }
    if (g_graphProbe.mode == GraphMode::LateWide && !m_blurNode) {
      HRESULT hr = m_context->CreateEffect(CLSID_D2D1GaussianBlur, &m_blur);
      if (SUCCEEDED(hr)) hr = m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 8.0f);
      if (SUCCEEDED(hr)) hr = m_context->CreateTransformNodeFromEffect(m_blur, &m_blurNode);
      ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
      if (SUCCEEDED(hr)) hr = m_graph->AddNode(self);
      if (SUCCEEDED(hr)) hr = m_graph->AddNode(m_blurNode);
      if (SUCCEEDED(hr)) hr = m_graph->ConnectToEffectInput(0, self, 0);
      if (SUCCEEDED(hr)) hr = m_graph->ConnectNode(self, m_blurNode, 0);
      if (SUCCEEDED(hr)) hr = m_graph->SetOutputNode(m_blurNode);
      if (FAILED(hr)) return hr;
    }
    if (!m_drawInfo) return S_OK;
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&g_graphProbe.amount), 4);
  }
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }

  UINT32 STDMETHODCALLTYPE GetInputCount() const override {
    const GraphMode mode = g_graphProbe.mode;
    return mode == GraphMode::Sharpen || mode == GraphMode::Clamped || mode == GraphMode::LumaBlur ||
                   (mode == GraphMode::Over && g_graphProbe.shared)
               ? 2
               : 1;
  }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* out, D2D1_RECT_L* in,
                                                      UINT32 count) const override {
    if (count != GetInputCount()) return E_INVALIDARG;
    const LONG reach = g_graphProbe.mode == GraphMode::Neighbours ? 1 : 0;
    for (UINT32 i = 0; i < count; ++i) {
      in[i] = D2D1_RECT_L{out->left - reach, out->top, out->right + reach, out->bottom};
      if (g_graphProbe.mode == GraphMode::Clamped && i == 1)
        in[i] = D2D1_RECT_L{out->left, out->top - 2, out->right + 3, out->bottom};
      if (g_graphProbe.mode == GraphMode::LumaBlur && i == 1)
        in[i] = D2D1_RECT_L{out->left - 4, out->top, out->right, out->bottom + 4};
      g_graphProbe.asked[i] = in[i];
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* in, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* out, D2D1_RECT_L* opaque) override {
    if (count != GetInputCount()) return E_INVALIDARG;
    *out = in[0];
    *opaque = D2D1_RECT_L{0, 0, 0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32, D2D1_RECT_L in, D2D1_RECT_L* out) const override {
    *out = in;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* info) override {
    ++g_graphProbe.drawInfos;
    m_drawInfo = info;
    HRESULT hr = info->SetPixelShader(kGraphProbeShader, D2D1_PIXEL_OPTIONS_NONE);
    if (SUCCEEDED(hr)) hr = info->SetInputDescription(0, D2D1_INPUT_DESCRIPTION{D2D1_FILTER_MIN_MAG_MIP_POINT, 1});
    if (SUCCEEDED(hr) && m_texture) hr = info->SetResourceTexture(1, m_texture);
    return hr;
  }

  static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) {
    *out = static_cast<ID2D1EffectImpl*>(new CGraphProbe());
    return S_OK;
  }

 private:
  ~CGraphProbe() = default;

  // Makes a built-in and a custom effect through the context, as graph effects do when they are
  // prepared. The creation runs on a helper thread: one that waits on a lock the drawing holds is
  // reported instead of hanging, and finishes once the drawing lets go.
  void MakeEffects() {
    std::unique_lock<std::mutex> hold(g_graphMeet.lock);
    g_graphMeet.preparers.insert(std::this_thread::get_id());
    g_graphMeet.changed.notify_all();
    if (g_graphMeet.blocked) return;
    ++g_graphMeet.pending;
    CComPtr<ID2D1EffectContext> context = m_context;
    std::thread([context] {
      CComPtr<ID2D1Effect> scale, probe;
      const bool made = SUCCEEDED(context->CreateEffect(CLSID_D2D1Scale, &scale)) &&
                        SUCCEEDED(context->CreateEffect(kGraphProbeClsid, &probe));
      std::lock_guard<std::mutex> done(g_graphMeet.lock);
      if (!made) ++g_graphMeet.failures;
      --g_graphMeet.pending;
      g_graphMeet.changed.notify_all();
    }).detach();
    if (!g_graphMeet.changed.wait_for(hold, GraphMeetLog::kGuard, [] { return g_graphMeet.pending == 0; }))
      g_graphMeet.blocked = true;
  }

  ULONG m_refs = 1;
  CComPtr<ID2D1EffectContext> m_context;
  ID2D1TransformGraph* m_graph = nullptr;  // held by the effect
  CComPtr<ID2D1DrawInfo> m_drawInfo;
  CComPtr<ID2D1Effect> m_blur;
  CComPtr<ID2D1TransformNode> m_blurNode;
  CComPtr<ID2D1Effect> m_border;
  CComPtr<ID2D1TransformNode> m_borderNode;
  CComPtr<ID2D1ResourceTexture> m_texture;
  CComPtr<ID2D1DrawTransform> m_stage;
};

const WCHAR kGraphProbeXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> "
    u"<Property name = 'DisplayName' type = 'string' value = 'Graph'/> "
    u"<Property name = 'Author' type = 'string' value = 'Tests'/> "
    u"<Property name = 'Category' type = 'string' value = 'Stylize'/> "
    u"<Property name = 'Description' type = 'string' value = 'A test graph.'/> "
    u"<Inputs> <Input name = 'Source'/> </Inputs> </Effect>";

class EffectGraphTest : public D2DTest {
 protected:
  // Noise of w x h with checks on its left half in three bands of alpha (opaque, half, faint).
  static std::vector<Bgra> CheckedNoise(UINT32 w, UINT32 h) {
    std::vector<Bgra> px = Noise(w * h, 11);
    for (UINT32 y = 0; y < h; ++y)
      for (UINT32 x = 0; x < w / 2; ++x) {
        const int alpha = y < 40 ? 255 : (y < 80 ? 128 : 40);
        const uint8_t c = static_cast<uint8_t>(((x / 8 + y / 8) % 2 ? 250 : 20) * alpha / 255);
        px[y * w + x] = Bgra{c, static_cast<uint8_t>(c / 2), 0, static_cast<uint8_t>(alpha)};
      }
    return px;
  }

  void SetUp() override {
    D2DTest::SetUp();
    g_graphProbe = GraphProbeLog();
    for (const OrvaneShaderKernel& k : kGraphKernels) ASSERT_TRUE(OrvaneD2DRegisterShaderKernel(k));
    ASSERT_EQ(m_factory->RegisterEffectFromString(kGraphProbeClsid, kGraphProbeXml, nullptr, 0, &CGraphProbe::Create),
              S_OK);
  }
  HRESULT Make(CComPtr<ID2D1Effect>& e) { return m_dc->CreateEffect(kGraphProbeClsid, &e); }
  void UseTexture(UINT32 dimensions, std::vector<UINT32> extents, D2D1_BUFFER_PRECISION precision,
                  D2D1_CHANNEL_DEPTH depth, D2D1_FILTER filter, std::vector<BYTE> texels) {
    g_graphProbe.mode = GraphMode::Lookup;
    g_graphProbe.extents = std::move(extents);
    g_graphProbe.texels = std::move(texels);
    const UINT32 bpt = (precision == D2D1_BUFFER_PRECISION_32BPC_FLOAT ? 4 : 1) * (depth == D2D1_CHANNEL_DEPTH_1 ? 1 : 4);
    g_graphProbe.strides = {g_graphProbe.extents[0] * bpt};
    static const D2D1_EXTEND_MODE clamp[2] = {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP};
    g_graphProbe.texture =
        D2D1_RESOURCE_TEXTURE_PROPERTIES{g_graphProbe.extents.data(), dimensions, precision, depth, filter, clamp};
  }
};

std::vector<BYTE> GraphFloats(std::initializer_list<float> values) {
  std::vector<BYTE> out(values.size() * 4);
  memcpy(out.data(), values.begin(), out.size());
  return out;
}

}  // namespace

TEST_F(EffectGraphTest, ABlurNodeFeedsTheSecondInputOfADrawTransform) {
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  const std::vector<Bgra> px = Noise(12 * 5, 3);
  CComPtr<ID2D1Bitmap1> source = Pixels(12, 5, px);
  e->SetInput(0, source);
  g_graphProbe.amount = 0.0f;  // the unblurred input alone
  EXPECT_EQ(DrawEffect(e, 12, 5), px);
  EXPECT_EQ(g_graphProbe.drawInfos, 1);

  // Amount −1 gives the blurred copy: the same pixels as the blur effect drawn by itself.
  g_graphProbe.amount = -1.0f;
  CComPtr<ID2D1Effect> blur = Effect(CLSID_D2D1GaussianBlur);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
  blur->SetInput(0, source);
  const std::vector<Bgra> blurred = DrawEffect(blur, 12, 5);
  const std::vector<Bgra> viaGraph = DrawEffect(e, 12, 5);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_TRUE(NearBgra(viaGraph[i], blurred[i], 1)) << i;

  // A sub-rectangle is the whole picture cropped, on one thread and on four.
  g_graphProbe.amount = 1.5f;
  OrvaneD2DSetThreadCount(1);
  const std::vector<Bgra> whole = DrawEffect(e, 12, 5);
  OrvaneD2DSetThreadCount(4);
  EXPECT_EQ(DrawEffect(e, 12, 5), whole);
  D2D1_RECT_F part{4, 1, 10, 4};
  D2D1_POINT_2F at{0, 0};
  const std::vector<Bgra> cropped = DrawEffect(e, 6, 3, &at, &part);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(cropped[y * 6 + x], whole[(y + 1) * 12 + x + 4]) << x << "," << y;
}

TEST_F(EffectGraphTest, AKernelReadsTheNeighboursItsTransformAskedFor) {
  g_graphProbe.mode = GraphMode::Neighbours;
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  std::vector<Bgra> px = {{30, 60, 90, 255}, {0, 0, 0, 255}, {90, 30, 60, 255}, {255, 255, 255, 255}};
  CComPtr<ID2D1Bitmap1> source = Pixels(4, 1, px);
  e->SetInput(0, source);
  // Outside the picture is transparent, so the end pixels average with nothing.
  const std::vector<Bgra> out = DrawEffect(e, 4, 1);
  EXPECT_TRUE(NearBgra(out[0], Bgra{10, 20, 30, 170}, 1));
  EXPECT_TRUE(NearBgra(out[1], Bgra{40, 30, 50, 255}, 1));
  EXPECT_TRUE(NearBgra(out[2], Bgra{115, 95, 105, 255}, 1));
  EXPECT_TRUE(NearBgra(out[3], Bgra{115, 95, 105, 170}, 1));
  D2D1_RECT_F part{1, 0, 3, 1};
  D2D1_POINT_2F at{0, 0};
  const std::vector<Bgra> middle = DrawEffect(e, 2, 1, &at, &part);
  EXPECT_EQ(middle[0], out[1]);
  EXPECT_EQ(middle[1], out[2]);
  EXPECT_EQ(g_graphProbe.asked[0].left, 0);
  EXPECT_EQ(g_graphProbe.asked[0].right, 4);
}

TEST_F(EffectGraphTest, ResourceTexturesAreSampledAsMade) {
  struct Case {
    const char* what;
    UINT32 dimensions;
    std::vector<UINT32> extents;
    D2D1_BUFFER_PRECISION precision;
    D2D1_CHANNEL_DEPTH depth;
    D2D1_FILTER filter;
    std::vector<BYTE> texels;
    uint8_t red, green;  // the looked-up pixel
    uint8_t expected;
  };
  const Case cases[] = {
      // Two float texels 0 and 1: texel centres at u 0.25 and 0.75, clamped outside them.
      {"1-D float linear, centre", 1, {2}, D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_1,
       D2D1_FILTER_MIN_MAG_MIP_LINEAR, GraphFloats({0.0f, 1.0f}), 128, 0, 128},
      {"1-D float linear, clamped", 1, {2}, D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_1,
       D2D1_FILTER_MIN_MAG_MIP_LINEAR, GraphFloats({0.0f, 1.0f}), 32, 0, 0},
      {"1-D float point", 1, {2}, D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_1,
       D2D1_FILTER_MIN_MAG_MIP_POINT, GraphFloats({0.25f, 1.0f}), 100, 0, 64},
      // 2 × 2 eight-bit texels, four channels: the first channel of each is looked up.
      {"2-D 8-bit point", 2, {2, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4,
       D2D1_FILTER_MIN_MAG_MIP_POINT, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}, 200, 200, 40},
      {"2-D 8-bit linear", 2, {2, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4,
       D2D1_FILTER_MIN_MAG_MIP_LINEAR, {0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0}, 128, 128, 100},
      {"2-D float4 linear", 2, {2, 1}, D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_4,
       D2D1_FILTER_MIN_MAG_MIP_LINEAR, GraphFloats({0.0f, 0, 0, 0, 1.0f, 0, 0, 0}), 255, 0, 255},
  };
  for (const Case& c : cases) {
    UseTexture(c.dimensions, c.extents, c.precision, c.depth, c.filter, c.texels);
    CComPtr<ID2D1Effect> e;
    ASSERT_EQ(Make(e), S_OK) << c.what;
    ASSERT_EQ(g_graphProbe.textureResult, S_OK) << c.what;
    CComPtr<ID2D1Bitmap1> source = Pixels(1, 1, {Bgra{0, c.green, c.red, 255}});
    e->SetInput(0, source);
    const std::vector<Bgra> out = DrawEffect(e, 1, 1);
    EXPECT_TRUE(NearBgra(out[0], Bgra{c.expected, c.expected, c.expected, 255}, 1)) << c.what;
  }
}

TEST_F(EffectGraphTest, ResourceTexturesRefuseWhatTheyCannotHold) {
  struct Capture {
    static HRESULT Make(ID2D1EffectContext* ctx, UINT32 dims, std::vector<UINT32> extents, D2D1_BUFFER_PRECISION p,
                        D2D1_CHANNEL_DEPTH d, D2D1_EXTEND_MODE mode, UINT32 dataSize,
                        CComPtr<ID2D1ResourceTexture>& out) {
      const D2D1_EXTEND_MODE modes[2] = {mode, mode};
      D2D1_RESOURCE_TEXTURE_PROPERTIES props{extents.data(), dims, p, d, D2D1_FILTER_MIN_MAG_MIP_LINEAR, modes};
      std::vector<BYTE> data(dataSize);
      const UINT32 texel = (p == D2D1_BUFFER_PRECISION_32BPC_FLOAT ? 4 : 1) * (d == D2D1_CHANNEL_DEPTH_1 ? 1 : 4);
      const UINT32 strides[1] = {extents[0] * texel};
      return ctx->CreateResourceTexture(nullptr, &props, dataSize ? data.data() : nullptr, strides, dataSize, &out);
    }
  };
  // An effect context comes from a class that keeps it.
  static CComPtr<ID2D1EffectContext> s_kept;
  struct Keeper final : ID2D1EffectImpl {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      *ppv = nullptr;
      if (riid != IID_ID2D1EffectImpl && riid != IID_IUnknown) return E_NOINTERFACE;
      *ppv = this;
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = --refs;
      if (!left) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* c, ID2D1TransformGraph*) override {
      s_kept = c;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }
    static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) {
      *out = new Keeper();
      return S_OK;
    }
  };
  const GUID keeperClsid = {0x55c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0b}};
  ASSERT_EQ(m_factory->RegisterEffectFromString(keeperClsid, kGraphProbeXml, nullptr, 0, &Keeper::Create), S_OK);
  CComPtr<ID2D1Effect> keeper;
  ASSERT_EQ(m_dc->CreateEffect(keeperClsid, &keeper), S_OK);
  ASSERT_NE(s_kept, nullptr);

  struct Case {
    const char* what;
    UINT32 dims;
    std::vector<UINT32> extents;
    D2D1_BUFFER_PRECISION precision;
    D2D1_CHANNEL_DEPTH depth;
    D2D1_EXTEND_MODE mode;
    UINT32 dataSize;
    HRESULT expected;
  };
  const Case cases[] = {
      {"2-D float4 with its data", 2, {3, 2}, D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_4,
       D2D1_EXTEND_MODE_CLAMP, 3 * 2 * 16, S_OK},
      {"without data", 1, {8}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4, D2D1_EXTEND_MODE_CLAMP, 0, S_OK},
      {"data too short", 2, {3, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4, D2D1_EXTEND_MODE_CLAMP,
       3 * 4 + 2, E_INVALIDARG},
      {"three dimensions", 3, {2, 2, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4,
       D2D1_EXTEND_MODE_CLAMP, 0, E_INVALIDARG},
      {"empty extent", 2, {0, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4, D2D1_EXTEND_MODE_CLAMP, 0,
       E_INVALIDARG},
      {"16-bit texels", 1, {4}, D2D1_BUFFER_PRECISION_16BPC_UNORM, D2D1_CHANNEL_DEPTH_4, D2D1_EXTEND_MODE_CLAMP, 0,
       E_INVALIDARG},
      {"wrapped edges", 1, {4}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4, D2D1_EXTEND_MODE_WRAP, 0,
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    CComPtr<ID2D1ResourceTexture> t;
    EXPECT_EQ(Capture::Make(s_kept, c.dims, c.extents, c.precision, c.depth, c.mode, c.dataSize, t), c.expected)
        << c.what;
    EXPECT_EQ(t != nullptr, c.expected == S_OK) << c.what;
  }

  // Updates stay inside the texture and need their data.
  CComPtr<ID2D1ResourceTexture> t;
  ASSERT_EQ(Capture::Make(s_kept, 2, {3, 2}, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4,
                          D2D1_EXTEND_MODE_CLAMP, 24, t),
            S_OK);
  const BYTE texel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const UINT32 stride[1] = {8};
  const UINT32 lo[2] = {1, 1}, hi[2] = {3, 2}, past[2] = {4, 2};
  EXPECT_EQ(t->Update(lo, hi, stride, 2, texel, 8), S_OK);
  EXPECT_EQ(t->Update(lo, past, stride, 2, texel, 8), E_INVALIDARG);
  EXPECT_EQ(t->Update(lo, hi, stride, 2, texel, 7), E_INVALIDARG);
  EXPECT_EQ(t->Update(lo, hi, stride, 1, texel, 8), E_INVALIDARG);
  EXPECT_EQ(t->Update(hi, lo, stride, 2, texel, 8), E_INVALIDARG);
  s_kept.Release();
}

TEST_F(EffectGraphTest, AGraphSetWhenPreparedGetsItsDrawInfoOnce) {
  g_graphProbe.mode = GraphMode::Late;
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  EXPECT_EQ(g_graphProbe.drawInfos, 0);
  CComPtr<ID2D1Bitmap1> source = Pixels(3, 1, Fill(3, Bgra{30, 60, 90, 255}));
  e->SetInput(0, source);
  const std::vector<Bgra> out = DrawEffect(e, 3, 1);
  EXPECT_TRUE(NearBgra(out[1], Bgra{30, 60, 90, 255}, 1));  // drawn, although the graph came late
  DrawEffect(e, 3, 1);
  EXPECT_GE(g_graphProbe.prepares, 2);
  EXPECT_EQ(g_graphProbe.drawInfos, 1);  // the same single node set again changes nothing
}

// An effect made for one frame (as adjustment layers are) is drawn once: before the first drawing
// asks its reach it is prepared, so the drawing is not cut into bands that each compute the
// blur's rows around them again.
TEST_F(EffectGraphTest, AFreshEffectWithAWideReachIsComputedOnce) {
  const UINT32 w = 256, h = 300;
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, Noise(w * h, 5));
  g_graphProbe.mode = GraphMode::LateWide;
  OrvaneD2DSetThreadCount(4);
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  e->SetInput(0, source);
  g_graphCountedRows = 0;
  // Painted as a layer is, through an image brush: nothing asks the effect's size first.
  CComPtr<ID2D1Image> output;
  e->GetOutput(&output);
  const D2D1_RECT_F whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
  D2D1_IMAGE_BRUSH_PROPERTIES props{whole, D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                    D2D1_INTERPOLATION_MODE_LINEAR};
  CComPtr<ID2D1ImageBrush> brush;
  ASSERT_EQ(m_dc->CreateImageBrush(output, &props, nullptr, &brush), S_OK);
  CComPtr<ID2D1Bitmap1> target = Target(w, h);
  m_dc->BeginDraw();
  m_dc->SetTarget(target);
  m_dc->FillRectangle(&whole, brush);
  EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
  m_dc->SetTarget(nullptr);
  EXPECT_EQ(g_graphCountedRows.load(), static_cast<int>(h));
}

// Past the picture's edges a clamping border repeats the edge pixels, whether the drawing copies
// them out or looks its input up at clamped positions; on 1 and 4 threads, whole and in part.
TEST_F(EffectGraphTest, AClampingBorderGivesItsReaderTheEdgePixelsBeyondTheEdges) {
  const UINT32 w = 300, h = 240;
  const std::vector<Bgra> px = Noise(w * h, 3);
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  g_graphProbe.mode = GraphMode::Clamped;
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  e->SetInput(0, source);
  for (UINT threads : {1u, 4u}) {
    OrvaneD2DSetThreadCount(threads);
    const std::vector<Bgra> out = DrawEffect(e, w, h);
    int wrong = 0;
    for (UINT32 y = 0; y < h; ++y)
      for (UINT32 x = 0; x < w; ++x) {
        const UINT32 sx = std::min(x + 3, w - 1), sy = y < 2 ? 0 : y - 2;
        wrong += !NearBgra(out[y * w + x], px[sy * w + sx], 0);
      }
    EXPECT_EQ(wrong, 0) << threads << " threads";
    // The right-hand part alone, drawn at the origin.
    const D2D1_RECT_F part{200, 100, 300, 240};
    const std::vector<Bgra> cut = DrawEffect(e, 100, 140, nullptr, &part);
    wrong = 0;
    for (UINT32 y = 0; y < 140; ++y)
      for (UINT32 x = 0; x < 100; ++x) wrong += !NearBgra(cut[y * 100 + x], out[(y + 100) * w + x + 200], 0);
    EXPECT_EQ(wrong, 0) << threads << " threads, part";
  }
}

// A kernel that reads an input only for its luminance is handed a blur of that input's
// luminance and alpha (as grey) in place of the blurred colour: the same luminance within a
// level, over saturated colour blocks at three opacities beside noise, for the fixed-point and
// the decimated blurs, and for a blur of a transform's output; exactly the same pixels on any
// thread count and for any part.
TEST_F(EffectGraphTest, ALuminanceReaderOfABlurSeesTheLuminanceOfTheBlurredColour) {
  const UINT32 w = 300, h = 120;
  std::vector<Bgra> px = D2DTest::Noise(w * h, 11);
  const Bgra colours[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < 150; ++x) {
      const Bgra& c = colours[(x / 24 + y / 24) % 5];
      const int alpha = y < 40 ? 255 : (y < 80 ? 128 : 40);
      for (int k = 0; k < 4; ++k) px[y * w + x][k] = static_cast<uint8_t>(c[k] * alpha / 255);
    }
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  g_graphProbe.mode = GraphMode::LumaBlur;
  // The blur's input the picture itself, or a transform of it, which packs the luminance for the
  // blur as it draws.
  for (float deviation : {2.5f, 12.0f, 40.0f, -12.0f}) {
    g_graphProbe.invertedStage = deviation < 0.0f;
    g_graphProbe.deviation = std::abs(deviation);
    std::vector<Bgra> drawn[2];
    for (bool lumaOnly : {false, true}) {
      g_graphProbe.lumaOnly = lumaOnly;
      CComPtr<ID2D1Effect> e;
      ASSERT_EQ(Make(e), S_OK);
      e->SetInput(0, source);
      OrvaneD2DSetThreadCount(1);
      drawn[lumaOnly] = DrawEffect(e, w, h);
      if (!lumaOnly) continue;
      OrvaneD2DSetThreadCount(4);
      EXPECT_EQ(DrawEffect(e, w, h), drawn[1]) << deviation;
      const D2D1_RECT_F part{70, 30, 260, 100};
      const std::vector<Bgra> cut = DrawEffect(e, 190, 70, nullptr, &part);
      int wrong = 0;
      for (UINT32 y = 0; y < 70; ++y)
        for (UINT32 x = 0; x < 190; ++x) wrong += !NearBgra(cut[y * 190 + x], drawn[1][(y + 30) * w + x + 70], 0);
      EXPECT_EQ(wrong, 0) << deviation << ", part";
    }
    int apart = 0, notGrey = 0, coloured = 0;
    for (size_t i = 0; i < drawn[0].size(); ++i) {
      apart += std::abs(drawn[0][i][0] - drawn[1][i][0]) > 1;
      notGrey += std::abs(drawn[1][i][1] - drawn[1][i][0]) > 1;  // the grey's green is its luminance
      coloured += std::abs(drawn[0][i][1] - drawn[0][i][0]) > 1;
    }
    EXPECT_EQ(apart, 0) << deviation;
    EXPECT_EQ(notGrey, 0) << deviation;
    EXPECT_GT(coloured, 1000) << deviation;
  }
}

// A luminance reader that converts its input reads the blurred luminance through the conversion
// alone (the renderer keeps no grey pixels then, and makes none for a kernel that converts the
// luminance and alpha pairs): the luminance that a reader of the grey sees, to the byte, on any
// thread count and for any part, over opaque, half transparent and transparent rows.
TEST_F(EffectGraphTest, ALuminanceReaderThroughItsConversionSeesTheSameLuminance) {
  const UINT32 w = 300, h = 120;
  std::vector<Bgra> px = Noise(w * h, 7);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < 150; ++x) {
      const int alpha = y < 40 ? 255 : (y < 80 ? 128 : (y < 110 ? 40 : 0));
      const uint8_t c = static_cast<uint8_t>(((x / 24 + y / 24) % 2 ? 250 : 20) * alpha / 255);
      px[y * w + x] = Bgra{c, static_cast<uint8_t>(c / 2), 0, static_cast<uint8_t>(alpha)};
    }
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  g_graphProbe.mode = GraphMode::LumaBlur;
  g_graphProbe.lumaOnly = true;
  // Drawn from the grey pixels, converted from their grey pixels and converted from their
  // luminance and alpha pairs; the blur's deviations are worked whole and a row at a time.
  for (float deviation : {2.5f, 12.0f, 40.0f}) {
    g_graphProbe.deviation = deviation;
    std::vector<Bgra> drawn[3];
    for (int form = 0; form < 3; ++form) {
      g_graphProbe.lumaConverted = form > 0;
      g_graphProbe.lumaPairs = form == 2;
      CComPtr<ID2D1Effect> e;
      ASSERT_EQ(Make(e), S_OK);
      e->SetInput(0, source);
      OrvaneD2DSetThreadCount(1);
      drawn[form] = DrawEffect(e, w, h);
      if (form == 0) continue;
      OrvaneD2DSetThreadCount(4);
      EXPECT_EQ(DrawEffect(e, w, h), drawn[form]) << deviation << ", form " << form;
      const D2D1_RECT_F part{70, 30, 260, 100};
      const std::vector<Bgra> cut = DrawEffect(e, 190, 70, nullptr, &part);
      int wrong = 0;
      for (UINT32 y = 0; y < 70; ++y)
        for (UINT32 x = 0; x < 190; ++x) wrong += cut[y * 190 + x][0] != drawn[form][(y + 30) * w + x + 70][0];
      EXPECT_EQ(wrong, 0) << deviation << ", form " << form << ", part";
    }
    for (int form = 1; form < 3; ++form) {
      int apart = 0;
      for (size_t i = 0; i < drawn[0].size(); ++i) apart += drawn[0][i][0] != drawn[form][i][0];
      EXPECT_EQ(apart, 0) << deviation << ", form " << form;
    }
  }
}

// A luminance reader that converts a scale of its input gets each scaled row converted as it
// is made (no scaled picture is kept): the luminance that a reader of the scaled pixels sees,
// to the byte, scaling down and up, on any thread count and for any part; a part of the output
// off the scale's extent reads transparent there.
TEST_F(EffectGraphTest, ALuminanceReaderOfAScaleThroughItsConversionSeesTheScaledLuminance) {
  const UINT32 w = 300, h = 120;
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, CheckedNoise(w, h));
  g_graphProbe.mode = GraphMode::LumaBlur;
  g_graphProbe.lumaOnly = true;
  for (float scale : {0.7f, 1.0f, 1.3f}) {
    g_graphProbe.scale = scale;
    std::vector<Bgra> drawn[2];
    for (bool converted : {false, true}) {
      g_graphProbe.lumaConverted = converted;
      CComPtr<ID2D1Effect> e;
      ASSERT_EQ(Make(e), S_OK);
      e->SetInput(0, source);
      OrvaneD2DSetThreadCount(1);
      drawn[converted] = DrawEffect(e, w, h);
      if (!converted) continue;
      OrvaneD2DSetThreadCount(4);
      EXPECT_EQ(DrawEffect(e, w, h), drawn[1]) << scale;
      const D2D1_RECT_F part{70, 30, 260, 100};
      const std::vector<Bgra> cut = DrawEffect(e, 190, 70, nullptr, &part);
      int wrong = 0;
      for (UINT32 y = 0; y < 70; ++y)
        for (UINT32 x = 0; x < 190; ++x) wrong += cut[y * 190 + x][0] != drawn[1][(y + 30) * w + x + 70][0];
      EXPECT_EQ(wrong, 0) << scale << ", part";
    }
    int apart = 0, lit = 0;
    for (size_t i = 0; i < drawn[0].size(); ++i) {
      apart += drawn[0][i][0] != drawn[1][i][0];
      lit += drawn[1][i][0] > 0;
    }
    EXPECT_EQ(apart, 0) << scale;
    EXPECT_GT(lit, static_cast<int>(w * h / 3)) << scale;
  }
}

// A scale read only as luminance, through a conversion of luminance and alpha, of a transform
// that can draw itself as its luminance and alpha: the transform is drawn so (never in colour),
// and the reader sees the luminance of the scaled colour within a level (only the order of the
// sums differs), scaling down and up, semi-transparent parts too; the same bytes on any thread
// count, and for a part of the output starting on an odd column.
TEST_F(EffectGraphTest, AScaleReadAsLuminanceOfATransformIsMadeFromItsLuminanceAndAlpha) {
  const UINT32 w = 300, h = 120;
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, CheckedNoise(w, h));
  g_graphProbe.mode = GraphMode::LumaBlur;
  g_graphProbe.lumaOnly = g_graphProbe.lumaConverted = g_graphProbe.invertedStage = true;
  for (float scale : {0.7f, 1.1f, 1.3f}) {
    g_graphProbe.scale = scale;
    std::vector<Bgra> drawn[2];  // the transform made in colour, and as luminance and alpha
    for (int pairs : {0, 1}) {
      OrvaneD2DSetLuminanceNodes(pairs);
      CComPtr<ID2D1Effect> e;
      ASSERT_EQ(Make(e), S_OK);
      e->SetInput(0, source);
      OrvaneD2DSetThreadCount(1);
      g_graphColourRows = 0;
      g_graphPairRows = 0;
      drawn[pairs] = DrawEffect(e, w, h);
      EXPECT_EQ(pairs ? g_graphColourRows.load() : g_graphPairRows.load(), 0) << scale << ", " << pairs;
      EXPECT_GT(pairs ? g_graphPairRows.load() : g_graphColourRows.load(), 0) << scale << ", " << pairs;
      if (!pairs) continue;
      OrvaneD2DSetThreadCount(4);
      EXPECT_EQ(DrawEffect(e, w, h), drawn[1]) << scale;
      const D2D1_RECT_F part{71, 30, 261, 100};
      const std::vector<Bgra> cut = DrawEffect(e, 190, 70, nullptr, &part);
      int wrong = 0;
      for (UINT32 y = 0; y < 70; ++y)
        for (UINT32 x = 0; x < 190; ++x) wrong += cut[y * 190 + x][0] != drawn[1][(y + 30) * w + x + 71][0];
      EXPECT_EQ(wrong, 0) << scale << ", part";
    }
    int worst = 0, apart = 0, lit = 0;
    for (size_t i = 0; i < drawn[0].size(); ++i) {
      const int d = std::abs(drawn[0][i][0] - drawn[1][i][0]);
      worst = std::max(worst, d);
      apart += d != 0;
      lit += drawn[1][i][0] > 0;
    }
    EXPECT_LE(worst, 1) << scale;
    EXPECT_LT(apart, static_cast<int>(w * h / 100)) << scale;
    EXPECT_GT(lit, static_cast<int>(w * h / 3)) << scale;
  }
}

// A reader of a blur's colour through its conversion only gets the blur's rows converted as the
// blur makes them (no blurred picture is kept): the bytes of the conversion of the whole blurred
// picture, for decimated deviations and one that is not (its fixed-point form), a
// semi-transparent picture, on any thread count and for any part.
TEST_F(EffectGraphTest, AColourReaderOfABlurThroughItsConversionOnlySeesTheBlurredColour) {
  const UINT32 w = 300, h = 120;
  std::vector<Bgra> px = Noise(w * h, 5);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < 150; ++x) {
      const int alpha = y < 40 ? 255 : (y < 80 ? 128 : 40);
      const uint8_t c = static_cast<uint8_t>(((x / 16 + y / 16) % 2 ? 250 : 20) * alpha / 255);
      px[y * w + x] = Bgra{c, static_cast<uint8_t>(c / 2), static_cast<uint8_t>(c / 3), static_cast<uint8_t>(alpha)};
    }
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  g_graphProbe.mode = GraphMode::LumaBlur;
  for (float deviation : {2.5f, 9.0f, 20.0f}) {
    g_graphProbe.deviation = deviation;
    std::vector<Bgra> drawn[3];
    for (int planes : {1, 2}) {
      g_graphProbe.planes = planes;
      CComPtr<ID2D1Effect> e;
      ASSERT_EQ(Make(e), S_OK);
      e->SetInput(0, source);
      OrvaneD2DSetThreadCount(1);
      drawn[planes] = DrawEffect(e, w, h);
      if (planes == 1) continue;
      OrvaneD2DSetThreadCount(4);
      EXPECT_EQ(DrawEffect(e, w, h), drawn[2]) << deviation;
      const D2D1_RECT_F part{70, 30, 260, 100};
      const std::vector<Bgra> cut = DrawEffect(e, 190, 70, nullptr, &part);
      int wrong = 0;
      for (UINT32 y = 0; y < 70; ++y)
        for (UINT32 x = 0; x < 190; ++x) wrong += cut[y * 190 + x] != drawn[2][(y + 30) * w + x + 70];
      EXPECT_EQ(wrong, 0) << deviation << ", part";
    }
    int apart = 0, white = 0;
    for (size_t i = 0; i < drawn[1].size(); ++i) {
      apart += drawn[1][i] != drawn[2][i];
      white += drawn[2][i] == Bgra{255, 255, 255, 255};
    }
    EXPECT_EQ(apart, 0) << deviation;
    EXPECT_EQ(white, 0) << deviation;
  }
}

// A kernel that may draw over its input 0 does so when nothing reads that input after it (the
// stage's pixels, inverted back: the picture as it was), on any thread count; where it also reads
// the same node as another input, it draws into pixels of its own (the stage inverted, shifted).
TEST_F(EffectGraphTest, AKernelDrawsOverAnInputReadByNothingElse) {
  const UINT32 w = 40, h = 30;
  const std::vector<Bgra> px = CheckedNoise(w, h);
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  g_graphProbe.mode = GraphMode::Over;
  auto draw = [&](bool shared) {
    g_graphProbe.shared = shared;
    g_graphOverRows = 0;
    CComPtr<ID2D1Effect> e;
    if (Make(e) != S_OK) return std::vector<Bgra>();
    e->SetInput(0, source);
    return DrawEffect(e, w, h);
  };
  for (int threads : {1, 4}) {
    OrvaneD2DSetThreadCount(threads);
    const std::vector<Bgra> back = draw(false);
    ASSERT_EQ(back.size(), px.size());
    EXPECT_EQ(g_graphOverRows.load(), static_cast<int>(h)) << threads;
    int wrong = 0;
    for (size_t i = 0; i < px.size(); ++i) wrong += !NearBgra(back[i], px[i], 1);
    EXPECT_EQ(wrong, 0) << threads;

    const std::vector<Bgra> out = draw(true);
    ASSERT_EQ(out.size(), px.size());
    EXPECT_EQ(g_graphOverRows.load(), 0) << threads;
    wrong = 0;
    for (UINT32 y = 0; y < h; ++y)
      for (UINT32 x = 0; x < w; ++x) {
        Bgra want{0, 0, 0, 0};
        if (x + 3 < w && y >= 2) {
          const Bgra& p = px[(y - 2) * w + x + 3];
          want = Bgra{static_cast<uint8_t>(p[3] - p[0]), static_cast<uint8_t>(p[3] - p[1]),
                      static_cast<uint8_t>(p[3] - p[2]), p[3]};
        }
        wrong += !NearBgra(out[y * w + x], want, 1);
      }
    EXPECT_EQ(wrong, 0) << threads;
  }
}

TEST_F(EffectGraphTest, WiringErrorsAreReportedAndAnUnwiredGraphDrawsNothing) {
  // The blur node is made but never added: connecting it fails and so does the creation.
  g_graphProbe.skipBlurNode = true;
  CComPtr<ID2D1Effect> e;
  EXPECT_EQ(Make(e), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(e, nullptr);

  // The rules one by one on the graph of a working effect.
  static CComPtr<ID2D1TransformGraph> s_graph;
  static CComPtr<ID2D1EffectContext> s_context;
  struct Wirer final : ID2D1EffectImpl {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      *ppv = nullptr;
      if (riid != IID_ID2D1EffectImpl && riid != IID_IUnknown) return E_NOINTERFACE;
      *ppv = this;
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = --refs;
      if (!left) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* c, ID2D1TransformGraph* g) override {
      s_context = c;
      s_graph = g;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }
    static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) {
      *out = new Wirer();
      return S_OK;
    }
  };
  const GUID wirerClsid = {0x66c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0c}};
  ASSERT_EQ(m_factory->RegisterEffectFromString(wirerClsid, kGraphProbeXml, nullptr, 0, &Wirer::Create), S_OK);
  CComPtr<ID2D1Effect> wired;
  ASSERT_EQ(m_dc->CreateEffect(wirerClsid, &wired), S_OK);
  ASSERT_NE(s_graph, nullptr);
  EXPECT_EQ(s_graph->GetInputCount(), 1u);

  CComPtr<ID2D1Effect> scale = Effect(CLSID_D2D1Scale), blur = Effect(CLSID_D2D1GaussianBlur);
  CComPtr<ID2D1TransformNode> scaleNode, blurNode;
  ASSERT_EQ(s_context->CreateTransformNodeFromEffect(scale, &scaleNode), S_OK);
  ASSERT_EQ(s_context->CreateTransformNodeFromEffect(blur, &blurNode), S_OK);
  EXPECT_EQ(scaleNode->GetInputCount(), 1u);
  CComPtr<ID2D1TransformNode> none;
  EXPECT_EQ(s_context->CreateTransformNodeFromEffect(nullptr, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(s_graph->AddNode(scaleNode), S_OK);
  EXPECT_EQ(s_graph->AddNode(scaleNode), E_INVALIDARG);  // already there
  EXPECT_EQ(s_graph->ConnectNode(blurNode, scaleNode, 0), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(s_graph->SetOutputNode(blurNode), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(s_graph->ConnectToEffectInput(1, scaleNode, 0), E_INVALIDARG);  // one effect input
  EXPECT_EQ(s_graph->ConnectToEffectInput(0, scaleNode, 1), E_INVALIDARG);  // one node input
  EXPECT_EQ(s_graph->AddNode(blurNode), S_OK);
  EXPECT_EQ(s_graph->SetOutputNode(blurNode), S_OK);
  EXPECT_EQ(s_graph->ConnectNode(scaleNode, blurNode, 0), S_OK);

  // The scale's input is still open: nothing is drawn.
  CComPtr<ID2D1Bitmap1> source = Pixels(4, 2, Fill(8, Bgra{40, 40, 40, 255}));
  wired->SetInput(0, source);
  EXPECT_EQ(DrawEffect(wired, 4, 2)[0], (Bgra{0, 0, 0, 0}));

  // Wired up, scale (2, 2) then blur 0: the picture twice as large.
  EXPECT_EQ(s_graph->ConnectToEffectInput(0, scaleNode, 0), S_OK);
  scale->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{2.0f, 2.0f});
  scale->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
  const std::vector<Bgra> out = DrawEffect(wired, 8, 4);
  EXPECT_EQ(out[0], (Bgra{40, 40, 40, 255}));
  EXPECT_EQ(out[8 * 4 - 1], (Bgra{40, 40, 40, 255}));

  // A node feeding itself is never drawn.
  EXPECT_EQ(s_graph->ConnectNode(blurNode, scaleNode, 0), S_OK);
  EXPECT_EQ(DrawEffect(wired, 8, 4)[0], (Bgra{0, 0, 0, 0}));

  s_graph->Clear();
  EXPECT_EQ(s_graph->SetOutputNode(blurNode), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(wired->SetInputCount(1), S_OK);
  EXPECT_EQ(wired->SetInputCount(2), E_INVALIDARG);
  s_graph.Release();
  s_context.Release();
}

TEST_F(EffectGraphTest, KernelNamesAreTakenOnce) {
  EXPECT_TRUE(OrvaneD2DRegisterShaderKernel(kGraphKernels[0]));  // the same kernel again
  OrvaneShaderKernel other = kGraphKernels[1];
  other.name = "TestGraphDifference";
  EXPECT_FALSE(OrvaneD2DRegisterShaderKernel(other));
  EXPECT_FALSE(OrvaneD2DRegisterShaderKernel(OrvaneShaderKernel{"D2DEffectRGB", 4, 1, GraphShadeBox3}));
  EXPECT_FALSE(OrvaneD2DRegisterShaderKernel(OrvaneShaderKernel{"", 4, 1, GraphShadeBox3}));
  EXPECT_FALSE(OrvaneD2DRegisterShaderKernel(OrvaneShaderKernel{"TestGraphNothing", 4, 1, nullptr}));
}

TEST_F(EffectGraphTest, AnEffectPreparedOnAWorkerMakesEffectsWhileTheContextDraws) {
  // Each band is drawn on its thread, which prepares the effect there: a worker makes effects
  // through the context while the drawing thread holds the context and waits for its bands.
  g_graphProbe.mode = GraphMode::MakesWhenPrepared;
  g_graphMeet.Reset();
  OrvaneD2DSetThreadCount(2);
  const UINT32 w = 256, h = 300;  // drawn in bands
  const std::vector<Bgra> px = Noise(w * h, 5);
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(Make(e), S_OK);
  e->SetInput(0, source);
  EXPECT_TRUE(DrawEffect(e, w, h) == px);
  std::unique_lock<std::mutex> hold(g_graphMeet.lock);
  EXPECT_TRUE(g_graphMeet.changed.wait_for(hold, GraphMeetLog::kGuard, [] { return g_graphMeet.pending == 0; }));
  EXPECT_FALSE(g_graphMeet.blocked) << "a creation waited on the drawing's lock";
  EXPECT_GE(g_graphMeet.preparers.size(), 2u);
  EXPECT_EQ(g_graphMeet.failures, 0);
}

TEST_F(EffectGraphTest, GraphsDrawnInBandsOnSeveralThreadsGiveTheSamePixels) {
  // Large enough to be drawn in bands across the workers.
  const UINT32 w = 256, h = 300;
  const std::vector<Bgra> px = Noise(w * h, 11);
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  for (GraphMode mode : {GraphMode::Sharpen, GraphMode::Neighbours, GraphMode::Late}) {
    g_graphProbe.mode = mode;
    g_graphProbe.amount = 0.8f;
    CComPtr<ID2D1Effect> e;
    ASSERT_EQ(Make(e), S_OK);
    e->SetInput(0, source);
    OrvaneD2DSetThreadCount(1);
    const std::vector<Bgra> one = DrawEffect(e, w, h);
    OrvaneD2DSetThreadCount(4);
    EXPECT_TRUE(DrawEffect(e, w, h) == one) << static_cast<int>(mode);
  }
}
