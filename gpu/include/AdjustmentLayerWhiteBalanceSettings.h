// White balance: temperature and tint offsets, each -1..1.
// Element "AdjustmentLayerWhiteBalance", kind code 24.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps two float offsets, unlike the kinds that store whole percentages, so the base template
// takes its float path when it compares, saves and reads them.
class CAdjustmentLayerWhiteBalanceSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerWhiteBalanceSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerWhiteBalanceSettings>>& Fields();
  // One range serves both offsets. A stored 1.5 or a value that is not finite becomes 0, not the
  // nearest limit.
  static constexpr float MinOffset = -1.0f, MaxOffset = 1.0f, DefaultOffset = 0.0f;

  CAdjustmentLayerWhiteBalanceSettings() = default;
  CAdjustmentLayerWhiteBalanceSettings(const CAdjustmentLayerWhiteBalanceSettings&) = default;
  CAdjustmentLayerWhiteBalanceSettings& operator=(const CAdjustmentLayerWhiteBalanceSettings&) = default;
  ~CAdjustmentLayerWhiteBalanceSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindWhiteBalance; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerWhiteBalance"; }

  // Equality is exact, so offsets that differ only in the last bit count as changed settings.
  float m_fTemperatureOffset = DefaultOffset;
  float m_fTintOffset = DefaultOffset;
};
