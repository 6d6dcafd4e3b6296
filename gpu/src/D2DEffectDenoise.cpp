/*
 * Builds a three-level denoising pyramid as a Direct2D transform graph. SetGraph picks the
 * transform by quality level, and BuildPyramid scales the source down twice, denoises the coarsest
 * image, then works back up: the change made by denoising a coarser level is carried into the next
 * finer image, which is denoised in turn. The wiring has two forms, one with a combined rebuild
 * transform and one, for the reference paths, with separate scale and composite nodes. Setters
 * only store values, so m_context, the image size and the strengths have to be in place before the
 * graph is built.
 */
#include "D2DEffectDenoise.h"

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include "D2DTransformDenoiseNLM.h"
#include "D2DTransformDenoiseRebuild.h"
#include "D2DTransformDenoiseSWA.h"
#include "PhotoEffectMath.h"

const GUID CD2DEffectDenoise::kClassId = {0x6a3c1050, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x50, 0x01}};

namespace {

const char kDenoiseFile[] = "D2DEffectDenoise";

const WCHAR kEffectDenoiseXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Denoise'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Removes digital sensor noise from a photo'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> "
    u"<Property name = 'LumaAmount' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Luma Amount'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.5'/> </Property> "
    u"<Property name = 'ColorAmount' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Color Amount'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.5'/> </Property> "
    u"<Property name = 'ImageSize' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Image Size'/> <Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> <Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/> </Property> "
    u"<Property name = 'Scale' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Scale'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'QualityLevel' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Quality Level'/> <Property name = 'Min' type = 'uint32' value = '0'/> <Property name = 'Max' type = 'uint32' value = '1'/> <Property name = 'Default' type = 'uint32' value = '1'/> </Property> </Effect>";

// Shared by the float setters. The slot is written only after a good read, so bad data leaves the
// old value; a value outside 0 to 1 is pulled to the nearer end, 1.5 becoming 1.
HRESULT DenoiseSetClamped(float& slot, const BYTE* data, UINT32 size) {
  float value;
  if (FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  slot = ClampEffectValue(value, 0.0f, 1.0f);
  return S_OK;
}

}  // namespace

CD2DEffectDenoise::~CD2DEffectDenoise() {
  // The context is released last, after the graph that was built with it.
  m_graph.Release();
  m_context.Release();
}

HRESULT CD2DEffectDenoise::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"LumaAmount", &CD2DEffectDenoise::SetLumaAmount, &CD2DEffectDenoise::GetLumaAmount},
      {u"ColorAmount", &CD2DEffectDenoise::SetColorAmount, &CD2DEffectDenoise::GetColorAmount},
      {u"ImageSize", &CD2DEffectDenoise::SetImageSize, &CD2DEffectDenoise::GetImageSize},
      {u"Scale", &CD2DEffectDenoise::SetScale, &CD2DEffectDenoise::GetScale},
      {u"QualityLevel", &CD2DEffectDenoise::SetQualityLevel, &CD2DEffectDenoise::GetQualityLevel},
  };
  // The 5 is the length of bindings and has to change with it.
  const HRESULT hr =
      factory->RegisterEffectFromString(kClassId, kEffectDenoiseXml, bindings, 5, &CD2DEffectDenoise::CreateInstance);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseFile, __LINE__, "CD2DEffectDenoise::Register");
  return hr;
}

HRESULT CD2DEffectDenoise::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectDenoise::SetLumaAmount(IUnknown* effect, const BYTE* data, UINT32 size) {
  // The conditional matters: the member reference is formed only once effect is known not to be
  // null.
  return effect ? DenoiseSetClamped(FromUnknown(effect)->m_lumaAmount, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectDenoise::GetLumaAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_lumaAmount : 0.0f, data, size, actual);
}
HRESULT CD2DEffectDenoise::SetColorAmount(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? DenoiseSetClamped(FromUnknown(effect)->m_colorAmount, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectDenoise::GetColorAmount(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_colorAmount : 0.0f, data, size, actual);
}
HRESULT CD2DEffectDenoise::SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size) {
  D2D1_VECTOR_2F value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  // No range is checked here; a size that cannot give three levels is turned down later, when
  // PlanDenoise fails in BuildPyramid.
  FromUnknown(effect)->m_imageSize = value;
  return S_OK;
}
HRESULT CD2DEffectDenoise::GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_imageSize : D2D1_VECTOR_2F{0, 0}, data, size, actual);
}
HRESULT CD2DEffectDenoise::SetScale(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? DenoiseSetClamped(FromUnknown(effect)->m_scale, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectDenoise::GetScale(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_scale : 0.0f, data, size, actual);
}
HRESULT CD2DEffectDenoise::SetQualityLevel(IUnknown* effect, const BYTE* data, UINT32 size) {
  uint32_t value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  // Stored as given: SetGraph sends 1 to the NLM transform and every other value to SWA.
  FromUnknown(effect)->m_qualityLevel = value;
  return S_OK;
}
HRESULT CD2DEffectDenoise::GetQualityLevel(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_qualityLevel : 0u, data, size, actual);
}

