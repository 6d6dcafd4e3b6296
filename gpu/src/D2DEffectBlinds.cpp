/*
 * Registers a Direct2D effect that clears the picture in horizontal slats, driven by a single
 * progress value that its callbacks keep in one slot.
 */
#include "D2DEffectBlinds.h"

// Registration and creation both go by this id, so it must not be shared with another effect.
const GUID CD2DEffectBlinds::kClassId = {0x6a3c2002, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x02}};
const GUID CD2DEffectBlinds::kShaderGuid = {0x6a3c2102, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x02}};

namespace {

const WCHAR kEffectBlindsXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Clears the picture in horizontal slats.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectBlinds::Register(ID2D1Factory1* factory) {
  // Fails early, as the factory is dereferenced below.
  if (!factory) return E_INVALIDARG;
  // The one row links the XML property Progress to its callbacks; the name must be the same in
  // both.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectBlinds::SetProgress, &CD2DEffectBlinds::GetProgress},
  };
  // The 1 is the number of rows in bindings.
  return factory->RegisterEffectFromString(kClassId, kEffectBlindsXml, bindings, 1, &CD2DEffectBlinds::CreateInstance);
}

HRESULT CD2DEffectBlinds::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// Progress is a fraction from 0 to 1, so a client running a transition passes elapsed time over
// duration: 0.5 s of 2 s is 0.25.
HRESULT CD2DEffectBlinds::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectBlinds::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
