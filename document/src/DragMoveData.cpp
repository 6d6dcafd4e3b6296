/*
 * Carries out the dragging of the selected clips over the timeline. BeginMove records one cell per
 * clip, DragTo turns each new pointer position into proposed begin times and a target row for the
 * grabbed clip, and EndMove hands the finished move to the document. Clips move for real during
 * the drag, so each step starts from where the last one left them. The other clips keep their row
 * distance to the grabbed one, and a row change has to pass the range, lock and overlap tests or
 * the block stays on its current tracks.
 */
#include "DragMoveData.h"

#include <algorithm>
#include <cstdlib>

#include "AlignmentManager.h"
#include "DpiScale.h"
#include "EditCommandSink.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TimelineUnit.h"
#include "UpdateNotificationData.h"

namespace {
const int32_t kDragMoveControl = 0x0008;  // MK_CONTROL

// One frame at the given rate, but no finer than a thirtieth of a second: rate 25 gives 1/25 s,
// rate 60 gives 1/30 s.
CTimeStamp DragMoveOneFrame(const CTimeStamp& like) { return CTimeStamp(0, 1, std::min(like.rate, 30)); }
}  // namespace

// Forgets the gesture but keeps m_pDocument. It does not clear the clips' dragging marks, so
// EndMove does that before calling it.
void CDragMoveData::Reset() {
  m_selected.clear();
  m_cells.clear();
  m_pressPoint = m_lastPoint = POINT{0, 0};
  m_nGrabOffsetX = m_nSpan = m_nMaxOffset = m_nMinOffset = m_bActive = 0;
}

// The pointers are not counted; they stay valid while m_selected holds the clips.
std::vector<ITimelineElement*> CDragMoveData::MovedElements() const {
  std::vector<ITimelineElement*> out;
  for (const CTElementHandle& element : m_selected) out.push_back(element.Get());
  return out;
}

// Returns 0, with the gesture inactive, when there is no document or no grabbed clip. Otherwise
// the result is the number of rows plus the rows the block spans.
int32_t CDragMoveData::BeginMove(CTElement* grabbed, POINT point) {
  Reset();
  if (m_pDocument == nullptr || grabbed == nullptr) return 0;
  CAlignmentManager* snap = m_pDocument->GetSnapManager();
  if (snap != nullptr) snap->ClearHighlights();
  m_pDocument->CollectSelected(m_selected);
  // The order by begin time matters later: m_cells is built in the same order, and its front cell
  // is taken as the earliest clip when the move is limited at time zero.
  std::sort(m_selected.begin(), m_selected.end(),
            [](const CTElementHandle& a, const CTElementHandle& b) { return a->GetBegin() < b->GetBegin(); });
  if (snap != nullptr) snap->RecordDocks(MovedElements());
  for (const CTElementHandle& element : m_selected) element->SetDragging(1);
  const int32_t g0 = m_pDocument->IndexOfChild(grabbed->GetParent());
  for (const CTElementHandle& element : m_selected) {
    CRefHandle<CDragMoveCell> cell(new CDragMoveCell());
    cell->element = element;
    cell->startTrack = cell->track = m_pDocument->IndexOfChild(element->GetParent());
    cell->isGrabbed = element.Get() == grabbed ? 1 : 0;
    // Offsets are rows relative to the grabbed clip. With it on row 3 and others on rows 2 and 5
    // they are 0, -1 and 2, which gives a minimum of -1, a maximum of 2 and a span of 4.
    cell->trackOffset = cell->isGrabbed ? 0 : cell->track - g0;
    cell->startBegin = cell->proposedBegin = element->GetBegin();
    m_cells.push_back(cell);
  }
  if (!m_cells.empty()) {
    m_nMaxOffset = m_nMinOffset = m_cells.front()->trackOffset;
    for (const auto& cell : m_cells) {
      m_nMaxOffset = std::max(m_nMaxOffset, cell->trackOffset);
      m_nMinOffset = std::min(m_nMinOffset, cell->trackOffset);
    }
  }
  m_nSpan = m_cells.size() > 1 ? m_nMaxOffset - m_nMinOffset + 1 : 1;
  if (m_cells.size() <= 1) m_nMaxOffset = m_nMinOffset = 0;
  m_pressPoint = m_lastPoint = point;
  // The distance from the clip's left edge to the pointer is kept for the whole drag, so the clip
  // does not jump to the pointer. Pressed at x 130 on a clip starting at 100 it is 30, and a
  // pointer at 250 then puts the edge at 220.
  m_nGrabOffsetX = point.x - grabbed->GetRect().left;
  m_bActive = 1;
  return m_pDocument->GetChildCount() + m_nSpan;
}

