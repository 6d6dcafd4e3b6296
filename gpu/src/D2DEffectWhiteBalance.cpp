/*
 * Corrects colour temperature and tint through a Direct2D effect that is its own single transform
 * and runs a pixel shader. Direct2D creates the object, calls Initialize to load the shader and
 * build the graph, and hands over the draw info. Property setters only store clamped offsets;
 * PrepareForRender turns them into three gains and passes these to the shader. Output pixels
 * depend on the input pixel at the same place, so the rectangle methods pass rectangles through
 * unchanged.
 */
#include "D2DEffectWhiteBalance.h"

#include <new>

#include "D2DSinglePassEffect.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DUtils.h"
#include "ColorTemperatureModel.h"

const GUID CD2DEffectWhiteBalance::kClassId = {0x6a3c1007, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x07, 0x01}};
const GUID CD2DEffectWhiteBalance::kShaderGuid = {0x6a3c1107, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x07, 0x02}};

namespace {

// Both property names must equal those in Register's bindings, which Direct2D looks up by name.
const WCHAR kEffectWhiteBalanceXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'White Balance'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Corrects the colour temperature and tint of the picture.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'TemperatureOffset' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Temperature Offset'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'TintOffset' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Tint Offset'/> <Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

// Traces a failed call with its place; E_NOINTERFACE also calls ShowUnsupportedSystemMessage.
void WhiteBalanceTrace(HRESULT hr, int line, const char* function) {
  TraceD2DError(hr, "D2DEffectWhiteBalance", line, function);
  if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
}

}  // namespace

HRESULT CD2DEffectWhiteBalance::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"TemperatureOffset", &CD2DEffectWhiteBalance::SetTemperatureOffset,
       &CD2DEffectWhiteBalance::GetTemperatureOffset},
      {u"TintOffset", &CD2DEffectWhiteBalance::SetTintOffset, &CD2DEffectWhiteBalance::GetTintOffset},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectWhiteBalanceXml, bindings, 2,
                                           &CD2DEffectWhiteBalance::CreateInstance);
}

// No AddRef follows, so a new object must start with the caller's reference already counted. On
// failure the output is set to null.
HRESULT CD2DEffectWhiteBalance::CreateInstance(IUnknown** effect) {
  if (!effect) return E_POINTER;
  CD2DEffectWhiteBalance* object = new (std::nothrow) CD2DEffectWhiteBalance();
  if (!object) {
    *effect = nullptr;
    return E_OUTOFMEMORY;
  }
  *effect = static_cast<ID2D1EffectImpl*>(object);
  return S_OK;
}

// Goes back through ID2D1EffectImpl, the same base that CreateInstance handed out. The object is
// also a draw transform, so a cast through another base could yield a different address.
CD2DEffectWhiteBalance* CD2DEffectWhiteBalance::FromUnknown(const IUnknown* effect) {
  return static_cast<CD2DEffectWhiteBalance*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(effect)));
}

// Shared by both setters, with a member pointer choosing the field. Only a size of exactly four
// bytes is taken, and memcpy is used because the byte buffer need not be aligned for a float.
HRESULT CD2DEffectWhiteBalance::SetOffset(IUnknown* effect, const BYTE* data, UINT32 size,
                                          float CD2DEffectWhiteBalance::*field) {
  if (!effect || !data || size != sizeof(float)) return E_INVALIDARG;
  float value;
  memcpy(&value, data, sizeof(float));
  FromUnknown(effect)->*field = ClampEffectValue(value, -1.0f, 1.0f);
  return S_OK;
}

