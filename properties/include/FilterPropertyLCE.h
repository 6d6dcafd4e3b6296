// Tonal lift (the equaliser bands are not saved here) layer property: saves its settings' values under "brightening", "darkening".
#pragma once

#include "AdjustmentLayerLCESettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyLCE : public CFilterPropertyOf<CAdjustmentLayerLCESettings> {
public:
  CFilterPropertyLCE();
};
