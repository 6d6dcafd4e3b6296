// Comparison helpers shared by the IsEqual overrides of the filter parameter classes.
#pragma once

#include <cstring>

#include "FilterParams.h"

namespace filter_params {

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Fixed arrays compared byte for byte (doubles bit for bit).
template <class T, size_t N>
bool SameBytes(const T (&a)[N], const T (&b)[N]) {
  return std::memcmp(a, b, sizeof(a)) == 0;
}

// The other object as this class, or null when it is of another class.
template <class T>
const T* As(const CFilterParams& other) {
  return dynamic_cast<const T*>(&other);
}

}  // namespace filter_params
