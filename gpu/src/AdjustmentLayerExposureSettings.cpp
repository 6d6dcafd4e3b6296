#include "AdjustmentLayerExposureSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float ExposurePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerExposureSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerExposureSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerExposureSettings&>(other);
  return m_nBrightness == o.m_nBrightness &&
         m_nContrast == o.m_nContrast;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerExposureSettings::Clone() const { return std::make_shared<CAdjustmentLayerExposureSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerExposureSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerExposureSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerExposureSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Brightness", m_nBrightness);
  AddXMLChildInt(element, u"Contrast", m_nContrast);
  return element;
}

bool CAdjustmentLayerExposureSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Brightness", m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness) &&
         LoadChildInt(element, u"Contrast", m_nContrast, MinContrast, MaxContrast, DefaultContrast);
}

void CAdjustmentLayerExposureSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Brightness", m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness);
  ReadTypedInt(reader, u"Contrast", m_nContrast, MinContrast, MaxContrast, DefaultContrast);
}

bool CAdjustmentLayerExposureSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectExposure;
  // Exposure runs over -2..2: twice the brightness, rounded to float before the percent step.
  const float exposure = static_cast<float>(2.0 * m_nBrightness) * 0.01f;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, exposure));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, ExposurePercent(m_nContrast)));
  return true;
}
