#include "FilterPropertyExposure.h"

#include <json/json.h>

CFilterPropertyExposure::CFilterPropertyExposure() : CFilterProperty(FilterIdExposure, std::make_shared<CAdjustmentLayerExposureSettings>()) {}

void CFilterPropertyExposure::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerExposureSettings&>(*m_pSettings);
  object["brightness"] = settings.m_nBrightness;
  object["contrast"] = settings.m_nContrast;
}

bool CFilterPropertyExposure::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerExposureSettings&>(*m_pSettings);
  settings.m_nBrightness = ReadJsonInt(object, "brightness", CAdjustmentLayerExposureSettings::MinBrightness, CAdjustmentLayerExposureSettings::MaxBrightness, CAdjustmentLayerExposureSettings::DefaultBrightness, ok);
  settings.m_nContrast = ReadJsonInt(object, "contrast", CAdjustmentLayerExposureSettings::MinContrast, CAdjustmentLayerExposureSettings::MaxContrast, CAdjustmentLayerExposureSettings::DefaultContrast, ok);
  return ok;
}

void CFilterPropertyExposure::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerExposureSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerExposureSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerExposureSettings&>(*m_pSettings);
  target.m_nBrightness = from.m_nBrightness;
  target.m_nContrast = from.m_nContrast;
}