// Finds how far the grabbed clip has to move from its current begin to follow the pointer, and
// proposes the same shift for every cell, which keeps the spacing between the clips.
void CDragMoveData::ComputeProposedBegins(POINT point) {
  const int x = std::max(0, static_cast<int>(point.x) - m_nGrabOffsetX);
  const CTimeStamp t = XToTime(m_pDocument->GetTimeUnit(), x);
  CTElement* grabbed = nullptr;
  for (const auto& cell : m_cells)
    if (cell->isGrabbed) grabbed = cell->element.Get();
  if (grabbed == nullptr || m_cells.empty()) return;
  CTimeStamp delta = CTimeStamp::Subtract(t, grabbed->GetBegin());
  const CTimeStamp first = m_cells.front()->proposedBegin;
  // The block may not start before zero. If the first cell's last proposal was 2 s and the shift
  // is -5 s, the shift becomes -2 s for all cells.
  if (CTimeStamp::Add(first, delta).ToSeconds() < 0)
    delta = CTimeStamp::Subtract(CTimeStamp(0, 0, std::min(30, first.rate)), first);
  for (const auto& cell : m_cells) cell->proposedBegin = CTimeStamp::Add(cell->element->GetBegin(), delta);
}

// Row 0 is not a valid target, so rows run from 1 to count - 1. With five rows and offsets from -1
// to 2, base 2 gives rows 1 to 4 and fits, while base 3 would need row 5 and fails.
bool CDragMoveData::TargetsInRange(int32_t base) const {
  const int32_t count = m_pDocument->GetChildCount();
  for (const auto& cell : m_cells) {
    const int32_t target = base + cell->trackOffset;
    if (target < 1 || target > count - 1) return false;
  }
  return true;
}

bool CDragMoveData::TargetsEditable(int32_t base) const {
  const int32_t count = m_pDocument->GetChildCount();
  for (const auto& cell : m_cells) {
    const int32_t target = base + cell->trackOffset;
    // Rows outside the document do not count against the move here; TargetsInRange is the test for
    // those.
    if (target < 1 || target > count - 1) continue;
    CTTrack* track = m_pDocument->GetTrack(target);
    if (track != nullptr && (track->IsLocked() || !track->IsEnabled())) return false;
  }
  return true;
}

// Returns 1 when the block cannot go to these rows. A result of 0 may come with changed proposals,
// so this is more than a query: call it after ComputeProposedBegins and just before the move it
// decides on.
int32_t CDragMoveData::IsBlocked(int32_t base) {
  bool overlaps = false;
  for (const auto& cell : m_cells) {
    CTTrack* track = m_pDocument->GetTrack(base + cell->trackOffset);
    if (base + cell->trackOffset <= 0 || track == nullptr) continue;
    const CTimeStamp end = CTimeStamp::Add(cell->proposedBegin, cell->element->GetDuration());
    if (track->OverlapsRange(cell->proposedBegin, end, 1)) overlaps = true;
  }
  if (!overlaps) return 0;
  for (const auto& cell : m_cells) {
    CTTrack* track = m_pDocument->GetTrack(base + cell->trackOffset);
    if (base + cell->trackOffset <= 0 || track == nullptr) continue;
    // The second pass asks whether the block could change rows at its current times. That is no
    // way out when a clip would stay on its own track, so such a block counts as blocked. Example:
    // a clip at 10 s dragged to 12 s on another row, where 12 s is taken but 10 s is free, moves
    // there and stays at 10 s.
    if (track == cell->element->GetParent()) return 1;
    if (track->OverlapsRange(cell->element->GetBegin(), cell->element->GetEnd(), 1)) return 1;
  }
  // The current times are free on the targets: the block changes track without moving in time.
  for (const auto& cell : m_cells) cell->proposedBegin = cell->element->GetBegin();
  return 0;
}

