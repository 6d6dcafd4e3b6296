// The stored values of an adjustment-layer kind as one table: each value named once for the
// element form, the typed form and the project file, with its member and its range. The table
// drives the kind's comparison, clone, element and typed forms here, and its layer property's
// project-file form and copy (FilterPropertyOf.h).
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include "AdjustmentLayerSettings.h"
#include "XMLHelpers.h"

template <class S>
struct AdjustmentLayerField {
  LPCWSTR element;       // child of the element form; null: not stored there
  LPCWSTR typed;         // value id of the typed form; null: not read there
  const char* json;      // project-file key
  int32_t S::*intValue;  // the member: one of the two
  float S::*floatValue;
  double min, max, fallback;  // a value outside the range, or not finite, reads as the fallback
  bool jsonUnsigned;          // the project file holds it as an unsigned number (without a minimum)
};

template <class S>
AdjustmentLayerField<S> IntField(LPCWSTR element, LPCWSTR typed, const char* json, int32_t S::*value, int32_t min,
                                 int32_t max, int32_t fallback, bool jsonUnsigned = false) {
  return {element, typed, json, value, nullptr, double(min), double(max), double(fallback), jsonUnsigned};
}

template <class S>
AdjustmentLayerField<S> FloatField(LPCWSTR element, LPCWSTR typed, const char* json, float S::*value, float min,
                                   float max, float fallback) {
  return {element, typed, json, nullptr, value, double(min), double(max), double(fallback), false};
}

// A kind S (derived from this) gives `static const std::vector<AdjustmentLayerField<S>>& Fields()`.
template <class S>
class CAdjustmentLayerKindSettings : public CAdjustmentLayerSettings {
public:
  bool IsEqual(const CAdjustmentLayerSettings& other) const override {
    if (typeid(other) != typeid(S) || other.m_nVersionMajor != m_nVersionMajor)
      return false;
    const S& a = Self();
    const S& b = static_cast<const S&>(other);
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.intValue ? a.*f.intValue != b.*f.intValue : a.*f.floatValue != b.*f.floatValue)
        return false;
    }
    return true;
  }
  std::shared_ptr<CAdjustmentLayerSettings> Clone() const override { return std::make_shared<S>(Self()); }
  std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                   const AdjustmentImageInfo& info) const override {
    return BuildEffectChain(context, info);
  }
  CXMLElement* Save(CXMLElement* parent) const override {
    CXMLElement* element = SaveElement(parent);
    if (element == nullptr)
      return nullptr;
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.element == nullptr)
        continue;
      if (f.intValue)
        AddXMLChildInt(element, f.element, Self().*f.intValue);
      else
        AddXMLChildDouble(element, f.element, Self().*f.floatValue);
    }
    return element;
  }
  // Each value in order; a missing one ends the reading.
  bool Load(const CXMLElement* element) override {
    if (!CheckElement(element))
      return false;
    S& s = Self();
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.element == nullptr)
        continue;
      const bool found =
          f.intValue ? LoadChildInt(element, f.element, s.*f.intValue, int32_t(f.min), int32_t(f.max), int32_t(f.fallback))
                     : LoadChildFloat(element, f.element, s.*f.floatValue, float(f.min), float(f.max), float(f.fallback));
      if (!found)
        return false;
    }
    return true;
  }
  void LoadValues(const CEITCCXMLParser& reader) override {
    S& s = Self();
    for (const AdjustmentLayerField<S>& f : S::Fields()) {
      if (f.typed == nullptr)
        continue;
      if (f.intValue)
        ReadTypedInt(reader, f.typed, s.*f.intValue, int32_t(f.min), int32_t(f.max), int32_t(f.fallback));
      else
        ReadTypedFloat(reader, f.typed, s.*f.floatValue, float(f.min), float(f.max), float(f.fallback));
    }
  }

private:
  const S& Self() const { return static_cast<const S&>(*this); }
  S& Self() { return static_cast<S&>(*this); }
};
