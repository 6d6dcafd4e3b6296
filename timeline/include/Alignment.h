// CAlignment: one snap point of the timeline: an element's begin or end, or a ruler handle.
#pragma once

#include <cstdint>

#include "TimeStamp.h"

class ITimelineElement;

class CAlignment {
 public:
  CAlignment(ITimelineElement* owner, int32_t isBegin, int32_t isToolItem, int32_t x, const CTimeStamp& time)
      : m_pOwner(owner), m_time(time), m_nX(x), m_bIsBegin(isBegin), m_bIsToolItem(isToolItem) {}
  virtual ~CAlignment() = default;

  ITimelineElement* m_pOwner;  // not owned; null for the ruler handles
  CTimeStamp m_time;
  int32_t m_nX;  // absolute timeline x
  int32_t m_bIsBegin;
  int32_t m_bHighlighted = 0;
  int32_t m_bIsToolItem;
};
