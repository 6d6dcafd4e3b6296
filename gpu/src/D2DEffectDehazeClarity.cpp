/*
 * Registers a Direct2D effect whose graph is a chain of clarity levels, one per radius returned by
 * PlanDehazeClarityRadii. The property setters only store values; SetGraph reads them, builds each
 * level with its blur and feeds it the output of the level before, so the levels work in series on
 * one running image while sharing one amount mask. m_context has to be set before SetGraph, which
 * refuses to run without it. m_blurs and m_levels hold what the last build made until the next
 * build or the destructor.
 */
#include "D2DEffectDehazeClarity.h"

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include "PhotoEffectMath.h"

// Register files the effect under this id, so code that creates it by id has to use the same
// value.
const GUID CD2DEffectDehazeClarity::kClassId = {0x6a3c1060, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x60, 0x01}};

namespace {

const char kDehazeClarityFile[] = "D2DEffectDehazeClarity";

// The levels sum every tap in float, which costs more a tap than the renderer's 16-bit blur (and
// its decimated one from deviation 8): wide blurs go through a blur node, where the taps weigh
// more than the whole blurred image written out and read back.
constexpr float kClarityBlurInsideBelow = CD2DEffectDehazeClarity::kBlurInsideBelow;

// The input order is what SetGraph's indices rely on: Source is effect input 0 and AmountMask is
// input 1. MaskStretch defaults to (0, 0), which SetGraph takes as a mask that needs no
// stretching.
const WCHAR kEffectDehazeClarityXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Dehaze Clarity'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Filter'/> <Property name = 'Description' type = 'string' value = 'Increases detail after applying the tone-mapping portion of the dehaze correction'/> <Inputs> <Input name = 'Source'/> <Input name = 'AmountMask'/> </Inputs> <!--Custom Properties go here--> "
    u"<Property name = 'Amount' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Amount'/> <Property name = 'Default' type = 'float' value = '0.0'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'Radius' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Radius'/> <Property name = 'Min' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '8.0'/> </Property> "
    u"<Property name = 'MultiscaleLevels' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Multiscale Levels'/> <Property name = 'Min' type = 'uint32' value = '1'/> <Property name = 'Default' type = 'uint32' value = '4'/> </Property> "
    u"<Property name = 'MaskStretch' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Mask Stretch'/> <Property name = 'Default' type = 'vector2' value = '(0.0, 0.0)'/> </Property> </Effect>";

}  // namespace

CD2DEffectDehazeClarity::~CD2DEffectDehazeClarity() {
  // The graph and the objects made with the context are let go first, the context itself last.
  m_graph.Release();
  m_blurs.clear();
  m_levels.clear();
  m_context.Release();
}

HRESULT CD2DEffectDehazeClarity::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Amount", &CD2DEffectDehazeClarity::SetAmount, &CD2DEffectDehazeClarity::GetAmount},
      {u"Radius", &CD2DEffectDehazeClarity::SetRadius, &CD2DEffectDehazeClarity::GetRadius},
      {u"MultiscaleLevels", &CD2DEffectDehazeClarity::SetMultiscaleLevels, &CD2DEffectDehazeClarity::GetMultiscaleLevels},
      {u"MaskStretch", &CD2DEffectDehazeClarity::SetMaskStretch, &CD2DEffectDehazeClarity::GetMaskStretch},
  };
  // The 4 is the length of bindings and has to change with it; each bound name also has to be a
  // property declared in the XML.
  const HRESULT hr = factory->RegisterEffectFromString(kClassId, kEffectDehazeClarityXml, bindings, 4,
                                                       &CD2DEffectDehazeClarity::CreateInstance);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDehazeClarityFile, __LINE__, "CD2DEffectDehazeClarity::Register");
  return hr;
}

HRESULT CD2DEffectDehazeClarity::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectDehazeClarity::SetAmount(IUnknown* effect, const BYTE* data, UINT32 size) {
  float value;
  // The null test runs first, so FromUnknown is reached only with an object and a value that was
  // read; a failed set leaves the old amount in place.
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  FromUnknown(effect)->m_amount = value;
  return S_OK;
}
HRESULT CD2DEffectDehazeClarity::GetAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  // A null effect is written out as zero rather than refused, and the other getters here do the
  // same.
  return WriteEffectValue(effect ? FromUnknown(effect)->m_amount : 0.0f, data, size, actual);
}
HRESULT CD2DEffectDehazeClarity::SetRadius(IUnknown* effect, const BYTE* data, UINT32 size) {
  float value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  // A radius under 1 is raised instead of refused: 0.25 is stored as 1.
  FromUnknown(effect)->m_radius = AtLeastEffectValue(value, 1.0f);
  return S_OK;
}
HRESULT CD2DEffectDehazeClarity::GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_radius : 0.0f, data, size, actual);
}
HRESULT CD2DEffectDehazeClarity::SetMultiscaleLevels(IUnknown* effect, const BYTE* data, UINT32 size) {
  uint32_t value;
  // Zero levels is refused, not raised to 1 as a small radius is, and the stored count stays as it
  // was.
  if (!effect || FAILED(ReadEffectValue(data, size, value)) || value == 0) return E_INVALIDARG;
  FromUnknown(effect)->m_multiscaleLevels = value;
  return S_OK;
}
HRESULT CD2DEffectDehazeClarity::GetMultiscaleLevels(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_multiscaleLevels : 0u, data, size, actual);
}

