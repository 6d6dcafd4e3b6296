/*
 * Describes the three integer vignette settings as a field table and turns their current values
 * into properties of a vignette effect.
 */
#include "AdjustmentLayerVignetteSettings.h"

#include "XMLHelpers.h"

namespace {

// The factor is a float, so nothing is lost to integer division: 25 becomes 0.25, not 0.
float VignettePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerVignetteSettings>>& CAdjustmentLayerVignetteSettings::Fields() {
  using S = CAdjustmentLayerVignetteSettings;
  // Each row ties a setting's names to its member, its limits and its default.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Strength", u"Strength", "strength", &S::m_nStrength, MinStrength, MaxStrength, DefaultStrength),
      IntField<S>(u"Distance", u"Distance", "distance", &S::m_nDistance, MinDistance, MaxDistance, DefaultDistance),
      IntField<S>(u"Shape", u"Shape", "shape", &S::m_nShape, MinShape, MaxShape, DefaultShape),
  };
  return fields;
}

bool CAdjustmentLayerVignetteSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  // Starts from an empty property list, since the calls below append to it.
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectVignette;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, VignettePercent(m_nStrength)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, VignettePercent(m_nDistance)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, VignettePercent(m_nShape)));
  return true;
}
