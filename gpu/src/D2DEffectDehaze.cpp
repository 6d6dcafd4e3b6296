/*
 * Builds a haze-removing effect as a small Direct2D graph: the source, a tone-mapped copy and a 6
 * x 6 reduction of the source feed one dehaze shader, with an optional clarity stage. Initialize
 * stores the context and graph, and PrepareForRender then rebuilds the graph through SetGraph from
 * the amount, image size and quality level. PlanClarityInKernel decides whether the clarity is
 * folded into the dehaze shader. That decision and m_mapScale steer both SetShader and the
 * rectangle mapping, so they have to be settled before either runs.
 */
#include "D2DEffectDehaze.h"

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <algorithm>
#include <atomic>

#include "D2DEffectDehazeClarity.h"
#include "D2DEffectLocalToneMap.h"
#include "Direct2DUtils.h"
#include "PhotoEffectDehazeKernels.h"
#include "PhotoEffectMath.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DEffectDehaze::kClassId = {0x6a3c1070, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x70, 0x01}};
// The variant for a map already stretched to full size; its only constant is the amount.
const GUID CD2DEffectDehaze::kShaderGuid = {0x6a3c1170, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x70, 0x02}};
// The variant that stretches the 6 x 6 map itself, so it also needs the two stretch factors.
const GUID CD2DEffectDehaze::kMappedShaderGuid = {0x6a3c1171, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x70, 0x03}};
// The variant that does the dehaze and the clarity levels together; it is loaded only when a plan
// fits it.
const GUID CD2DEffectDehaze::kWithClarityShaderGuid = {
    0x6a3c1172, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x70, 0x04}};

namespace {

const char kDehazeFile[] = "D2DEffectDehaze";

// Shared by all instances and atomic, so it can be switched from another thread. A graph already
// built keeps its choice until its next SetGraph.
std::atomic<bool> g_clarityInKernel{true};

const WCHAR kEffectDehazeXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Dehaze'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Compensates for atmospheric haze'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> "
    u"<Property name = 'Amount' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Amount'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> "
    u"<Property name = 'ImageSize' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Image Size'/> <Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> <Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/> </Property> "
    u"<Property name = 'QualityLevel' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Quality Level'/> <Property name = 'Min' type = 'uint32' value = '0'/> <Property name = 'Max' type = 'uint32' value = '2'/> <Property name = 'Default' type = 'uint32' value = '1'/> </Property> </Effect>";

}  // namespace

// Drops these references in a fixed order before the members' own destructors run. Release leaves
// a CComPtr empty, so nothing is released twice.
CD2DEffectDehaze::~CD2DEffectDehaze() {
  m_graph.Release();
  m_toneMapNode.Release();
  m_toneMapEffect.Release();
  m_context.Release();
  m_drawInfo.Release();
}

HRESULT CD2DEffectDehaze::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  RegisterPhotoEffectShaderKernels();
  // The names have to match the XML, and the count of 3 passed below has to match the rows.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Amount", &CD2DEffectDehaze::SetAmount, &CD2DEffectDehaze::GetAmount},
      {u"ImageSize", &CD2DEffectDehaze::SetImageSize, &CD2DEffectDehaze::GetImageSize},
      {u"QualityLevel", &CD2DEffectDehaze::SetQualityLevel, &CD2DEffectDehaze::GetQualityLevel},
  };
  HRESULT hr = factory->RegisterEffectFromString(kClassId, kEffectDehazeXml, bindings, 3, &CD2DEffectDehaze::CreateInstance);
  // SetGraph creates these two effects by class id, so they are registered along with this one.
  // The first failure skips the rest and is traced below.
  if (SUCCEEDED(hr)) hr = CD2DEffectLocalToneMap::Register(factory);
  if (SUCCEEDED(hr)) hr = CD2DEffectDehazeClarity::Register(factory);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kDehazeFile, __LINE__, "CD2DEffectDehaze::Register");
    return hr;
  }
  return S_OK;
}

