// Photo effect (the look's catalogue position) layer property: saves its settings' values under "filterindex".
#pragma once

#include "AdjustmentLayerPhotoEffectSettings.h"
#include "FilterProperty.h"

class CFilterPropertyPhotoEffect : public CFilterProperty {
public:
  CFilterPropertyPhotoEffect();

  void WriteJson(Json::Value& object) const override;
  bool ReadJson(const Json::Value& object) override;
  void CopyFrom(const CFilterProperty& source) override;
};
