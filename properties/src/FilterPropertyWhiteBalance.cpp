#include "FilterPropertyWhiteBalance.h"

#include <json/json.h>

CFilterPropertyWhiteBalance::CFilterPropertyWhiteBalance() : CFilterProperty(FilterIdWhiteBalance, std::make_shared<CAdjustmentLayerWhiteBalanceSettings>()) {}

void CFilterPropertyWhiteBalance::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerWhiteBalanceSettings&>(*m_pSettings);
  object["temperatureoffset"] = static_cast<double>(settings.m_fTemperatureOffset);
  object["tintoffset"] = static_cast<double>(settings.m_fTintOffset);
}

bool CFilterPropertyWhiteBalance::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerWhiteBalanceSettings&>(*m_pSettings);
  settings.m_fTemperatureOffset = ReadJsonFloat(object, "temperatureoffset", CAdjustmentLayerWhiteBalanceSettings::MinOffset, CAdjustmentLayerWhiteBalanceSettings::MaxOffset, CAdjustmentLayerWhiteBalanceSettings::DefaultOffset, ok);
  settings.m_fTintOffset = ReadJsonFloat(object, "tintoffset", CAdjustmentLayerWhiteBalanceSettings::MinOffset, CAdjustmentLayerWhiteBalanceSettings::MaxOffset, CAdjustmentLayerWhiteBalanceSettings::DefaultOffset, ok);
  return ok;
}

void CFilterPropertyWhiteBalance::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerWhiteBalanceSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerWhiteBalanceSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerWhiteBalanceSettings&>(*m_pSettings);
  target.m_fTemperatureOffset = from.m_fTemperatureOffset;
  target.m_fTintOffset = from.m_fTintOffset;
}
