// Exposure and contrast in percent.
// Element "AdjustmentLayerExposure", kind code 1.
#pragma once

#include "AdjustmentLayerSettings.h"

class CAdjustmentLayerExposureSettings : public CAdjustmentLayerSettings {
public:
  static constexpr int32_t DefaultBrightness = 0, MinBrightness = -100, MaxBrightness = 100;
  static constexpr int32_t DefaultContrast = 0, MinContrast = -100, MaxContrast = 100;

  CAdjustmentLayerExposureSettings() = default;
  CAdjustmentLayerExposureSettings(const CAdjustmentLayerExposureSettings&) = default;
  CAdjustmentLayerExposureSettings& operator=(const CAdjustmentLayerExposureSettings&) = default;
  ~CAdjustmentLayerExposureSettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindExposure; }
  bool LoadFromString(CString text) override;
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerExposure"; }

  int32_t m_nBrightness = DefaultBrightness;
  int32_t m_nContrast = DefaultContrast;
};
