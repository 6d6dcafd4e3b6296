// Blur: radius in layer pixels, angle in degrees, type 0 Gaussian or 1 directional.
// Element "AdjustmentLayerBlur", kind code 2.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Holds the blur values as integers for the base template to compare and store, and turns them
// into an effect description in GetEffectSetup, where the type decides between the two built-in
// Direct2D blurs.
class CAdjustmentLayerBlurSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerBlurSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerBlurSettings>>& Fields();
  static constexpr int32_t DefaultRadius = 20, MinRadius = 1, MaxRadius = 100;
  // Both ends are valid, so 0 and 360 name the same direction yet compare as different settings.
  static constexpr int32_t DefaultAngle = 0, MinAngle = 0, MaxAngle = 360;
  static constexpr int32_t DefaultBlurType = 0, MinBlurType = 0, MaxBlurType = 1;
  // These numbers are the stored form of m_nBlurType. A further type needs MaxBlurType raised as
  // well, or a stored 2 would read back as 0.
  enum { BlurTypeGaussian = 0, BlurTypeDirectional = 1 };
  // No member stores this; the number equals Direct2D's D2D1_BORDER_MODE_HARD.
  enum { BorderModeHard = 1 };

  CAdjustmentLayerBlurSettings() = default;
  CAdjustmentLayerBlurSettings(const CAdjustmentLayerBlurSettings&) = default;
  CAdjustmentLayerBlurSettings& operator=(const CAdjustmentLayerBlurSettings&) = default;
  ~CAdjustmentLayerBlurSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindBlur; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerBlur"; }

  int32_t m_nRadius = DefaultRadius;
  int32_t m_nAngle = DefaultAngle;
  int32_t m_nBlurType = DefaultBlurType;
};
