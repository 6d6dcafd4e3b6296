/*
 * Builds a local contrast effect that draws its source together with a smoothed copy of it and a
 * tone curve held in a texture. Initialize keeps the context and graph. Before a render,
 * PrepareForRender rebuilds the graph for the current image size, samples the curve from the
 * brightening and darkening values and binds it to the draw info. SetDrawInfo does the same
 * binding when Direct2D supplies a draw info, so the curve and the draw info may arrive in either
 * order.
 */
#include "D2DEffectLCE.h"

#include "D2DEffectLocalToneMap.h"
#include "Direct2DUtils.h"
#include "PhotoEffectMath.h"
#include "PhotoEffectShaderKernels.h"

// Direct2D creates the effect by this ID, while kShaderGuid names the pixel shader: Initialize
// loads it under that GUID and BindCurve selects it by the same one.
const GUID CD2DEffectLCE::kClassId = {0x6a3c1040, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x40, 0x01}};
const GUID CD2DEffectLCE::kShaderGuid = {0x6a3c1140, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x40, 0x02}};

namespace {

const char kLCEFile[] = "D2DEffectLCE";

// Each custom property needs a row of the same name in Register. The ranges repeat the bounds the
// setters pass: 0 to 1 for Brightening and Darkening, -1 to 1 for the equalizer bands. Display
// names count from 1 and property names from 0, so EQ 1 is EqualizerValue0, stored in
// m_equalizer[0].
const WCHAR kEffectLCEXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'LCE'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Local contrast enhancement'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Brightening' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Brightening'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> <Property name = 'Darkening' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Darkening'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'EqualizerValue0' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'EQ 1'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'EqualizerValue1' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'EQ 2'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'EqualizerValue2' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'EQ 3'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'EqualizerValue3' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'EQ 4'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'EqualizerValue4' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'EQ 5'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> </Property> "
    u"<Property name = 'ImageSize' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Image Size'/> <Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> <Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/> </Property> </Effect>";

// A failed read returns before slot is written, so the old value stays in force. The caller gets
// E_INVALIDARG whatever code the read gave.
HRESULT LCESetClamped(float& slot, const BYTE* data, UINT32 size, float lo, float hi) {
  float value;
  if (FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  slot = ClampEffectValue(value, lo, hi);
  return S_OK;
}

}  // namespace

// Release also empties each pointer, so the members' own destructors find nothing left to let go.
// The curve and the smoothing objects, which were made through the context, go before it.
CD2DEffectLCE::~CD2DEffectLCE() {
  m_graph.Release();
  m_curveTexture.Release();
  m_smoothingEffect.Release();
  m_smoothingNode.Release();
  m_context.Release();
  m_drawInfo.Release();
}

HRESULT CD2DEffectLCE::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  RegisterPhotoEffectShaderKernels();
  // SetGraph creates the smoothing effect by class ID, so it has to be registered with the same
  // factory. A failure stops here, before an effect that could not build its graph is registered.
  HRESULT hr = CD2DEffectLocalToneMap::Register(factory);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kLCEFile, __LINE__, "CD2DEffectLCE::Register");
    return hr;
  }
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Brightening", &CD2DEffectLCE::SetBrightening, &CD2DEffectLCE::GetBrightening},
      {u"Darkening", &CD2DEffectLCE::SetDarkening, &CD2DEffectLCE::GetDarkening},
      {u"EqualizerValue0", &CD2DEffectLCE::SetEqualizerValue0, &CD2DEffectLCE::GetEqualizerValue0},
      {u"EqualizerValue1", &CD2DEffectLCE::SetEqualizerValue1, &CD2DEffectLCE::GetEqualizerValue1},
      {u"EqualizerValue2", &CD2DEffectLCE::SetEqualizerValue2, &CD2DEffectLCE::GetEqualizerValue2},
      {u"EqualizerValue3", &CD2DEffectLCE::SetEqualizerValue3, &CD2DEffectLCE::GetEqualizerValue3},
      {u"EqualizerValue4", &CD2DEffectLCE::SetEqualizerValue4, &CD2DEffectLCE::GetEqualizerValue4},
      {u"ImageSize", &CD2DEffectLCE::SetImageSize, &CD2DEffectLCE::GetImageSize},
  };
  // The 8 covers Brightening, Darkening, five equalizer bands and ImageSize: 2 + 5 + 1. It has to
  // follow the table.
  return factory->RegisterEffectFromString(kClassId, kEffectLCEXml, bindings, 8, &CD2DEffectLCE::CreateInstance);
}

