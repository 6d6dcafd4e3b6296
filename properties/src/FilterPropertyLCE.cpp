#include "FilterPropertyLCE.h"

#include <json/json.h>

CFilterPropertyLCE::CFilterPropertyLCE() : CFilterProperty(FilterIdLCE, std::make_shared<CAdjustmentLayerLCESettings>()) {}

void CFilterPropertyLCE::WriteJson(Json::Value& object) const {
  CFilterProperty::WriteJson(object);
  const auto& settings = static_cast<const CAdjustmentLayerLCESettings&>(*m_pSettings);
  object["brightening"] = static_cast<double>(settings.m_fBrightening);
  object["darkening"] = static_cast<double>(settings.m_fDarkening);
}

bool CFilterPropertyLCE::ReadJson(const Json::Value& object) {
  bool ok = CFilterProperty::ReadJson(object);
  if (!object.isObject())
    return false;
  auto& settings = static_cast<CAdjustmentLayerLCESettings&>(*m_pSettings);
  settings.m_fBrightening = ReadJsonFloat(object, "brightening", CAdjustmentLayerLCESettings::MinAmount, CAdjustmentLayerLCESettings::MaxAmount, CAdjustmentLayerLCESettings::DefaultBrightening, ok);
  settings.m_fDarkening = ReadJsonFloat(object, "darkening", CAdjustmentLayerLCESettings::MinAmount, CAdjustmentLayerLCESettings::MaxAmount, CAdjustmentLayerLCESettings::DefaultDarkening, ok);
  return ok;
}

void CFilterPropertyLCE::CopyFrom(const CFilterProperty& source) {
  CFilterProperty::CopyFrom(source);
  const auto* other = dynamic_cast<const CAdjustmentLayerLCESettings*>(source.GetSettings().get());
  if (other == nullptr)
    return;
  const CAdjustmentLayerLCESettings& from = *other;
  auto& target = static_cast<CAdjustmentLayerLCESettings&>(*m_pSettings);
  target.m_fBrightening = from.m_fBrightening;
  target.m_fDarkening = from.m_fDarkening;
}
