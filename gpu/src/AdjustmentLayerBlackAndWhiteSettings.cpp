/*
 * Describes the four whole-number black-and-white settings and turns them into effect properties.
 * The field table ties each member to its names, limits and default, and the setup step scales the
 * members to fractions under the property indices of the effect.
 */
#include "AdjustmentLayerBlackAndWhiteSettings.h"

#include "XMLHelpers.h"

namespace {

float BlackAndWhitePercent(int32_t value) { return static_cast<float>(value) * 0.01f; }

}  // namespace

const std::vector<AdjustmentLayerField<CAdjustmentLayerBlackAndWhiteSettings>>& CAdjustmentLayerBlackAndWhiteSettings::Fields() {
  using S = CAdjustmentLayerBlackAndWhiteSettings;
  // Built on the first call and shared by all objects; it holds member pointers, not values.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(u"Red", u"Red", "red", &S::m_nRed, MinRed, MaxRed, DefaultRed),
      IntField<S>(u"Green", u"Green", "green", &S::m_nGreen, MinGreen, MaxGreen, DefaultGreen),
      IntField<S>(u"Blue", u"Blue", "blue", &S::m_nBlue, MinBlue, MaxBlue, DefaultBlue),
      IntField<S>(u"Brightness", u"Brightness", "brightness", &S::m_nBrightness, MinBrightness, MaxBrightness, DefaultBrightness),
  };
  return fields;
}

bool CAdjustmentLayerBlackAndWhiteSettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  (void)info;
  setup.effect = AdjustmentEffectBlackAndWhite;
  // A stored 40 is passed on as about 0.4. The order of the indices 0 to 3 is that of the field
  // table.
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, BlackAndWhitePercent(m_nRed)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, BlackAndWhitePercent(m_nGreen)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(2, BlackAndWhitePercent(m_nBlue)));
  setup.properties.push_back(AdjustmentEffectProperty::Float(3, BlackAndWhitePercent(m_nBrightness)));  // opacity (4) stays
  return true;
}
