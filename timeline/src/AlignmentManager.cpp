/*
 * Snapping runs in two phases. At the start of a gesture, RecordDocks, FindRangeSnapPoints or
 * FindResizeSnapPoint notes the points an edge already sits on; while such a record exists, the
 * matching snap call only tests whether the edge is still within reach, and without one it
 * searches m_points for the nearest point. Distances are pixels at the current zoom step, so one
 * time gap can snap when zoomed out and not when zoomed in. The records are raw pointers into
 * m_points and must not outlive its entries. Each snap call clears the old highlights before it
 * marks points for DrawHighlights.
 */
#include "AlignmentManager.h"

#include "DpiScale.h"
#include "SkinTables.h"
#include "Timeline.h"
#include "TimelineElement.h"

namespace {

// The later minus the earlier.
CTimeStamp AlignmentDifference(const CTimeStamp& a, const CTimeStamp& b) {
  // Subtracting in this order keeps the result from going negative; a caller that needs the side
  // must compare the times itself, as SnapMovedElements does for direction.
  return a >= b ? CTimeStamp::Subtract(a, b) : CTimeStamp::Subtract(b, a);
}

}  // namespace

int32_t CAlignmentManager::GetThreshold() { return CDpiScale::ScaleXStep(12); }

int64_t CAlignmentManager::Distance(const CTimeStamp& a, const CTimeStamp& b) {
  const CTimelineUnit* unit = CTimeline::GetInstance()->GetCurrentUnit();
  return unit ? unit->TimeToPixels(AlignmentDifference(a, b)) : 0;
}

// Points of an element being dragged move with it, so they are no targets. Ruler handles have no
// owner and always stay eligible.
bool CAlignmentManager::IsDragged(const CAlignment& point) {
  return point.m_pOwner != nullptr && point.m_pOwner->IsDragging();
}

void CAlignmentManager::Add(CAlignment* point) {
  if (point) m_points.emplace_back(point);
}

void CAlignmentManager::Clear() {
  // The references point into the list, so they go with it.
  m_docks.clear();
  m_pResizePoint = m_pRangeBeginPoint = m_pRangeEndPoint = nullptr;
  m_points.clear();
}

void CAlignmentManager::ClearHighlights() {
  for (auto& p : m_points) p->m_bHighlighted = 0;
}

void CAlignmentManager::DrawHighlights(CDC* dc, const RECT& update, int scrollX) {
  if (!dc) return;
  const int height = update.bottom - update.top;
  for (auto& p : m_points) {
    if (!p->m_bHighlighted) continue;
    const int x = p->m_nX - scrollX - update.left;
    // The mark is two pixels wide, centred on the point's boundary: with m_nX 100, scrollX 30 and
    // update.left 20, columns 49 and 50 are filled.
    dc->FillSolidRect(x, 0, 1, height, GetSkinColorAccent());
    dc->FillSolidRect(x - 1, 0, 1, height, GetSkinColorAccent());
  }
}

void CAlignmentManager::ClearDocks() { m_docks.clear(); }

BOOL CAlignmentManager::AddDock(CMoveDock* dock) {
  if (!dock || !dock->m_pPoint || !dock->m_pElement) return FALSE;
  for (auto& d : m_docks) {
    // Two touching clips give two points at the same time; one dock per element and time is
    // enough, so the second is refused and stays the caller's to delete.
    if (IsSameTimeStamp(d->m_pPoint->m_time, dock->m_pPoint->m_time) &&
        d->m_pElement->GetId() == dock->m_pElement->GetId())
      return FALSE;
  }
  m_docks.emplace_back(dock);
  return TRUE;
}

void CAlignmentManager::RecordDocks(const std::vector<ITimelineElement*>& elements) {
  ClearDocks();
  for (auto& q : m_points) {
    if (IsDragged(*q)) continue;
    for (ITimelineElement* e : elements) {
      if (!e) continue;
      // An element's own edges always match themselves; docking to them would hold the block at
      // its starting place.
      if (q->m_pOwner != nullptr && q->m_pOwner->GetId() == e->GetId()) continue;
      // Both the time and the pixel position must agree, so a point whose m_nX no longer fits the
      // element's layout gives no dock.
      if (IsSameTimeStamp(e->GetBegin(), q->m_time) && e->GetRect().left == q->m_nX) {
        auto* d = new CMoveDock(q.get(), e, 1);
        if (!AddDock(d)) delete d;
      }
      if (IsSameTimeStamp(e->GetEnd(), q->m_time) && e->GetRight() == q->m_nX) {
        auto* d = new CMoveDock(q.get(), e, 0);
        if (!AddDock(d)) delete d;
      }
    }
  }
}

