/*
 * Registers a one-input Direct2D effect driven by a single float, Progress. The accessors hold no
 * state of their own: both go to kProgressSlot through SetSlot and GetSlot, so what is set is read
 * back from the same place.
 */
#include "D2DEffectDepositUp.h"

const GUID CD2DEffectDepositUp::kClassId = {0x6a3c2004, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x04}};
const GUID CD2DEffectDepositUp::kShaderGuid = {0x6a3c2104, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x04}};

namespace {

// The property name has to match the binding in Register, or the accessors are not tied to it.
const WCHAR kEffectDepositUpXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Lays the next picture down from the bottom up.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectDepositUp::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectDepositUp::SetProgress, &CD2DEffectDepositUp::GetProgress},
  };
  // The 1 is the length of bindings; the factory's result goes back to the caller untraced.
  return factory->RegisterEffectFromString(kClassId, kEffectDepositUpXml, bindings, 1, &CD2DEffectDepositUp::CreateInstance);
}

HRESULT CD2DEffectDepositUp::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectDepositUp::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  // The last two arguments are the slot's range, so progress runs from 0 to 1.
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectDepositUp::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
