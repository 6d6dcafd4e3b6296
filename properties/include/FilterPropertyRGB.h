// Colour balance layer property: saves its settings' values under "red", "green", "blue".
#pragma once

#include "AdjustmentLayerRGBSettings.h"
#include "FilterProperty.h"

class CFilterPropertyRGB : public CFilterProperty {
public:
  CFilterPropertyRGB();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
