#include "AdjustmentLayerBlurSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

bool CAdjustmentLayerBlurSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerBlurSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerBlurSettings&>(other);
  return m_nRadius == o.m_nRadius &&
         m_nAngle == o.m_nAngle &&
         m_nBlurType == o.m_nBlurType;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerBlurSettings::Clone() const { return std::make_shared<CAdjustmentLayerBlurSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlurSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerBlurSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerBlurSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Radius", m_nRadius);
  AddXMLChildInt(element, u"Angle", m_nAngle);
  AddXMLChildInt(element, u"blurType", m_nBlurType);
  return element;
}

bool CAdjustmentLayerBlurSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Radius", m_nRadius, MinRadius, MaxRadius, DefaultRadius) &&
         LoadChildInt(element, u"Angle", m_nAngle, MinAngle, MaxAngle, DefaultAngle) &&
         LoadChildInt(element, u"blurType", m_nBlurType, MinBlurType, MaxBlurType, DefaultBlurType);
}

void CAdjustmentLayerBlurSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Radius", m_nRadius, MinRadius, MaxRadius, DefaultRadius);
  ReadTypedInt(reader, u"Angle", m_nAngle, MinAngle, MaxAngle, DefaultAngle);
  ReadTypedInt(reader, u"BlurType", m_nBlurType, MinBlurType, MaxBlurType, DefaultBlurType);
}

bool CAdjustmentLayerBlurSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  // Built-in blurs with hard borders; another blur type gives a chain without a node.
  const float deviation = static_cast<float>(m_nRadius) * info.scale;
  if (m_nBlurType == 0) {
    setup.effect = AdjustmentEffectGaussianBlur;
    setup.properties.push_back(AdjustmentEffectProperty::Float(0, deviation));
    setup.properties.push_back(AdjustmentEffectProperty::UInt32(2, BorderModeHard));
  } else if (m_nBlurType == 1) {
    setup.effect = AdjustmentEffectDirectionalBlur;
    setup.properties.push_back(AdjustmentEffectProperty::Float(0, deviation));
    setup.properties.push_back(AdjustmentEffectProperty::Float(1, static_cast<float>(m_nAngle)));
    setup.properties.push_back(AdjustmentEffectProperty::UInt32(3, BorderModeHard));
  } else {
    setup.effect = AdjustmentEffectNone;
  }
  return true;
}
