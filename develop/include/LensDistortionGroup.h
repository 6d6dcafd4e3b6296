// Lens distortion of a develop parameter set ("LensDistortion." keys): a manual correction, or
// the automatic one from the group's own lens record.
#pragma once

#include <cstdint>
#include <memory>

#include "AutoLensCorrectionParams.h"

struct LensDistortionGroup {
  LensDistortionGroup();
  LensDistortionGroup(const LensDistortionGroup& other);
  LensDistortionGroup& operator=(const LensDistortionGroup& other);
  ~LensDistortionGroup();

  int32_t bActive = 0;
  int32_t Version = 9;
  int32_t nCorrection = 0;
  int32_t bLegacyScaleCalculation = 0;
  int32_t bIsAutoCorrectionEnabled = 0;
  // Owned; never null. A copy gets a record of its own.
  std::unique_ptr<::AutoLensCorrectionParams> AutoLensCorrectionParams;

  // The five values to their defaults and a new default lens record.
  void Reset();
  // The lens records take part only while automatic correction is on.
  bool IsEqual(const LensDistortionGroup& other) const;
};
