// Blur layer property: saves its settings' values under "radius", "angle", "blurtype".
#pragma once

#include "AdjustmentLayerBlurSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyBlur : public CFilterPropertyOf<CAdjustmentLayerBlurSettings> {
public:
  CFilterPropertyBlur();
};
