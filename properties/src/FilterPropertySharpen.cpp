#include "FilterPropertySharpen.h"

#include <json/json.h>

CFilterPropertySharpen::CFilterPropertySharpen() : CFilterProperty(FilterIdSharpen, std::make_shared<CAdjustmentLayerSharpenSettings>()) {}

void CFilterPropertySharpen::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerSharpenSettings&>(*m_pSettings);
  object["strength"] = settings.m_nStrength;
  object["radius"] = settings.m_nRadius;
  object["threshold"] = settings.m_nThreshold;
  object["detail"] = settings.m_nDetail;
}

bool CFilterPropertySharpen::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerSharpenSettings&>(*m_pSettings);
  settings.m_nStrength = ReadJsonInt(object, "strength", CAdjustmentLayerSharpenSettings::MinStrength, CAdjustmentLayerSharpenSettings::MaxStrength, CAdjustmentLayerSharpenSettings::DefaultStrength, ok);
  settings.m_nRadius = ReadJsonInt(object, "radius", CAdjustmentLayerSharpenSettings::MinRadius, CAdjustmentLayerSharpenSettings::MaxRadius, CAdjustmentLayerSharpenSettings::DefaultRadius, ok);
  settings.m_nThreshold = ReadJsonInt(object, "threshold", CAdjustmentLayerSharpenSettings::MinThreshold, CAdjustmentLayerSharpenSettings::MaxThreshold, CAdjustmentLayerSharpenSettings::DefaultThreshold, ok);
  settings.m_nDetail = ReadJsonInt(object, "detail", CAdjustmentLayerSharpenSettings::MinDetail, CAdjustmentLayerSharpenSettings::MaxDetail, CAdjustmentLayerSharpenSettings::DefaultDetail, ok);
  return ok;
}

void CFilterPropertySharpen::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerSharpenSettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerSharpenSettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerSharpenSettings&>(*m_pSettings);
  target.m_nStrength = from.m_nStrength;
  target.m_nRadius = from.m_nRadius;
  target.m_nThreshold = from.m_nThreshold;
  target.m_nDetail = from.m_nDetail;
}
