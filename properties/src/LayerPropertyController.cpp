/*
 * Manages the rows of filter bars that belong to one timeline element, with one row for each
 * filter type when bars are added through AddProperty or AddFilter. Layout gives rows and bars
 * their rectangles, which HitTestProperty and Draw then read. AddFilter places a pending bar that
 * is already in its row, and ClearFocus later either keeps or removes it. When the element is
 * moved or trimmed, rows get the new range first, then the bars are adjusted, and the free ranges
 * are worked out last. WriteJson and ReadJson save and restore the rows in their order.
 */
#include "LayerPropertyController.h"

#include <json/json.h>

#include "DpiScale.h"
#include "SkinTables.h"

namespace {

bool LayerControllerSameTime(const CTimeStamp& a, const CTimeStamp& b) {
  return a.seconds == b.seconds && a.frame == b.frame && a.rate == b.rate;
}

bool LayerControllerPointIn(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CLayerPropertyController::CLayerPropertyController(ILayerPropertyOwner* owner) : m_pOwner(owner) {}

CLayerPropertyController::~CLayerPropertyController() {
  m_pendingProperty.Release();
  m_layers.clear();
}

void CLayerPropertyController::GetClipRange(CTimeStamp& begin, CTimeStamp& end) const {
  begin = CTimeStamp();
  end = CTimeStamp();
  if (m_pOwner != nullptr) {
    m_pOwner->GetBegin(begin);
    m_pOwner->GetEnd(end);
  }
}

// Uses the same row height as Layout; the two have to change together.
int32_t CLayerPropertyController::GetRowsHeight() const {
  return CDpiScale::ScaleYStep(17) * static_cast<int32_t>(m_layers.size());
}

// Replaces the contents of out, while GetLayersWithSelection appends to it.
void CLayerPropertyController::GetLayers(std::vector<CRefHandle<CPropertyLayer>>& out) const { out = m_layers; }

CRefHandle<CPropertyLayer> CLayerPropertyController::FindLayer(int32_t type) const {
  for (const auto& layer : m_layers)
    if (layer->GetType() == type)
      return layer;
  return CRefHandle<CPropertyLayer>();
}

int32_t CLayerPropertyController::FindLayerIndex(int32_t type) const {
  for (size_t i = 0; i < m_layers.size(); ++i)
    if (m_layers[i]->GetType() == type)
      return static_cast<int32_t>(i);
  return -1;
}

// Interactive additions put the new row on top; copying and loading append, which preserves the
// order of the source.
CRefHandle<CPropertyLayer> CLayerPropertyController::CreateLayer(int32_t type, bool append) {
  CRefHandle<CPropertyLayer> layer(new CPropertyLayer(this, type));
  layer->UpdateFreeRanges();
  if (append)
    m_layers.push_back(layer);
  else
    m_layers.insert(m_layers.begin(), layer);
  return layer;
}

void CLayerPropertyController::InsertLayer(CRefHandle<CPropertyLayer> layer, int32_t index) {
  if (layer.IsNull())
    return;
  // An index outside the existing rows appends. With three rows, 1 inserts before the second,
  // while 3 and -1 both add at the end.
  if (index < 0 || static_cast<size_t>(index) >= m_layers.size())
    m_layers.push_back(layer);
  else
    m_layers.insert(m_layers.begin() + index, layer);
}

void CLayerPropertyController::RemoveLayer(int32_t type) {
  const int32_t i = FindLayerIndex(type);
  if (i >= 0)
    m_layers.erase(m_layers.begin() + i);
}

// Finds the row by filter id or creates it on top, then clears the selection of every bar, the new
// one included.
bool CLayerPropertyController::AddProperty(CRefHandle<CLayerProperty> property) {
  if (property.IsNull())
    return false;
  CRefHandle<CPropertyLayer> layer = FindLayer(property->GetFilterId());
  if (layer.IsNull())
    layer = CreateLayer(property->GetFilterId(), false);
  // The bar needs its layer before it enters the row, since its controller is taken from there
  // too.
  property->SetLayer(layer.Get());
  layer->AddProperty(property);
  SelectAllProperties(0);
  return true;
}

void CLayerPropertyController::RemoveProperty(CLayerProperty* property) {
  if (property == nullptr)
    return;
  CRefHandle<CPropertyLayer> layer = FindLayer(property->GetFilterId());
  if (layer.IsNull())
    return;
  layer->RemoveProperty(property);
  // A row disappears together with its last bar. The local handle keeps the row object alive while
  // it is taken out of the list.
  if (layer->GetPropertyCount(false) == 0)
    RemoveLayer(layer->GetType());
}

void CLayerPropertyController::GetAllProperties(std::vector<CRefHandle<CLayerProperty>>& out) const {
  for (const auto& layer : m_layers)
    layer->GetProperties(out);
}

void CLayerPropertyController::GetSelectedProperties(std::vector<CRefHandle<CLayerProperty>>& out) const {
  for (const auto& layer : m_layers)
    layer->GetSelectedProperties(out);
}

void CLayerPropertyController::GetLayersWithSelection(std::vector<CRefHandle<CPropertyLayer>>& out) const {
  for (const auto& layer : m_layers)
    if (layer->GetPropertyCount(true) > 0)
      out.push_back(layer);
}

void CLayerPropertyController::SelectAllProperties(int32_t selected) {
  std::vector<CRefHandle<CLayerProperty>> all;
  // The handles are collected first, then the same value is set on each bar.
  GetAllProperties(all);
  for (const auto& property : all)
    property->SetSelected(selected);
}

void CLayerPropertyController::SetAllActive(int32_t active) {
  std::vector<CRefHandle<CLayerProperty>> all;
  GetAllProperties(all);
  for (const auto& property : all)
    property->SetActive(active);
}

// Expects a point without scrolling, in the coordinates that Layout uses.
CLayerProperty* CLayerPropertyController::HitTestProperty(POINT point) const {
  for (const auto& layer : m_layers) {
    if (!LayerControllerPointIn(layer->GetRowRect(), point))
      continue;
    std::vector<CRefHandle<CLayerProperty>> properties;
    layer->GetProperties(properties);
    for (const auto& property : properties)
      if (CLayerProperty* hit = property->HitTest(point))
        return hit;
    return nullptr;  // rows below are not searched
  }
  return nullptr;
}

void CLayerPropertyController::Layout(const RECT& area) {
  const int rowHeight = CDpiScale::ScaleYStep(17);
  int y = area.top;
  for (const auto& layer : m_layers) {
    // Rows are stacked without gaps: at a height of 17, the third row starts 34 below the top of
    // the area.
    const RECT row{area.left, y, area.right, y + rowHeight};
    layer->SetRowRect(row);
    std::vector<CRefHandle<CLayerProperty>> properties;
    layer->GetProperties(properties);
    for (const auto& property : properties)
      property->CalcLayout(row);
    y += rowHeight;
  }
}

void CLayerPropertyController::Draw(CDC* dc, const RECT& paint) {
  if (dc == nullptr)
    return;
  const int scrollX = m_pOwner != nullptr ? m_pOwner->GetScrollX() : 0;
  const int scrollY = m_pOwner != nullptr ? m_pOwner->GetScrollY() : 0;
  for (const auto& layer : m_layers) {
    RECT row = layer->GetRowRect();
    // Rows are stored without scrolling, so scroll, the fixed top offset and the paint origin are
    // applied here. Bars are handed paint itself and make the same shift on their own.
    OffsetRect(&row, -scrollX - paint.left, -scrollY + CDpiScale::ScaleYStep(46) - paint.top);
    dc->FillSolidRect(&row, GetSkinColor123());
    std::vector<CRefHandle<CLayerProperty>> properties;
    layer->GetProperties(properties);
    for (const auto& property : properties)
      property->Draw(dc, paint);
  }
}

bool CLayerPropertyController::AddFilter(int32_t index, const CTimeStamp& time) {
  const int32_t type = index + FilterIndexBase;
  CRefHandle<CPropertyLayer> layer = FindLayer(type);
  CTimeStamp begin, end;
  if (!layer.IsNull()) {
    // Two default times mean that no free range was found near the requested time.
    layer->FindFreeRange(time, begin, end);
    if (LayerControllerSameTime(begin, CTimeStamp()) && LayerControllerSameTime(end, CTimeStamp()))
      return false;  // no room
  } else {
    // A kind the factory does not know gets no row.
    CRefHandle<CFilterProperty> probe = CreateFilterProperty(index);
    if (probe.IsNull())
      return false;
    layer = CreateLayer(type, false);
    // The first bar of a new row covers the whole clip.
    GetClipRange(begin, end);
  }
  // While a bar is pending, a further call moves that bar instead of adding another. If the range
  // is unchanged, false tells the caller that nothing happened.
  if (!m_pendingProperty.IsNull()) {
    CTimeStamp pendingBegin, pendingEnd;
    m_pendingProperty->GetTimeRange(pendingBegin, pendingEnd);
    if (LayerControllerSameTime(pendingBegin, begin) && LayerControllerSameTime(pendingEnd, end))
      return false;
    m_pendingProperty->SetTimeRange(begin, end);
    m_pendingProperty->UpdateDockFlags();
    // The new begin can change the bar's place among its neighbours.
    if (CPropertyLayer* pendingLayer = m_pendingProperty->GetLayer())
      pendingLayer->SortProperties();
    return true;
  }
  CRefHandle<CFilterProperty> property = CreateFilterProperty(index);
  if (property.IsNull())
    return false;
  // The order matters: the id needs the controller that comes with the layer, and the dock flags
  // compare the bar's times with the row's, so both have to be set before.
  property->SetLayer(layer.Get());
  property->AssignId();
  property->SetPending(1);
  property->SetTimeRange(begin, end);
  property->UpdateDockFlags();
  layer->AddProperty(property);
  // The row and this member share the same bar, which lets ClearFocus find it later.
  m_pendingProperty = property;
  return true;
}

// With remove set, the pending bar is taken out, and its row too if that leaves it empty.
// Otherwise the bar stays in its row and is merely no longer tracked here.
void CLayerPropertyController::ClearFocus(bool remove) {
  if (remove && !m_pendingProperty.IsNull())
    RemoveProperty(m_pendingProperty.Get());
  m_pendingProperty.Release();
}

void CLayerPropertyController::OnElementMoved(const CTimeStamp& newBegin, const CTimeStamp& newEnd,
                                              const CTimeStamp& offset) {
  for (const auto& layer : m_layers) {
    layer->SetTimeRange(newBegin, newEnd);
    std::vector<CRefHandle<CLayerProperty>> properties;
    layer->GetProperties(properties);
    // Both ends move by the same offset, so the bars keep their length and their dock flags.
    for (const auto& property : properties)
      property->ShiftBy(offset);
    layer->UpdateFreeRanges();
  }
}

void CLayerPropertyController::OnElementTrimmed(const CTimeStamp& newBegin, const CTimeStamp& newEnd) {
  for (const auto& layer : m_layers) {
    layer->SetTimeRange(newBegin, newEnd);
    std::vector<CRefHandle<CLayerProperty>> properties;
    layer->GetProperties(properties);
    // Each bar reacts by its own dock flags, so a bar docked at neither end keeps its times.
    for (const auto& property : properties)
      property->FollowTrim(newBegin, newEnd);
    layer->UpdateFreeRanges();
  }
}

// Rebuilds the rows with new bars rather than sharing the source's, so later edits on one side do
// not move bars on the other.
void CLayerPropertyController::CopyFrom(const CLayerPropertyController& source) {
  const std::vector<CRefHandle<CPropertyLayer>> sourceLayers(source.m_layers);  // safe when copying itself
  m_layers.clear();
  for (const auto& sourceLayer : sourceLayers) {
    CRefHandle<CPropertyLayer> layer = CreateLayer(sourceLayer->GetType(), true);
    std::vector<CRefHandle<CLayerProperty>> properties;
    sourceLayer->GetProperties(properties);
    for (const auto& sourceProperty : properties) {
      // A bar that is not a filter, or whose kind the factory does not know, is left out, though
      // its row is still created.
      const auto* filter = dynamic_cast<const CFilterProperty*>(sourceProperty.Get());
      if (filter == nullptr)
        continue;
      CRefHandle<CFilterProperty> property = CreateFilterProperty(filter->GetFilterId() - FilterIndexBase);
      if (property.IsNull())
        continue;
      property->SetLayer(layer.Get());
      // The copy gets an id from this controller's owner instead of the source's id.
      property->AssignId();
      property->CopyFrom(*filter);
      layer->AddProperty(property);
    }
    layer->UpdateFreeRanges();
  }
}

void CLayerPropertyController::WriteJson(Json::Value& array) const {
  // Append turns null into an array, so a controller without rows is saved as null, which ReadJson
  // accepts as empty.
  array = Json::Value(Json::nullValue);
  for (size_t i = 0; i < m_layers.size(); ++i) {
    const CPropertyLayer& layer = *m_layers[i];
    Json::Value row(Json::objectValue);
    // ReadJson goes by the array order and the type; it does not read the index or the count.
    row["index"] = static_cast<Json::Int>(i);
    row["layertype"] = static_cast<Json::UInt>(layer.GetType());
    row["propertycount"] = layer.GetPropertyCount(false);
    Json::Value properties(Json::nullValue);
    std::vector<CRefHandle<CLayerProperty>> list;
    layer.GetProperties(list);
    for (const auto& property : list) {
      Json::Value object(Json::objectValue);
      property->WriteJson(object);
      properties.append(object);
    }
    row["layerproperties"] = properties;
    array.append(row);
  }
}

// Adds to the rows already present. A faulty row or bar makes the result false, but reading goes
// on with the next one, so false can still leave new rows behind.
bool CLayerPropertyController::ReadJson(const Json::Value& array) {
  if (array.isNull())
    return true;
  if (!array.isArray())
    return false;
  bool ok = true;
  for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
    const Json::Value& row = array[i];
    // A row that is not an object is given a null type and so fails the same test as a wrong type.
    const Json::Value& type = row.isObject() ? row["layertype"] : Json::Value::nullSingleton();
    // A row without a whole-number type has nothing to be read into.
    if (!type.isIntegral() || !type.isConvertibleTo(Json::intValue)) {
      ok = false;
      continue;
    }
    CRefHandle<CPropertyLayer> layer = CreateLayer(type.asInt(), true);
    const Json::Value& properties = row["layerproperties"];
    // Null is what WriteJson stores for a row without bars, so this is no error and the empty row
    // stays.
    if (properties.isNull())
      continue;
    if (!properties.isArray()) {
      ok = false;
      continue;
    }
    for (Json::ArrayIndex j = 0; j < properties.size(); ++j) {
      CRefHandle<CFilterProperty> property = CreateFilterProperty(layer->GetType() - FilterIndexBase);
      if (property.IsNull())
        continue;  // an unknown kind leaves an empty row of its type
      if (!properties[j].isObject()) {
        ok = false;
        continue;
      }
      property->SetLayer(layer.Get());
      property->AssignId();
      // ReadJson stands to the left of the && so that it still runs after an earlier failure has
      // cleared ok.
      ok = property->ReadJson(properties[j]) && ok;
      layer->AddProperty(property);
    }
  }
  return ok;
}
