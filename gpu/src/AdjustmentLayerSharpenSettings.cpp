/*
 * Describes the four integer sharpen settings as a field table and turns their current values into
 * the numbered properties of an unsharp mask effect.
 */
#include "AdjustmentLayerSharpenSettings.h"

#include "XMLHelpers.h"

namespace {

float SharpenPercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerSharpenSettings>>& CAdjustmentLayerSharpenSettings::Fields() {
  using S = CAdjustmentLayerSharpenSettings;
  // Built once, on the first call, and then shared by every instance, so the returned reference
  // stays valid.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Strength", u"Strength", "strength", &S::m_nStrength, MinStrength, MaxStrength, DefaultStrength),
      IntField<S>(u"Radius", u"Radius", "radius", &S::m_nRadius, MinRadius, MaxRadius, DefaultRadius),
      IntField<S>(u"Threshold", u"Threshold", "threshold", &S::m_nThreshold, MinThreshold, MaxThreshold, DefaultThreshold),
      IntField<S>(u"Detail", u"Detail", "detail", &S::m_nDetail, MinDetail, MaxDetail, DefaultDetail),
  };
  return fields;
}

bool CAdjustmentLayerSharpenSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  // Clears a reused setup first, because the lines below only append and would leave its old
  // properties in place.
  setup = AdjustmentEffectSetup();
  setup.effect = AdjustmentEffectUnsharpMask;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, SharpenPercent(m_nStrength)));
  // The radius follows the image scale: 4 at a scale of 0.5 becomes 2.0.
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, static_cast<float>(m_nRadius) * info.scale));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, SharpenPercent(m_nThreshold)));
  // Unlike strength and threshold, detail is not divided by 100.
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, static_cast<float>(m_nDetail)));
  return true;
}
