/*
 * Registers a one-input Direct2D effect with two float properties, Progress and Left. Each
 * property has a setter and getter pair that differs from the other only in the slot it names, so
 * the values live side by side in the effect instance. Direct2D reaches these functions through
 * the table that Register passes along with the XML.
 */
#include "D2DEffectFold.h"

const GUID CD2DEffectFold::kClassId = {0x6a3c2006, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x06}};
const GUID CD2DEffectFold::kShaderGuid = {0x6a3c2106, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x06}};

namespace {

// Both custom properties need a row of the same name in Register. Left is declared as a float, not
// a bool, and its accessors handle it the same way as Progress.
const WCHAR kEffectFoldXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Shades the picture as it folds away or unfolds.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Left' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Left'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectFold::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectFold::SetProgress, &CD2DEffectFold::GetProgress},
      {u"Left", &CD2DEffectFold::SetLeft, &CD2DEffectFold::GetLeft},
  };
  // The 2 counts the rows in bindings; with a smaller count the Left row would not be bound.
  return factory->RegisterEffectFromString(kClassId, kEffectFoldXml, bindings, 2, &CD2DEffectFold::CreateInstance);
}

HRESULT CD2DEffectFold::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectFold::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectFold::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}

HRESULT CD2DEffectFold::SetLeft(IUnknown* effect, const BYTE* data, UINT32 size) {
  // Left uses the same 0 and 1 bounds as Progress but its own slot, so setting one leaves the
  // other alone.
  return SetSlot(effect, data, size, kLeftSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectFold::GetLeft(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kLeftSlot);
}
