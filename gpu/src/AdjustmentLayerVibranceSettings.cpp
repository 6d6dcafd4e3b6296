/*
 * Describes the four integer hue, saturation, lightness and vibrance settings as a field table and
 * turns their current values into properties of a vibrance effect.
 */
#include "AdjustmentLayerVibranceSettings.h"

#include "XMLHelpers.h"

namespace {

// Maps whole percents to fractions and keeps the sign: -50 becomes -0.5 and 100 becomes 1.0.
float VibrancePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerVibranceSettings>>& CAdjustmentLayerVibranceSettings::Fields() {
  using S = CAdjustmentLayerVibranceSettings;
  // A function-local static is initialised once even if several threads make the first call
  // together.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Hue", u"Hue", "hue", &S::m_nHue, MinHue, MaxHue, DefaultHue),
      IntField<S>(u"Saturation", u"Saturation", "saturation", &S::m_nSaturation, MinSaturation, MaxSaturation, DefaultSaturation),
      IntField<S>(u"Lightness", u"Lightness", "lightness", &S::m_nLightness, MinLightness, MaxLightness, DefaultLightness),
      IntField<S>(u"Vibrance", u"Vibrance", "vibrance", &S::m_nVibrance, MinVibrance, MaxVibrance, DefaultVibrance),
  };
  return fields;
}

bool CAdjustmentLayerVibranceSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  // Without this reset a setup passed in twice would hold eight properties instead of four.
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectVibrance;
  // Hue is scaled as a percentage like the other three, not converted as an angle.
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, VibrancePercent(m_nHue)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, VibrancePercent(m_nSaturation)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, VibrancePercent(m_nLightness)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, VibrancePercent(m_nVibrance)));
  return true;
}
