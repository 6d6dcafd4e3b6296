/*
 * Smooths a picture through a chain of levels worked at a changed scale, then scales the result
 * back. The property setters only store values; SetGraph turns them into a plan of one scale and a
 * list of radii, and wires one level for each radius. Each level takes the result so far and a
 * blurred copy of it, and its output feeds the next. The context has to be set before SetGraph can
 * run, and a changed property takes effect when the graph is next built.
 */
#include "D2DEffectLocalToneMap.h"

#include <d2d1effects.h>

#include "PhotoEffectMath.h"

const GUID CD2DEffectLocalToneMap::kClassId = {0x6a3c1030, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x30, 0x01}};

namespace {

const char kLocalToneMapFile[] = "D2DEffectLocalToneMap";
const char kLocalToneMapSetGraph[] = "CD2DEffectLocalToneMap::SetGraph";

// Names and types have to match the rows in Register. Direct2D numbers custom properties in the
// order they are declared, so moving Radius could break code that sets it by index.
const WCHAR kEffectLocalToneMapXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Local Tone Map'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Filter'/> <Property name = 'Description' type = 'string' value = 'Applies an edge-preserving smooth'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Radius' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Radius'/> <Property name = 'Min' type = 'float' value = '1.0'/> </Property> <Property name = 'LuminanceMode' type = 'bool'> <Property name = 'DisplayName' type = 'string' value = 'Luminance Mode'/> <Property name = 'Default' type = 'bool' value = 'true'/> </Property> <Property name = 'MultiscaleLevels' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Multiscale Levels'/> <Property name = 'Min' type = 'uint32' value = '1'/> <Property name = 'Default' type = 'uint32' value = '4'/> </Property> </Effect>";

}  // namespace

// The levels were constructed with the context, so they are dropped before it is released.
CD2DEffectLocalToneMap::~CD2DEffectLocalToneMap() {
  m_graph.Release();
  m_levels.clear();
  m_context.Release();
}

HRESULT CD2DEffectLocalToneMap::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Radius", &CD2DEffectLocalToneMap::SetRadius, &CD2DEffectLocalToneMap::GetRadius},
      {u"LuminanceMode", &CD2DEffectLocalToneMap::SetLuminanceMode, &CD2DEffectLocalToneMap::GetLuminanceMode},
      {u"MultiscaleLevels", &CD2DEffectLocalToneMap::SetMultiscaleLevels, &CD2DEffectLocalToneMap::GetMultiscaleLevels},
  };
  // The 3 is the number of rows in bindings.
  const HRESULT hr = factory->RegisterEffectFromString(kClassId, kEffectLocalToneMapXml, bindings, 3,
                                                       &CD2DEffectLocalToneMap::CreateInstance);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kLocalToneMapFile, __LINE__, "CD2DEffectLocalToneMap::Register");
  return hr;
}

HRESULT CD2DEffectLocalToneMap::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectLocalToneMap::SetRadius(IUnknown* effect, const BYTE* data, UINT32 size) {
  float value;
  const HRESULT hr = ReadEffectValue(data, size, value);
  if (FAILED(hr) || !effect) return E_INVALIDARG;
  // The floor of 1 is the Min declared in the XML. A smaller radius is raised to it, not refused.
  FromUnknown(effect)->m_radius = AtLeastEffectValue(value, 1.0f);
  return S_OK;
}
HRESULT CD2DEffectLocalToneMap::GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_radius : 0.0f, data, size, actual);
}
HRESULT CD2DEffectLocalToneMap::SetLuminanceMode(IUnknown* effect, const BYTE* data, UINT32 size) {
  // A Direct2D bool property travels as a four-byte BOOL, so it is read as a 32-bit integer; a
  // one-byte C++ bool would have the wrong size.
  int32_t value;
  const HRESULT hr = ReadEffectValue(data, size, value);
  if (FAILED(hr) || !effect) return E_INVALIDARG;
  FromUnknown(effect)->m_luminanceMode = value;
  return S_OK;
}
HRESULT CD2DEffectLocalToneMap::GetLuminanceMode(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_luminanceMode : 0, data, size, actual);
}
HRESULT CD2DEffectLocalToneMap::SetMultiscaleLevels(IUnknown* effect, const BYTE* data, UINT32 size) {
  uint32_t value;
  const HRESULT hr = ReadEffectValue(data, size, value);
  // Zero levels are refused and the old count stays, unlike a low radius, which is adjusted. The
  // test for zero comes last because value is set only by a successful read.
  if (FAILED(hr) || !effect || value == 0) return E_INVALIDARG;
  FromUnknown(effect)->m_multiscaleLevels = value;
  return S_OK;
}
HRESULT CD2DEffectLocalToneMap::GetMultiscaleLevels(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_multiscaleLevels : 0u, data, size, actual);
}

