/*
 * Registers a one-input effect that opens a circle from the centre of the picture, driven by one
 * float named Progress. Register passes the factory the XML, the accessor table and
 * CreateInstance, and a null factory is turned away before anything else happens. Animating the
 * effect means setting Progress again for each frame, which reaches SetSlot through the bound
 * static setter.
 */
#include "D2DEffectRoundZoom.h"

const GUID CD2DEffectRoundZoom::kClassId = {0x6a3c2009, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x09}};
const GUID CD2DEffectRoundZoom::kShaderGuid = {0x6a3c2109, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x09}};

namespace {

const WCHAR kEffectRoundZoomXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Opens a circle from the centre of the picture.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectRoundZoom::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // The row is matched to the XML by the name Progress, so renaming the property means changing
  // both places; the 1 in the call below is this table's length.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectRoundZoom::SetProgress, &CD2DEffectRoundZoom::GetProgress},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectRoundZoomXml, bindings, 1, &CD2DEffectRoundZoom::CreateInstance);
}

HRESULT CD2DEffectRoundZoom::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectRoundZoom::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectRoundZoom::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
