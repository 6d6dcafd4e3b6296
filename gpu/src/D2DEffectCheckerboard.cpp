/*
 * Registers a Direct2D effect that clears the picture square by square, driven by a single
 * progress value that its callbacks keep in one slot.
 */
#include "D2DEffectCheckerboard.h"

// Has to differ from the class id of every other effect on the same factory, since effects are
// created by this value alone.
const GUID CD2DEffectCheckerboard::kClassId = {0x6a3c2003, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x03}};
const GUID CD2DEffectCheckerboard::kShaderGuid = {0x6a3c2103, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x03}};

namespace {

const WCHAR kEffectCheckerboardXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Clears the picture square by square.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectCheckerboard::Register(ID2D1Factory1* factory) {
  // Returns before the factory is used, so a null one registers nothing.
  if (!factory) return E_INVALIDARG;
  // The XML and this row have to agree on the name Progress for the callbacks to be found.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectCheckerboard::SetProgress, &CD2DEffectCheckerboard::GetProgress},
  };
  // A second property would need another row and a count of 2 here.
  return factory->RegisterEffectFromString(kClassId, kEffectCheckerboardXml, bindings, 1, &CD2DEffectCheckerboard::CreateInstance);
}

HRESULT CD2DEffectCheckerboard::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// Takes a fraction from 0 to 1, not a percentage: three quarters is 0.75.
HRESULT CD2DEffectCheckerboard::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectCheckerboard::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