int32_t CAlignmentManager::SnapMovedElements(const std::vector<ITimelineElement*>& elements,
                                             const std::vector<CTimeStamp>& proposedBegins, int32_t flags,
                                             CTimeStamp& delta, int32_t& direction) {
  ClearHighlights();
  delta = CTimeStamp(0, 0, 30);
  direction = 1;
  const int32_t threshold = GetThreshold();
  const size_t n = std::min(elements.size(), proposedBegins.size());
  // The control key flag only suppresses the highlight; the snapping itself is unchanged.
  const bool highlight = (flags & ControlKeyFlag) == 0;
  if (!m_docks.empty()) {
    if (n == 0) return 0;
    for (size_t i = 0; i < n; ++i) {
      for (auto& d : m_docks) {
        if (d->m_pElement->GetId() != elements[i]->GetId()) continue;
        const CTimeStamp edge =
            d->m_bAtBegin ? proposedBegins[i] : CTimeStamp::Add(proposedBegins[i], elements[i]->GetDuration());
        // One docked edge out of reach frees the whole block. This call returns 1 with a zero
        // delta, so the elements go to their proposed places; the search for new points begins
        // with the next call.
        if (Distance(edge, d->m_pPoint->m_time) >= threshold) {
          ClearDocks();
          return 1;
        }
        if (highlight) d->m_pPoint->m_bHighlighted = 1;
      }
    }
    return 0;
  }
  // Starting at the threshold and comparing with strictly less makes the reach exclusive; among
  // equally near points the first one found wins.
  int64_t best = threshold;
  CAlignment* bestPoint = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const CTimeStamp b = proposedBegins[i];
    const CTimeStamp e = CTimeStamp::Add(b, elements[i]->GetDuration());
    for (auto& q : m_points) {
      if (IsDragged(*q)) continue;
      if (q->m_pOwner != nullptr && q->m_pOwner->GetId() == elements[i]->GetId()) continue;
      for (const CTimeStamp& edge : {b, e}) {
        const int64_t dist = Distance(edge, q->m_time);
        if (dist < best) {
          best = dist;
          bestPoint = q.get();
          // One offset serves the whole block, whichever edge matched. An edge at 5 s near a point
          // at 4 s gives delta 1 s and direction 1, so every begin moves back 1 s; an edge at 3 s
          // gives direction 0 and moves them forward.
          delta = AlignmentDifference(edge, q->m_time);
          direction = edge >= q->m_time ? 1 : 0;
        }
      }
    }
  }
  if (bestPoint && highlight) bestPoint->m_bHighlighted = 1;
  return 1;
}

void CAlignmentManager::FindRangeSnapPoints(const CTimeStamp& begin, const CTimeStamp& end) {
  m_pRangeBeginPoint = m_pRangeEndPoint = nullptr;
  for (auto& q : m_points) {
    if (IsDragged(*q)) continue;
    // If begin and end are equal, a matching point is recorded for begin only. Among several
    // matches the last one in the list is kept.
    if (IsSameTimeStamp(q->m_time, begin))
      m_pRangeBeginPoint = q.get();
    else if (IsSameTimeStamp(q->m_time, end))
      m_pRangeEndPoint = q.get();
  }
}

void CAlignmentManager::SnapRange(CTimeStamp& begin, CTimeStamp& end, int32_t& stuck) {
  stuck = 0;
  ClearHighlights();
  const int32_t threshold = GetThreshold();
  // With a recorded point no other point is searched, even when the range is out of reach. A range
  // still within reach leaves begin and end untouched and reports stuck as 1; begin is tested
  // first.
  if (m_pRangeBeginPoint || m_pRangeEndPoint) {
    if (m_pRangeBeginPoint && Distance(begin, m_pRangeBeginPoint->m_time) < threshold) {
      m_pRangeBeginPoint->m_bHighlighted = 1;
      stuck = 1;
      return;
    }
    if (m_pRangeEndPoint && Distance(end, m_pRangeEndPoint->m_time) < threshold) {
      m_pRangeEndPoint->m_bHighlighted = 1;
      stuck = 1;
    }
    return;
  }
  CAlignment* beginPoint = nullptr;
  CAlignment* endPoint = nullptr;
  int64_t beginBest = threshold, endBest = threshold;
  for (auto& q : m_points) {
    if (IsDragged(*q)) continue;
    const int64_t db = Distance(begin, q->m_time);
    if (db < beginBest) {
      beginBest = db;
      beginPoint = q.get();
    }
    const int64_t de = Distance(end, q->m_time);
    if (de < endBest) {
      endBest = de;
      endPoint = q.get();
    }
  }
  // Only the nearer edge is written, and begin wins a tie: with begin 3 pixels and end 5 pixels
  // from their points, begin takes its point's time and end stays as passed.
  if (beginPoint && (!endPoint || beginBest <= endBest)) {
    begin = beginPoint->m_time;
    beginPoint->m_bHighlighted = 1;
  } else if (endPoint) {
    end = endPoint->m_time;
    endPoint->m_bHighlighted = 1;
  }
}

