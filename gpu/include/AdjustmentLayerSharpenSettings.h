// Unsharp masking: strength and threshold in percent, radius in layer pixels, detail.
// Element "AdjustmentLayerSharpen", kind code 16.
#pragma once

#include "AdjustmentLayerKindSettings.h"

// Keeps the four unsharp-mask values as integers, stores them through the base template's table,
// and describes the matching effect in GetEffectSetup.
class CAdjustmentLayerSharpenSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerSharpenSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerSharpenSettings>>& Fields();
  // The range starts at 1, so no stored value means zero strength: a stored 0 reads back as 70, a
  // strong setting and not a weak one.
  static constexpr int32_t DefaultStrength = 70, MinStrength = 1, MaxStrength = 100;
  // The upper end is 20, not 100 as for the percentages, so a stored 21 already falls back to 3.
  static constexpr int32_t DefaultRadius = 3, MinRadius = 1, MaxRadius = 20;
  static constexpr int32_t DefaultThreshold = 1, MinThreshold = 1, MaxThreshold = 100;
  static constexpr int32_t DefaultDetail = 50, MinDetail = 1, MaxDetail = 100;

  CAdjustmentLayerSharpenSettings() = default;
  CAdjustmentLayerSharpenSettings(const CAdjustmentLayerSharpenSettings&) = default;
  CAdjustmentLayerSharpenSettings& operator=(const CAdjustmentLayerSharpenSettings&) = default;
  ~CAdjustmentLayerSharpenSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindSharpen; }
  // The radius counts layer pixels, while info.scale gives the ratio from those to the pixels
  // drawn; at scale 0.5 a radius of 4 spans 2 drawn pixels.
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerSharpen"; }

  int32_t m_nStrength = DefaultStrength;
  int32_t m_nRadius = DefaultRadius;
  int32_t m_nThreshold = DefaultThreshold;
  int32_t m_nDetail = DefaultDetail;
};
