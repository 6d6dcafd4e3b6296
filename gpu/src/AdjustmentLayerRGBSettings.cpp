/*
 * Describes the red, green and blue settings and converts them into the three properties of the
 * RGB effect, in that order.
 */
#include "AdjustmentLayerRGBSettings.h"

#include "XMLHelpers.h"

namespace {

float RGBPercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerRGBSettings>>& CAdjustmentLayerRGBSettings::Fields() {
  using S = CAdjustmentLayerRGBSettings;
  // One table serves all objects, since it refers to members and not to their values.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Red", u"Red", "red", &S::m_nRed, MinRed, MaxRed, DefaultRed),
      IntField<S>(u"Green", u"Green", "green", &S::m_nGreen, MinGreen, MaxGreen, DefaultGreen),
      IntField<S>(u"Blue", u"Blue", "blue", &S::m_nBlue, MinBlue, MaxBlue, DefaultBlue),
  };
  return fields;
}

// Whole numbers become fractions: red 25 is passed as about 0.25 at index 0. The picture's size
// and scale have no influence.
bool CAdjustmentLayerRGBSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectRGB;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, RGBPercent(m_nRed)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, RGBPercent(m_nGreen)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, RGBPercent(m_nBlue)));
  return true;
}
