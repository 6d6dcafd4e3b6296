/*
 * Keeps two amounts and a list of tonal lift values, one per band, and turns them into effect
 * properties. The amounts go through the field table and the base class; the list is compared,
 * saved and loaded here, after the base class has done its part.
 */
#include "AdjustmentLayerLCESettings.h"

#include <cmath>

#include "XMLHelpers.h"

const std::vector<AdjustmentLayerField<CAdjustmentLayerLCESettings>>& CAdjustmentLayerLCESettings::Fields() {
  using S = CAdjustmentLayerLCESettings;
  static const std::vector<AdjustmentLayerField<S>> fields{
      FloatField<S>(u"Brightening", u"Brightening", "brightening", &S::m_fBrightening, MinAmount, MaxAmount, DefaultBrightening),
      FloatField<S>(u"Darkening", u"Darkening", "darkening", &S::m_fDarkening, MinAmount, MaxAmount, DefaultDarkening),
  };
  return fields;
}

// The base comparison stands first so that the cast is reached only when it succeeded.
bool CAdjustmentLayerLCESettings::IsEqual(const CAdjustmentLayerSettings& other) const {
  return CAdjustmentLayerKindSettings::IsEqual(other) &&
         m_vecTonalLiftValues == static_cast<const CAdjustmentLayerLCESettings&>(other).m_vecTonalLiftValues;
}

CXMLElement* CAdjustmentLayerLCESettings::Save(CXMLElement* parent) const {
  CXMLElement* element = CAdjustmentLayerKindSettings::Save(parent);
  if (element != nullptr)
    AddXMLFloatArray(element, u"TonalLiftValues", m_vecTonalLiftValues);
  return element;
}

// The base fields are already loaded when the list is read, so a false result from the list does
// not undo them. When the list element is absent, the old list stays.
bool CAdjustmentLayerLCESettings::Load(const CXMLElement* element) {
  if (!CAdjustmentLayerKindSettings::Load(element))
    return false;
  std::vector<float> bands;
  if (!ReadXMLFloatArray(element, u"TonalLiftValues", bands)) {
    if (element->FindChild(u"TonalLiftValues") != nullptr)
      m_vecTonalLiftValues.clear();  // a "Value" without "Index" leaves the list empty
    return false;
  }
  // The list is taken whole or not at all: too many bands or one value that is not finite gives
  // BandCount zeros. A shorter list is kept at its own length.
  bool sound = bands.size() <= BandCount;
  for (float band : bands)
    sound = sound && std::isfinite(band);
  m_vecTonalLiftValues = sound ? bands : std::vector<float>(BandCount, 0.0f);
  return true;
}

// Unlike Load(), this judges each entry alone: one that is not finite keeps its old value and the
// others are still taken.
void CAdjustmentLayerLCESettings::LoadValues(const CEITCCXMLParser& reader) {
  CAdjustmentLayerKindSettings::LoadValues(reader);
  // The stored values replace the list's entries from the first on; the list keeps its length.
  std::vector<float> bands(m_vecTonalLiftValues);
  int32_t count = 0;
  const int capacity = static_cast<int>(bands.size());
  CEITCCXMLParser::ReadFloatingPointArray(&reader, u"TonalLiftValues", bands.data(), capacity, count);
  // Both limits are needed, as the list may be longer than the stored array or the other way
  // round.
  for (int i = 0; i < capacity && i < count; ++i) {
    if (std::isfinite(bands[static_cast<size_t>(i)]))
      m_vecTonalLiftValues[static_cast<size_t>(i)] = bands[static_cast<size_t>(i)];
  }
}

bool CAdjustmentLayerLCESettings::GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  setup.effect = AdjustmentEffectLCE;
  setup.properties.push_back(AdjustmentEffectProperty::Float(0, m_fBrightening));
  setup.properties.push_back(AdjustmentEffectProperty::Float(1, m_fDarkening));
  // Bands take the properties from 2 on. Those beyond the end of the list are sent as 0, so an
  // empty list means no lift.
  for (uint32_t band = 0; band < BandCount; ++band) {
    const float value = band < m_vecTonalLiftValues.size() ? m_vecTonalLiftValues[band] : 0.0f;
    setup.properties.push_back(AdjustmentEffectProperty::Float(2 + band, value));
  }
  // The size is that of the scaled picture: 4000 x 3000 at scale 0.25 gives 1000 x 750.
  setup.properties.push_back(AdjustmentEffectProperty::Vector2(7, static_cast<float>(info.width) * info.scale,
                                                               static_cast<float>(info.height) * info.scale));
  return true;
}
