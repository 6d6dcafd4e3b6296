// Exposure and contrast in percent.
// Element "AdjustmentLayerExposure", kind code 1.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps two signed percentages whose zero defaults stand for no shift, and relies on the base
// template for comparison, cloning and both text forms.
class CAdjustmentLayerExposureSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerExposureSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerExposureSettings>>& Fields();
  // A value read from outside the range is replaced, not clamped: a stored 150 becomes 0 and not
  // 100.
  static constexpr int32_t DefaultBrightness = 0, MinBrightness = -100, MaxBrightness = 100;
  static constexpr int32_t DefaultContrast = 0, MinContrast = -100, MaxContrast = 100;

  CAdjustmentLayerExposureSettings() = default;
  // Clone() hands the object to make_shared, so this constructor has to stay accessible; it
  // carries the two version fields along with the values.
  CAdjustmentLayerExposureSettings(const CAdjustmentLayerExposureSettings&) = default;
  CAdjustmentLayerExposureSettings& operator=(const CAdjustmentLayerExposureSettings&) = default;
  ~CAdjustmentLayerExposureSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindExposure; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerExposure"; }

  int32_t m_nBrightness = DefaultBrightness;
  int32_t m_nContrast = DefaultContrast;
};
