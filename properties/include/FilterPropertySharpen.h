// Sharpen layer property: saves its settings' values under "strength", "radius", "threshold", "detail".
#pragma once

#include "AdjustmentLayerSharpenSettings.h"
#include "FilterProperty.h"

class CFilterPropertySharpen : public CFilterProperty {
public:
  CFilterPropertySharpen();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
