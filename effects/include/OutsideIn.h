// COutsideIn: fills the pixels around a stroke with the pixels found just outside the brush
// radius on rays from the stroke points (COutsideInParams::strokeMode 1), or a central circle with
// the mean colour of the pixels outside it (strokeMode 0, 24-bit only). The output is the source's
// `area` (all of it when empty); the fill always reads the source. A diameter of 0 or below leaves
// the copy as it is. A stage of the repair brush.
#pragma once

#include "ImageFilter.h"

class COutsideIn : public CImageFilter {
 public:
  COutsideIn();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
};
