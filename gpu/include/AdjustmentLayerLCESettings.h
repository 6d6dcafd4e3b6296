// Local contrast ("tonal lift"): brightening and darkening 0..1 and the five light-equaliser
// band values (TonalLiftValues, not offered by the panel).
// Element "AdjustmentLayerLCE", kind code 20.
#pragma once

#include <vector>

#include "AdjustmentLayerKindSettings.h"

class CAdjustmentLayerLCESettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerLCESettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerLCESettings>>& Fields();
  static constexpr float DefaultBrightening = 0.25f, DefaultDarkening = 0.0f;
  static constexpr float MinAmount = 0.0f, MaxAmount = 1.0f;
  enum { BandCount = 5 };

  CAdjustmentLayerLCESettings() = default;
  CAdjustmentLayerLCESettings(const CAdjustmentLayerLCESettings&) = default;
  CAdjustmentLayerLCESettings& operator=(const CAdjustmentLayerLCESettings&) = default;
  ~CAdjustmentLayerLCESettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindLCE; }
  CXMLElement* Save(CXMLElement* parent) const override;
  // A stored list longer than the five bands, or with an entry that is not a finite number,
  // gives the default list (five zeros); a shorter one is kept (missing bands count as 0).
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerLCE"; }

  float m_fBrightening = DefaultBrightening;
  float m_fDarkening = DefaultDarkening;
  std::vector<float> m_vecTonalLiftValues = std::vector<float>(BandCount, 0.0f);
};
