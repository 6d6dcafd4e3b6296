/*
 * Registers a Direct2D effect that turns a picture grey from weighted channels, with a brightness
 * and an opacity beside the three weights. The constructor fills a block of floats with starting
 * values, and the property callbacks change that block one slot at a time. Register connects the
 * callbacks to the property names in the XML and hands Direct2D the CreateInstance function. The
 * setters differ only in slot and bounds: the weights run from 0 to 1, while brightness and
 * opacity may go down to -1.
 */
#include "D2DEffectBlackAndWhite.h"

// Identifies the effect to the factory; a client that creates the effect has to use the same
// value.
const GUID CD2DEffectBlackAndWhite::kClassId = {0x6a3c1001, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x01, 0x01}};
// Differs from kClassId, so that the shader and the effect are never looked up under the same key.
const GUID CD2DEffectBlackAndWhite::kShaderGuid = {0x6a3c1101, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x01, 0x02}};

namespace {

const WCHAR kEffectBlackAndWhiteXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Ripple'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Stylize'/> <Property name = 'Description' type = 'string' value = 'Turns the picture into shades of grey from weighted channels.'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'Red' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Frequency'/> <Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Green' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Phase'/> <Property name = 'Min' type = 'float' value = '-100.0'/> <Property name = 'Max' type = 'float' value = '100.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Blue' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Amplitude'/> <Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Brightness' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Spread'/> <Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/> </Property> <Property name = 'Opacity' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Opacity'/> </Property> </Effect>";

}  // namespace

// Gives each slot a value, so an instance has a full set of parameters before any setter has run.
CD2DEffectBlackAndWhite::CD2DEffectBlackAndWhite() {
  // The three weights add up to 1 (0.3 + 0.59 + 0.11), so a weighted sum of equal channels keeps
  // its level: 0.5 in all three gives 0.5.
  m_block[kRedSlot] = 0.3f;
  m_block[kGreenSlot] = 0.59f;
  m_block[kBlueSlot] = 0.11f;
  m_block[kBrightnessSlot] = 0.0f;
  // Starts at the lower bound that SetOpacity passes on, outside the usual 0 to 1 range of an
  // opacity.
  m_block[kOpacitySlot] = -1.0f;
}

HRESULT CD2DEffectBlackAndWhite::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  // Static, so the table is built once; the names have to match the XML properties exactly.
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Red", &CD2DEffectBlackAndWhite::SetRed, &CD2DEffectBlackAndWhite::GetRed},
      {u"Green", &CD2DEffectBlackAndWhite::SetGreen, &CD2DEffectBlackAndWhite::GetGreen},
      {u"Blue", &CD2DEffectBlackAndWhite::SetBlue, &CD2DEffectBlackAndWhite::GetBlue},
      {u"Brightness", &CD2DEffectBlackAndWhite::SetBrightness, &CD2DEffectBlackAndWhite::GetBrightness},
      {u"Opacity", &CD2DEffectBlackAndWhite::SetOpacity, &CD2DEffectBlackAndWhite::GetOpacity},
  };
  // The count of 5 has to follow the number of rows in bindings.
  return factory->RegisterEffectFromString(kClassId, kEffectBlackAndWhiteXml, bindings, 5, &CD2DEffectBlackAndWhite::CreateInstance);
}

HRESULT CD2DEffectBlackAndWhite::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

// Each weight is bounded separately from 0 to 1; nothing here makes the three add up to 1 after a
// change.
HRESULT CD2DEffectBlackAndWhite::SetRed(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kRedSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectBlackAndWhite::GetRed(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kRedSlot);
}

HRESULT CD2DEffectBlackAndWhite::SetGreen(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kGreenSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectBlackAndWhite::GetGreen(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kGreenSlot);
}

HRESULT CD2DEffectBlackAndWhite::SetBlue(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kBlueSlot, 0.0f, 1.0f);
}
HRESULT CD2DEffectBlackAndWhite::GetBlue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kBlueSlot);
}

// Brightness is signed, with 0 as the constructor's starting value in the middle of the range.
HRESULT CD2DEffectBlackAndWhite::SetBrightness(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kBrightnessSlot, -1.0f, 1.0f);
}
HRESULT CD2DEffectBlackAndWhite::GetBrightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kBrightnessSlot);
}

// The lower bound has to stay at -1, or a client could no longer set the constructor's starting
// value again.
HRESULT CD2DEffectBlackAndWhite::SetOpacity(IUnknown* effect, const BYTE* data, UINT32 size) {
  return SetSlot(effect, data, size, kOpacitySlot, -1.0f, 1.0f);
}
// Reads the stored slot as it is, so a starting value of -1 is reported as -1.
HRESULT CD2DEffectBlackAndWhite::GetOpacity(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return GetSlot(effect, data, size, actual, kOpacitySlot);
}
