#include "AdjustmentLayerRGBSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float RGBPercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerRGBSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerRGBSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerRGBSettings&>(other);
  return m_nRed == o.m_nRed &&
         m_nGreen == o.m_nGreen &&
         m_nBlue == o.m_nBlue;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerRGBSettings::Clone() const { return std::make_shared<CAdjustmentLayerRGBSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerRGBSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerRGBSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerRGBSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Red", m_nRed);
  AddXMLChildInt(element, u"Green", m_nGreen);
  AddXMLChildInt(element, u"Blue", m_nBlue);
  return element;
}

bool CAdjustmentLayerRGBSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Red", m_nRed, MinRed, MaxRed, DefaultRed) &&
         LoadChildInt(element, u"Green", m_nGreen, MinGreen, MaxGreen, DefaultGreen) &&
         LoadChildInt(element, u"Blue", m_nBlue, MinBlue, MaxBlue, DefaultBlue);
}

void CAdjustmentLayerRGBSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Red", m_nRed, MinRed, MaxRed, DefaultRed);
  ReadTypedInt(reader, u"Green", m_nGreen, MinGreen, MaxGreen, DefaultGreen);
  ReadTypedInt(reader, u"Blue", m_nBlue, MinBlue, MaxBlue, DefaultBlue);
}

bool CAdjustmentLayerRGBSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectRGB;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, RGBPercent(m_nRed)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, RGBPercent(m_nGreen)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, RGBPercent(m_nBlue)));
  return true;
}
