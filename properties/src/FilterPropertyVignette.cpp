#include "FilterPropertyVignette.h"

#include <json/json.h>

CFilterPropertyVignette::CFilterPropertyVignette() : CFilterProperty(FilterIdVignette, std::make_shared<CAdjustmentLayerVignetteSettings>()) {}

void CFilterPropertyVignette::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerVignetteSettings&>(*m_pSettings);
  object["strength"] = settings.m_nStrength;
  object["distance"] = settings.m_nDistance;
  object["shape"] = settings.m_nShape;
}

bool CFilterPropertyVignette::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerVignetteSettings&>(*m_pSettings);
  settings.m_nStrength = ReadJsonInt(object, "strength", CAdjustmentLayerVignetteSettings::MinStrength, CAdjustmentLayerVignetteSettings::MaxStrength, CAdjustmentLayerVignetteSettings::DefaultStrength, ok);
  settings.m_nDistance = ReadJsonInt(object, "distance", CAdjustmentLayerVignetteSettings::MinDistance, CAdjustmentLayerVignetteSettings::MaxDistance, CAdjustmentLayerVignetteSettings::DefaultDistance, ok);
  settings.m_nShape = ReadJsonInt(object, "shape", CAdjustmentLayerVignetteSettings::MinShape, CAdjustmentLayerVignetteSettings::MaxShape, CAdjustmentLayerVignetteSettings::DefaultShape, ok);
  return ok;
}

void CFilterPropertyVignette::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerVignetteSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerVignetteSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerVignetteSettings&>(*m_pSettings);
  target.m_nStrength = from.m_nStrength;
  target.m_nDistance = from.m_nDistance;
  target.m_nShape = from.m_nShape;
}
