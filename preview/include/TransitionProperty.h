// CTransitionProperty: the transition at one end of a clip, as the layer stack reads it (type,
// side and time range). The transition element owns it; layers only point to it.
#pragma once

#include <cstdint>

#include "TimeStamp.h"

class CTransitionProperty {
 public:
  int32_t type = 0;       // 0-12
  int32_t direction = 0;  // 0 at the clip's start, 1 at its end
  CTimeStamp begin;
  CTimeStamp end;

  CTimeStamp GetDuration() const { return CTimeStamp::Subtract(end, begin); }
};
