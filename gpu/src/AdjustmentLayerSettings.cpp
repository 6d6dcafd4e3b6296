/*
 * Shared base of the adjustment settings: it builds Direct2D effect chains and provides the XML
 * and range helpers. To build a chain, GetEffectSetup() first names an effect class and its
 * properties as raw bytes; BuildEffectChain() then registers the class if it is a custom one,
 * creates the effect, sets the properties and wraps it as a single node. Loading runs either
 * through Load() on an element or through LoadFromString() and LoadValues(), and the helpers
 * replace values out of range by a fallback.
 */
#include "AdjustmentLayerSettings.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "AdjustmentLayerEffect.h"
#include "D2DEffectBlackAndWhite.h"
#include "D2DEffectLCE.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectExposure.h"
#include "D2DEffectRGB.h"
#include "D2DEffectUnsharpMask.h"
#include "D2DEffectVibrance.h"
#include "D2DEffectWhiteBalance.h"
#include "D2DEffectVignette.h"
#include "Direct2DContextWrapper.h"
#include "XMLHelpers.h"

// The value is kept as its raw bytes, so that properties of different types fit in one list and
// can go to ID2D1Effect::SetValue() unchanged.
AdjustmentEffectProperty AdjustmentEffectProperty::Float(uint32_t index, float value) {
  AdjustmentEffectProperty property;
  property.index = index;
  property.bytes.resize(sizeof value);
  std::memcpy(property.bytes.data(), &value, sizeof value);
  return property;
}

AdjustmentEffectProperty AdjustmentEffectProperty::UInt32(uint32_t index, uint32_t value) {
  AdjustmentEffectProperty property;
  property.index = index;
  property.bytes.resize(sizeof value);
  std::memcpy(property.bytes.data(), &value, sizeof value);
  return property;
}

// The two floats lie one after the other without a gap, as in a D2D1_VECTOR_2F; AsFloat(1) reads y
// back from offset 4.
AdjustmentEffectProperty AdjustmentEffectProperty::Vector2(uint32_t index, float x, float y) {
  AdjustmentEffectProperty property;
  property.index = index;
  property.bytes.resize(2 * sizeof(float));
  std::memcpy(property.bytes.data(), &x, sizeof x);
  std::memcpy(property.bytes.data() + sizeof x, &y, sizeof y);
  return property;
}

