// Photo effect: one of the 21 looks of the kind's own catalogue, kept as the look index (0..20)
// and persisted as the look's id text ("PhotoEffectName"). Equality compares the index only.
// Element "AdjustmentLayerPhotoEffect", kind code 23.
#pragma once

#include <memory>

#include "AdjustmentLayerKindSettings.h"
#include "PhotoEffectResourceSource.h"

class CAdjustmentLayerPhotoEffectSettings : public CAdjustmentLayerKindSettings<CAdjustmentLayerPhotoEffectSettings> {
public:
  // The stored values (AdjustmentLayerKindSettings.h).
  static const std::vector<AdjustmentLayerField<CAdjustmentLayerPhotoEffectSettings>>& Fields();
  static constexpr int32_t DefaultLookIndex = 0, MinLookIndex = 0, MaxLookIndex = 20;

  CAdjustmentLayerPhotoEffectSettings();
  // A copy holds a catalogue of its own (a fresh one when the source has none).
  CAdjustmentLayerPhotoEffectSettings(const CAdjustmentLayerPhotoEffectSettings& other);
  CAdjustmentLayerPhotoEffectSettings& operator=(const CAdjustmentLayerPhotoEffectSettings& other);
  ~CAdjustmentLayerPhotoEffectSettings() override = default;

  int32_t GetKind() const override { return AdjustmentLayerKindPhotoEffect; }
  CXMLElement* Save(CXMLElement* parent) const override;
  bool Load(const CXMLElement* element) override;
  void LoadValues(const CEITCCXMLParser& reader) override;
  // A look index outside the catalogue gives no effect (false).
  bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const override;
  LPCWSTR GetElementName() const override { return u"AdjustmentLayerPhotoEffect"; }

  const CPhotoEffectResourceSource& GetResourceSource() const { return *m_pResourceSource; }
  // The catalogue position of an id text, 0 when the catalogue has no such look.
  int32_t FindLook(LPCWSTR idText) const;

  int32_t m_nLookIndex = DefaultLookIndex;

private:
  std::shared_ptr<CPhotoEffectResourceSource> m_pResourceSource;
};
