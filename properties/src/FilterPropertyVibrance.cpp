#include "FilterPropertyVibrance.h"

#include <json/json.h>

CFilterPropertyVibrance::CFilterPropertyVibrance() : CFilterProperty(FilterIdVibrance, std::make_shared<CAdjustmentLayerVibranceSettings>()) {}

void CFilterPropertyVibrance::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerVibranceSettings&>(*m_pSettings);
  object["hue"] = settings.m_nHue;
  object["saturation"] = settings.m_nSaturation;
  object["lightness"] = settings.m_nLightness;
  object["vibrance"] = settings.m_nVibrance;
}

bool CFilterPropertyVibrance::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerVibranceSettings&>(*m_pSettings);
  settings.m_nHue = ReadJsonInt(object, "hue", CAdjustmentLayerVibranceSettings::MinHue, CAdjustmentLayerVibranceSettings::MaxHue, CAdjustmentLayerVibranceSettings::DefaultHue, ok);
  settings.m_nSaturation = ReadJsonInt(object, "saturation", CAdjustmentLayerVibranceSettings::MinSaturation, CAdjustmentLayerVibranceSettings::MaxSaturation, CAdjustmentLayerVibranceSettings::DefaultSaturation, ok);
  settings.m_nLightness = ReadJsonInt(object, "lightness", CAdjustmentLayerVibranceSettings::MinLightness, CAdjustmentLayerVibranceSettings::MaxLightness, CAdjustmentLayerVibranceSettings::DefaultLightness, ok);
  settings.m_nVibrance = ReadJsonInt(object, "vibrance", CAdjustmentLayerVibranceSettings::MinVibrance, CAdjustmentLayerVibranceSettings::MaxVibrance, CAdjustmentLayerVibranceSettings::DefaultVibrance, ok);
  return ok;
}

void CFilterPropertyVibrance::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerVibranceSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerVibranceSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerVibranceSettings&>(*m_pSettings);
  target.m_nHue = from.m_nHue;
  target.m_nSaturation = from.m_nSaturation;
  target.m_nLightness = from.m_nLightness;
  target.m_nVibrance = from.m_nVibrance;
}
