/*
 * Describes the brightness and contrast settings and converts them into the two properties of the
 * exposure effect. Both are stored as whole numbers and scaled only when an effect setup is asked
 * for.
 */
#include "AdjustmentLayerExposureSettings.h"

#include "XMLHelpers.h"

namespace {

float ExposurePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerExposureSettings>>& CAdjustmentLayerExposureSettings::Fields() {
  using S = CAdjustmentLayerExposureSettings;
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Brightness", u"Brightness", "brightness", &S::m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness),
      IntField<S>(u"Contrast", u"Contrast", "contrast", &S::m_nContrast, MinContrast, MaxContrast, DefaultContrast),
  };
  return fields;
}

// Brightness 50 becomes 100 and then about 1.0, while contrast 50 becomes about 0.5: brightness
// covers twice the span of contrast for the same stored number.
bool CAdjustmentLayerExposureSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectExposure;
  // Exposure runs over -2..2: twice the brightness, rounded to float before the percent step.
  const float exposure = static_cast<float>(2.0 * m_nBrightness) * 0.01f;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, exposure));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, ExposurePercent(m_nContrast)));
  return true;
}
