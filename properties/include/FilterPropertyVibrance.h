// Vibrance layer property: saves its settings' values under "hue", "saturation", "lightness", "vibrance".
#pragma once

#include "AdjustmentLayerVibranceSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyVibrance : public CFilterPropertyOf<CAdjustmentLayerVibranceSettings> {
public:
  CFilterPropertyVibrance();
};
