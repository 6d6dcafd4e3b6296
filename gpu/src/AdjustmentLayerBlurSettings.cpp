/*
 * Describes the radius, angle and type of a blur and selects one of two built-in Direct2D blurs
 * from them.
 */
#include "AdjustmentLayerBlurSettings.h"

#include "XMLHelpers.h"

const std::vector<AdjustmentLayerField<CAdjustmentLayerBlurSettings>>& CAdjustmentLayerBlurSettings::Fields() {
  using S = CAdjustmentLayerBlurSettings;
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Radius", u"Radius", "radius", &S::m_nRadius, MinRadius, MaxRadius, DefaultRadius),
      IntField<S>(u"Angle", u"Angle", "angle", &S::m_nAngle, MinAngle, MaxAngle, DefaultAngle),
      IntField<S>(u"blurType", u"BlurType", "blurtype", &S::m_nBlurType, MinBlurType, MaxBlurType, DefaultBlurType),
  };
  return fields;
}

bool CAdjustmentLayerBlurSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  // Built-in blurs with hard borders; another blur type gives a chain without a node.
  const float deviation = static_cast<float>(m_nRadius) * info.scale;
  if (m_nBlurType == 0) {
    setup.effect = AdjustmentEffectGaussianBlur;
    setup.properties.push_back(AdjustmentEffectProperty::Float(0, deviation));
    setup.properties.push_back(AdjustmentEffectProperty::UInt32(2, BorderModeHard));
  } else if (m_nBlurType == 1) {
    // The angle takes index 1 here, and the border mode sits at 3 instead of the Gaussian blur's
    // 2.
    setup.effect = AdjustmentEffectDirectionalBlur;
    setup.properties.push_back(AdjustmentEffectProperty::Float(0, deviation));
    setup.properties.push_back(AdjustmentEffectProperty::Float(1, static_cast<float>(m_nAngle)));
    setup.properties.push_back(AdjustmentEffectProperty::UInt32(3, BorderModeHard));
  } else {
    // The result is still true, so BuildEffectChain() returns an empty chain, not null.
    setup.effect = AdjustmentEffectNone;
  }
  return true;
}
