// White balance layer property: saves its settings' values under "temperatureoffset", "tintoffset".
#pragma once

#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyWhiteBalance : public CFilterPropertyOf<CAdjustmentLayerWhiteBalanceSettings> {
public:
  CFilterPropertyWhiteBalance();
};
