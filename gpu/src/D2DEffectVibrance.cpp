#include "D2DEffectVibrance.h"

const GUID CD2DEffectVibrance::kClassId = {0x6a3c1004, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x01}};
const GUID CD2DEffectVibrance::kShaderGuid = {0x6a3c1104, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x02}};

namespace {

const WCHAR kEffectVibranceXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Changes hue, saturation, lightness and vibrance.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Hue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Hue'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Saturation' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Saturation'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Lightness' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Lightness'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> <Property name = 'Vibrance' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Vibrance'/> <Property name = 'Min' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

CD2DEffectVibrance::CD2DEffectVibrance() {
  m_block[kHueSlot] = 0.0f;
  m_block[kSaturationSlot] = 0.0f;
  m_block[kLightnessSlot] = 0.0f;
  m_block[kVibranceSlot] = 0.0f;
}

HRESULT CD2DEffectVibrance::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Hue", &CD2DEffectVibrance::SetHue, &CD2DEffectVibrance::GetHue},
      {u"Saturation", &CD2DEffectVibrance::SetSaturation, &CD2DEffectVibrance::GetSaturation},
      {u"Lightness", &CD2DEffectVibrance::SetLightness, &CD2DEffectVibrance::GetLightness},
      {u"Vibrance", &CD2DEffectVibrance::SetVibrance, &CD2DEffectVibrance::GetVibrance},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectVibranceXml, bindings, 4, &CD2DEffectVibrance::CreateInstance);
}

HRESULT CD2DEffectVibrance::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectVibrance::SetHue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kHueSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetHue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kHueSlot);
}

HRESULT CD2DEffectVibrance::SetSaturation(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kSaturationSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetSaturation(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kSaturationSlot);
}

HRESULT CD2DEffectVibrance::SetLightness(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kLightnessSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetLightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kLightnessSlot);
}

HRESULT CD2DEffectVibrance::SetVibrance(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kVibranceSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectVibrance::GetVibrance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kVibranceSlot);
}
