/*
 * Gives the lens distortion group value semantics although it holds its automatic correction
 * parameters through a unique_ptr. Construction and Reset allocate them, and copying duplicates
 * the object, so two groups never share one.
 */
#include "LensDistortionGroup.h"

// The member has the same name as its type, so the type needs the leading `::`.
LensDistortionGroup::LensDistortionGroup() : AutoLensCorrectionParams(std::make_unique<::AutoLensCorrectionParams>()) {}

LensDistortionGroup::LensDistortionGroup(const LensDistortionGroup& o)
    : bActive(o.bActive),
      Version(o.Version),
      nCorrection(o.nCorrection),
      bLegacyScaleCalculation(o.bLegacyScaleCalculation),
      bIsAutoCorrectionEnabled(o.bIsAutoCorrectionEnabled),
      AutoLensCorrectionParams(std::make_unique<::AutoLensCorrectionParams>(*o.AutoLensCorrectionParams)) {}

LensDistortionGroup& LensDistortionGroup::operator=(const LensDistortionGroup& o) {
  if (this == &o)
    return *this;
  bActive = o.bActive;
  Version = o.Version;
  nCorrection = o.nCorrection;
  bLegacyScaleCalculation = o.bLegacyScaleCalculation;
  bIsAutoCorrectionEnabled = o.bIsAutoCorrectionEnabled;
  *AutoLensCorrectionParams = *o.AutoLensCorrectionParams;
  return *this;
}

LensDistortionGroup::~LensDistortionGroup() = default;

void LensDistortionGroup::Reset() {
  bActive = 0;
  Version = 9;
  nCorrection = 0;
  bLegacyScaleCalculation = 0;
  bIsAutoCorrectionEnabled = 0;
  // Replaces the object, so pointers to the old parameters become invalid.
  AutoLensCorrectionParams = std::make_unique<::AutoLensCorrectionParams>();
}

bool LensDistortionGroup::IsEqual(const LensDistortionGroup& o) const {
  if (bActive != o.bActive || Version != o.Version || nCorrection != o.nCorrection ||
      bLegacyScaleCalculation != o.bLegacyScaleCalculation || bIsAutoCorrectionEnabled != o.bIsAutoCorrectionEnabled)
    return false;
  // With automatic correction off on both sides, differing parameters do not count.
  return !bIsAutoCorrectionEnabled || AutoLensCorrectionParams->IsEqual(*o.AutoLensCorrectionParams);
}
