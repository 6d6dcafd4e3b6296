// Exposure layer property: saves its settings' values under "brightness", "contrast".
#pragma once

#include "AdjustmentLayerExposureSettings.h"
#include "FilterProperty.h"

class CFilterPropertyExposure : public CFilterProperty {
public:
  CFilterPropertyExposure();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
