// Vignette layer property: saves its settings' values under "strength", "distance", "shape".
#pragma once

#include "AdjustmentLayerVignetteSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyVignette : public CFilterPropertyOf<CAdjustmentLayerVignetteSettings> {
public:
  CFilterPropertyVignette();
};
