/*
 * Sharpens a picture by giving a pixel shader both the source and a Gaussian-blurred copy of it.
 * The class is effect and draw transform in one object: Initialize builds the blur and wires both
 * shader inputs, and SetDrawInfo later installs the shader. The property setters write floats into
 * m_block, which PrepareForRender uploads whole as the constant buffer, so the slot order has to
 * match what the shader reads. SetRadius also drives the blur effect directly.
 */
#include "D2DEffectUnsharpMask.h"

#include <new>

#include "D2DSinglePassEffect.h"

const GUID CD2DEffectUnsharpMask::kClassId = {0x6a3c1006, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x06, 0x01}};
const GUID CD2DEffectUnsharpMask::kShaderGuid = {0x6a3c1106, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x06, 0x02}};

namespace {

const WCHAR kEffectUnsharpMaskXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'UnsharpMask'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Sharpens the picture against a blurred copy of it.'/> <Inputs> <Input name = 'Source'/> <Input name = 'Blurred'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Strength' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Strength'/> </Property> <Property name = 'Radius' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Radius'/> </Property> <Property name = 'Threshold' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Threshold'/> </Property> <Property name = 'Detail' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Detail'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectUnsharpMask::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Strength", &CD2DEffectUnsharpMask::SetStrength, &CD2DEffectUnsharpMask::GetStrength},
      {u"Radius", &CD2DEffectUnsharpMask::SetRadius, &CD2DEffectUnsharpMask::GetRadius},
      {u"Threshold", &CD2DEffectUnsharpMask::SetThreshold, &CD2DEffectUnsharpMask::GetThreshold},
      {u"Detail", &CD2DEffectUnsharpMask::SetDetail, &CD2DEffectUnsharpMask::GetDetail},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectUnsharpMaskXml, bindings, 4,
                                           &CD2DEffectUnsharpMask::CreateInstance);
}

HRESULT CD2DEffectUnsharpMask::CreateInstance(IUnknown** effect) {
  if (!effect) return E_POINTER;
  // The non-throwing form turns a failed allocation into E_OUTOFMEMORY, as no exception may cross
  // the COM boundary.
  CD2DEffectUnsharpMask* object = new (std::nothrow) CD2DEffectUnsharpMask();
  if (!object) {
    *effect = nullptr;
    return E_OUTOFMEMORY;
  }
  *effect = static_cast<ID2D1EffectImpl*>(object);
  return S_OK;
}

// Undoes the cast made in CreateInstance. It must go through ID2D1EffectImpl, because the object
// also derives from ID2D1DrawTransform and the wrong base would give a shifted address.
CD2DEffectUnsharpMask* CD2DEffectUnsharpMask::FromUnknown(const IUnknown* effect) {
  return static_cast<CD2DEffectUnsharpMask*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(effect)));
}

HRESULT CD2DEffectUnsharpMask::SetClamped(IUnknown* effect, const BYTE* data, UINT32 size, unsigned slot, float lo,
                                          float hi) {
  // The size must match exactly, so a buffer of another type is refused before the slot changes.
  if (!effect || !data || size != sizeof(float)) return E_INVALIDARG;
  float value;
  // Copied bytewise, since a BYTE pointer carries no promise of float alignment.
  memcpy(&value, data, sizeof(float));
  FromUnknown(effect)->m_block[slot] = ClampEffectValue(value, lo, hi);
  return S_OK;
}

// Works in two steps, as Direct2D getters do: a null buffer or a size of 0 only reports the 4
// bytes needed and succeeds, even for a null effect. A buffer of 1 to 3 bytes fails with the
// insufficient-buffer code, though actual has been filled in by then.
HRESULT CD2DEffectUnsharpMask::GetSlot(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual, unsigned slot) {
  if (actual) *actual = sizeof(float);
  if (data && size != 0) {
    if (size < sizeof(float)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (!effect) return E_INVALIDARG;
    memcpy(data, &FromUnknown(effect)->m_block[slot], sizeof(float));
  }
  return S_OK;
}

HRESULT CD2DEffectUnsharpMask::SetStrength(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetClamped(effect, data, size, kStrengthSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectUnsharpMask::GetStrength(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kStrengthSlot);
}

HRESULT CD2DEffectUnsharpMask::SetRadius(IUnknown* effect, const BYTE* data, UINT32 size) {
  HRESULT hr = SetClamped(effect, data, size, kRadiusSlot, 0.0f, 1000.0f);
  if (FAILED(hr)) return hr;
  // The blur follows the value as given, before the clamping.
  float value;
  // SetClamped has already checked data and size, so this second read needs no test of its own.
  memcpy(&value, data, sizeof(float));
  // The deviation is half the radius: 8 gives 4. For 1200 the slot holds 1000 while the blur gets
  // 600. Before Initialize has made the blur there is nothing to update.
  if (ID2D1Effect* blur = FromUnknown(effect)->m_blurEffect) blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, value * 0.5f);
  return S_OK;
}
HRESULT CD2DEffectUnsharpMask::GetRadius(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kRadiusSlot);
}

HRESULT CD2DEffectUnsharpMask::SetThreshold(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetClamped(effect, data, size, kThresholdSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectUnsharpMask::GetThreshold(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kThresholdSlot);
}

HRESULT CD2DEffectUnsharpMask::SetDetail(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetClamped(effect, data, size, kDetailSlot, 0.0f, 100.0f);
}
HRESULT CD2DEffectUnsharpMask::GetDetail(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kDetailSlot);
}

