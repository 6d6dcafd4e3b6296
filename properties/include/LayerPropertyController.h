// The model of a clip's adjustment layers: one row (CPropertyLayer) per filter kind, top row
// first. Keeps the rows in step with the clip's moves and trims, lays them out under the clip and
// paints them, finds the bar under the mouse, takes a filter being dropped from the filter
// library, copies itself for a copied clip, and reads and writes the clip's "attributesLayers".
//
// Saved form: an array with one object per row {"index", "layertype", "propertycount",
// "layerproperties": [property objects] or null}; no rows give null.
//
// No locks: filled on the project-load thread while a project opens, changed on the UI thread
// otherwise; the preview reads rows and properties under a lock of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "FilterProperty.h"
#include "LayerPropertyOwner.h"
#include "PropertyLayer.h"
#include "RefHandle.h"
#include "TimeStamp.h"

namespace Json {
class Value;
}

class CLayerPropertyController {
public:
  explicit CLayerPropertyController(ILayerPropertyOwner* owner);
  CLayerPropertyController(const CLayerPropertyController&) = delete;
  CLayerPropertyController& operator=(const CLayerPropertyController&) = delete;
  virtual ~CLayerPropertyController();

  ILayerPropertyOwner* GetOwner() const { return m_pOwner; }
  int32_t NextSerial() { return m_nSerial++; }

  bool HasLayers() const { return !m_layers.empty(); }
  // ScaleYStep(17) per row.
  int32_t GetRowsHeight() const;
  void GetLayers(std::vector<CRefHandle<CPropertyLayer>>& out) const;
  CRefHandle<CPropertyLayer> FindLayer(int32_t type) const;
  int32_t FindLayerIndex(int32_t type) const;
  // A new row over the clip's range, appended or put on top.
  CRefHandle<CPropertyLayer> CreateLayer(int32_t type, bool append);
  void InsertLayer(CRefHandle<CPropertyLayer> layer, int32_t index);
  void RemoveLayer(int32_t type);

  // The row of the property's kind (created on top when missing) takes it; then nothing stays
  // selected. False for an empty handle.
  bool AddProperty(CRefHandle<CLayerProperty> property);
  // The row removes it; a row left empty is removed too.
  void RemoveProperty(CLayerProperty* property);
  void GetAllProperties(std::vector<CRefHandle<CLayerProperty>>& out) const;
  void GetSelectedProperties(std::vector<CRefHandle<CLayerProperty>>& out) const;
  void GetLayersWithSelection(std::vector<CRefHandle<CPropertyLayer>>& out) const;
  void SelectAllProperties(int32_t selected);
  void SetAllActive(int32_t active);

  // The bar under the point in the first row that contains it, or null.
  CLayerProperty* HitTestProperty(POINT point) const;
  void Layout(const RECT& area);
  void Draw(CDC* dc, const RECT& paint);

  // A filter library item (filter id - 104) is dragged over the clip at time: a pending bar
  // moves to the free range there (or the nearest). False when there is no room or nothing moved.
  bool AddFilter(int32_t index, const CTimeStamp& time);
  // Ends a pending drop; remove takes the pending property out of its row first.
  void ClearFocus(bool remove);
  CRefHandle<CLayerProperty> GetPendingProperty() const { return m_pendingProperty; }

  void OnElementMoved(const CTimeStamp& newBegin, const CTimeStamp& newEnd, const CTimeStamp& offset);
  void OnElementTrimmed(const CTimeStamp& newBegin, const CTimeStamp& newEnd);

  // A deep copy: new rows and properties with new ids and settings objects of their own.
  void CopyFrom(const CLayerPropertyController& source);

  void WriteJson(Json::Value& array) const;
  // False when part of the array had the wrong shape or type; such rows or properties are
  // skipped (or read as 0) and the rest is read.
  bool ReadJson(const Json::Value& array);

private:
  void GetClipRange(CTimeStamp& begin, CTimeStamp& end) const;

  ILayerPropertyOwner* m_pOwner;
  std::vector<CRefHandle<CPropertyLayer>> m_layers;
  int32_t m_nSerial = 0;
  CRefHandle<CLayerProperty> m_pendingProperty;
};
