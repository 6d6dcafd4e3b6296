// One adjustment-layer row of a clip: the clip's properties of one filter kind, sorted by begin,
// and the row's free ranges, the stretches of the clip that no (non-pending) property covers.
// The free ranges are recomputed after every change of the list or of the row's range; while a
// bar is dragged they stay as they were until the drag's command recomputes them.
#pragma once

#include <cstdint>
#include <vector>

#include "LayerProperty.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "WinDef.h"

class CLayerPropertyController;

class CPropertyLayer {
public:
  struct FreeRange {
    CTimeStamp begin;
    CTimeStamp end;
  };

  // Begin and end are the controller's clip's (0 at rate 30 without a clip).
  CPropertyLayer(CLayerPropertyController* controller, int32_t type);
  CPropertyLayer(const CPropertyLayer&) = delete;
  CPropertyLayer& operator=(const CPropertyLayer&) = delete;
  virtual ~CPropertyLayer();

  int32_t GetType() const { return m_nType; }
  CLayerPropertyController* GetController() const { return m_pController; }
  void GetTimeRange(CTimeStamp& begin, CTimeStamp& end) const;
  void SetTimeRange(const CTimeStamp& begin, const CTimeStamp& end);

  void GetProperties(std::vector<CRefHandle<CLayerProperty>>& out) const;
  void GetSelectedProperties(std::vector<CRefHandle<CLayerProperty>>& out) const;
  int32_t GetPropertyCount(bool selectedOnly) const;
  // The first property; null for a row without properties.
  CLayerProperty* GetFirstProperty() const;
  // The property just before (after) the one with the same id, or null.
  CLayerProperty* GetPrevious(const CLayerProperty* property) const;
  CLayerProperty* GetNext(const CLayerProperty* property) const;

  // Appends (an empty handle is ignored), sorts by begin and recomputes the free ranges.
  void AddProperty(CRefHandle<CLayerProperty> property);
  // Removes the first property with the same id and recomputes the free ranges.
  void RemoveProperty(const CLayerProperty* property);
  // Sorts by begin (seconds + frame / rate) without touching the free ranges.
  void SortProperties();

  void UpdateFreeRanges();
  const std::vector<FreeRange>& GetFreeRanges() const { return m_freeRanges; }
  // The free range around time, or the nearest one; see the controller's filter drop.
  void FindFreeRange(const CTimeStamp& time, CTimeStamp& begin, CTimeStamp& end) const;

  // Hand all (the selected) properties of the row to the clip's removal command.
  void RemoveAllProperties();
  void RemoveSelectedProperties();

  const RECT& GetRowRect() const { return m_rcRow; }
  void SetRowRect(const RECT& rect) { m_rcRow = rect; }

private:
  int FindIndex(const CLayerProperty* property) const;

  std::vector<CRefHandle<CLayerProperty>> m_properties;
  std::vector<FreeRange> m_freeRanges;
  CLayerPropertyController* m_pController;
  CTimeStamp m_tBegin;
  CTimeStamp m_tEnd;
  int32_t m_nType;
  RECT m_rcRow{};
};