HRESULT CD2DEffectDehaze::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// The value is stored only after a successful read, so a failed call leaves the old amount in
// place. Out-of-range input is clamped, not refused: 1.4 is kept as 1.0.
HRESULT CD2DEffectDehaze::SetAmount(IUnknown* effect, const BYTE* data, UINT32 size) {
  float value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  FromUnknown(effect)->m_amount = ClampEffectValue(value, 0.0f, 1.0f);
  return S_OK;
}
// A null effect is reported as 0 instead of being dereferenced.
HRESULT CD2DEffectDehaze::GetAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_amount : 0.0f, data, size, actual);
}
// SetGraph divides by both components, so they have to be above zero.
HRESULT CD2DEffectDehaze::SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size) {
  D2D1_VECTOR_2F value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  FromUnknown(effect)->m_imageSize = value;
  return S_OK;
}
HRESULT CD2DEffectDehaze::GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_imageSize : D2D1_VECTOR_2F{0, 0}, data, size, actual);
}
// Kept as given; it acts only through PlanDehaze, at the next SetGraph.
HRESULT CD2DEffectDehaze::SetQualityLevel(IUnknown* effect, const BYTE* data, UINT32 size) {
  uint32_t value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  FromUnknown(effect)->m_qualityLevel = value;
  return S_OK;
}
HRESULT CD2DEffectDehaze::GetQualityLevel(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_qualityLevel : 0u, data, size, actual);
}

HRESULT CD2DEffectDehaze::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  // Both are kept because PrepareForRender gets neither, yet has to rebuild the graph and create
  // effects.
  m_context = context;
  m_graph = graph;
  // The two variants without clarity are loaded up front, as the choice between them is made only
  // in SetGraph; the third waits for a plan that needs it.
  HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DEffectDehaze.cso");
  if (SUCCEEDED(hr)) hr = LoadPixelShaderFromCustomEffectsFolder(context, kMappedShaderGuid, u"D2DEffectDehazeMapped.cso");
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kDehazeFile, __LINE__, "CD2DEffectDehaze::Initialize");
    return hr;
  }
  return S_OK;
}

// Rebuilds whatever the change type, because the amount, size and quality level all shape the
// graph, not just the shader constants.
HRESULT CD2DEffectDehaze::PrepareForRender(D2D1_CHANGE_TYPE) {
  SetGraph(m_graph);
  return S_OK;
}

