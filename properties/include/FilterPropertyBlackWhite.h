// Black and white layer property: saves its settings' values under "red", "green", "blue", "brightness".
#pragma once

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyBlackWhite : public CFilterPropertyOf<CAdjustmentLayerBlackAndWhiteSettings> {
public:
  CFilterPropertyBlackWhite();
};
