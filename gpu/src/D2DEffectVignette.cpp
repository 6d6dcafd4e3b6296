#include "D2DEffectVignette.h"

const GUID CD2DEffectVignette::kClassId = {0x6a3c1003, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x01}};
const GUID CD2DEffectVignette::kShaderGuid = {0x6a3c1103, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x02}};

namespace {

const WCHAR kEffectVignetteXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Vignette'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Darkens or lightens the picture towards its edges.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Strength' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Strength'/> </Property> <Property name = 'Distance' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Distance'/> </Property> <Property name = 'Shape' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Shape'/> </Property> </Effect>";

}  // namespace

CD2DEffectVignette::CD2DEffectVignette() {
  m_block[kStrengthSlot] = 0.0f;
  m_block[kDistanceSlot] = 0.0f;
  m_block[kShapeSlot] = 0.0f;
}

HRESULT CD2DEffectVignette::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Strength", &CD2DEffectVignette::SetStrength, &CD2DEffectVignette::GetStrength},
      {u"Distance", &CD2DEffectVignette::SetDistance, &CD2DEffectVignette::GetDistance},
      {u"Shape", &CD2DEffectVignette::SetShape, &CD2DEffectVignette::GetShape},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectVignetteXml, bindings, 3, &CD2DEffectVignette::CreateInstance);
}

HRESULT CD2DEffectVignette::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectVignette::SetStrength(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kStrengthSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVignette::GetStrength(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kStrengthSlot);
}

HRESULT CD2DEffectVignette::SetDistance(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kDistanceSlot, -1.0f, 1.0f, 0.7f, 0.0f);
}
HRESULT CD2DEffectVignette::GetDistance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kDistanceSlot);
}

HRESULT CD2DEffectVignette::SetShape(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kShapeSlot, 0.0f, 2.0f, 1.0f, 0.5f);
}
HRESULT CD2DEffectVignette::GetShape(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kShapeSlot);
}
