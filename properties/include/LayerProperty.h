// CLayerProperty: one adjustment-layer bar of a clip: its time range and selection. Only what the
// project model uses so far; the bar's kinds, drawing and saving come with the property panels.
#pragma once

#include <cstdint>

#include "TimeStamp.h"

class CLayerProperty {
 public:
  CLayerProperty() = default;
  virtual ~CLayerProperty() = default;

  CTimeStamp GetBeginTime() const { return m_begin; }
  CTimeStamp GetEndTime() const { return m_end; }
  CTimeStamp GetDuration() const { return CTimeStamp::Subtract(m_end, m_begin); }
  void SetTimeRange(const CTimeStamp& begin, const CTimeStamp& end) {
    m_begin = begin;
    m_end = end;
  }
  void SetSelected(int32_t selected) { m_bSelected = selected; }

 protected:
  friend class CLayerPropertyController;
  CTimeStamp m_begin;
  CTimeStamp m_end;
  int32_t m_bSelected = 0;
};