// A component that is negative or not wholly inside the stored bytes gives 0. A single float has 4
// bytes, so component 1 would need bytes 4 to 7 and yields 0.
float AdjustmentEffectProperty::AsFloat(int component) const {
  float value = 0.0f;
  const size_t offset = static_cast<size_t>(component) * sizeof value;
  if (component >= 0 && offset + sizeof value <= bytes.size())
    std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Unlike AsFloat(), this asks for exactly four bytes, so a two-float property gives 0.
uint32_t AdjustmentEffectProperty::AsUInt32() const {
  uint32_t value = 0;
  if (bytes.size() == sizeof value)
    std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// --- base class ---

bool CAdjustmentLayerSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  // The minor version takes no part in the comparison.
  return m_nVersionMajor == other.m_nVersionMajor;
}

// Copies only the base part, whatever the object's real class is.
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSettings::Clone() const {
  return std::make_shared<CAdjustmentLayerSettings>(*this);
}

// Kind 0 has no effect, and the null it gives is skipped by ConnectEffectChains().
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSettings::GetAdjustmentEffect(
    CDirect2DContextWrapper* context, const AdjustmentImageInfo& info) const {
  if (GetKind() == 0)
    return nullptr;
  return BuildEffectChain(context, info);
}

namespace {

// Links an effect class to the id it is created under and the function that registers it. A custom
// effect without a row in the table below gets no chain.
struct AdjustmentCustomEffect {
  AdjustmentEffectClass effect;
  const GUID* classId;
  HRESULT (*registerClass)(ID2D1Factory1* factory);
};

// The custom effect classes the kinds' chains are made of.
const AdjustmentCustomEffect kAdjustmentCustomEffects[] = {
    {AdjustmentEffectRGB, &CD2DEffectRGB::kClassId, &CD2DEffectRGB::Register},
    {AdjustmentEffectBlackAndWhite, &CD2DEffectBlackAndWhite::kClassId, &CD2DEffectBlackAndWhite::Register},
    {AdjustmentEffectExposure, &CD2DEffectExposure::kClassId, &CD2DEffectExposure::Register},
    {AdjustmentEffectVignette, &CD2DEffectVignette::kClassId, &CD2DEffectVignette::Register},
    {AdjustmentEffectVibrance, &CD2DEffectVibrance::kClassId, &CD2DEffectVibrance::Register},
    {AdjustmentEffectPhotoEffect, &CD2DEffectPhotoEffect::kClassId, &CD2DEffectPhotoEffect::Register},
    {AdjustmentEffectLCE, &CD2DEffectLCE::kClassId, &CD2DEffectLCE::Register},
    {AdjustmentEffectUnsharpMask, &CD2DEffectUnsharpMask::kClassId, &CD2DEffectUnsharpMask::Register},
    {AdjustmentEffectWhiteBalance, &CD2DEffectWhiteBalance::kClassId, &CD2DEffectWhiteBalance::Register},
};

// The unknown type tells Direct2D to skip its type check, so the number of bytes has to match the
// property's real size.
void SetAdjustmentProperties(ID2D1Effect* effect, const AdjustmentEffectSetup& setup) {
  // The results are not looked at: the effects' setters clamp what they take.
  for (const AdjustmentEffectProperty& p : setup.properties)
    effect->SetValue(p.index, D2D1_PROPERTY_TYPE_UNKNOWN, p.bytes.data(), static_cast<UINT32>(p.bytes.size()));
}

// Input 0 is where ConnectEffectChains() will attach the preceding effect or the source.
std::shared_ptr<CAdjustmentLayerEffectChain> AppendAdjustmentNode(std::shared_ptr<CAdjustmentLayerEffectChain> chain,
                                                                  ID2D1Effect* effect) {
  auto node = CAdjustmentLayerEffect::Make();
  node->effect = effect;
  node->inputIndex = 0;
  chain->nodes.push_back(node);
  return chain;
}

}  // namespace

// Null means that no chain could be made, while an empty chain is a valid result that changes
// nothing. Custom effects give null on any failure; the built-in blurs give an empty chain.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSettings::BuildEffectChain(
    CDirect2DContextWrapper* context, const AdjustmentImageInfo& info) const {
  AdjustmentEffectSetup setup;
  // The context is tested first, so without one the setup is not even computed.
  if (context == nullptr || !GetEffectSetup(info, setup))
    return nullptr;
  // Both come with a reference of their own, dropped when the build ends.
  CComPtr<ID2D1DeviceContext> deviceContext;
  deviceContext.Attach(context->GetDeviceContext());
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(context->GetFactory());
  if (deviceContext == nullptr)
    return nullptr;

  // The built-in blurs need no registration; their chain is made first and returned even when
  // the effect cannot be made.
  if (setup.effect == AdjustmentEffectNone || setup.effect == AdjustmentEffectGaussianBlur ||
      setup.effect == AdjustmentEffectDirectionalBlur) {
    auto chain = CAdjustmentLayerEffectChain::Make();
    if (setup.effect == AdjustmentEffectNone)
      return chain;
    CComPtr<ID2D1Effect> effect;
    const GUID& clsid =
        setup.effect == AdjustmentEffectGaussianBlur ? CLSID_D2D1GaussianBlur : CLSID_D2D1DirectionalBlur;
    if (FAILED(deviceContext->CreateEffect(clsid, &effect)) || !effect)
      return chain;
    SetAdjustmentProperties(effect, setup);
    return AppendAdjustmentNode(chain, effect);
  }

  // Stays null when no row matches, which ends the build below.
  const AdjustmentCustomEffect* custom = nullptr;
  for (const AdjustmentCustomEffect& c : kAdjustmentCustomEffects)
    if (c.effect == setup.effect)
      custom = &c;
  if (custom == nullptr || factory == nullptr)
    return nullptr;
  // S_FALSE counts as a failure too.
  if (custom->registerClass(factory) != S_OK)
    return nullptr;
  CComPtr<ID2D1Effect> effect;
  const HRESULT hr = deviceContext->CreateEffect(*custom->classId, &effect);
  if (FAILED(hr) || !effect) {
    // Only exposure reports a failed creation; the other custom effects just return null.
    if (setup.effect == AdjustmentEffectExposure) {
      TraceD2DError(hr, "AdjustmentLayerExposureSettings", __LINE__,
                    "CAdjustmentLayerExposureSettings::GetAdjustmentEffect");
      if (hr == E_NOINTERFACE)
        ShowUnsupportedSystemMessage();
    }
    return nullptr;
  }
  SetAdjustmentProperties(effect, setup);
  return AppendAdjustmentNode(CAdjustmentLayerEffectChain::Make(), effect);
}

