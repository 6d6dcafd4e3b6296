/*
 * Registers a one-input effect that wipes the picture away behind a slanted edge, with one float
 * named Progress as its control. Register supplies the XML, the accessor table and the
 * CreateInstance callback under kClassId, and must succeed before the effect can be created by
 * that id. Later property calls arrive at the static accessors, which pass the buffer on together
 * with kProgressSlot.
 */
#include "D2DEffectSkew.h"

const GUID CD2DEffectSkew::kClassId = {0x6a3c200a, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x0a}};
const GUID CD2DEffectSkew::kShaderGuid = {0x6a3c210a, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x0a}};

namespace {

const WCHAR kEffectSkewXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Wipes the picture away behind a slanted edge.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Progress' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Progress'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectSkew::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // The name must be spelled as in the XML, since that is how Direct2D pairs them. A second
  // property would need its own row and a count of 2 below.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", &CD2DEffectSkew::SetProgress, &CD2DEffectSkew::GetProgress},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectSkewXml, bindings, 1, &CD2DEffectSkew::CreateInstance);
}

HRESULT CD2DEffectSkew::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectSkew::SetProgress(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kProgressSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectSkew::GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kProgressSlot);
}