// Searches for how far the block can slide towards its proposed place before it hits something.
// Direction 1 means earlier and 0 later; a zero offset means there is no room or nothing to move.
void CDragMoveData::FindFreeOffset(int32_t base, CTimeStamp& offset, int32_t& direction) const {
  offset = CTimeStamp();
  direction = 1;
  if (m_cells.empty()) return;
  const CTimeStamp e = m_cells.front()->element->GetBegin();
  const CTimeStamp p = m_cells.front()->proposedBegin;
  CTimeStamp diff;
  if (e > p) {
    direction = 1;
    diff = CTimeStamp::Subtract(e, p);
  } else {
    direction = 0;
    diff = CTimeStamp::Subtract(p, e);
  }
  while (diff > offset) {
    // The offset grows frame by frame and all cells are tested at each step. On the first overlap
    // the last frame is taken back: if 4 frames collide, the result is 3.
    offset = CTimeStamp::Add(offset, DragMoveOneFrame(offset));
    for (const auto& cell : m_cells) {
      CTTrack* track = m_pDocument->GetTrack(base + cell->trackOffset);
      if (base + cell->trackOffset <= 0 || track == nullptr) continue;
      const CTElement* element = cell->element.Get();
      const CTimeStamp b = direction ? CTimeStamp::Subtract(element->GetBegin(), offset)
                                     : CTimeStamp::Add(element->GetBegin(), offset);
      const CTimeStamp en = direction ? CTimeStamp::Subtract(element->GetEnd(), offset)
                                      : CTimeStamp::Add(element->GetEnd(), offset);
      if (track->OverlapsRange(b, en, 1)) {
        offset = CTimeStamp::Subtract(offset, DragMoveOneFrame(offset));
        return;
      }
    }
  }
}

// UnionRect ignores an empty rectangle, so the zero start value does not pull the bounds to the
// origin. DragTo compares the bottom for equality with the document's, so the vertical padding
// decides when the block counts as being at the bottom.
RECT CDragMoveData::GetMovedBounds() const {
  RECT bounds{0, 0, 0, 0};
  for (const auto& cell : m_cells) {
    RECT r = cell->element->GetRect();
    InflateRect(&r, 0, CDpiScale::ScaleYStep(2));
    UnionRect(&bounds, &bounds, &r);
  }
  return bounds;
}

// Returns -1 when no cell is the grabbed one.
int32_t CDragMoveData::GetGrabbedTrack() const {
  for (const auto& cell : m_cells)
    if (cell->isGrabbed) return cell->track;
  return -1;
}

// Updates the grabbed cell alone. The other cells' track fields keep their values from BeginMove,
// so their row has to be worked out as the grabbed row plus trackOffset.
void CDragMoveData::SetGrabbedTrack(int32_t index) {
  for (const auto& cell : m_cells)
    if (cell->isGrabbed) cell->track = index;
}

// Moves the clips in time and, with changeTrack, to the rows around the grabbed row, which must
// have been set with SetGrabbedTrack before. A positive offset from FindFreeOffset takes
// precedence over the proposals and over snapping.
void CDragMoveData::ApplyMove(bool changeTrack, int32_t flags, const CTimeStamp& offset, int32_t direction) {
  std::vector<CTimeStamp> proposals;
  for (const auto& cell : m_cells) proposals.push_back(cell->proposedBegin);
  CAlignmentManager* snap = m_pDocument->GetSnapManager();
  CTimeStamp delta;
  int32_t dir = 1;
  const int32_t snapped = snap != nullptr ? snap->SnapMovedElements(MovedElements(), proposals, flags, delta, dir) : 1;
  const bool withOffset = offset.ToSeconds() > 0;
  const int32_t grabbedTrack = GetGrabbedTrack();
  for (const auto& cell : m_cells) {
    CTElement* element = cell->element.Get();
    if (withOffset) {
      element->MoveTo(direction ? CTimeStamp::Subtract(element->GetBegin(), offset)
                                : CTimeStamp::Add(element->GetBegin(), offset));
    } else if ((flags & kDragMoveControl) || snap == nullptr) {
      // With Ctrl held, or without a snap manager, the clips go exactly to their proposals.
      element->MoveTo(cell->proposedBegin);
    } else if (snapped) {
      // One snap correction serves the whole block: with 3 frames, a proposal at frame 100 becomes
      // 97 when dir is set and 103 when it is not. If SnapMovedElements returns 0 the times stay
      // as they are, though the track can still change.
      element->MoveTo(dir ? CTimeStamp::Subtract(cell->proposedBegin, delta)
                          : CTimeStamp::Add(cell->proposedBegin, delta));
    }
    if (changeTrack) {
      auto* target = m_pDocument->GetTrack(grabbedTrack + cell->trackOffset);
      // The virtual track never receives a clip.
      if (target == nullptr || target->IsVirtual() || grabbedTrack + cell->trackOffset < 1) continue;
      // The cell's handle keeps the clip alive between leaving the old track and joining the new
      // one.
      if (auto* parent = dynamic_cast<CTContainer*>(element->GetParent())) parent->RemoveChild(cell->element);
      target->AddChild(cell->element);
    }
  }
  // The docks are recorded again because the next drag step starts from these new positions.
  if (snap != nullptr) snap->RecordDocks(MovedElements());
}

