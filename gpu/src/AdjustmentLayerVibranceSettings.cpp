#include "AdjustmentLayerVibranceSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float VibrancePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerVibranceSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerVibranceSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerVibranceSettings&>(other);
  return m_nHue == o.m_nHue &&
         m_nSaturation == o.m_nSaturation &&
         m_nLightness == o.m_nLightness &&
         m_nVibrance == o.m_nVibrance;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerVibranceSettings::Clone() const { return std::make_shared<CAdjustmentLayerVibranceSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVibranceSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerVibranceSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerVibranceSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Hue", m_nHue);
  AddXMLChildInt(element, u"Saturation", m_nSaturation);
  AddXMLChildInt(element, u"Lightness", m_nLightness);
  AddXMLChildInt(element, u"Vibrance", m_nVibrance);
  return element;
}

bool CAdjustmentLayerVibranceSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Hue", m_nHue, MinHue, MaxHue, DefaultHue) &&
         LoadChildInt(element, u"Saturation", m_nSaturation, MinSaturation, MaxSaturation, DefaultSaturation) &&
         LoadChildInt(element, u"Lightness", m_nLightness, MinLightness, MaxLightness, DefaultLightness) &&
         LoadChildInt(element, u"Vibrance", m_nVibrance, MinVibrance, MaxVibrance, DefaultVibrance);
}

void CAdjustmentLayerVibranceSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Hue", m_nHue, MinHue, MaxHue, DefaultHue);
  ReadTypedInt(reader, u"Saturation", m_nSaturation, MinSaturation, MaxSaturation, DefaultSaturation);
  ReadTypedInt(reader, u"Lightness", m_nLightness, MinLightness, MaxLightness, DefaultLightness);
  ReadTypedInt(reader, u"Vibrance", m_nVibrance, MinVibrance, MaxVibrance, DefaultVibrance);
}

bool CAdjustmentLayerVibranceSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectVibrance;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, VibrancePercent(m_nHue)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, VibrancePercent(m_nSaturation)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, VibrancePercent(m_nLightness)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, VibrancePercent(m_nVibrance)));
  return true;
}