HRESULT CD2DEffectLocalToneMap::SetGraph(ID2D1TransformGraph* graph) {
  if (!graph || !m_context) return E_INVALIDARG;
  graph->Clear();
  // The list holds the levels of the last build only, so it is emptied along with the graph.
  m_levels.clear();
  const LocalToneMapPlan plan = PlanLocalToneMap(m_radius, m_multiscaleLevels);
  m_inputScale = plan.inputScale;
// Runs one step, and on failure traces it and returns from SetGraph. The call is evaluated once,
// and __LINE__ gives the line where the macro is used. The do-while form makes it a single
// statement, so it can follow an if without braces.
#define LTM_STEP(call)                                                               \
  do {                                                                               \
    const HRESULT stepResult = (call);                                               \
    if (FAILED(stepResult)) {                                                        \
      TraceGraphEffectFailure(stepResult, kLocalToneMapFile, __LINE__, kLocalToneMapSetGraph); \
      return stepResult;                                                             \
    }                                                                                \
  } while (0)

  CComPtr<ID2D1Effect> scaleDown;
  LTM_STEP(m_context->CreateEffect(CLSID_D2D1Scale, &scaleDown));
  // With an inputScale of 0.5, a source 2000 pixels wide is smoothed at 1000, and the closing
  // scale of 1 / 0.5 = 2 brings it back to 2000.
  LTM_STEP(scaleDown->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{plan.inputScale, plan.inputScale}));
  CComPtr<ID2D1TransformNode> input;
  LTM_STEP(AddEffectNode(m_context, graph, scaleDown, input));
  LTM_STEP(graph->ConnectToEffectInput(0, input, 0));

  // previous is the end of the chain so far. If the plan held no radii, the scaled input would go
  // straight to the closing scale.
  CComPtr<ID2D1TransformNode> previous = input;
  for (float radius : plan.radii) {
    CComPtr<ID2D1Effect> blur, border;
    LTM_STEP(m_context->CreateEffect(CLSID_D2D1GaussianBlur, &blur));
    // The deviation is a quarter of the level's radius, so a radius of 8 gives a blur of 2.
    LTM_STEP(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, radius / 4.0f));
    // A hard border keeps the blurred picture at the size of its input instead of letting it grow
    // with soft, transparent edges. The border effect below then repeats the edge pixels outwards,
    // so a level reading past the edge still finds colour.
    LTM_STEP(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD));
    LTM_STEP(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION, D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY));
    CComPtr<ID2D1TransformNode> blurNode, borderNode;
    LTM_STEP(AddEffectNode(m_context, graph, blur, blurNode));
    LTM_STEP(graph->ConnectNode(previous, blurNode, 0));
    LTM_STEP(m_context->CreateEffect(CLSID_D2D1Border, &border));
    LTM_STEP(border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_X, D2D1_BORDER_EDGE_MODE_CLAMP));
    LTM_STEP(border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_Y, D2D1_BORDER_EDGE_MODE_CLAMP));
    LTM_STEP(AddEffectNode(m_context, graph, border, borderNode));
    LTM_STEP(graph->ConnectNode(blurNode, borderNode, 0));

    CComPtr<CD2DTransformHybridSmooth> level(new (std::nothrow) CD2DTransformHybridSmooth(m_context));
    // The nothrow new gives null when memory runs out, and the macro turns that into a traced
    // failure.
    if (!level) LTM_STEP(E_OUTOFMEMORY);
    m_levels.push_back(level);
    level->SetRadius(radius);
    level->SetLuminanceMode(m_luminanceMode);
    LTM_STEP(graph->AddNode(level));
    // Input 0 is the unblurred result so far and input 1 its blurred copy; swapping them would
    // change what the level smooths.
    LTM_STEP(graph->ConnectNode(previous, level, 0));
    LTM_STEP(graph->ConnectNode(borderNode, level, 1));
    // The next, separately blurred level starts from this one's output, so the order of plan.radii
    // matters.
    previous = static_cast<ID2D1TransformNode*>(level.p);
  }

  CComPtr<ID2D1Effect> scaleUp;
  LTM_STEP(m_context->CreateEffect(CLSID_D2D1Scale, &scaleUp));
  // The exact inverse of the first scale, so inputScale must not be zero.
  LTM_STEP(scaleUp->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{1.0f / plan.inputScale, 1.0f / plan.inputScale}));
  CComPtr<ID2D1TransformNode> output;
  LTM_STEP(AddEffectNode(m_context, graph, scaleUp, output));
  LTM_STEP(graph->ConnectNode(previous, output, 0));
  LTM_STEP(graph->SetOutputNode(output));
#undef LTM_STEP
  return S_OK;
}