// Tries the whole proposed move first and, if it is blocked, the part of it that is free. Returns
// 1 when a move was applied and 0 when there is no room at all.
int32_t CDragMoveData::MoveOnCurrentTracks(int32_t flags) {
  const int32_t g = GetGrabbedTrack();
  if (IsBlocked(g) == 0) {
    ApplyMove(false, flags, CTimeStamp(), 1);
    return 1;
  }
  CTimeStamp offset;
  int32_t direction = 1;
  FindFreeOffset(g, offset, direction);
  if (offset.ToSeconds() > 0) {
    ApplyMove(false, flags, offset, direction);
    return 1;
  }
  return 0;
}

// The new track goes in at row 1, which pushes the existing tracks one row down. Row numbers taken
// before this call are then out of date, so callers set the grabbed row again.
void CDragMoveData::CreateTrack() {
  CTElementHandle track;
  m_pDocument->CreateTrack(track, 0);
  static_cast<CTTrack*>(track.Get())->SetTemporary(1);
  m_pDocument->InsertChild(track, 1);
}

void CDragMoveData::RemoveTracksAtTop(int32_t count) {
  // Removing row 1 brings the next track up to row 1, so the index stays the same in each round.
  for (int32_t i = 0; i < count; ++i) m_pDocument->RemoveChild(m_pDocument->GetChild(1));
}

void CDragMoveData::NotifyTracksAdded() {
  CUpdateNotificationData data(CUpdateNotificationData::TrackAdded);
  m_pDocument->Notify(&data);
}

int32_t CDragMoveData::CreateTracksAbove(int32_t distance, int32_t flags, bool removeWhenNotEditable) {
  const int32_t h = CDpiScale::ScaleYStep(5) * (30 - m_pDocument->GetTrackSizeOption()) + CDpiScale::ScaleXStep(55);
  // The distance is divided by h and rounded up, then the rows above the grabbed clip are added.
  // With h 100, distance 250 and a minimum offset of -1 this gives 3 + 1 = 4; the next line limits
  // it to the span less the flagged tracks, so repeated steps do not keep adding rows.
  int32_t n = (h > 0 ? distance / h + (distance % h != 0 ? 1 : 0) : 0) + std::abs(m_nMinOffset);
  n = std::min(n, m_nSpan - m_pDocument->CountFlaggedTracks());
  if (n == 0) return MoveOnCurrentTracks(flags);
  for (int32_t i = 0; i < n; ++i) CreateTrack();
  // This grabbed row puts the highest clip on row 1: with a minimum offset of -2 it is 3, and 3 -
  // 2 = 1.
  const int32_t top = std::abs(m_nMinOffset) + 1;
  if (TargetsEditable(top)) {
    NotifyTracksAdded();
    SetGrabbedTrack(top);
    ApplyMove(true, flags, CTimeStamp(), 1);
    return 1;
  }
  if (removeWhenNotEditable && n > 0) RemoveTracksAtTop(n);
  return MoveOnCurrentTracks(flags);
}

