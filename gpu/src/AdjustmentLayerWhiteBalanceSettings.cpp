#include "AdjustmentLayerWhiteBalanceSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

bool CAdjustmentLayerWhiteBalanceSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerWhiteBalanceSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerWhiteBalanceSettings&>(other);
  return m_fTemperatureOffset == o.m_fTemperatureOffset && m_fTintOffset == o.m_fTintOffset;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerWhiteBalanceSettings::Clone() const {
  return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>(*this);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerWhiteBalanceSettings::GetAdjustmentEffect(
    CDirect2DContextWrapper* context, const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerWhiteBalanceSettings::LoadFromString(CString text) {
  return CAdjustmentLayerSettings::LoadFromString(text);
}

CXMLElement* CAdjustmentLayerWhiteBalanceSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildDouble(element, u"TemperatureOffset", m_fTemperatureOffset);
  AddXMLChildDouble(element, u"TintOffset", m_fTintOffset);
  return element;
}

bool CAdjustmentLayerWhiteBalanceSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  return LoadChildFloat(element, u"TemperatureOffset", m_fTemperatureOffset, MinOffset, MaxOffset, DefaultOffset) &&
         LoadChildFloat(element, u"TintOffset", m_fTintOffset, MinOffset, MaxOffset, DefaultOffset);
}

void CAdjustmentLayerWhiteBalanceSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedFloat(reader, u"TemperatureOffset", m_fTemperatureOffset, MinOffset, MaxOffset, DefaultOffset);
  ReadTypedFloat(reader, u"TintOffset", m_fTintOffset, MinOffset, MaxOffset, DefaultOffset);
}

bool CAdjustmentLayerWhiteBalanceSettings::GetEffectSetup(const AdjustmentImageInfo&,
                                                          AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  setup.effect = AdjustmentEffectWhiteBalance;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, m_fTemperatureOffset));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, m_fTintOffset));
  return true;
}
