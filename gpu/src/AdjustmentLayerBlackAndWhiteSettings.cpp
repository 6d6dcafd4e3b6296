#include "AdjustmentLayerBlackAndWhiteSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float BlackAndWhitePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerBlackAndWhiteSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerBlackAndWhiteSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerBlackAndWhiteSettings&>(other);
  return m_nRed == o.m_nRed &&
         m_nGreen == o.m_nGreen &&
         m_nBlue == o.m_nBlue &&
         m_nBrightness == o.m_nBrightness;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerBlackAndWhiteSettings::Clone() const { return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlackAndWhiteSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerBlackAndWhiteSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerBlackAndWhiteSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Red", m_nRed);
  AddXMLChildInt(element, u"Green", m_nGreen);
  AddXMLChildInt(element, u"Blue", m_nBlue);
  AddXMLChildInt(element, u"Brightness", m_nBrightness);
  return element;
}

bool CAdjustmentLayerBlackAndWhiteSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Red", m_nRed, MinRed, MaxRed, DefaultRed) &&
         LoadChildInt(element, u"Green", m_nGreen, MinGreen, MaxGreen, DefaultGreen) &&
         LoadChildInt(element, u"Blue", m_nBlue, MinBlue, MaxBlue, DefaultBlue) &&
         LoadChildInt(element, u"Brightness", m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness);
}

void CAdjustmentLayerBlackAndWhiteSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Red", m_nRed, MinRed, MaxRed, DefaultRed);
  ReadTypedInt(reader, u"Green", m_nGreen, MinGreen, MaxGreen, DefaultGreen);
  ReadTypedInt(reader, u"Blue", m_nBlue, MinBlue, MaxBlue, DefaultBlue);
  ReadTypedInt(reader, u"Brightness", m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness);
}

bool CAdjustmentLayerBlackAndWhiteSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectBlackAndWhite;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, BlackAndWhitePercent(m_nRed)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, BlackAndWhitePercent(m_nGreen)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, BlackAndWhitePercent(m_nBlue)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, BlackAndWhitePercent(m_nBrightness)));  // opacity (4) stays
  return true;
}