void CAlignmentManager::FindResizeSnapPoint(ITimelineElement* element) {
  m_pResizePoint = nullptr;
  if (!element) return;
  for (auto& q : m_points) {
    if (IsDragged(*q)) continue;
    if (q->m_pOwner != nullptr && q->m_pOwner->GetId() == element->GetId()) continue;
    const bool match = element->IsResizingLeft()
                           ? IsSameTimeStamp(q->m_time, element->GetBegin()) && q->m_nX == element->GetRect().left
                           : IsSameTimeStamp(q->m_time, element->GetEnd()) && q->m_nX == element->GetRight();
    if (match) {
      m_pResizePoint = q.get();
      return;
    }
  }
}

// Must run before a resize can stick, because RestoreElementTimes writes back whatever was saved
// here last.
void CAlignmentManager::BeginResize(ITimelineElement* element) {
  if (!element) return;
  m_savedBegin = element->GetBegin();
  m_savedEnd = element->GetEnd();
  m_savedInternalBegin = element->GetInternalBegin();
  m_savedInternalEnd = element->GetInternalEnd();
}

void CAlignmentManager::RestoreElementTimes(ITimelineElement* element) {
  if (!element) return;
  element->SetBegin(m_savedBegin);
  element->SetEnd(m_savedEnd);
  element->SetInternalBegin(m_savedInternalBegin);
  element->SetInternalEnd(m_savedInternalEnd);
}

void CAlignmentManager::SnapResizedEdge(ITimelineElement* element) {
  ClearHighlights();
  if (!element) return;
  const bool left = element->IsResizingLeft();
  const CTimeStamp t = left ? element->GetBegin() : element->GetEnd();
  const int32_t threshold = GetThreshold();
  if (m_pResizePoint) {
    // Within reach the element gets all four saved times back, which undoes the trimming since
    // BeginResize. Beyond it the point is dropped, and this call returns without a search, leaving
    // the edge where it was dragged.
    if (Distance(t, m_pResizePoint->m_time) < threshold) {
      RestoreElementTimes(element);
      m_pResizePoint->m_bHighlighted = 1;
    } else {
      m_pResizePoint = nullptr;
    }
    return;
  }
  CAlignment* found = nullptr;
  int64_t best = threshold;
  for (auto& q : m_points) {
    if (IsDragged(*q)) continue;
    if (q->m_pOwner != nullptr && q->m_pOwner->GetId() == element->GetId()) continue;
    const int64_t d = Distance(t, q->m_time);
    if (d < best) {
      best = d;
      found = q.get();
    }
  }
  if (found) {
    element->TrimEdge(left ? 1 : 0, found->m_time);
    // Remembering the point makes the new snap sticky: the next call tests the distance to it
    // before any other point is considered.
    m_pResizePoint = found;
    found->m_bHighlighted = 1;
  }
}

void CAlignmentManager::FindNextElementStart(const CTimeStamp& t, CTimeStamp& out,
                                             const CTimeStamp& documentEnd) const {
  const CAlignment* best = nullptr;
  for (auto& q : m_points) {
    // Ruler handles and end edges are skipped, and a start exactly at t does not count, so
    // repeated steps always advance.
    if (!q->m_pOwner || !q->m_bIsBegin || !(q->m_time > t)) continue;
    if (!best || q->m_time < best->m_time) best = q.get();
  }
  out = best ? CTimeStamp::Add(t, CTimeStamp::Subtract(best->m_time, t)) : documentEnd;
}

void CAlignmentManager::FindPreviousElementStart(const CTimeStamp& t, CTimeStamp& out) const {
  // Nothing begins before zero. A zero at another rate does not match here and passes through the
  // search instead.
  if (IsSameTimeStamp(t, CTimeStamp(0, 0, 30))) {
    out = t;
    return;
  }
  const CAlignment* best = nullptr;
  for (auto& q : m_points) {
    if (!q->m_pOwner || !q->m_bIsBegin || !(q->m_time < t)) continue;
    if (!best || q->m_time > best->m_time) best = q.get();
  }
  out = best ? CTimeStamp::Subtract(t, CTimeStamp::Subtract(t, best->m_time)) : CTimeStamp(0, 0, 30);
}
