// CLayerPropertyController: the adjustment layers of one clip. Only what the project model uses so
// far (the bars, their selection and the focused layer); layers, layout, drawing and saving come
// with the property panels.
#pragma once

#include <cstdint>
#include <vector>

#include "LayerProperty.h"
#include "RefHandle.h"
#include "windows.h"

class ITimelineElement;

class CLayerPropertyController {
 public:
  explicit CLayerPropertyController(ITimelineElement* owner) : m_pOwner(owner) {}
  virtual ~CLayerPropertyController() = default;

  BOOL HasLayers() const { return !m_properties.empty(); }
  void AddProperty(const CRefHandle<CLayerProperty>& bar) {
    if (bar) m_properties.push_back(bar);
  }
  // Appends every bar.
  void GetAllProperties(std::vector<CRefHandle<CLayerProperty>>& list) const {
    list.insert(list.end(), m_properties.begin(), m_properties.end());
  }
  void GetSelectedProperties(std::vector<CRefHandle<CLayerProperty>>& list) const {
    for (const auto& p : m_properties)
      if (p->m_bSelected) list.push_back(p);
  }
  void SelectAllProperties(int32_t flag) {
    for (auto& p : m_properties) p->SetSelected(flag);
  }
  void ClearFocus(int32_t /*notify*/) { m_nFocusedLayer = -1; }
  ITimelineElement* GetOwner() const { return m_pOwner; }

 private:
  ITimelineElement* m_pOwner;
  std::vector<CRefHandle<CLayerProperty>> m_properties;
  int32_t m_nFocusedLayer = -1;
};
