/*
 * Registers a one-input pixelation effect with Direct2D and carries its single float, Width,
 * between the property system and the slot kWidthSlot. Register gives the factory the XML, the
 * accessor table and CreateInstance under kClassId, so it has to succeed before an effect can be
 * created by that id. After that the bound static accessors receive the effect as a plain IUnknown
 * with a raw byte buffer.
 */
#include "D2DEffectPixelate.h"

const GUID CD2DEffectPixelate::kClassId = {0x6a3c2008, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x03, 0x08}};
const GUID CD2DEffectPixelate::kShaderGuid = {0x6a3c2108, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x04, 0x08}};

namespace {

const WCHAR kEffectPixelateXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Coarsens the picture into square blocks.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Width' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Width'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

HRESULT CD2DEffectPixelate::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // Direct2D ties these accessors to the XML property by name, so both spellings must stay equal,
  // and the count of 1 passed below must follow this table.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Width", &CD2DEffectPixelate::SetWidth, &CD2DEffectPixelate::GetWidth},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectPixelateXml, bindings, 1, &CD2DEffectPixelate::CreateInstance);
}

HRESULT CD2DEffectPixelate::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectPixelate::SetWidth(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kWidthSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectPixelate::GetWidth(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kWidthSlot);
}
