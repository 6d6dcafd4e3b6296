// White balance layer property: saves its settings' values under "temperatureoffset", "tintoffset".
#pragma once

#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "FilterProperty.h"

class CFilterPropertyWhiteBalance : public CFilterProperty {
public:
  CFilterPropertyWhiteBalance();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