HRESULT CD2DEffectLCE::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectLCE::SetBrightening(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? LCESetClamped(FromUnknown(effect)->m_brightening, data, size, 0.0f, 1.0f) : E_INVALIDARG;
}
HRESULT CD2DEffectLCE::GetBrightening(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  // A null effect is written out as 0, while the setter refuses one with E_INVALIDARG.
  return WriteEffectValue(effect ? FromUnknown(effect)->m_brightening : 0.0f, data, size, actual);
}
HRESULT CD2DEffectLCE::SetDarkening(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? LCESetClamped(FromUnknown(effect)->m_darkening, data, size, 0.0f, 1.0f) : E_INVALIDARG;
}
HRESULT CD2DEffectLCE::GetDarkening(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_darkening : 0.0f, data, size, actual);
}
// band indexes m_equalizer directly, so it has to be a valid index; the wrappers below pass 0 to
// 4.
HRESULT CD2DEffectLCE::SetEqualizer(IUnknown* effect, const BYTE* data, UINT32 size, int band) {
  return effect ? LCESetClamped(FromUnknown(effect)->m_equalizer[band], data, size, -1.0f, 1.0f) : E_INVALIDARG;
}
HRESULT CD2DEffectLCE::GetEqualizer(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual, int band) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_equalizer[band] : 0.0f, data, size, actual);
}
// A binding holds a plain function pointer with no room for a band number, so each band has a
// setter and getter of its own that supply it.
HRESULT CD2DEffectLCE::SetEqualizerValue0(IUnknown* e, const BYTE* d, UINT32 s) { return SetEqualizer(e, d, s, 0); }
HRESULT CD2DEffectLCE::SetEqualizerValue1(IUnknown* e, const BYTE* d, UINT32 s) { return SetEqualizer(e, d, s, 1); }
HRESULT CD2DEffectLCE::SetEqualizerValue2(IUnknown* e, const BYTE* d, UINT32 s) { return SetEqualizer(e, d, s, 2); }
HRESULT CD2DEffectLCE::SetEqualizerValue3(IUnknown* e, const BYTE* d, UINT32 s) { return SetEqualizer(e, d, s, 3); }
HRESULT CD2DEffectLCE::SetEqualizerValue4(IUnknown* e, const BYTE* d, UINT32 s) { return SetEqualizer(e, d, s, 4); }
HRESULT CD2DEffectLCE::GetEqualizerValue0(const IUnknown* e, BYTE* d, UINT32 s, UINT32* a) { return GetEqualizer(e, d, s, a, 0); }
HRESULT CD2DEffectLCE::GetEqualizerValue1(const IUnknown* e, BYTE* d, UINT32 s, UINT32* a) { return GetEqualizer(e, d, s, a, 1); }
HRESULT CD2DEffectLCE::GetEqualizerValue2(const IUnknown* e, BYTE* d, UINT32 s, UINT32* a) { return GetEqualizer(e, d, s, a, 2); }
HRESULT CD2DEffectLCE::GetEqualizerValue3(const IUnknown* e, BYTE* d, UINT32 s, UINT32* a) { return GetEqualizer(e, d, s, a, 3); }
HRESULT CD2DEffectLCE::GetEqualizerValue4(const IUnknown* e, BYTE* d, UINT32 s, UINT32* a) { return GetEqualizer(e, d, s, a, 4); }
HRESULT CD2DEffectLCE::SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size) {
  D2D1_VECTOR_2F value;
  // The effect is tested before the read, and value is used only after a read that succeeded, as
  // it starts out uninitialised.
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  // The size is only stored here. It changes the smoothing when SetGraph next computes the radius
  // from it.
  FromUnknown(effect)->m_imageSize = value;
  return S_OK;
}
HRESULT CD2DEffectLCE::GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_imageSize : D2D1_VECTOR_2F{0, 0}, data, size, actual);
}

HRESULT CD2DEffectLCE::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  // Both pointers are kept for later calls: SetGraph refuses to run without the context, and
  // PrepareForRender passes the graph back to SetGraph. No nodes are added at this point.
  m_context = context;
  m_graph = graph;
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DEffectLCE.cso");
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kLCEFile, __LINE__, "CD2DEffectLCE::Initialize");
    return hr;
  }
  return S_OK;
}

