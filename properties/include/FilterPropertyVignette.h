// Vignette layer property: saves its settings' values under "strength", "distance", "shape".
#pragma once

#include "AdjustmentLayerVignetteSettings.h"
#include "FilterProperty.h"

class CFilterPropertyVignette : public CFilterProperty {
public:
  CFilterPropertyVignette();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
