/*
 * Smooths and brightens skin tones by feeding a pixel shader the source picture, a blurred version
 * of it and a lookup texture computed from Smoothing and Glow. Initialize loads the shaders and
 * keeps the context and graph, and PrepareForRender then rebuilds the graph through SetGraph from
 * the current property values. The graph takes one of two shapes: this transform smooths the blur
 * itself, or a separate CD2DTransformHybridSmooth does so first. m_smoothedRadius records the
 * choice, and SetShader and MapOutputRectToInputRects both follow it.
 */
#include "D2DEffectSkinTune.h"

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <cmath>
#include <vector>

#include "D2DTransformHybridSmooth.h"
#include "Direct2DUtils.h"
#include "PhotoEffectMath.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DEffectSkinTune::kClassId = {0x6a3c1080, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x80, 0x01}};
const GUID CD2DEffectSkinTune::kShaderGuid = {0x6a3c1180, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x80, 0x02}};
// Names the shader variant that also does the smoothing; kShaderGuid expects a second input that
// has already been smoothed.
const GUID CD2DEffectSkinTune::kSmoothedShaderGuid = {
    0x6a3c1181, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x80, 0x03}};

namespace {

const char kSkinTuneFile[] = "D2DEffectSkinTune";

const WCHAR kEffectSkinTuneXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Skin Tune'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Makes skintones smoother and brighter'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> "
    u"<Property name = 'Smoothing' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Smoothing'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> "
    u"<Property name = 'Glow' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Glow'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> "
    u"<Property name = 'Radius' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Radius'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.01'/> </Property> "
    u"<Property name = 'ImageSize' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Image Size'/> <Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> <Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/> </Property> </Effect>";

// Shared by the three float properties. The slot is written only after the buffer has been read,
// so a rejected buffer leaves the old value in place.
HRESULT SkinTuneSetClamped(float& slot, const BYTE* data, UINT32 size) {
  float value;
  if (FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  slot = ClampEffectValue(value, 0.0f, 1.0f);
  return S_OK;
}

}  // namespace

CD2DEffectSkinTune::~CD2DEffectSkinTune() {
  m_graph.Release();
  m_blur.Release();
  m_lookupTexture.Release();
  m_context.Release();
  m_drawInfo.Release();
}

HRESULT CD2DEffectSkinTune::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // Runs before the factory call, so the kernels are in place by the time an effect can be
  // created.
  RegisterPhotoEffectShaderKernels();
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Smoothing", &CD2DEffectSkinTune::SetSmoothing, &CD2DEffectSkinTune::GetSmoothing},
      {u"Glow", &CD2DEffectSkinTune::SetGlow, &CD2DEffectSkinTune::GetGlow},
      {u"Radius", &CD2DEffectSkinTune::SetRadius, &CD2DEffectSkinTune::GetRadius},
      {u"ImageSize", &CD2DEffectSkinTune::SetImageSize, &CD2DEffectSkinTune::GetImageSize},
  };
  const HRESULT hr =
      factory->RegisterEffectFromString(kClassId, kEffectSkinTuneXml, bindings, 4, &CD2DEffectSkinTune::CreateInstance);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kSkinTuneFile, __LINE__, "CD2DEffectSkinTune::Register");
  return hr;
}

HRESULT CD2DEffectSkinTune::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectSkinTune::SetSmoothing(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? SkinTuneSetClamped(FromUnknown(effect)->m_smoothing, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectSkinTune::GetSmoothing(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  // A null effect is reported as 0 and not as an error, and the other getters here do likewise.
  return WriteEffectValue(effect ? FromUnknown(effect)->m_smoothing : 0.0f, data, size, actual);
}
HRESULT CD2DEffectSkinTune::SetGlow(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? SkinTuneSetClamped(FromUnknown(effect)->m_glow, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectSkinTune::GetGlow(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_glow : 0.0f, data, size, actual);
}
HRESULT CD2DEffectSkinTune::SetRadius(IUnknown* effect, const BYTE* data, UINT32 size) {
  return effect ? SkinTuneSetClamped(FromUnknown(effect)->m_radius, data, size) : E_INVALIDARG;
}
HRESULT CD2DEffectSkinTune::GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_radius : 0.0f, data, size, actual);
}
HRESULT CD2DEffectSkinTune::SetImageSize(IUnknown* effect, const BYTE* data, UINT32 size) {
  D2D1_VECTOR_2F value;
  if (!effect || FAILED(ReadEffectValue(data, size, value))) return E_INVALIDARG;
  // Stored as given, without the clamping that the float properties get. The size takes effect at
  // the next SetGraph, where it goes into the blur radius together with m_radius.
  FromUnknown(effect)->m_imageSize = value;
  return S_OK;
}
HRESULT CD2DEffectSkinTune::GetImageSize(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_imageSize : D2D1_VECTOR_2F{0, 0}, data, size, actual);
}

