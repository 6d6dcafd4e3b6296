// Tonal lift (the equaliser bands are not saved here) layer property: saves its settings' values under "brightening", "darkening".
#pragma once

#include "AdjustmentLayerLCESettings.h"
#include "FilterProperty.h"

class CFilterPropertyLCE : public CFilterProperty {
public:
  CFilterPropertyLCE();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
