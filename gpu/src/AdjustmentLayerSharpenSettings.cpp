#include "AdjustmentLayerSharpenSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float SharpenPercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerSharpenSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerSharpenSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerSharpenSettings&>(other);
  return m_nStrength == o.m_nStrength &&
         m_nRadius == o.m_nRadius &&
         m_nThreshold == o.m_nThreshold &&
         m_nDetail == o.m_nDetail;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSharpenSettings::Clone() const { return std::make_shared<CAdjustmentLayerSharpenSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSharpenSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerSharpenSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerSharpenSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Strength", m_nStrength);
  AddXMLChildInt(element, u"Radius", m_nRadius);
  AddXMLChildInt(element, u"Threshold", m_nThreshold);
  AddXMLChildInt(element, u"Detail", m_nDetail);
  return element;
}

bool CAdjustmentLayerSharpenSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Strength", m_nStrength, MinStrength, MaxStrength, DefaultStrength) &&
         LoadChildInt(element, u"Radius", m_nRadius, MinRadius, MaxRadius, DefaultRadius) &&
         LoadChildInt(element, u"Threshold", m_nThreshold, MinThreshold, MaxThreshold, DefaultThreshold) &&
         LoadChildInt(element, u"Detail", m_nDetail, MinDetail, MaxDetail, DefaultDetail);
}

void CAdjustmentLayerSharpenSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Strength", m_nStrength, MinStrength, MaxStrength, DefaultStrength);
  ReadTypedInt(reader, u"Radius", m_nRadius, MinRadius, MaxRadius, DefaultRadius);
  ReadTypedInt(reader, u"Threshold", m_nThreshold, MinThreshold, MaxThreshold, DefaultThreshold);
  ReadTypedInt(reader, u"Detail", m_nDetail, MinDetail, MaxDetail, DefaultDetail);
}

bool CAdjustmentLayerSharpenSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  setup.effect = AdjustmentEffectUnsharpMask;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, SharpenPercent(m_nStrength)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, static_cast<float>(m_nRadius) * info.scale));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, SharpenPercent(m_nThreshold)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, static_cast<float>(m_nDetail)));
  return true;
}
