#include "FilterPropertyBlur.h"

#include <json/json.h>

CFilterPropertyBlur::CFilterPropertyBlur() : CFilterProperty(FilterIdBlur, std::make_shared<CAdjustmentLayerBlurSettings>()) {}

void CFilterPropertyBlur::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerBlurSettings&>(*m_pSettings);
  object["radius"] = settings.m_nRadius;
  object["angle"] = settings.m_nAngle;
  object["blurtype"] = settings.m_nBlurType;
}

bool CFilterPropertyBlur::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerBlurSettings&>(*m_pSettings);
  settings.m_nRadius = ReadJsonInt(object, "radius", CAdjustmentLayerBlurSettings::MinRadius, CAdjustmentLayerBlurSettings::MaxRadius, CAdjustmentLayerBlurSettings::DefaultRadius, ok);
  settings.m_nAngle = ReadJsonInt(object, "angle", CAdjustmentLayerBlurSettings::MinAngle, CAdjustmentLayerBlurSettings::MaxAngle, CAdjustmentLayerBlurSettings::DefaultAngle, ok);
  settings.m_nBlurType = ReadJsonInt(object, "blurtype", CAdjustmentLayerBlurSettings::MinBlurType, CAdjustmentLayerBlurSettings::MaxBlurType, CAdjustmentLayerBlurSettings::DefaultBlurType, ok);
  return ok;
}

void CFilterPropertyBlur::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerBlurSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerBlurSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerBlurSettings&>(*m_pSettings);
  target.m_nRadius = from.m_nRadius;
  target.m_nAngle = from.m_nAngle;
  target.m_nBlurType = from.m_nBlurType;
}
