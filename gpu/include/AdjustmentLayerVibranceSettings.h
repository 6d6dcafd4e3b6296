// Hue, saturation, lightness and vibrance shifts in percent.
// Element "AdjustmentLayerVibrance", kind code 18.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps four signed shifts that start at zero, and leaves their comparison, copying and reading to
// the base template.
class CAdjustmentLayerVibranceSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerVibranceSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerVibranceSettings>>& Fields();
  // In this and the three ranges below, the fallback is the neutral middle, so an unusable stored
  // value drops that one shift and leaves the others as read.
  static constexpr int32_t DefaultHue = 0, MinHue = -100, MaxHue = 100;
  static constexpr int32_t DefaultSaturation = 0, MinSaturation = -100, MaxSaturation = 100;
  static constexpr int32_t DefaultLightness = 0, MinLightness = -100, MaxLightness = 100;
  static constexpr int32_t DefaultVibrance = 0, MinVibrance = -100, MaxVibrance = 100;

  CAdjustmentLayerVibranceSettings() = default;
  CAdjustmentLayerVibranceSettings(const CAdjustmentLayerVibranceSettings&) = default;
  CAdjustmentLayerVibranceSettings& operator=(const CAdjustmentLayerVibranceSettings&) = default;
  ~CAdjustmentLayerVibranceSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindVibrance; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerVibrance"; }

  // The two readers treat gaps differently. LoadValues goes on past a missing value and leaves its
  // member as it was, so a typed text may name just one of the four; Load stops at the first gap
  // and returns false.
  int32_t m_nHue = DefaultHue;
  int32_t m_nSaturation = DefaultSaturation;
  int32_t m_nLightness = DefaultLightness;
  int32_t m_nVibrance = DefaultVibrance;
};