HRESULT CD2DEffectUnsharpMask::QueryInterface(REFIID riid, void** ppv) {
  return QueryEffectAndTransform(this, this, riid, ppv);
}

// The COM references are dropped while the object is still whole, and the object then deletes
// itself, so no member may be touched after the count reaches zero.
ULONG CD2DEffectUnsharpMask::Release() {
  if (--m_refs > 0) return static_cast<ULONG>(m_refs);
  m_blurNode.Release();
  m_blurEffect.Release();
  m_context.Release();
  m_drawInfo.Release();
  delete this;
  return 0;
}

HRESULT CD2DEffectUnsharpMask::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  if (!context || !graph) return E_INVALIDARG;
  m_context = context;
  const HRESULT loaded = LoadShaderBesideExecutable(context, kShaderGuid, kShaderFile);
  if (loaded == S_FALSE) return S_FALSE;  // no shader file: no blur, no graph

  // CreateEffect writes into the pointer's raw address, so an effect left from an earlier
  // Initialize has to be released first or its reference would be lost.
  m_blurEffect.Release();
  HRESULT hr = context->CreateEffect(CLSID_D2D1GaussianBlur, &m_blurEffect);
  if (FAILED(hr)) return hr;
  // A starting deviation, which holds until SetRadius supplies another.
  m_blurEffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 10.0f);
  m_blurEffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);

  // The cast picks the transform side of the object, because the graph takes nodes and not
  // effects.
  ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
  if (SUCCEEDED(loaded)) {
    m_blurNode.Release();
    hr = context->CreateTransformNodeFromEffect(m_blurEffect, &m_blurNode);
    if (SUCCEEDED(hr)) hr = graph->AddNode(m_blurNode);
    if (SUCCEEDED(hr)) graph->AddNode(self);
  }
  // Both inputs of the draw transform come from the effect's first input, one through the blur.
  graph->ConnectToEffectInput(0, m_blurNode, 0);
  // The three connections are all attempted before any result is looked at, and the earliest
  // failure among them is returned.
  const HRESULT toSource = graph->ConnectToEffectInput(0, self, 0);
  const HRESULT toBlurred = graph->ConnectNode(m_blurNode, self, 1);
  const HRESULT output = graph->SetOutputNode(self);
  if (FAILED(toSource)) return toSource;
  if (FAILED(toBlurred)) return toBlurred;
  return output;
}

HRESULT CD2DEffectUnsharpMask::PrepareForRender(D2D1_CHANGE_TYPE) {
  if (m_context) {
    FLOAT dpiY = 0;
    m_context->GetDpi(&m_dpi, &dpiY);
  }
  if (!m_drawInfo) return E_UNEXPECTED;
  // Sends the whole block each time, so the setters need only store their value. Without a draw
  // info there is nowhere to send it, hence E_UNEXPECTED.
  return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_block), sizeof(m_block));
}

HRESULT CD2DEffectUnsharpMask::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                         UINT32 count) const {
  if (count != 2 || !output || !inputs) return E_INVALIDARG;
  // The shader needs no margin around the output, as the blur node asks for its own wider area of
  // the source.
  inputs[0] = inputs[1] = *output;
  return S_OK;
}

HRESULT CD2DEffectUnsharpMask::MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*, UINT32 count,
                                                         D2D1_RECT_L* output, D2D1_RECT_L* outputOpaque) {
  if (count != 2 || !inputs || !output) return E_INVALIDARG;
  const D2D1_RECT_L& a = inputs[0];
  const D2D1_RECT_L& b = inputs[1];
  // Source and blur must cover the same rectangle, which the hard border mode sees to: a soft
  // border would let the blur grow past the source and be refused here.
  if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return E_INVALIDARG;
  *output = a;
  // Remembered for MapInvalidRect, which is not given the input rectangles.
  m_inputRect = a;
  // An empty rectangle promises no opaque pixels, so Direct2D keeps blending the output.
  if (outputOpaque) *outputOpaque = D2D1_RECT_L{0, 0, 0, 0};
  return S_OK;
}

// Any change to an input invalidates the whole picture, since the blur spreads a changed pixel
// beyond its own place.
HRESULT CD2DEffectUnsharpMask::MapInvalidRect(UINT32, D2D1_RECT_L, D2D1_RECT_L* invalidOutput) const {
  if (!invalidOutput) return E_INVALIDARG;
  *invalidOutput = m_inputRect;
  return S_OK;
}

HRESULT CD2DEffectUnsharpMask::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  HRESULT hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (FAILED(hr)) return hr;
  // Point sampling at a single detail level gives the shader exact texels, so the source and the
  // blur are compared without further softening.
  const D2D1_INPUT_DESCRIPTION description = {D2D1_FILTER_MIN_MAG_MIP_POINT, 1};
  hr = drawInfo->SetInputDescription(0, description);
  if (FAILED(hr)) return hr;
  for (UINT32 i = 0; i < GetInputCount(); ++i) {
    hr = drawInfo->SetInputDescription(i, description);
    if (FAILED(hr)) break;
  }
  return hr;
}
