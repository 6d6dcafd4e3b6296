/*
 * Registers a one-input Direct2D effect whose only custom property is the float Progress. The
 * factory receives the description, the accessor table and the creation function in one call, and
 * from then on Direct2D creates instances and moves property values through them.
 */
#include "D2DEffectInsert.h"

const GUID CD2DEffectInsert::kClassId = {0x6a3c2007, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x07}};
const GUID CD2DEffectInsert::kShaderGuid = {0x6a3c2107, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x07}};

namespace {

// Renaming Progress here means renaming it in the Register table too, since a binding is matched
// to its property by name.
const WCHAR kEffectInsertXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Inserts the next picture from the top-left corner.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectInsert::Register(ID2D1Factory1* factory) {
  // A null factory is refused before the call through it below.
  if (!factory) return E_INVALIDARG;
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectInsert::SetProgress, &CD2DEffectInsert::GetProgress},
  };
  // The count of 1 matches the single row above and has to change when a row is added.
  return factory->RegisterEffectFromString(kClassId, kEffectInsertXml, bindings, 1, &CD2DEffectInsert::CreateInstance);
}

HRESULT CD2DEffectInsert::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectInsert::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectInsert::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  // Names the slot used in SetProgress, so a read gives back what was stored there.
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
