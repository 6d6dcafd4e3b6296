// Exposure layer property: saves its settings' values under "brightness", "contrast".
#pragma once

#include "AdjustmentLayerExposureSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyExposure : public CFilterPropertyOf<CAdjustmentLayerExposureSettings> {
public:
  CFilterPropertyExposure();
};
