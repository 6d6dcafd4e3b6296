// Building the property tables of the built-in effects.
#pragma once

#include "D2DEffect.h"

namespace d2dsw {

template <class T>
EffectProperty MakeProperty(D2D1_PROPERTY_TYPE type, const T& value) {
  EffectProperty p{type, std::vector<uint8_t>(sizeof(T))};
  memcpy(p.value.data(), &value, sizeof(T));
  return p;
}
inline EffectProperty EnumProperty(UINT32 value) { return MakeProperty(D2D1_PROPERTY_TYPE_ENUM, value); }
inline EffectProperty FloatProperty(float value) { return MakeProperty(D2D1_PROPERTY_TYPE_FLOAT, value); }
inline EffectProperty BoolProperty(BOOL value) { return MakeProperty(D2D1_PROPERTY_TYPE_BOOL, value); }

// Kernels of the filtering effects (EffectFilters.cpp).
HRESULT CreateFilterEffect(REFCLSID clsid, ID2D1Effect** effect);

}  // namespace d2dsw
