// Colour balance layer property: saves its settings' values under "red", "green", "blue".
#pragma once

#include "AdjustmentLayerRGBSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyRGB : public CFilterPropertyOf<CAdjustmentLayerRGBSettings> {
public:
  CFilterPropertyRGB();
};
