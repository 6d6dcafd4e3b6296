/*
 * Describes the two float white balance offsets as a field table and passes them on to a white
 * balance effect.
 */
#include "AdjustmentLayerWhiteBalanceSettings.h"

#include "XMLHelpers.h"

const std::vector<AdjustmentLayerField<CAdjustmentLayerWhiteBalanceSettings>>& CAdjustmentLayerWhiteBalanceSettings::Fields() {
  using S = CAdjustmentLayerWhiteBalanceSettings;
  // Both rows share one set of limits and one default, so changing MinOffset or MaxOffset moves
  // temperature and tint together.
  static const std::vector<AdjustmentLayerField<S>> fields{
      FloatField<S>(u"TemperatureOffset", u"TemperatureOffset", "temperatureoffset", &S::m_fTemperatureOffset, MinOffset, MaxOffset, DefaultOffset),
      FloatField<S>(u"TintOffset", u"TintOffset", "tintoffset", &S::m_fTintOffset, MinOffset, MaxOffset, DefaultOffset),
  };
  return fields;
}

bool CAdjustmentLayerWhiteBalanceSettings::GetEffectSetup(const AdjustmentImageInfo&,
                                                          AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  setup.effect = AdjustmentEffectWhiteBalance;
  // The offsets are already floats and go through unscaled, with no percent conversion.
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, m_fTemperatureOffset));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, m_fTintOffset));
  return true;
}