// Starts from an empty graph and wires it from the source towards the output. Which shader runs
// and which node is the output depend on the plan and on the reference-path switch.
HRESULT CD2DEffectDehaze::SetGraph(ID2D1TransformGraph* graph) {
  if (!graph || !m_context) return E_INVALIDARG;
  m_clarityEffect = nullptr;  // the clear below drops them
  m_clarityNode = nullptr;
  graph->Clear();
  HRESULT hr = S_OK;
  // Reads hr by reference, so each step assigns it before calling this; the caller passes its own
  // line so that the trace points at the step that failed.
  auto fail = [&](int line) {
    TraceGraphEffectFailure(hr, kDehazeFile, line, "CD2DEffectDehaze::SetGraph");
    return hr;
  };
  const float W = m_imageSize.x, H = m_imageSize.y;
  const DehazePlan plan = PlanDehaze(W, H, m_qualityLevel, m_amount);

  // CreateEffect writes straight into the pointer, so the reference from the previous build has to
  // be let go first.
  m_toneMapEffect.Release();
  m_toneMapNode.Release();
  if (FAILED(hr = m_context->CreateEffect(CD2DEffectLocalToneMap::kClassId, &m_toneMapEffect))) return fail(__LINE__);
  m_toneMapEffect->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, plan.toneMapRadius);
  m_toneMapEffect->SetValue(CD2DEffectLocalToneMap::kLuminanceModeProperty, FALSE);
  m_toneMapEffect->SetValue(CD2DEffectLocalToneMap::kMultiscaleLevelsProperty, plan.toneMapLevels);
  if (FAILED(hr = AddEffectNode(m_context, graph, m_toneMapEffect, m_toneMapNode))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectToEffectInput(0, m_toneMapNode, 0))) return fail(__LINE__);

  // The 6 x 6 map. Its taps are separable, so it is shrunk across first (a row of output per row
  // of the source, cut into bands on every worker) and then down, where a scale by one on an axis
  // takes each pixel at weight one; in one pass it would have six rows of output, on one worker.
  // The reference paths keep the one pass.
  CComPtr<ID2D1Effect> shrink, stretch;
  CComPtr<ID2D1TransformNode> shrinkNode, stretchNode;
  // Adds one scaling node and leaves it in shrinkNode. A null input means the effect's own source;
  // otherwise the node is chained behind the given one.
  auto addShrink = [&](D2D1_VECTOR_2F factor, ID2D1TransformNode* input) {
    CComPtr<ID2D1Effect> effect;
    CComPtr<ID2D1TransformNode> node;
    if (FAILED(hr = m_context->CreateEffect(CLSID_D2D1Scale, &effect))) return hr;
    effect->SetValue(D2D1_SCALE_PROP_SCALE, factor);
    // Hard borders continue the edge pixels. Soft ones would blend in transparent black, which
    // would weigh heavily in a map of six pixels a side.
    effect->SetValue(D2D1_SCALE_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
    effect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, D2D1_SCALE_INTERPOLATION_MODE_ANISOTROPIC);
    if (FAILED(hr = AddEffectNode(m_context, graph, effect, node))) return hr;
    hr = input ? graph->ConnectNode(input, node, 0) : graph->ConnectToEffectInput(0, node, 0);
    shrinkNode = node;
    return hr;
  };
  if (OrvaneD2DGetReferencePaths()) {
    if (FAILED(addShrink(D2D1_VECTOR_2F{6.0f / W, 6.0f / H}, nullptr))) return fail(__LINE__);
  } else {
    // For a 3000 x 2000 image the factors are 0.002 across and then 0.003 down, giving 6 x 2000
    // and then 6 x 6.
    if (FAILED(addShrink(D2D1_VECTOR_2F{6.0f / W, 1.0f}, nullptr))) return fail(__LINE__);
    // Holds the first node under its own reference, because the next addShrink call overwrites
    // shrinkNode.
    const CComPtr<ID2D1TransformNode> across = shrinkNode;
    if (FAILED(addShrink(D2D1_VECTOR_2F{1.0f, 6.0f / H}, across))) return fail(__LINE__);
  }
  // The map stretched back to full size: off the reference paths the kernels here and of the
  // clarity stage stretch it themselves (the same sums), without the full-size image.
  const D2D1_VECTOR_2F stretchScale{W / 6.0f, H / 6.0f};
  // Zero marks a map that arrives already stretched; SetShader, PlanClarityInKernel and the
  // rectangle mapping all test for it. For 3000 x 2000 the factors are otherwise 500 and about
  // 333.3.
  m_mapScale = OrvaneD2DGetReferencePaths() ? D2D1_VECTOR_2F{0.0f, 0.0f} : stretchScale;
  if (m_mapScale.x > 0.0f) {
    // The small map itself becomes the third input, and the shader does the stretching.
    stretchNode = shrinkNode;
  } else {
    if (FAILED(hr = m_context->CreateEffect(CLSID_D2D1Scale, &stretch))) return fail(__LINE__);
    stretch->SetValue(D2D1_SCALE_PROP_SCALE, stretchScale);
    stretch->SetValue(D2D1_SCALE_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
    stretch->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, D2D1_SCALE_INTERPOLATION_MODE_LINEAR);
    if (FAILED(hr = AddEffectNode(m_context, graph, stretch, stretchNode))) return fail(__LINE__);
    if (FAILED(hr = graph->ConnectNode(shrinkNode, stretchNode, 0))) return fail(__LINE__);
  }
  // Reads m_mapScale, so it has to come after the choice above, and SetShader reads its result, so
  // it has to come before that.
  PlanClarityInKernel(plan);
  // On a first build there may be no draw info yet; SetDrawInfo then makes the same choice when it
  // arrives.
  if (m_drawInfo && FAILED(hr = SetShader(m_drawInfo))) return fail(__LINE__);

  ID2D1TransformNode* self = Node();
  if (FAILED(hr = graph->AddNode(self))) return fail(__LINE__);
  // The input order is fixed: source 0, tone map 1, map 2. The rectangle mapping below relies on
  // these indices.
  if (FAILED(hr = graph->ConnectToEffectInput(0, self, 0))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectNode(m_toneMapNode, self, 1))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectNode(stretchNode, self, 2))) return fail(__LINE__);

  // With no clarity planned, or with it already done inside the shader, this node gives the final
  // picture.
  if (!plan.clarity || m_clarityInKernel) {
    if (FAILED(hr = graph->SetOutputNode(self))) return fail(__LINE__);
    return S_OK;
  }
  CComPtr<ID2D1Effect> clarity;
  CComPtr<ID2D1TransformNode> clarityNode;
  if (FAILED(hr = m_context->CreateEffect(CD2DEffectDehazeClarity::kClassId, &clarity))) return fail(__LINE__);
  clarity->SetValue(CD2DEffectDehazeClarity::kAmountProperty, plan.clarityAmount);
  clarity->SetValue(CD2DEffectDehazeClarity::kRadiusProperty, plan.clarityRadius);
  clarity->SetValue(CD2DEffectDehazeClarity::kMultiscaleLevelsProperty, plan.clarityLevels);
  // Tells the clarity stage whether to stretch the mask itself; zero means that it gets the
  // full-size one.
  clarity->SetValue(CD2DEffectDehazeClarity::kMaskStretchProperty, m_mapScale);
  if (FAILED(hr = AddEffectNode(m_context, graph, clarity, clarityNode))) return fail(__LINE__);
  m_clarityEffect = clarity;
  m_clarityNode = clarityNode;
  if (FAILED(hr = graph->ConnectNode(self, clarityNode, 0))) return fail(__LINE__);
  // The clarity stage uses the same map as the dehaze, small or stretched, so it is not computed
  // twice.
  if (FAILED(hr = graph->ConnectNode(stretchNode, clarityNode, 1))) return fail(__LINE__);
  if (FAILED(hr = graph->SetOutputNode(clarityNode))) return fail(__LINE__);
  return S_OK;
}

