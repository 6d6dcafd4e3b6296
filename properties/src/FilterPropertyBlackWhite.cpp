#include "FilterPropertyBlackWhite.h"

#include <json/json.h>

CFilterPropertyBlackWhite::CFilterPropertyBlackWhite() : CFilterProperty(FilterIdBlackWhite, std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>()) {}

void CFilterPropertyBlackWhite::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerBlackAndWhiteSettings&>(*m_pSettings);
  object["red"] = settings.m_nRed;
  object["green"] = settings.m_nGreen;
  object["blue"] = settings.m_nBlue;
  object["brightness"] = settings.m_nBrightness;
}

bool CFilterPropertyBlackWhite::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerBlackAndWhiteSettings&>(*m_pSettings);
  settings.m_nRed = ReadJsonInt(object, "red", CAdjustmentLayerBlackAndWhiteSettings::MinRed, CAdjustmentLayerBlackAndWhiteSettings::MaxRed, CAdjustmentLayerBlackAndWhiteSettings::DefaultRed, ok);
  settings.m_nGreen = ReadJsonInt(object, "green", CAdjustmentLayerBlackAndWhiteSettings::MinGreen, CAdjustmentLayerBlackAndWhiteSettings::MaxGreen, CAdjustmentLayerBlackAndWhiteSettings::DefaultGreen, ok);
  settings.m_nBlue = ReadJsonInt(object, "blue", CAdjustmentLayerBlackAndWhiteSettings::MinBlue, CAdjustmentLayerBlackAndWhiteSettings::MaxBlue, CAdjustmentLayerBlackAndWhiteSettings::DefaultBlue, ok);
  settings.m_nBrightness = ReadJsonInt(object, "brightness", CAdjustmentLayerBlackAndWhiteSettings::MinBrightness, CAdjustmentLayerBlackAndWhiteSettings::MaxBrightness, CAdjustmentLayerBlackAndWhiteSettings::DefaultBrightness, ok);
  return ok;
}

void CFilterPropertyBlackWhite::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerBlackAndWhiteSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerBlackAndWhiteSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerBlackAndWhiteSettings&>(*m_pSettings);
  target.m_nRed = from.m_nRed;
  target.m_nGreen = from.m_nGreen;
  target.m_nBlue = from.m_nBlue;
  target.m_nBrightness = from.m_nBrightness;
}