HRESULT CD2DEffectDehazeClarity::SetMaskStretch(IUnknown* effect, const BYTE* data, UINT32 size) {
  D2D1_VECTOR_2F value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  FromUnknown(effect)->m_maskStretch = value;
  return S_OK;
}
HRESULT CD2DEffectDehazeClarity::GetMaskStretch(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_maskStretch : D2D1_VECTOR_2F{0, 0}, data, size, actual);
}

HRESULT CD2DEffectDehazeClarity::SetGraph(ID2D1TransformGraph* graph) {
  if (!graph || !m_context) return E_INVALIDARG;
  graph->Clear();
  // A rebuild starts from nothing: blurs and levels of the previous build would otherwise pile up
  // beside the new ones.
  m_blurs.clear();
  m_levels.clear();
  HRESULT hr = S_OK;
  // Captures hr by reference, so hr has to hold the failure before this is called; it is both
  // traced and returned.
  auto fail = [&](int line) {
    TraceGraphEffectFailure(hr, kDehazeClarityFile, line, "CD2DEffectDehazeClarity::SetGraph");
    return hr;
  };
  CComPtr<ID2D1TransformNode> previous;  // null: effect input 0
  // Sees previous by reference, so the same call links the first level to the effect's source and
  // each later one to the level before it.
  auto connect = [&](ID2D1TransformNode* node, UINT32 input) {
    return previous ? graph->ConnectNode(previous, node, input) : graph->ConnectToEffectInput(0, node, input);
  };
  for (float radius : PlanDehazeClarityRadii(m_radius, m_multiscaleLevels)) {
    CComPtr<CD2DTransformDehazeClarity> level(new (std::nothrow) CD2DTransformDehazeClarity(m_context));
    if (!level) {
      hr = E_OUTOFMEMORY;
      return fail(__LINE__);
    }
    level->SetRadius(radius);
    level->SetAmount(m_amount);
    // Narrow blurs are summed inside the level, row by row, instead of by a blur node that
    // writes the whole blurred image (not on the reference paths).
    const float deviation = radius / 4.0f;
    // The tests run left to right, so BlurInside is tried only for a narrow blur off the reference
    // paths. Its failure is no error: inside turns false and the blur node below takes over. A
    // radius of 8 gives a deviation of 2, which is then held against the limit.
    const bool inside = !OrvaneD2DGetReferencePaths() && deviation < kClarityBlurInsideBelow &&
                        SUCCEEDED(level->BlurInside(m_context, deviation));
    // A small mask is stretched by the level itself; the reference paths take it stretched.
    const bool stretches = m_maskStretch.x > 0.0f && m_maskStretch.y > 0.0f;
    // Unlike BlurInside, a failed stretch ends the build. On the reference paths StretchMask is
    // not called and hr is still a success, hence the E_INVALIDARG set below.
    if (stretches && (OrvaneD2DGetReferencePaths() || FAILED(hr = level->StretchMask(m_context, m_maskStretch.x, m_maskStretch.y)))) {
      if (SUCCEEDED(hr)) hr = E_INVALIDARG;
      return fail(__LINE__);
    }
    CComPtr<ID2D1TransformNode> blurNode;
    if (!inside) {
      CComPtr<ID2D1Effect> blur;
      if (FAILED(hr = m_context->CreateEffect(CLSID_D2D1GaussianBlur, &blur))) return fail(__LINE__);
      m_blurs.push_back(blur);
      if (FAILED(hr = blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation))) return fail(__LINE__);
      if (FAILED(hr = blur->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION, D2D1_GAUSSIANBLUR_OPTIMIZATION_SPEED)))
        return fail(__LINE__);
      // The hard border keeps the blurred image the size of its input; a soft one would grow it
      // and mix transparent black into the edges.
      if (FAILED(hr = blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD))) return fail(__LINE__);
      if (FAILED(hr = AddEffectNode(m_context, graph, blur, blurNode))) return fail(__LINE__);
      if (FAILED(hr = connect(blurNode, 0))) return fail(__LINE__);
    }
    m_levels.push_back(level);
    ID2D1TransformNode* node = level;
    if (FAILED(hr = graph->AddNode(node))) return fail(__LINE__);
    if (FAILED(hr = connect(node, 0))) return fail(__LINE__);
    // With the blur inside, input 1 gets the same unblurred image as input 0, and the level blurs
    // it itself; otherwise it gets the blur node's output.
    hr = inside ? connect(node, 1) : graph->ConnectNode(blurNode, node, 1);
    if (FAILED(hr)) return fail(__LINE__);
    if (FAILED(hr = graph->ConnectToEffectInput(1, node, 2))) return fail(__LINE__);
    // Set again on each pass, so the last level ends up as the output.
    if (FAILED(hr = graph->SetOutputNode(node))) return fail(__LINE__);
    previous = node;
  }
  return S_OK;
}
