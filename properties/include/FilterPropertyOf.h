// The layer property of one adjustment-layer kind S: its project-file keys and its copy come from
// the kind's field table (AdjustmentLayerKindSettings.h), after the base's own keys.
#pragma once

#include <json/json.h>

#include <memory>

#include "AdjustmentLayerKindSettings.h"
#include "FilterProperty.h"

template <class S>
class CFilterPropertyOf : public CFilterProperty {
public:
  void WriteJson(Json::Value& object) const override {
    CFilterProperty::WriteJson(object);
    const S& settings = static_cast<const S&>(*m_pSettings);
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.floatValue)
        object[f.json] = static_cast<double>(settings.*f.floatValue);
      else if (f.jsonUnsigned)
        object[f.json] = static_cast<Json::UInt>(settings.*f.intValue);
      else
        object[f.json] = settings.*f.intValue;
    }
  }
  bool ReadJson(const Json::Value& object) override {
    bool ok = CFilterProperty::ReadJson(object);
    if (!object.isObject())
      return false;
    S& settings = static_cast<S&>(*m_pSettings);
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.floatValue)
        settings.*f.floatValue = ReadJsonFloat(object, f.json, float(f.min), float(f.max), float(f.fallback), ok);
      else if (f.jsonUnsigned)
        settings.*f.intValue = static_cast<int32_t>(ReadJsonUInt(object, f.json, uint32_t(f.max), uint32_t(f.fallback), ok));
      else
        settings.*f.intValue = ReadJsonInt(object, f.json, int32_t(f.min), int32_t(f.max), int32_t(f.fallback), ok);
    }
    return ok;
  }
  // The stored values only: what else a settings object holds stays the target's own.
  void CopyFrom(const CFilterProperty& source) override {
    CFilterProperty::CopyFrom(source);
    const auto* from = dynamic_cast<const S*>(source.GetSettings().get());
    if (from == nullptr)
      return;
    S& target = static_cast<S&>(*m_pSettings);
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.intValue)
        target.*f.intValue = from->*f.intValue;
      else
        target.*f.floatValue = from->*f.floatValue;
    }
  }

protected:
  CFilterPropertyOf(int32_t filterId) : CFilterProperty(filterId, std::make_shared<S>()) {}
};
