// Hue, saturation, lightness and vibrance shifts in percent.
// Element "AdjustmentLayerVibrance", kind code 18.
#pragma once

#include "AdjustmentLayerSettings.h"

class CAdjustmentLayerVibranceSettings : public CAdjustmentLayerSettings {
public:
  static constexpr int32_t DefaultHue = 0, MinHue = -100, MaxHue = 100;
  static constexpr int32_t DefaultSaturation = 0, MinSaturation = -100, MaxSaturation = 100;
  static constexpr int32_t DefaultLightness = 0, MinLightness = -100, MaxLightness = 100;
  static constexpr int32_t DefaultVibrance = 0, MinVibrance = -100, MaxVibrance = 100;

  CAdjustmentLayerVibranceSettings() = default;
  CAdjustmentLayerVibranceSettings(const CAdjustmentLayerVibranceSettings&) = default;
  CAdjustmentLayerVibranceSettings& operator=(const CAdjustmentLayerVibranceSettings&) = default;
  ~CAdjustmentLayerVibranceSettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindVibrance; }
  bool LoadFromString(CString text) override;
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerVibrance"; }

  int32_t m_nHue = DefaultHue;
  int32_t m_nSaturation = DefaultSaturation;
  int32_t m_nLightness = DefaultLightness;
  int32_t m_nVibrance = DefaultVibrance;
};