// Returns 1 when a move was applied and 0 when nothing was, which includes a pointer that has not
// changed position. The row under the pointer selects the case: below all rows, above them, on the
// virtual track, or on an ordinary track below or above the grabbed clip's.
int32_t CDragMoveData::DragTo(int32_t flags, POINT point) {
  if (!m_bActive || m_selected.empty() || (point.x == m_lastPoint.x && point.y == m_lastPoint.y)) return 0;
  m_lastPoint = point;
  CAlignmentManager* snap = m_pDocument->GetSnapManager();
  if ((flags & kDragMoveControl) && snap != nullptr) snap->ClearHighlights();
  ComputeProposedBegins(point);
  const RECT docRect = m_pDocument->GetRect();
  CTTrack* virtualTrack = m_pDocument->GetVirtualTrack();
  const RECT vRect = virtualTrack != nullptr ? virtualTrack->GetRect() : RECT{0, 0, 0, 0};
  // A pointer left of the document is treated as x 0, so the row under it is still found.
  auto* under = dynamic_cast<CTTrack*>(m_pDocument->FindTrackOf(POINT{std::max<LONG>(point.x, 0), point.y}).Get());
  const int32_t g = GetGrabbedTrack();
  if (under == nullptr) {
    if (point.y >= docRect.bottom) {
      if (GetMovedBounds().bottom == docRect.bottom) return MoveOnCurrentTracks(flags);
      const int32_t lowest = g + m_nMaxOffset;
      const int32_t last = m_pDocument->GetChildCount() - 1;
      if (lowest == last) return MoveOnCurrentTracks(flags);
      // Tries the farthest row first and then works back up. With the grabbed clip on row 2, a
      // maximum offset of 1 and last row 6, the bases are 5, 4 and 3; base 5 puts the lowest clip
      // on row 6.
      for (int32_t k = last - lowest; k >= 1; --k) {
        const int32_t base = g + k;
        if (!TargetsInRange(base) || IsBlocked(base) != 0) continue;
        if (!TargetsEditable(base)) return MoveOnCurrentTracks(flags);
        SetGrabbedTrack(base);
        ApplyMove(true, flags, CTimeStamp(), 1);
        return 1;
      }
      return MoveOnCurrentTracks(flags);
    }
    if (point.y >= vRect.top) return 0;  // a gap between rows
    return CreateTracksAbove(vRect.top - point.y, flags, false);
  }
  if (under->IsVirtual()) return CreateTracksAbove(vRect.bottom - point.y, flags, true);
  const int32_t t = m_pDocument->IndexOfChild(under);
  if (t == g || !TargetsEditable(t)) return MoveOnCurrentTracks(flags);
  if (t > g) {
    // TargetsInRange has to come before IsBlocked, which skips rows it cannot find and may replace
    // the proposals.
    if (GetMovedBounds().bottom == docRect.bottom || !TargetsInRange(t) || IsBlocked(t) == 1)
      return MoveOnCurrentTracks(flags);
    SetGrabbedTrack(t);
    ApplyMove(true, flags, CTimeStamp(), 1);
    const int32_t marked = m_pDocument->CountFlaggedTracks();
    int32_t removed = 0;
    // Moving down can empty flagged tracks at the top. They are removed until one still has clips,
    // and the grabbed row drops by the number removed: row 4 with two removed becomes row 2.
    for (int32_t i = 0; i < marked; ++i) {
      CTTrack* top = m_pDocument->GetTrack(1);
      if (top == nullptr || top->GetChildCount() > 0) break;
      m_pDocument->RemoveChild(m_pDocument->GetChild(1));
      ++removed;
    }
    SetGrabbedTrack(t - removed);
    return 1;
  }
  if (TargetsInRange(t)) {
    if (IsBlocked(t) == 1 || !TargetsEditable(t)) return MoveOnCurrentTracks(flags);
    SetGrabbedTrack(t);
    ApplyMove(true, flags, CTimeStamp(), 1);
    return 1;
  }
  if (IsBlocked(t) == 1) return 0;
  // Reached when moving up would put the highest clip above row 1. With the grabbed clip on row 3,
  // a minimum offset of -2 and the pointer on row 2, one track is added; the pointer's track
  // becomes row 3, which is also the new grabbed row.
  const int32_t n = std::min(g - t, m_nSpan - m_pDocument->CountFlaggedTracks());
  if (n <= 0) return MoveOnCurrentTracks(flags);
  for (int32_t i = 0; i < n; ++i) CreateTrack();
  const int32_t top = std::abs(m_nMinOffset) + 1;
  if (TargetsEditable(top)) {
    NotifyTracksAdded();
    SetGrabbedTrack(top);
    ApplyMove(true, flags, CTimeStamp(), 1);
    return 1;
  }
  RemoveTracksAtTop(n);
  return MoveOnCurrentTracks(flags);
}

// Hands the move over when the pointer's last position differs from where it was pressed. The
// clips already stand at their new places, so the document is given the begins and rows they
// started from, in the same order as m_selected.
void CDragMoveData::EndMove() {
  if (m_bActive && (m_pressPoint.x != m_lastPoint.x || m_pressPoint.y != m_lastPoint.y)) {
    std::vector<CTimeStamp> startBegins;
    std::vector<int32_t> startTracks;
    for (const auto& cell : m_cells) {
      startBegins.push_back(cell->startBegin);
      startTracks.push_back(cell->startTrack);
    }
    m_pDocument->MoveElements(m_selected, m_pDocument->CountFlaggedTracks(), startBegins, startTracks);
  }
  // The marks have to be cleared before Reset, which empties m_selected.
  for (const CTElementHandle& element : m_selected) element->SetDragging(0);
  if (CAlignmentManager* snap = m_pDocument->GetSnapManager()) snap->ClearHighlights();
  Reset();
}

void CDragMoveData::RelayoutVolumeLines() {
  for (const CTElementHandle& element : m_selected) element->LayoutVolumeLine();
}
