#include "FilterPropertyRGB.h"

#include <json/json.h>

CFilterPropertyRGB::CFilterPropertyRGB() : CFilterProperty(FilterIdRGB, std::make_shared<CAdjustmentLayerRGBSettings>()) {}

void CFilterPropertyRGB::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerRGBSettings&>(*m_pSettings);
  object["red"] = settings.m_nRed;
  object["green"] = settings.m_nGreen;
  object["blue"] = settings.m_nBlue;
}

bool CFilterPropertyRGB::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerRGBSettings&>(*m_pSettings);
  settings.m_nRed = ReadJsonInt(object, "red", CAdjustmentLayerRGBSettings::MinRed, CAdjustmentLayerRGBSettings::MaxRed, CAdjustmentLayerRGBSettings::DefaultRed, ok);
  settings.m_nGreen = ReadJsonInt(object, "green", CAdjustmentLayerRGBSettings::MinGreen, CAdjustmentLayerRGBSettings::MaxGreen, CAdjustmentLayerRGBSettings::DefaultGreen, ok);
  settings.m_nBlue = ReadJsonInt(object, "blue", CAdjustmentLayerRGBSettings::MinBlue, CAdjustmentLayerRGBSettings::MaxBlue, CAdjustmentLayerRGBSettings::DefaultBlue, ok);
  return ok;
}

void CFilterPropertyRGB::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerRGBSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerRGBSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerRGBSettings&>(*m_pSettings);
  target.m_nRed = from.m_nRed;
  target.m_nGreen = from.m_nGreen;
  target.m_nBlue = from.m_nBlue;
}
