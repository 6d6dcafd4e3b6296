/*
 * Keeps the properties of one layer in order of begin time, together with the free ranges between
 * them. AddProperty and RemoveProperty rebuild those ranges from the layer's own time range, and
 * FindFreeRange answers from the stored list without looking at the properties again. The two bulk
 * removals leave m_properties alone and pass the handles to the controller's owner.
 */
#include "PropertyLayer.h"

#include <algorithm>

#include "LayerPropertyController.h"

CPropertyLayer::CPropertyLayer(CLayerPropertyController* controller, int32_t type)
    : m_pController(controller), m_nType(type) {
  if (controller != nullptr && controller->GetOwner() != nullptr) {
    controller->GetOwner()->GetBegin(m_tBegin);
    controller->GetOwner()->GetEnd(m_tEnd);
  }
}

CPropertyLayer::~CPropertyLayer() = default;

void CPropertyLayer::GetTimeRange(CTimeStamp& begin, CTimeStamp& end) const {
  begin = m_tBegin;
  end = m_tEnd;
}

void CPropertyLayer::SetTimeRange(const CTimeStamp& begin, const CTimeStamp& end) {
  m_tBegin = begin;
  m_tEnd = end;
}

void CPropertyLayer::GetProperties(std::vector<CRefHandle<CLayerProperty>>& out) const {
  // Appends, so entries already in the caller's vector stay.
  out.insert(out.end(), m_properties.begin(), m_properties.end());
}

void CPropertyLayer::GetSelectedProperties(std::vector<CRefHandle<CLayerProperty>>& out) const {
  for (const auto& property : m_properties)
    if (property->IsSelected())
      out.push_back(property);
}

int32_t CPropertyLayer::GetPropertyCount(bool selectedOnly) const {
  if (!selectedOnly)
    return static_cast<int32_t>(m_properties.size());
  return static_cast<int32_t>(
      std::count_if(m_properties.begin(), m_properties.end(), [](const auto& p) { return p->IsSelected() != 0; }));
}

CLayerProperty* CPropertyLayer::GetFirstProperty() const {
  return m_properties.empty() ? nullptr : m_properties.front().Get();
}

int CPropertyLayer::FindIndex(const CLayerProperty* property) const {
  if (property == nullptr)
    return -1;
  // Matches by id rather than by address, so another object with the same id is found too.
  for (size_t i = 0; i < m_properties.size(); ++i)
    if (m_properties[i]->GetId() == property->GetId())
      return static_cast<int>(i);
  return -1;
}

CLayerProperty* CPropertyLayer::GetPrevious(const CLayerProperty* property) const {
  const int i = FindIndex(property);
  // The test i > 0 rules out both the first property (0) and one that is not in this layer (-1).
  return i > 0 ? m_properties[static_cast<size_t>(i) - 1].Get() : nullptr;
}

CLayerProperty* CPropertyLayer::GetNext(const CLayerProperty* property) const {
  const int i = FindIndex(property);
  return i >= 0 && static_cast<size_t>(i) + 1 < m_properties.size() ? m_properties[static_cast<size_t>(i) + 1].Get()
                                                                       : nullptr;
}

void CPropertyLayer::SortProperties() {
  // The stable sort keeps properties with equal begin times in the order they had, so a newly
  // added one goes after them.
  std::stable_sort(m_properties.begin(), m_properties.end(), [](const auto& a, const auto& b) {
    CTimeStamp ba, bb;
    a->GetBeginTime(ba);
    b->GetBeginTime(bb);
    return ba < bb;
  });
}

void CPropertyLayer::AddProperty(CRefHandle<CLayerProperty> property) {
  if (property.IsNull())
    return;
  m_properties.push_back(property);
  // Must come before UpdateFreeRanges, which walks the list once and relies on ascending begin
  // times.
  SortProperties();
  UpdateFreeRanges();
}

