// The colour balance: red, green and blue shifts in percent.
// Element "AdjustmentLayerRGB", kind code 12.
#pragma once

#include "AdjustmentLayerSettings.h"

class CAdjustmentLayerRGBSettings : public CAdjustmentLayerSettings {
public:
  static constexpr int32_t DefaultRed = 0, MinRed = -100, MaxRed = 100;
  static constexpr int32_t DefaultGreen = 0, MinGreen = -100, MaxGreen = 100;
  static constexpr int32_t DefaultBlue = 0, MinBlue = -100, MaxBlue = 100;

  CAdjustmentLayerRGBSettings() = default;
  CAdjustmentLayerRGBSettings(const CAdjustmentLayerRGBSettings&) = default;
  CAdjustmentLayerRGBSettings& operator=(const CAdjustmentLayerRGBSettings&) = default;
  ~CAdjustmentLayerRGBSettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindRGB; }
  bool LoadFromString(CString text) override;
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerRGB"; }

  int32_t m_nRed = DefaultRed;
  int32_t m_nGreen = DefaultGreen;
  int32_t m_nBlue = DefaultBlue;
};