void CD2DEffectDehaze::AllowClarityInKernel(bool allow) { g_clarityInKernel.store(allow); }

void CD2DEffectDehaze::PlanClarityInKernel(const DehazePlan& plan) {
  // Reset first, so that each early return leaves the clarity to the separate effect and no reach
  // from an earlier plan remains.
  m_clarityInKernel = false;
  m_withClarity.clear();
  m_clarityReach = 0;
  if (!g_clarityInKernel.load()) return;
  // The map stretched inside (never on the reference paths) and every level blurring inside.
  if (!plan.clarity || !(m_mapScale.x > 0.0f) || !(m_mapScale.y > 0.0f) || !m_context) return;
  // The radius as the clarity effect takes it (at least 1).
  const std::vector<float> radii = PlanDehazeClarityRadii(AtLeastEffectValue(plan.clarityRadius, 1.0f), plan.clarityLevels);
  // No levels means nothing to fold in, and more than the maximum would run past the fixed
  // constant block.
  if (radii.empty() || radii.size() > static_cast<size_t>(kDehazeWithClarityMaxLevels)) return;
  std::vector<float> constants(kDehazeWithClarityConstants, 0.0f);
  // Four leading values, then three per level: level 0 fills 4 to 6 and level 2 fills 10 to 12.
  // Unused places stay zero.
  constants[0] = m_amount, constants[1] = m_mapScale.x, constants[2] = m_mapScale.y;
  constants[3] = static_cast<float>(radii.size());
  LONG reach = 0;
  for (size_t k = 0; k < radii.size(); ++k) {
    // A quarter of the radius: a radius of 8 gives a deviation of 2.
    const float deviation = radii[k] / 4.0f;
    // One level too wide to blur inside rejects the whole plan, as the levels are not split
    // between shader and effect. The negated test also rejects a NaN.
    if (!(deviation < CD2DEffectDehazeClarity::kBlurInsideBelow)) return;
    // The level's radius as its transform keeps it (at least 1), its amount and its blur.
    constants[4 + 3 * k] = AtLeastEffectValue(radii[k], 1.0f);
    constants[5 + 3 * k] = plan.clarityAmount;
    constants[6 + 3 * k] = deviation;
    // Each level reads around the result of the one before, so the margins add up: reaches of 6
    // and 12 need 18 pixels.
    reach += DehazeClarityBlurReach(deviation);
  }
  RegisterDehazeFusedKernels();
  if (FAILED(LoadPixelShaderFromCustomEffectsFolder(m_context, kWithClarityShaderGuid, u"D2DEffectDehazeWithClarity.cso")))
    return;  // traced there; the levels are drawn by the clarity effect
  // Set only after the shader has loaded, so SetShader never selects a variant that failed to
  // load.
  m_clarityInKernel = true;
  m_withClarity = std::move(constants);
  m_clarityReach = reach;
}