HRESULT CD2DEffectSkinTune::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  // Both pointers are kept because PrepareForRender rebuilds the graph long after this call has
  // returned.
  m_context = context;
  m_graph = graph;
  // A missing file yields S_FALSE, which FAILED does not catch, so it leaves no trace entry and
  // the caller sees it as the return value.
  const HRESULT hr = LoadShaderBesideExecutable(context, kShaderGuid, u"D2DCustomEffects\\D2DEffectSkinTune.cso");
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kSkinTuneFile, __LINE__, "CD2DEffectSkinTune::Initialize");
  // Without its own shader the smoothing keeps a transform of its own (SetGraph).
  m_smoothedShader = hr == S_OK &&
                     SUCCEEDED(LoadShaderBesideExecutable(context, kSmoothedShaderGuid,
                                                          u"D2DCustomEffects\\D2DEffectSkinTuneSmoothed.cso"));
  return hr;  // S_FALSE: no shader file
}

HRESULT CD2DEffectSkinTune::PrepareForRender(D2D1_CHANGE_TYPE) {
  // Properties may have changed since the last frame, and they decide the blur deviation and the
  // graph's shape, so the graph is wired again here.
  SetGraph(m_graph);
  return S_OK;
}

// Wires source to blur, and then source and blur into this transform, with a separate smoothing
// node between them when the transform cannot smooth by itself. The old graph is cleared first, so
// a failure partway leaves an incomplete one.
HRESULT CD2DEffectSkinTune::SetGraph(ID2D1TransformGraph* graph) {
  if (!graph || !m_context) return E_INVALIDARG;
  graph->Clear();
  HRESULT hr = S_OK;
  // Captures hr by reference, so it returns the code that the failing condition has just assigned.
  // The line comes in as an argument because __LINE__ inside the lambda would name the lambda and
  // not the step that failed.
  auto fail = [&](int line) {
    TraceGraphEffectFailure(hr, kSkinTuneFile, line, "CD2DEffectSkinTune::SetGraph");
    return hr;
  };
  const float r = SkinTuneBlurRadius(m_imageSize.x, m_imageSize.y, m_radius);
  // The blur effect is created once and reused by later rebuilds; only its values and its node are
  // renewed.
  if (!m_blur && FAILED(hr = m_context->CreateEffect(CLSID_D2D1GaussianBlur, &m_blur))) return fail(__LINE__);
  if (FAILED(hr = m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, r))) return fail(__LINE__);
  // The hard border keeps the blurred image the same size as the source, so the two inputs cover
  // the same area.
  if (FAILED(hr = m_blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD))) return fail(__LINE__);
  CComPtr<ID2D1TransformNode> blurNode;
  if (FAILED(hr = AddEffectNode(m_context, graph, m_blur, blurNode))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectToEffectInput(0, blurNode, 0))) return fail(__LINE__);

  // Off the reference paths this transform smooths the blur itself, for the pixels it draws.
  m_smoothedRadius = m_smoothedShader && !OrvaneD2DGetReferencePaths() ? AtLeastEffectValue(4.0f * r, 1.0f) : 0.0f;
  // A draw info kept from an earlier pass may still hold the other shader or an old radius, so
  // both are set again once m_smoothedRadius is known.
  if (m_drawInfo && FAILED(hr = SetShader(m_drawInfo))) return fail(__LINE__);
  ID2D1TransformNode* self = Node();
  if (m_smoothedRadius > 0.0f) {
    if (FAILED(hr = graph->AddNode(self))) return fail(__LINE__);
    if (FAILED(hr = graph->ConnectToEffectInput(0, self, 0))) return fail(__LINE__);
    if (FAILED(hr = graph->ConnectNode(blurNode, self, 1))) return fail(__LINE__);
    if (FAILED(hr = graph->SetOutputNode(self))) return fail(__LINE__);
    return S_OK;
  }

  // This path uses the same reach of 4r, but a node of its own reads the source and the blur and
  // delivers the smoothed picture.
  CComPtr<CD2DTransformHybridSmooth> smooth(new (std::nothrow) CD2DTransformHybridSmooth(m_context));
  if (!smooth) {
    hr = E_OUTOFMEMORY;
    return fail(__LINE__);
  }
  smooth->SetLuminanceMode(0);
  smooth->SetRadius(4.0f * r);
  ID2D1TransformNode* smoothNode = smooth;
  if (FAILED(hr = graph->AddNode(smoothNode))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectToEffectInput(0, smoothNode, 0))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectNode(blurNode, smoothNode, 1))) return fail(__LINE__);

  if (FAILED(hr = graph->AddNode(self))) return fail(__LINE__);
  if (FAILED(hr = graph->ConnectToEffectInput(0, self, 0))) return fail(__LINE__);
  // Input 1 is now the smoothed picture and not the raw blur, which is what kShaderGuid works on.
  if (FAILED(hr = graph->ConnectNode(smoothNode, self, 1))) return fail(__LINE__);
  if (FAILED(hr = graph->SetOutputNode(self))) return fail(__LINE__);
  return S_OK;
}