// Text that does not parse leaves the settings untouched, because values are read only after
// Parse() has succeeded.
bool CAdjustmentLayerSettings::LoadFromString(CString text) {
  CEITCCXMLParser reader;
  if (!reader.Parse(text.GetString()))
    return false;
  LoadValues(reader);
  return true;
}

CXMLElement* CAdjustmentLayerSettings::Save(CXMLElement* parent) const {
  return SaveElement(parent);
}

bool CAdjustmentLayerSettings::Load(const CXMLElement* element) {
  return CheckElement(element);
}

void CAdjustmentLayerSettings::LoadValues(const CEITCCXMLParser&) {}

// The base class describes no effect: the setup is cleared and false makes BuildEffectChain()
// return null.
bool CAdjustmentLayerSettings::GetEffectSetup(const AdjustmentImageInfo&, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  return false;
}

CXMLElement* CAdjustmentLayerSettings::SaveElement(CXMLElement* parent) const {
  if (parent == nullptr)
    return nullptr;
  CXMLElement* element = AddXMLChild(parent, GetElementName());
  SetXMLVersion(element, 1, 0);  // always written as version 1
  return element;
}

// The version numbers are stored even when the check fails, so a failed load can still change what
// IsEqual() compares.
bool CAdjustmentLayerSettings::CheckElement(const CXMLElement* element) {
  UINT major = 0, minor = 0;
  const bool ok = CheckXMLVersion(element, GetElementName(), 1, major, minor);
  m_nVersionMajor = static_cast<int32_t>(major);
  m_nVersionMinor = static_cast<int32_t>(minor);
  return ok;
}

// A value out of range is replaced, not clamped: with limits -100..100 and fallback 0, 150 gives 0
// and not 100. The limits themselves are accepted.
int32_t CAdjustmentLayerSettings::Ranged(int64_t value, int32_t min, int32_t max, int32_t fallback) {
  return value < min || value > max ? fallback : static_cast<int32_t>(value);
}

float CAdjustmentLayerSettings::Ranged(double value, float min, float max, float fallback) {
  // NaN has to be caught here, since both comparisons below are false for it and it would pass as
  // in range.
  if (!std::isfinite(value))
    return fallback;
  // Comparing after narrowing lets a value through that only misses a limit by double precision:
  // 1.00000001 with a maximum of 1 becomes 1.0f and is kept.
  const float narrow = static_cast<float>(value);
  return narrow < min || narrow > max ? fallback : narrow;
}

// Returns false and leaves value alone when the child or its text is missing. Text that is no
// number reads as 0, which then goes through the range check, and 4294967297 gives the fallback
// where 32 bits would have wrapped to 1.
bool CAdjustmentLayerSettings::LoadChildInt(const CXMLElement* element, LPCWSTR name, int32_t& value, int32_t min,
                                            int32_t max, int32_t fallback) {
  const CXMLElement* child = element != nullptr ? element->FindChild(name) : nullptr;
  if (child == nullptr || child->GetText() == nullptr)
    return false;
  // Read wide so that a number beyond int32 counts as out of range rather than wrapping.
  value = Ranged(_wtoi64(child->GetText()), min, max, fallback);
  return true;
}

// False means the child could not be read and value is unchanged; a number out of range still
// counts as success and gives the fallback.
bool CAdjustmentLayerSettings::LoadChildFloat(const CXMLElement* element, LPCWSTR name, float& value, float min,
                                              float max, float fallback) {
  double wide = 0.0;
  if (element == nullptr || !element->GetChildDouble(name, wide))
    return false;
  value = Ranged(wide, min, max, fallback);
  return true;
}

// An id that cannot be read keeps the present value, whereas one out of range sets the fallback.
void CAdjustmentLayerSettings::ReadTypedInt(const CEITCCXMLParser& reader, LPCWSTR id, int32_t& value, int32_t min,
                                            int32_t max, int32_t fallback) {
  int32_t read = 0;
  if (CEITCCXMLParser::ReadInt(&reader, id, read))
    value = Ranged(read, min, max, fallback);
}

void CAdjustmentLayerSettings::ReadTypedFloat(const CEITCCXMLParser& reader, LPCWSTR id, float& value, float min,
                                              float max, float fallback) {
  // Read as double so that Ranged() can test for values that are not finite before narrowing.
  double read = 0.0;
  if (CEITCCXMLParser::ReadFloat(&reader, id, read))
    value = Ranged(read, min, max, fallback);
}
