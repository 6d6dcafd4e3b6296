#include "AdjustmentLayerVignetteSettings.h"

#include <typeinfo>

#include "XMLHelpers.h"

namespace {

float VignettePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

bool CAdjustmentLayerVignetteSettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  if (typeid(other) != typeid(CAdjustmentLayerVignetteSettings) || other.m_nVersionMajor != m_nVersionMajor)
    return false;
  const auto& o = static_cast<const CAdjustmentLayerVignetteSettings&>(other);
  return m_nStrength == o.m_nStrength &&
         m_nDistance == o.m_nDistance &&
         m_nShape == o.m_nShape;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerVignetteSettings::Clone() const { return std::make_shared<CAdjustmentLayerVignetteSettings>(*this); }

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVignetteSettings::GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                       const AdjustmentImageInfo& info) const {
  return BuildEffectChain(context, info);
}

bool CAdjustmentLayerVignetteSettings::LoadFromString(CString text) { return CAdjustmentLayerSettings::LoadFromString(text); }

CXMLElement* CAdjustmentLayerVignetteSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  AddXMLChildInt(element, u"Strength", m_nStrength);
  AddXMLChildInt(element, u"Distance", m_nDistance);
  AddXMLChildInt(element, u"Shape", m_nShape);
  return element;
}

bool CAdjustmentLayerVignetteSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  // Each value in order; a missing one ends the reading.
  return LoadChildInt(element, u"Strength", m_nStrength, MinStrength, MaxStrength, DefaultStrength) &&
         LoadChildInt(element, u"Distance", m_nDistance, MinDistance, MaxDistance, DefaultDistance) &&
         LoadChildInt(element, u"Shape", m_nShape, MinShape, MaxShape, DefaultShape);
}

void CAdjustmentLayerVignetteSettings::LoadValues(const CEITCCXMLParser& reader) {
  ReadTypedInt(reader, u"Strength", m_nStrength, MinStrength, MaxStrength, DefaultStrength);
  ReadTypedInt(reader, u"Distance", m_nDistance, MinDistance, MaxDistance, DefaultDistance);
  ReadTypedInt(reader, u"Shape", m_nShape, MinShape, MaxShape, DefaultShape);
}

bool CAdjustmentLayerVignetteSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectVignette;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, VignettePercent(m_nStrength)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, VignettePercent(m_nDistance)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, VignettePercent(m_nShape)));
  return true;
}
