// Blur layer property: saves its settings' values under "radius", "angle", "blurtype".
#pragma once

#include "AdjustmentLayerBlurSettings.h"
#include "FilterProperty.h"

class CFilterPropertyBlur : public CFilterProperty {
public:
  CFilterPropertyBlur();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
