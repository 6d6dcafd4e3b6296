// The colour balance: red, green and blue shifts in percent.
// Element "AdjustmentLayerRGB", kind code 12.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps one signed shift per colour channel; the class passes itself as the template argument
// because the base casts its own object to that type to reach these members.
class CAdjustmentLayerRGBSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerRGBSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerRGBSettings>>& Fields();
  static constexpr int32_t DefaultRed = 0, MinRed = -100, MaxRed = 100;
  static constexpr int32_t DefaultGreen = 0, MinGreen = -100, MaxGreen = 100;
  static constexpr int32_t DefaultBlue = 0, MinBlue = -100, MaxBlue = 100;

  CAdjustmentLayerRGBSettings() = default;
  CAdjustmentLayerRGBSettings(const CAdjustmentLayerRGBSettings&) = default;
  CAdjustmentLayerRGBSettings& operator=(const CAdjustmentLayerRGBSettings&) = default;
  ~CAdjustmentLayerRGBSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindRGB; }
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  // Save writes this name and Load checks it, so changing it would make elements saved earlier
  // fail to load.
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerRGB"; }

  // Load writes straight into the members in table order. If the second value is missing, the
  // first is already replaced and the third keeps its old value, although Load returns false.
  int32_t m_nRed = DefaultRed;
  int32_t m_nGreen = DefaultGreen;
  int32_t m_nBlue = DefaultBlue;
};
