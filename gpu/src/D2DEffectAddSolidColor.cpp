/*
 * Registers a Direct2D effect with four float colour properties and supplies the callbacks through
 * which Direct2D reads and writes them. Register ties each property name in the XML to a setter
 * and getter pair, and Direct2D calls CreateInstance when the class id is asked for. The accessors
 * hold no logic of their own: each picks a slot and hands the raw bytes to SetSlot or GetSlot.
 * Register must have succeeded on a factory before the effect can be created there.
 */
#include "D2DEffectAddSolidColor.h"

#include "PhotoEffectShaderKernels.h"

// The key under which the effect is registered and later created, so it has to be unique among the
// registered effects.
const GUID CD2DEffectAddSolidColor::kClassId = {0x6a3c1010, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x10, 0x01}};
const GUID CD2DEffectAddSolidColor::kShaderGuid = {0x6a3c1110, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x10, 0x02}};

namespace {

const WCHAR kEffectAddSolidColorXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Adds a ripple effect that can be animated'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Red' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Frequency'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Green' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Phase'/> <Property name = 'Min' type = 'float' value = '-100.0'/> <Property name = 'Max' type = 'float' value = '100.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Blue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Amplitude'/> <Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Alpha' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Spread'/> <Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

// Rejects a null factory before anything is registered, then sets up the shader kernels ahead of
// the effect that goes with them.
HRESULT CD2DEffectAddSolidColor::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  RegisterPhotoEffectShaderKernels();
  // Direct2D matches these names against the Property elements in the XML, so a rename has to be
  // made in both places.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Red", &CD2DEffectAddSolidColor::SetRed, &CD2DEffectAddSolidColor::GetRed},
      {u"Green", &CD2DEffectAddSolidColor::SetGreen, &CD2DEffectAddSolidColor::GetGreen},
      {u"Blue", &CD2DEffectAddSolidColor::SetBlue, &CD2DEffectAddSolidColor::GetBlue},
      {u"Alpha", &CD2DEffectAddSolidColor::SetAlpha, &CD2DEffectAddSolidColor::GetAlpha},
  };
  // The 4 is the number of bindings above and has to change with the array.
  return factory->RegisterEffectFromString(kClassId, kEffectAddSolidColorXml, bindings, 4,
                                           &CD2DEffectAddSolidColor::CreateInstance);
}

HRESULT CD2DEffectAddSolidColor::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// Static because Direct2D calls it through a plain function pointer, with the instance passed as
// the first argument. The last two arguments are the bounds for the value, 0 to 1.
HRESULT CD2DEffectAddSolidColor::SetRed(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kRedSlot, 0.0f, 1.0f);
}
// The counterpart of SetRed; both must name the same slot, or a client would read back another
// channel's value.
HRESULT CD2DEffectAddSolidColor::GetRed(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kRedSlot);
}
HRESULT CD2DEffectAddSolidColor::SetGreen(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kGreenSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectAddSolidColor::GetGreen(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kGreenSlot);
}
HRESULT CD2DEffectAddSolidColor::SetBlue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kBlueSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectAddSolidColor::GetBlue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kBlueSlot);
}
// Alpha has its own slot and the same 0 to 1 bounds as the colour channels.
HRESULT CD2DEffectAddSolidColor::SetAlpha(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kAlphaSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectAddSolidColor::GetAlpha(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kAlphaSlot);
}
