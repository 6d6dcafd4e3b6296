// Black and white: the channel mix in percent and a brightness shift.
// Element "AdjustmentLayerBlackAndWhite", kind code 9.
#pragma once

#include "AdjustmentLayerSettings.h"

class CAdjustmentLayerBlackAndWhiteSettings : public CAdjustmentLayerSettings {
public:
  static constexpr int32_t DefaultRed = 30, MinRed = 1, MaxRed = 100;
  static constexpr int32_t DefaultGreen = 59, MinGreen = 1, MaxGreen = 100;
  static constexpr int32_t DefaultBlue = 11, MinBlue = 1, MaxBlue = 100;
  static constexpr int32_t DefaultBrightness = 0, MinBrightness = -100, MaxBrightness = 100;

  CAdjustmentLayerBlackAndWhiteSettings() = default;
  CAdjustmentLayerBlackAndWhiteSettings(const CAdjustmentLayerBlackAndWhiteSettings&) = default;
  CAdjustmentLayerBlackAndWhiteSettings& operator=(const CAdjustmentLayerBlackAndWhiteSettings&) = default;
  ~CAdjustmentLayerBlackAndWhiteSettings() override = default;

  bool IsEqual(const CAdjustmentLayerSettings& other) const override;
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override;
  int32_t GetKind() const override { return AdjustmentLayerKindBlackAndWhite; }
  bool LoadFromString(CString text) override;
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerBlackAndWhite"; }

  int32_t m_nRed = DefaultRed;
  int32_t m_nGreen = DefaultGreen;
  int32_t m_nBlue = DefaultBlue;
  int32_t m_nBrightness = DefaultBrightness;
};