HRESULT CD2DEffectLCE::SetGraph(ID2D1TransformGraph* graph) {
  if (!graph || !m_context) return E_INVALIDARG;
  const char* const function = "CD2DEffectLCE::SetGraph";
  // The line is a parameter because __LINE__ written inside the lambda would give the same number
  // for every failing step.
  auto fail = [&](HRESULT hr, int line) {
    TraceGraphEffectFailure(hr, kLCEFile, line, function);
    return hr;
  };
  // This runs again on the same graph for each PrepareForRender, so the nodes of the previous
  // build have to go before new ones are added.
  graph->Clear();
  m_smoothingRadius = LCESmoothingRadius(m_imageSize.x, m_imageSize.y);
  // The address-of operator of CComPtr expects an empty pointer, so the effect from the last build
  // is let go before CreateEffect fills the member. The same holds for the node below.
  m_smoothingEffect.Release();
  HRESULT hr = m_context->CreateEffect(CD2DEffectLocalToneMap::kClassId, &m_smoothingEffect);
  if (FAILED(hr)) return fail(hr, __LINE__);
  m_smoothingEffect->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, m_smoothingRadius);
  m_smoothingNode.Release();
  hr = m_context->CreateTransformNodeFromEffect(m_smoothingEffect, &m_smoothingNode);
  if (FAILED(hr)) return fail(hr, __LINE__);
  // A node has to be in the graph before it can be connected, so each AddNode comes before the
  // connections of that node.
  if (FAILED(hr = graph->AddNode(m_smoothingNode))) return fail(hr, __LINE__);
  if (FAILED(hr = graph->ConnectToEffectInput(0, m_smoothingNode, 0))) return fail(hr, __LINE__);
  CComPtr<ID2D1TransformNode> self(Node());
  if (FAILED(hr = graph->AddNode(self))) return fail(hr, __LINE__);
  // The source feeds two places: input 0 of the smoothing node and input 0 of this transform. The
  // smoothed result then goes to input 1, so the shader can read the original and the smoothed
  // pixel together.
  if (FAILED(hr = graph->ConnectToEffectInput(0, self, 0))) return fail(hr, __LINE__);
  if (FAILED(hr = graph->ConnectNode(m_smoothingNode, self, 1))) return fail(hr, __LINE__);
  if (FAILED(hr = graph->SetOutputNode(self))) return fail(hr, __LINE__);
  return S_OK;
}

HRESULT CD2DEffectLCE::BindCurve(ID2D1DrawInfo* drawInfo) {
  HRESULT hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kLCEFile, __LINE__, "CD2DEffectLCE::PrepareForRender");
    return hr;
  }
  // Having no curve yet is not an error: SetDrawInfo may run before the first PrepareForRender,
  // which binds the curve once it is sampled. Index 2 is the first one after inputs 0 and 1, which
  // SetGraph connects.
  if (m_curveTexture && FAILED(hr = drawInfo->SetResourceTexture(2, m_curveTexture))) {
    TraceGraphEffectFailure(hr, kLCEFile, __LINE__, "CD2DEffectLCE::PrepareForRender");
    return hr;
  }
  return S_OK;
}

HRESULT CD2DEffectLCE::PrepareForRender(D2D1_CHANGE_TYPE) {
  // The rebuild happens whatever the change type is, so a new ImageSize reaches the smoothing
  // radius without being tracked.
  SetGraph(m_graph);
  const float brightening = m_brightening, darkening = m_darkening;
  // The curve depends only on the two values copied above, and it is sampled again on each call,
  // so a changed property needs no flag to mark it. The callback gives the value for one (u, v)
  // position of the table.
  HRESULT hr = SampleLUT2D(
      m_context, kCurveWidth, kCurveHeight,
      [&](float u, float v) { return LCEToneCurve(u, v, brightening, darkening); }, m_curveTexture);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kLCEFile, __LINE__, "CD2DEffectLCE::PrepareForRender");
    return hr;
  }
  // The rebuilt graph hands the transform a new draw info before drawing; the shader and the
  // curve are bound there too.
  return m_drawInfo ? BindCurve(m_drawInfo) : S_OK;
}

HRESULT CD2DEffectLCE::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  // Stored before binding, so PrepareForRender can bind a later curve to this draw info even if
  // the binding here fails.
  m_drawInfo = drawInfo;
  return BindCurve(drawInfo);
}
