// Vignette strength, distance and shape in percent.
// Element "AdjustmentLayerVignette", kind code 15.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps three percentages that start in the middle of their range, stores them through the base
// template's table, and describes the vignette effect in GetEffectSetup.
class CAdjustmentLayerVignetteSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerVignetteSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerVignetteSettings>>& Fields();
  // With a minimum of 1, a stored strength of 0 does not switch the vignette off; it reads back as
  // 50.
  static constexpr int32_t DefaultStrength = 50, MinStrength = 1, MaxStrength = 100;
  static constexpr int32_t DefaultDistance = 50, MinDistance = 1, MaxDistance = 100;
  static constexpr int32_t DefaultShape = 50, MinShape = 1, MaxShape = 100;

  CAdjustmentLayerVignetteSettings() = default;
  CAdjustmentLayerVignetteSettings(const CAdjustmentLayerVignetteSettings&) = default;
  CAdjustmentLayerVignetteSettings& operator=(const CAdjustmentLayerVignetteSettings&) = default;
  ~CAdjustmentLayerVignetteSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindVignette; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerVignette"; }

  // These initial values also matter when reading: a value missing from a typed text keeps what
  // the member holds, which is 50 in a new object.
  int32_t m_nStrength = DefaultStrength;
  int32_t m_nDistance = DefaultDistance;
  int32_t m_nShape = DefaultShape;
};
