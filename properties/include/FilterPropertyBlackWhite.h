// Black and white layer property: saves its settings' values under "red", "green", "blue", "brightness".
#pragma once

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "FilterProperty.h"

class CFilterPropertyBlackWhite : public CFilterProperty {
public:
  CFilterPropertyBlackWhite();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