void CPropertyLayer::RemoveProperty(const CLayerProperty* property) {
  const int i = FindIndex(property);
  if (i < 0)
    return;
  m_properties.erase(m_properties.begin() + i);
  UpdateFreeRanges();
}

void CPropertyLayer::UpdateFreeRanges() {
  m_freeRanges.clear();
  if (m_properties.empty()) {
    m_freeRanges.push_back({m_tBegin, m_tEnd});
    return;
  }
  if (m_properties.size() == 1) {
    const CLayerProperty* only = m_properties.front().Get();
    if (only->IsPending()) {
      m_freeRanges.push_back({m_tBegin, m_tEnd});
      return;
    }
    CTimeStamp begin, end;
    only->GetTimeRange(begin, end);
    if (begin > m_tBegin)
      m_freeRanges.push_back({m_tBegin, begin});
    if (m_tEnd > end)
      m_freeRanges.push_back({end, m_tEnd});
    return;
  }
  // The cursor marks where the last property that is not pending ended. In a layer from 0 to 10
  // with properties at 2 to 4 and 6 to 10, the gaps are 0 to 2 and 4 to 6; nothing follows, as 10
  // is not after 10.
  CTimeStamp cursor = m_tBegin;
  for (const auto& property : m_properties) {
    if (property->IsPending())
      continue;
    CTimeStamp begin, end;
    property->GetTimeRange(begin, end);
    if (begin > cursor)
      m_freeRanges.push_back({cursor, begin});
    cursor = end;
  }
  if (m_tEnd > cursor)
    m_freeRanges.push_back({cursor, m_tEnd});
}

void CPropertyLayer::FindFreeRange(const CTimeStamp& time, CTimeStamp& begin, CTimeStamp& end) const {
  if (m_freeRanges.empty()) {
    begin = CTimeStamp();
    end = CTimeStamp();
    return;
  }
  // A single range is returned even when time lies outside it.
  if (m_freeRanges.size() == 1) {
    begin = m_freeRanges.front().begin;
    end = m_freeRanges.front().end;
    return;
  }
  for (const FreeRange& range : m_freeRanges) {
    // Both ends count as inside, so a time on the border of two ranges gets the earlier one.
    if (range.begin <= time && time <= range.end) {
      begin = range.begin;
      end = range.end;
      return;
    }
  }
  CTimeStamp clipBegin, clipEnd;
  if (m_pController != nullptr && m_pController->GetOwner() != nullptr) {
    m_pController->GetOwner()->GetBegin(clipBegin);
    m_pController->GetOwner()->GetEnd(clipEnd);
  }
  // Only a range nearer than the length of the owner's clip can be chosen.
  double bound = (clipEnd - clipBegin).ToSeconds();
  const double t = time.ToSeconds();
  for (const FreeRange& range : m_freeRanges) {
    const bool after = range.begin > time;
    const double distance = after ? range.begin.ToSeconds() - t : t - range.end.ToSeconds();
    // The strict comparison gives ties to the earlier range: with ranges 0 to 2 and 4 to 6 in a
    // clip 10 seconds long, time 3 is 1 away from both and gets 0 to 2.
    if (distance < bound) {
      bound = distance;
      begin = range.begin;
      end = range.end;
    }
    // Ranges are in ascending order, so those after the first one beyond time are no nearer.
    if (after)
      break;
  }
}

void CPropertyLayer::RemoveAllProperties() {
  if (m_properties.empty() || m_pController == nullptr || m_pController->GetOwner() == nullptr)
    return;
  // The copy keeps the list and its handles steady if m_properties changes during the call.
  const std::vector<CRefHandle<CLayerProperty>> all(m_properties);
  m_pController->GetOwner()->RemoveFilterLayers(all);
}

void CPropertyLayer::RemoveSelectedProperties() {
  std::vector<CRefHandle<CLayerProperty>> selected;
  GetSelectedProperties(selected);
  if (selected.empty() || m_pController == nullptr || m_pController->GetOwner() == nullptr)
    return;
  m_pController->GetOwner()->RemoveFilterLayers(selected);
}
