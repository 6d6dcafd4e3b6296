// Black and white: the channel mix in percent and a brightness shift.
// Element "AdjustmentLayerBlackAndWhite", kind code 9.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Holds three channel percentages and a brightness shift as plain integers, while the base
// template compares, saves and loads them by walking the table from Fields(); a member left out of
// that table would be copied by Clone() but ignored by the rest.
class CAdjustmentLayerBlackAndWhiteSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerBlackAndWhiteSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerBlackAndWhiteSettings>>& Fields();
  // The channel defaults 30, 59 and 11 add up to 100, but nothing here holds other mixes to that
  // sum. As the minimum is 1, a stored 0 reads back as 30 and not as 1.
  static constexpr int32_t DefaultRed = 30, MinRed = 1, MaxRed = 100;
  static constexpr int32_t DefaultGreen = 59, MinGreen = 1, MaxGreen = 100;
  static constexpr int32_t DefaultBlue = 11, MinBlue = 1, MaxBlue = 100;
  static constexpr int32_t DefaultBrightness = 0, MinBrightness = -100, MaxBrightness = 100;

  CAdjustmentLayerBlackAndWhiteSettings() = default;
  CAdjustmentLayerBlackAndWhiteSettings(const CAdjustmentLayerBlackAndWhiteSettings&) = default;
  CAdjustmentLayerBlackAndWhiteSettings& operator=(const CAdjustmentLayerBlackAndWhiteSettings&) = default;
  ~CAdjustmentLayerBlackAndWhiteSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindBlackAndWhite; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerBlackAndWhite"; }

  int32_t m_nRed = DefaultRed;
  int32_t m_nGreen = DefaultGreen;
  int32_t m_nBlue = DefaultBlue;
  int32_t m_nBrightness = DefaultBrightness;
};
