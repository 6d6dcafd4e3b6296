/*
 * Registers a one-input Direct2D effect with two float properties, Exposure and Contrast. Both
 * live in slots of m_block, which the constructor fills and the accessors reach through SetSlot
 * and GetSlot, each pair sharing one slot index.
 */
#include "D2DEffectExposure.h"

const GUID CD2DEffectExposure::kClassId = {0x6a3c1002, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x02, 0x01}};
const GUID CD2DEffectExposure::kShaderGuid = {0x6a3c1102, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x02, 0x02}};

namespace {

const WCHAR kEffectExposureXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Exposure'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Changes the exposure and contrast of the picture.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Exposure' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Exposure'/> </Property> <Property name = 'Contrast' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Contrast'/> </Property> </Effect>";

}  // namespace

CD2DEffectExposure::CD2DEffectExposure() {
  // The XML below names no defaults, so the starting values come from here: an instance whose
  // properties are not set has 0 in both slots.
  m_block[kExposureSlot] = 0.0f;
  m_block[kContrastSlot] = 0.0f;
}

HRESULT CD2DEffectExposure::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Exposure", &CD2DEffectExposure::SetExposure, &CD2DEffectExposure::GetExposure},
      {u"Contrast", &CD2DEffectExposure::SetContrast, &CD2DEffectExposure::GetContrast},
  };
  // The 2 is the length of bindings, and has to change when a property is added there and in the
  // XML.
  return factory->RegisterEffectFromString(kClassId, kEffectExposureXml, bindings, 2, &CD2DEffectExposure::CreateInstance);
}

HRESULT CD2DEffectExposure::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectExposure::SetExposure(IUnknown* effect, const BYTE* data, UINT32 size) {
  // Exposure is given a range of -2 to 2, symmetric about the starting 0.
  return SetSlot(effect, data, size, kExposureSlot, -2.0f, 2.0f);
}
HRESULT CD2DEffectExposure::GetExposure(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kExposureSlot);
}

HRESULT CD2DEffectExposure::SetContrast(IUnknown* effect, const BYTE* data, UINT32 size) {
  // Contrast has half that range, -1 to 1; its getter has to name the same slot, or it would
  // report exposure.
  return SetSlot(effect, data, size, kContrastSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectExposure::GetContrast(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kContrastSlot);
}
