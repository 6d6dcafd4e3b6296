// White balance: temperature and tint offsets, each -1..1.
// Element "AdjustmentLayerWhiteBalance", kind code 24.
#pragma once

#include "AdjustmentLayerSettings.h"

class CAdjustmentLayerWhiteBalanceSettings : public CAdjustmentLayerSettings {
public:
  static constexpr float MinOffset = -1.0f, MaxOffset = 1.0f, DefaultOffset = 0.0f;

  CAdjustmentLayerWhiteBalanceSettings() = default;
  CAdjustmentLayerWhiteBalanceSettings(const CAdjustmentLayerWhiteBalanceSettings&) = default;
  CAdjustmentLayerWhiteBalanceSettings& operator=(const CAdjustmentLayerWhiteBalanceSettings&) = default;
  ~CAdjustmentLayerWhiteBalanceSettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindWhiteBalance; }
  bool LoadFromString(CString text) override;
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerWhiteBalance"; }

  float m_fTemperatureOffset = DefaultOffset;
  float m_fTintOffset = DefaultOffset;
};
