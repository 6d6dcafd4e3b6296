// Sharpen layer property: saves its settings' values under "strength", "radius", "threshold", "detail".
#pragma once

#include "AdjustmentLayerSharpenSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertySharpen : public CFilterPropertyOf<CAdjustmentLayerSharpenSettings> {
public:
  CFilterPropertySharpen();
};
