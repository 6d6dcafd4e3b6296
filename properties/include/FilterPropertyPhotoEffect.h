// Photo effect (the look's catalogue position) layer property: saves its settings' values under "filterindex".
#pragma once

#include "AdjustmentLayerPhotoEffectSettings.h"
#include "FilterPropertyOf.h"

class CFilterPropertyPhotoEffect : public CFilterPropertyOf<CAdjustmentLayerPhotoEffectSettings> {
public:
  CFilterPropertyPhotoEffect();
};
