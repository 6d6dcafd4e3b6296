/*
 * Registers a one-input Direct2D effect with a single float property, Progress, and passes reads
 * and writes of it to a slot in the effect instance. Register hands the factory the XML, the
 * bindings and CreateInstance together; Direct2D calls the other functions through those pointers.
 */
#include "D2DEffectFade.h"

const GUID CD2DEffectFade::kClassId = {0x6a3c2005, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x05}};
const GUID CD2DEffectFade::kShaderGuid = {0x6a3c2105, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x05}};

namespace {

// The name and type given for Progress have to agree with the row in Register, because Direct2D
// pairs the two by name.
const WCHAR kEffectFadeXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Fades the picture out.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectFade::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectFade::SetProgress, &CD2DEffectFade::GetProgress},
  };
  // The 1 is the number of rows in bindings, so it has to grow with the table.
  return factory->RegisterEffectFromString(kClassId, kEffectFadeXml, bindings, 1, &CD2DEffectFade::CreateInstance);
}

HRESULT CD2DEffectFade::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectFade::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectFade::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  // Reads the same slot that SetProgress writes; the two have to stay paired.
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
