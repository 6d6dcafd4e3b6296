// CRepair: a base image plus the detail of a grey texture centred at mid-grey
// (CRepairParams::baseImage, textureImage, both of the source's size and format; the source gives
// only the size and format). 24- and 64-bit. A stage of the repair brush.
#pragma once

#include "ImageFilter.h"

class CRepair : public CImageFilter {
 public:
  CRepair();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
};