// Without a buffer, or with size 0, this only reports the needed size and succeeds, even for a
// null effect. The size is reported before the buffer is checked, so a caller whose buffer was too
// small learns what to allocate.
HRESULT CD2DEffectWhiteBalance::GetOffset(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual,
                                          float CD2DEffectWhiteBalance::*field) {
  if (actual) *actual = sizeof(float);
  if (data && size != 0) {
    if (size < sizeof(float)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (!effect) return E_INVALIDARG;
    memcpy(data, &(FromUnknown(effect)->*field), sizeof(float));
  }
  return S_OK;
}

HRESULT CD2DEffectWhiteBalance::SetTemperatureOffset(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetOffset(effect, data, size, &CD2DEffectWhiteBalance::m_temperatureOffset);
}
HRESULT CD2DEffectWhiteBalance::GetTemperatureOffset(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetOffset(effect, data, size, actual, &CD2DEffectWhiteBalance::m_temperatureOffset);
}
HRESULT CD2DEffectWhiteBalance::SetTintOffset(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetOffset(effect, data, size, &CD2DEffectWhiteBalance::m_tintOffset);
}
HRESULT CD2DEffectWhiteBalance::GetTintOffset(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetOffset(effect, data, size, actual, &CD2DEffectWhiteBalance::m_tintOffset);
}

HRESULT CD2DEffectWhiteBalance::QueryInterface(REFIID riid, void** ppv) {
  return QueryEffectAndTransform(this, this, riid, ppv);
}

// The last reference drops the held interfaces and then the object itself. After the delete no
// member may be read, hence the constant 0.
ULONG CD2DEffectWhiteBalance::Release() {
  if (--m_refs > 0) return static_cast<ULONG>(m_refs);
  m_graph.Release();
  m_context.Release();
  m_drawInfo.Release();
  delete this;
  return 0;
}

// Keeps both interfaces for later calls, then loads the shader under the id that PrepareForRender
// uses. If loading fails, the graph is left without a node and the error goes back to Direct2D.
HRESULT CD2DEffectWhiteBalance::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  if (!context || !graph) return E_INVALIDARG;
  m_context = context;
  m_graph = graph;
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, kShaderFileName);
  if (FAILED(hr)) {
    WhiteBalanceTrace(hr, __LINE__, "CD2DEffectWhiteBalance::Initialize");
    return hr;
  }
  // The object itself becomes the graph's only node, passed as its draw transform side.
  return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
}

// Runs before rendering and needs the draw info from SetDrawInfo, without which it returns
// E_UNEXPECTED. The kind of change is ignored and the gains are computed each time, so new offsets
// reach the shader here.
HRESULT CD2DEffectWhiteBalance::PrepareForRender(D2D1_CHANGE_TYPE) {
  SetGraph(m_graph);  // E_NOTIMPL, not looked at
  if (!m_drawInfo) return E_UNEXPECTED;
  HRESULT hr = m_drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (FAILED(hr)) {
    WhiteBalanceTrace(hr, __LINE__, "CD2DEffectWhiteBalance::PrepareForRender");
    return hr;
  }
  // The gains of the CPU white-balance filter's own computation.
  WhiteBalanceGains(m_temperatureOffset, m_tintOffset, m_gains[0], m_gains[1], m_gains[2]);
  return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_gains), sizeof(m_gains));
}

// One input is expected, and an output area needs just the same area of it.
HRESULT CD2DEffectWhiteBalance::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                          UINT32 count) const {
  if (count != 1 || !output || !inputs) return E_INVALIDARG;
  inputs[0] = *output;
  return S_OK;
}

HRESULT CD2DEffectWhiteBalance::MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*, UINT32 count,
                                                          D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) {
  if (count != 1 || !inputs || !output) return E_INVALIDARG;
  *output = inputs[0];
  // Remembered for MapInvalidRect, which has no other source for the picture's extent.
  m_inputRect = inputs[0];
  // An empty rectangle claims no opaque area, so Direct2D does not rely on any part covering what
  // lies behind.
  if (outputOpaque) *outputOpaque = D2D1_RECT_L{0, 0, 0, 0};
  return S_OK;
}

// Ignores which part changed and reports the whole last input rectangle, which may redraw too much
// but misses nothing within it.
HRESULT CD2DEffectWhiteBalance::MapInvalidRect(UINT32, D2D1_RECT_L, D2D1_RECT_L* invalidOutput) const {
  if (!invalidOutput) return E_INVALIDARG;
  *invalidOutput = m_inputRect;
  return S_OK;
}

// The setting calls in PrepareForRender go through this interface, so it is kept until the next
// call or the final Release.
HRESULT CD2DEffectWhiteBalance::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  m_drawInfo = drawInfo;
  return S_OK;
}