HRESULT CD2DEffectDenoise::SetGraph(ID2D1TransformGraph* graph) {
  return m_qualityLevel == 1 ? SetGraphNLM(graph) : SetGraphSWA(graph);
}

HRESULT CD2DEffectDenoise::SetGraphNLM(ID2D1TransformGraph* graph) {
  // The flag given to the plan has to agree with the transform type, since the strengths are
  // planned for one or the other.
  return BuildPyramid<CD2DTransformDenoiseNLM>(graph, true, "CD2DEffectDenoise::SetGraphNLM");
}

HRESULT CD2DEffectDenoise::SetGraphSWA(ID2D1TransformGraph* graph) {
  return BuildPyramid<CD2DTransformDenoiseSWA>(graph, false, "CD2DEffectDenoise::SetGraphSWA");
}

// Defined in this source file, so its instances come from the two callers above; a caller
// elsewhere would need an explicit instantiation here. The function name serves only the trace.
template <class Level>
HRESULT CD2DEffectDenoise::BuildPyramid(ID2D1TransformGraph* graph, bool nlm, const char* function) {
  if (!graph || !m_context) return E_INVALIDARG;
  graph->Clear();
  HRESULT hr = S_OK;
  // The lambdas below also write their result to this hr, so the trace gets the real error, while
  // the line is that of the step in the build sequence, not the line inside the lambda.
  auto fail = [&](int line) {
    TraceGraphEffectFailure(hr, kDenoiseFile, line, function);
    return hr;
  };
  DenoisePlan plan;
  // A size with an empty level would give the scales no factor: nothing is built.
  if (!PlanDenoise(m_imageSize.x, m_imageSize.y, m_lumaAmount, m_colorAmount, m_scale, nlm, plan)) {
    hr = E_INVALIDARG;
    return fail(__LINE__);
  }
  // The scale factors come from the ImageSize property, not from the input itself, so it has to
  // match the source for the levels to come out at their planned sizes. If W is 1000 and W1 is
  // 500, the way down scales by 0.5 and the way up by 2.
  const float W = m_imageSize.x, H = m_imageSize.y;
  const float W1 = static_cast<float>(plan.width[1]), H1 = static_cast<float>(plan.height[1]);
  const float W2 = static_cast<float>(plan.width[2]), H2 = static_cast<float>(plan.height[2]);

  // Each node is made, added and wired to its inputs (null: the effect's input 0).
  auto scale = [&](float fx, float fy, ID2D1TransformNode* input, CComPtr<ID2D1TransformNode>& node) {
    CComPtr<ID2D1Effect> effect;
    if (FAILED(hr = m_context->CreateEffect(CLSID_D2D1Scale, &effect))) return hr;
    if (FAILED(hr = effect->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{fx, fy}))) return hr;
    // A hard border keeps transparent black out of the edge pixels, which would otherwise show up
    // as false detail along the border.
    if (FAILED(hr = effect->SetValue(D2D1_SCALE_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD))) return hr;
    if (FAILED(hr = AddEffectNode(m_context, graph, effect, node))) return hr;
    hr = input ? graph->ConnectNode(input, node, 0) : graph->ConnectToEffectInput(0, node, 0);
    return hr;
  };
  // Input 0 is weighted by the second coefficient and input 1 by the third; the first weights
  // their product and the fourth is added. Swapping the two inputs would therefore flip the sign
  // of the detail.
  auto composite = [&](const D2D1_VECTOR_4F& coefficients, ID2D1TransformNode* destination, ID2D1TransformNode* source,
                       CComPtr<ID2D1TransformNode>& node) {
    CComPtr<ID2D1Effect> effect;
    if (FAILED(hr = m_context->CreateEffect(CLSID_D2D1ArithmeticComposite, &effect))) return hr;
    if (FAILED(hr = effect->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, coefficients))) return hr;
    if (FAILED(hr = AddEffectNode(m_context, graph, effect, node))) return hr;
    if (FAILED(hr = graph->ConnectNode(destination, node, 0))) return hr;
    hr = source ? graph->ConnectNode(source, node, 1) : graph->ConnectToEffectInput(0, node, 1);
    return hr;
  };
  auto level = [&](float luma, ID2D1TransformNode* input, CComPtr<ID2D1TransformNode>& node) {
    CComPtr<Level> transform(new (std::nothrow) Level(m_context));
    if (!transform) return hr = E_OUTOFMEMORY;
    transform->SetLumaStrength(luma);
    // Luma strength differs by level, while the colour strength is one value for the whole
    // pyramid.
    transform->SetColorStrength(plan.colorStrength);
    transform->SetFactorA(1.0f);
    transform->SetFactorB(1.0f);
    node = static_cast<ID2D1TransformNode*>(transform.p);
    if (FAILED(hr = graph->AddNode(node))) return hr;
    return hr = graph->ConnectNode(input, node, 0);
  };
  // The rebuild of a level in one pass: the coarser level's two images scaled up and both
  // composites summed row by row, instead of four nodes that each write an image of the level's
  // size (not on the reference paths, which keep the Scale and ArithmeticComposite nodes).
  auto rebuildLevel = [&](float fx, float fy, ID2D1TransformNode* image, ID2D1TransformNode* denoised,
                          ID2D1TransformNode* before, CComPtr<ID2D1TransformNode>& node) {
    CComPtr<CD2DTransformDenoiseRebuild> transform(new (std::nothrow) CD2DTransformDenoiseRebuild(m_context));
    if (!transform) return hr = E_OUTOFMEMORY;
    // A failure here ends the build; there is no fall back to the separate nodes.
    if (FAILED(hr = transform->Loaded())) return hr;
    transform->SetScale(fx, fy);
    node = static_cast<ID2D1TransformNode*>(transform.p);
    if (FAILED(hr = graph->AddNode(node))) return hr;
    // Input order is fixed: the level's own image, the coarser level after denoising, then the
    // same coarser level before it.
    hr = image ? graph->ConnectNode(image, node, 0) : graph->ConnectToEffectInput(0, node, 0);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = graph->ConnectNode(denoised, node, 1))) return hr;
    return hr = graph->ConnectNode(before, node, 2);
  };
  // detail stores half the difference plus 0.5, so a range of -1 to 1 fits into 0 to 1; rebuild
  // doubles it and takes the 1 off again. With a fine pixel of 0.6 and a scaled-up coarse one of
  // 0.5, detail is 0.55; if denoising made the coarse one 0.48, rebuild gives 0.48 + 1.1 - 1 =
  // 0.58, the fine pixel moved by the same -0.02.
  const D2D1_VECTOR_4F detail{0.0f, -0.5f, 0.5f, 0.5f}, rebuild{0.0f, 1.0f, 2.0f, -1.0f};
  // The digit in d, r and t is the pyramid level, 0 being full size: d is scaled down, r is
  // rebuilt, t is denoised. The u images are scaled up to the next finer level.
  CComPtr<ID2D1TransformNode> d1, u1, detail0, d2, u2, detail1, t2, u3, r1, t1, u4, r0, t0;
  if (FAILED(scale(W1 / W, H1 / H, nullptr, d1))) return fail(__LINE__);
  if (FAILED(scale(W2 / W1, H2 / H1, d1, d2))) return fail(__LINE__);
  // The coarsest level has nothing below it to rebuild from, so it is denoised directly; the finer
  // ones have to wait for its result.
  if (FAILED(level(plan.lumaStrength[2], d2, t2))) return fail(__LINE__);
  if (!OrvaneD2DGetReferencePaths()) {
    // Adds to d1 what denoising changed in d2. The whole graph takes 7 nodes this way, against 13
    // on the reference paths.
    if (FAILED(rebuildLevel(W1 / W2, H1 / H2, d1, t2, d2, r1))) return fail(__LINE__);
    if (FAILED(level(plan.lumaStrength[1], r1, t1))) return fail(__LINE__);
    if (FAILED(rebuildLevel(W / W1, H / H1, nullptr, t1, d1, r0))) return fail(__LINE__);
    if (FAILED(level(plan.lumaStrength[0], r0, t0))) return fail(__LINE__);
    if (FAILED(hr = graph->SetOutputNode(t0))) return fail(__LINE__);
    return S_OK;
  }
  if (FAILED(scale(W / W1, H / H1, d1, u1))) return fail(__LINE__);
  // Null stands for the source itself, so detail0 is what the source has beyond the scaled-up d1.
  if (FAILED(composite(detail, u1, nullptr, detail0))) return fail(__LINE__);
  if (FAILED(scale(W1 / W2, H1 / H2, d2, u2))) return fail(__LINE__);
  if (FAILED(composite(detail, u2, d1, detail1))) return fail(__LINE__);
  // Scaled by the same factors as d2 above, so that where denoising changed nothing the two cancel
  // and r1 equals d1.
  if (FAILED(scale(W1 / W2, H1 / H2, t2, u3))) return fail(__LINE__);
  if (FAILED(composite(rebuild, u3, detail1, r1))) return fail(__LINE__);
  if (FAILED(level(plan.lumaStrength[1], r1, t1))) return fail(__LINE__);
  if (FAILED(scale(W / W1, H / H1, t1, u4))) return fail(__LINE__);
  if (FAILED(composite(rebuild, u4, detail0, r0))) return fail(__LINE__);
  if (FAILED(level(plan.lumaStrength[0], r0, t0))) return fail(__LINE__);
  if (FAILED(hr = graph->SetOutputNode(t0))) return fail(__LINE__);
  return S_OK;
}