// Picks the variant and uploads constants of the matching size. The fused case is tested first
// because it also has a positive m_mapScale and would otherwise be taken for the mapped one.
HRESULT CD2DEffectDehaze::SetShader(ID2D1DrawInfo* drawInfo) {
  HRESULT hr;
  if (m_clarityInKernel) {
    hr = drawInfo->SetPixelShader(kWithClarityShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
    if (SUCCEEDED(hr))
      hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_withClarity.data()),
                                                  static_cast<UINT32>(m_withClarity.size() * sizeof(float)));
  } else if (m_mapScale.x > 0.0f) {
    const float constants[3] = {m_amount, m_mapScale.x, m_mapScale.y};
    hr = drawInfo->SetPixelShader(kMappedShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
    if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(constants), sizeof(constants));
  } else {
    hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
    if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_amount), sizeof(m_amount));
  }
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDehazeFile, __LINE__, "CD2DEffectDehaze::SetShader");
  return hr;
}

HRESULT CD2DEffectDehaze::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  // Kept so that a later SetGraph can switch the shader or refresh its constants without another
  // SetDrawInfo call.
  m_drawInfo = drawInfo;
  return SetShader(drawInfo);
}

HRESULT CD2DEffectDehaze::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs, UINT32 count) const {
  // The base class fills the inputs first; the cases below only replace those that need more than
  // it asks for.
  const HRESULT hr = CD2DGraphEffectWithTransform::MapOutputRectToInputRects(output, inputs, count);
  // A map stretched here is read whole (36 pixels) by every row.
  if (SUCCEEDED(hr) && m_mapScale.x > 0.0f) inputs[2] = m_mapRect;
  if (SUCCEEDED(hr) && m_clarityInKernel) {
    // The dehaze is made as far around the output as the levels reach, within its extent (that
    // of input 0), as the levels' transforms ask it of the dehaze.
    const LONG r = m_clarityReach;
    // With a reach of 18, an output of 0,0 to 100,100 grows to -18,-18 to 118,118; an extent of
    // 0,0 to 110,200 then cuts it to 0,0 to 110,118.
    D2D1_RECT_L grown{output->left - r, output->top - r, output->right + r, output->bottom + r};
    const D2D1_RECT_L& e = m_inputRect;
    if (e.right > e.left && e.bottom > e.top) {
      grown.left = std::max(grown.left, e.left), grown.top = std::max(grown.top, e.top);
      grown.right = std::min(grown.right, e.right), grown.bottom = std::min(grown.bottom, e.bottom);
      // An output wholly outside the extent comes out inverted: left 150 against right 100. Moving
      // right to 150 makes it empty instead.
      if (grown.right < grown.left) grown.right = grown.left;
      if (grown.bottom < grown.top) grown.bottom = grown.top;
    }
    // The source and the tone map are read at the same pixels, so both need the grown area; the
    // map keeps its own rectangle.
    inputs[0] = inputs[1] = grown;
  }
  return hr;
}

HRESULT CD2DEffectDehaze::MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* opaque, UINT32 count,
                                                    D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) {
  const HRESULT hr = CD2DGraphEffectWithTransform::MapInputRectsToOutputRect(inputs, opaque, count, output, outputOpaque);
  // Remembers the map's extent for MapOutputRectToInputRects, which gets only an output rectangle
  // and could not work it out, so this has to run first.
  if (SUCCEEDED(hr)) m_mapRect = inputs[2];
  return hr;
}
