#include "FilterPropertyPhotoEffect.h"

#include <json/json.h>

CFilterPropertyPhotoEffect::CFilterPropertyPhotoEffect() : CFilterProperty(FilterIdPhotoEffect, std::make_shared<CAdjustmentLayerPhotoEffectSettings>()) {}

void CFilterPropertyPhotoEffect::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerPhotoEffectSettings&>(*m_pSettings);
  object["filterindex"] = static_cast<Json::UInt>(settings.m_nLookIndex);
}

bool CFilterPropertyPhotoEffect::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerPhotoEffectSettings&>(*m_pSettings);
  settings.m_nLookIndex = static_cast<int32_t>(
      ReadJsonUInt(object, "filterindex", CAdjustmentLayerPhotoEffectSettings::MaxLookIndex, CAdjustmentLayerPhotoEffectSettings::DefaultLookIndex, ok));
  return ok;
}

void CFilterPropertyPhotoEffect::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerPhotoEffectSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerPhotoEffectSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerPhotoEffectSettings&>(*m_pSettings);
  target.m_nLookIndex = from.m_nLookIndex;
}
