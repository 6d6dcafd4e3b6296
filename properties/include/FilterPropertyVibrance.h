// Vibrance layer property: saves its settings' values under "hue", "saturation", "lightness", "vibrance".
#pragma once

#include "AdjustmentLayerVibranceSettings.h"
#include "FilterProperty.h"

class CFilterPropertyVibrance : public CFilterProperty {
public:
  CFilterPropertyVibrance();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