HRESULT CD2DEffectSkinTune::SetShader(ID2D1DrawInfo* drawInfo) {
  HRESULT hr;
  if (m_smoothedRadius > 0.0f) {
    hr = drawInfo->SetPixelShader(kSmoothedShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
    // The radius is the whole constant buffer, a single float. The other shader is given none.
    if (SUCCEEDED(hr))
      hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_smoothedRadius), sizeof(float));
  } else {
    hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  }
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kSkinTuneFile, __LINE__, "CD2DEffectSkinTune::SetShader");
  return hr;
}

HRESULT CD2DEffectSkinTune::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  HRESULT hr = SetShader(drawInfo);
  if (SUCCEEDED(hr)) hr = UpdateLUTResourceTexture();
  // Inputs 0 and 1 take the first two texture slots, so the lookup table goes into slot 2.
  if (SUCCEEDED(hr) && m_lookupTexture) hr = drawInfo->SetResourceTexture(2, m_lookupTexture);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kSkinTuneFile, __LINE__, "CD2DEffectSkinTune::SetDrawInfo");
    return hr;
  }
  // Kept only once the steps above have succeeded; SetGraph uses it to switch shaders later.
  m_drawInfo = drawInfo;
  return S_OK;
}

HRESULT CD2DEffectSkinTune::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const {
  const HRESULT hr = CD2DGraphEffectWithTransform::MapOutputRectToInputRects(output, inputs, count);
  // The smoothing reads the blur up to its radius around each pixel.
  if (SUCCEEDED(hr) && m_smoothedRadius > 0.0f) {
    // Rounded up so that a fractional radius still has its outermost pixels. A radius of 6.4 gives
    // a reach of 7, and an output spanning 100 to 200 then asks for 93 to 207 of the blur. The
    // source in input 0 keeps the rectangle from the base class.
    const LONG reach = static_cast<LONG>(std::ceil(m_smoothedRadius));
    inputs[1] = D2D1_RECT_L{output->left - reach, output->top - reach, output->right + reach, output->bottom + reach};
  }
  return hr;
}

HRESULT CD2DEffectSkinTune::UpdateLUTResourceTexture() {
  // Four floats per texel at 256 by 16 texels make 16384 floats. The two sizes must match those
  // passed to the texture call below, which reads from this buffer.
  std::vector<float> texels(256 * 16 * 4);
  ComputeSkinTuneLUT(m_smoothing, m_glow, texels.data());
  const HRESULT hr = CreateOrUpdateResourceTextureLUT2D4(m_context, 256, 16, texels.data(), m_lookupTexture);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kSkinTuneFile, __LINE__, "CD2DEffectSkinTune::UpdateLUTResourceTexture");
  return hr;
}
