/*
 * Registers a one-input effect that shifts the colour channels and stores a separate float for
 * each of red, green and blue. Register ties the XML properties to static accessors, which forward
 * to SetSlot and GetSlot with the slot index of their channel. A fresh instance starts with its
 * three slots at zero, and the accessors then work on whichever instance Direct2D passes in.
 */
#include "D2DEffectRGB.h"

const GUID CD2DEffectRGB::kClassId = {0x6a3c1000, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x00, 0x01}};
const GUID CD2DEffectRGB::kShaderGuid = {0x6a3c1100, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x00, 0x02}};

namespace {

const WCHAR kEffectRGBXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'RGB'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Shifts the red, green and blue channels.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Red' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Red'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Green' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Green'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Blue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Blue'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> </Effect>";

}  // namespace

CD2DEffectRGB::CD2DEffectRGB() {
  // Zero equals the Default that the XML declares for the three properties, so an instance that no
  // setter has touched agrees with its declaration.
  m_block[kRedSlot] = 0.0f;
  m_block[kGreenSlot] = 0.0f;
  m_block[kBlueSlot] = 0.0f;
}

HRESULT CD2DEffectRGB::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // The order of the rows is free, because Direct2D matches them to the XML by name. A new channel
  // needs its row here, a property of the same name in the XML, and a higher count than the 3
  // passed below.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Red", &CD2DEffectRGB::SetRed, &CD2DEffectRGB::GetRed},
      {u"Green", &CD2DEffectRGB::SetGreen, &CD2DEffectRGB::GetGreen},
      {u"Blue", &CD2DEffectRGB::SetBlue, &CD2DEffectRGB::GetBlue},
  };
  return factory->RegisterEffectFromString(kClassId, kEffectRGBXml, bindings, 3, &CD2DEffectRGB::CreateInstance);
}

HRESULT CD2DEffectRGB::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// The range handed to SetSlot is -1 to 1, the same for the three channels. It is separate from the
// Min and Max written in the XML, so editing one leaves the other as it was.
HRESULT CD2DEffectRGB::SetRed(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kRedSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectRGB::GetRed(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kRedSlot);
}

HRESULT CD2DEffectRGB::SetGreen(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kGreenSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectRGB::GetGreen(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kGreenSlot);
}

HRESULT CD2DEffectRGB::SetBlue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kBlueSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectRGB::GetBlue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kBlueSlot);
}
