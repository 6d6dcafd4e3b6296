// The document's ruler handles: playhead, time selection, play range, stepping, snap points and
// handle drags with automatic scrolling.
#include <algorithm>

#include "DpiScale.h"
#include "MXEditablePreviewController.h"
#include "TDocument.h"
#include "TimelineUnit.h"

namespace {

// Without a time unit the position is returned as it is.
int SnapToFrameOf(const CTimelineUnit* unit, int x) { return unit ? unit->SnapToFrame(x) : x; }

// An empty rectangle means there is nothing to paint and must not stretch the result. Joining an
// empty one at 0 with one from 100 to 110 gives 100 to 110, not 0 to 110.
RECT HandlesUnion(const RECT& a, const RECT& b) {
  RECT r;
  if (IsRectEmpty(&a)) return b;
  if (IsRectEmpty(&b)) return a;
  UnionRect(&r, &a, &b);
  return r;
}

}  // namespace

void CTDocument::GetPlayheadTime(CTimeStamp& out) const {
  out = m_pPlayhead ? m_pPlayhead->GetTime() : CTimeStamp();
}

RECT CTDocument::GetPlayheadLabelRect() const {
  RECT r{0, 0, 0, 0};
  if (m_pPlayhead) m_pPlayhead->GetLabelRect(r);
  return r;
}

RECT CTDocument::HandlesArea() const {
  RECT area{0, 0, 0, 0};
  // The playhead stands for all three handles here and in most methods below: if it exists, the
  // selection handles are used without a check. They must be created and released together.
  if (!m_pPlayhead) return area;
  area = HandlesUnion(m_pPlayhead->GetPaintArea(), m_pSelectionStart->GetPaintArea());
  area = HandlesUnion(area, m_pSelectionEnd->GetPaintArea());
  return HandlesUnion(area, GetPlayheadLabelRect());
}

// An overlap of 7 means that both selection handles stand on the playhead, so they go along and no
// time selection opens up. The result tells whether they moved. Snap points are not rebuilt here.
bool CTDocument::SetPlayheadTime(const CTimeStamp& time) {
  if (!m_pPlayhead) return false;
  m_pPlayhead->SetTime(time);
  if (m_nHandleOverlap != 7) return false;
  m_pSelectionStart->SetTime(time);
  m_pSelectionEnd->SetTime(time);
  return true;
}

// Brings both selection handles to the playhead, which ends any time selection. The returned area
// covers the old and new places of the handles, so the old one must be measured before the first
// SetTime.
RECT CTDocument::MovePlayhead(int32_t setTime, const CTimeStamp& time) {
  if (!m_pPlayhead) return RECT{0, 0, 0, 0};
  const RECT before = HandlesArea();
  if (setTime) m_pPlayhead->SetTime(time);
  const CTimeStamp p = m_pPlayhead->GetTime();
  m_pSelectionStart->SetTime(p);
  m_pSelectionEnd->SetTime(p);
  UpdateHandleOverlap();
  RebuildSnapPoints();
  return HandlesUnion(before, HandlesArea());
}

// Passes 0, so the playhead keeps its time and the one given is ignored. The selection handles are
// still brought to it.
void CTDocument::RefreshPlayhead() {
  const RECT area = MovePlayhead(0, CTimeStamp());
  if (!IsRectEmpty(&area)) Redraw(area);
}

void CTDocument::UpdateHandleOverlap() {
  if (!m_pPlayhead) return;
  const int32_t p = m_pPlayhead->GetAbsoluteX();
  const bool start = m_pSelectionStart->GetAbsoluteX() == p;
  const bool end = m_pSelectionEnd->GetAbsoluteX() == p;
  // The value works as bits: 4 is set if a selection handle shares the playhead's x, 1 stands for
  // the start and 2 for the end, giving 5, 6 or 7. Pixels are compared, not times, so two close
  // times can count as one place when zoomed out.
  m_nHandleOverlap = start && end ? 7 : start ? 5 : end ? 6 : 0;
}

void CTDocument::RelayoutToolItems() {
  if (!m_pPlayhead) return;
  m_pSelectionStart->UpdatePosition();
  m_pSelectionEnd->UpdatePosition();
  m_pPlayhead->UpdatePosition();
}

void CTDocument::SendTimelineScroll(int offset) {
  // The document keeps the offset; the frame moves its scroll bar on the message.
  m_nScrollX = std::max(0, offset);
  // SendMessage returns after the frame has handled the message. Without a main window the new
  // offset is still kept.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_MX_UPDATE_TIMELINE_SCROLL, m_nScrollX, 0);
}

void CTDocument::ScrollToToolItem(int32_t which) {
  CTimelineToolItemBase* item = which == HandleStart  ? static_cast<CTimelineToolItemBase*>(m_pSelectionStart.get())
                                : which == HandleEnd  ? static_cast<CTimelineToolItemBase*>(m_pSelectionEnd.get())
                                : which == HandlePlayhead ? static_cast<CTimelineToolItemBase*>(m_pPlayhead.get())
                                                          : nullptr;
  if (!item) return;
  const RECT view = ViewRect();
  const int width = view.right - view.left;
  const int x = item->GetAbsoluteX();
  // A handle that is already in view, edges included, causes no scrolling.
  if (x >= m_nScrollX && x <= m_nScrollX + width) return;
  // The start handle lands near the left edge, the end handle near the right, and the playhead in
  // the middle. Unscaled, with a view 800 wide and x at 1000, the offsets are 980, 220 and 600.
  int offset = 0;
  if (which == HandleStart)
    offset = x - CDpiScale::ScaleXStep(20);
  else if (which == HandleEnd)
    offset = x - width + CDpiScale::ScaleXStep(20);
  else
    offset = x - width / 2;
  // The offset has to be set before the handles are placed again, and both come before the redraw.
  SendTimelineScroll(offset);
  RelayoutToolItems();
  Redraw(RECT{0, 0, 0, 0});
}

bool CTDocument::HasTimeSelection() const {
  return m_pSelectionStart && !IsSameTimeStamp(m_pSelectionStart->GetTime(), m_pSelectionEnd->GetTime());
}

bool CTDocument::IsInTimeSelectionX(POINT pt) const {
  if (!m_pSelectionStart || m_pSelectionStart->GetAbsoluteX() == m_pSelectionEnd->GetAbsoluteX()) return false;
  // The edges themselves are outside. While the handles are crossed during a drag, no point can
  // meet both conditions.
  return m_pSelectionStart->GetX() < pt.x && pt.x < m_pSelectionEnd->GetX();
}

void CTDocument::GetTimeSelectionLength(CTimeStamp& out) const {
  out = CTimeStamp();
  if (!m_pSelectionStart) return;
  const CTimeStamp s = m_pSelectionStart->GetTime();
  const CTimeStamp e = m_pSelectionEnd->GetTime();
  // The smaller time is taken from the larger, so the length stays positive while the handles are
  // crossed.
  out = e >= s ? CTimeStamp::Subtract(e, s) : CTimeStamp::Subtract(s, e);
}

// With a selection from 4 to 9 and a project end of 20, a playhead at 12 gives restart 0 and end
// 20, one at 6 gives 0 and 9, and one at exactly 9 gives 4 and 9.
void CTDocument::GetPlayRange(CTimeStamp& restart, CTimeStamp& end) const {
  restart = CTimeStamp(0, 0, 30);
  end = m_end;
  if (!m_pPlayhead) return;
  const CTimeStamp s = m_pSelectionStart->GetTime();
  const CTimeStamp e = m_pSelectionEnd->GetTime();
  const CTimeStamp p = m_pPlayhead->GetTime();
  if (!HasTimeSelection() || p > e) return;
  if (p < e) {
    end = e;
    return;
  }
  // On the end handle (in seconds, whatever the fields say): play the selection.
  restart = s;
  end = e;
}

bool CTDocument::Play() {
  std::shared_ptr<CMXEditablePreviewController> controller = RequireAppService(AppPreviewController, u"TDocument::Play");
  if (!controller || !HasContent()) return false;
  // A time selection that reaches past the project's end plays up to the selection's end.
  CTimeStamp end = m_end;
  if (HasTimeSelection()) {
    const CTimeStamp s = m_pSelectionStart->GetTime(), e = m_pSelectionEnd->GetTime();
    // Takes the later of the two handles, as they may be crossed.
    const CTimeStamp selectionEnd = e > s ? e : s;
    if (selectionEnd > m_end) end = selectionEnd;
  }
  const CTimeStamp length = CTimeStamp::Subtract(end, m_begin);
  // The length must reach the controller before playback starts. It counts from the project's
  // begin, not from the playhead.
  controller->SetPlayLength(&length);
  controller->Play();
  return true;
}

bool CTDocument::StopPlayback() {
  std::shared_ptr<CMXEditablePreviewController> controller =
      RequireAppService(AppPreviewController, u"TDocument::StopPlayback");
  if (!controller) return false;
  controller->Pause();
  return true;
}

bool CTDocument::CanStepForward() const {
  CTimeStamp p;
  GetPlayheadTime(p);
  return m_end > p;
}

bool CTDocument::CanStepBack() const {
  CTimeStamp p;
  GetPlayheadTime(p);
  // False at the very start, and also when the playhead stands past the project's end.
  return p > CTimeStamp(0, 0, 30) && !(p > m_end);
}

void CTDocument::StepPlayheadTo(const CTimeStamp& time, int32_t kind) {
  if (!m_pPlayhead) return;
  m_pPlayhead->SetTime(time);
  // Reads the overlap as it was before the step, so this must come before UpdateHandleOverlap.
  // Handles stacked on the playhead step along with it.
  if (m_nHandleOverlap == 7) {
    m_pSelectionStart->SetTime(time);
    m_pSelectionEnd->SetTime(time);
  }
  // The playhead left (or joined) the handles it shared an x with.
  UpdateHandleOverlap();
  RebuildSnapPoints();
  NotifyKind(kind);
}

void CTDocument::StepForwardFrame() {
  CTimeStamp p;
  GetPlayheadTime(p);
  // A step is one frame at the time's own rate, but the rate is capped at 30: at 25 it is 1/25 of
  // a second, at 60 it is 1/30.
  StepPlayheadTo(CTimeStamp::Add(p, CTimeStamp(0, 1, std::min(p.rate, 30))), CUpdateNotificationData::PlayheadNextFrame);
}

void CTDocument::StepBackFrame() {
  CTimeStamp p;
  GetPlayheadTime(p);
  CTimeStamp t = CTimeStamp::Subtract(p, CTimeStamp(0, 1, std::min(p.rate, 30)));
  // Stepping back from less than one frame would go below zero, so the result is held at the
  // start.
  if (t < CTimeStamp()) t = CTimeStamp();
  StepPlayheadTo(t, CUpdateNotificationData::PlayheadPreviousFrame);
}

void CTDocument::StepToNextSnapPoint() {
  if (!m_pSnapManager) return;
  CTimeStamp p, out;
  GetPlayheadTime(p);
  m_pSnapManager->FindNextElementStart(p, out, m_end);
  StepPlayheadTo(out, CUpdateNotificationData::PlayheadNextMedia);
}

void CTDocument::StepToPreviousSnapPoint() {
  if (!m_pSnapManager) return;
  CTimeStamp p, out;
  GetPlayheadTime(p);
  m_pSnapManager->FindPreviousElementStart(p, out);
  StepPlayheadTo(out, CUpdateNotificationData::PlayheadPreviousMedia);
}

// Starts from nothing: the container adds its points first, then each handle adds its own. A point
// holds an x as well as a time, so the points go stale when a handle moves.
void CTDocument::RebuildSnapPoints() {
  if (!m_pSnapManager) return;
  m_pSnapManager->Clear();
  CTContainer::AddSnapPoints(m_pSnapManager.get());
  for (const CTimelineToolItemBase* item : {static_cast<const CTimelineToolItemBase*>(m_pPlayhead.get()),
                                            static_cast<const CTimelineToolItemBase*>(m_pSelectionStart.get()),
                                            static_cast<const CTimelineToolItemBase*>(m_pSelectionEnd.get())})
    if (item) m_pSnapManager->Add(new CAlignment(nullptr, 1, 1, item->GetAbsoluteX(), item->GetTime()));
}

// Besides showing the tips, these flags record which handle is grabbed. DragToolItem reads them,
// so the hit test has to run before a press or drag.
void CTDocument::HitTestToolItems(POINT pt) {
  if (!m_pPlayhead) return;
  m_pPlayhead->SetShowToolTip(m_pPlayhead->HitTest(pt));
  m_pSelectionStart->SetShowToolTip(m_pSelectionStart->HitTest(pt));
  m_pSelectionEnd->SetShowToolTip(m_pSelectionEnd->HitTest(pt));
}

int32_t CTDocument::DragToolItem(POINT pt, RECT& out, int32_t press) {
  out = RECT{0, 0, 0, 0};
  if (!m_pPlayhead) return 0;
  // While dragging, the first flagged handle in the order playhead, start, end takes the move.
  if (!press) {
    if (m_pPlayhead->GetShowToolTip()) return DragPlayhead(pt, out);
    if (m_pSelectionStart->GetShowToolTip()) return DragSelectionStart(pt, out);
    if (m_pSelectionEnd->GetShowToolTip()) return DragSelectionEnd(pt, out);
    return 0;
  }
  const bool anyGrabbed =
      m_pPlayhead->GetShowToolTip() || m_pSelectionStart->GetShowToolTip() || m_pSelectionEnd->GetShowToolTip();
  if (!anyGrabbed) {
    const RECT before = HandlesArea();
    m_pPlayhead->SetShowToolTip(TRUE);
    m_pSelectionStart->SetShowToolTip(FALSE);
    m_pSelectionEnd->SetShowToolTip(FALSE);
    // The click is turned into a document position, snapped to a frame and turned back. With a
    // scroll offset of 300, a click at 50 is 350; if that snaps to 352, the playhead is placed at
    // 52.
    const int x = SnapToFrameOf(GetTimeUnit(), std::max(0, static_cast<int>(pt.x) + m_nScrollX));
    m_pPlayhead->SetPosition(x - m_nScrollX);
    UpdateHandleOverlap();
    out = HandlesUnion(before, HandlesArea());
    return 1;
  }
  // Stacked handles can all be hit at once. The playhead wins, and MoveHandleTo brings the others
  // along if the overlap is 7.
  if (m_pPlayhead->GetShowToolTip()) {
    m_pSelectionStart->SetShowToolTip(FALSE);
    m_pSelectionEnd->SetShowToolTip(FALSE);
  } else {
    UpdateHandleOverlap();
  }
  return 0;
}

// Moves one handle, and those stacked on it, to a client x. A nonzero flag means that nothing
// scrolled, so out covers just the handles; zero means that the view moved, so out is the whole
// view. The overlap isn't updated here, so the handles that moved together at the start of a drag
// do so until it ends.
bool CTDocument::MoveHandleTo(Mover which, int32_t flag, int32_t x, RECT& out) {
  if (!m_pPlayhead) return false;
  const RECT before = HandlesArea();
  bool playheadMoved = false;
  switch (which) {
    case Mover::Start:
      m_pSelectionStart->SetPosition(x);
      // True for 5 and for 7. With all three stacked, dragging the start takes the playhead along
      // and leaves the end behind, which opens a selection.
      if ((m_nHandleOverlap & 5) == 5) {
        m_pPlayhead->SetPosition(x);
        playheadMoved = true;
      }
      break;
    case Mover::End:
      m_pSelectionEnd->SetPosition(x);
      if ((m_nHandleOverlap & 6) == 6) {
        m_pPlayhead->SetPosition(x);
        playheadMoved = true;
      }
      break;
    case Mover::Playhead:
      m_pPlayhead->SetPosition(x);
      if (m_nHandleOverlap == 7) {
        m_pSelectionStart->SetPosition(x);
        m_pSelectionEnd->SetPosition(x);
        playheadMoved = true;
      }
      break;
  }
  if (flag) {
    out = HandlesUnion(before, HandlesArea());
  } else {
    // After a scroll the other handles are placed again at their own times.
    if (which != Mover::Playhead && !playheadMoved) m_pPlayhead->UpdatePosition();
    if (which != Mover::Start && !(which == Mover::Playhead && playheadMoved)) m_pSelectionStart->UpdatePosition();
    if (which != Mover::End && !(which == Mover::Playhead && playheadMoved)) m_pSelectionEnd->UpdatePosition();
    out = ViewRect();
    out.top = 0;
  }
  return playheadMoved;
}

bool CTDocument::MoveSelectionStartTo(int32_t flag, int32_t x, RECT& out) { return MoveHandleTo(Mover::Start, flag, x, out); }
bool CTDocument::MoveSelectionEndTo(int32_t flag, int32_t x, RECT& out) { return MoveHandleTo(Mover::End, flag, x, out); }
bool CTDocument::MovePlayheadTo(int32_t flag, int32_t x, RECT& out) { return MoveHandleTo(Mover::Playhead, flag, x, out); }

void CTDocument::EndToolItemDrag() {
  if (!m_pPlayhead) return;
  const CTimeStamp s = m_pSelectionStart->GetTime();
  const CTimeStamp e = m_pSelectionEnd->GetTime();
  // Handles may cross during a drag. Swapping the times here restores start before end, which the
  // code that reads the selection as a range relies on.
  if (s > e) {
    m_pSelectionStart->SetTime(e);
    m_pSelectionEnd->SetTime(s);
    Redraw(RECT{0, 0, 0, 0});
  }
  m_pPlayhead->SetShowToolTip(FALSE);
  m_pSelectionStart->SetShowToolTip(FALSE);
  m_pSelectionEnd->SetShowToolTip(FALSE);
  // The overlap and the snap points are worked out after the swap, from the final places.
  UpdateHandleOverlap();
  RebuildSnapPoints();
}

// Drags one handle with automatic scrolling and returns 1 once it has moved it and filled out. The
// pointer is turned into a snapped document position, then handled by where it falls: left of the
// view, left of the reference handle, or to the right, where the timeline may have to grow.
int32_t CTDocument::DragHandle(Mover which, POINT pt, RECT& out) {
  CTimelineToolItemBase* item = which == Mover::Start ? static_cast<CTimelineToolItemBase*>(m_pSelectionStart.get())
                                : which == Mover::End ? static_cast<CTimelineToolItemBase*>(m_pSelectionEnd.get())
                                                      : static_cast<CTimelineToolItemBase*>(m_pPlayhead.get());
  const int g = item->GetGrabOffset();
  // The start handle's grab offset lies left of its line, the others' right of it.
  const int line = which == Mover::Start ? pt.x + m_nScrollX + g : pt.x + m_nScrollX - g;
  const int x = SnapToFrameOf(GetTimeUnit(), std::max(0, line));
  const int clientX = x - m_nScrollX;
  const RECT view = ViewRect();
  const int viewWidth = view.right - view.left;
  if (clientX < 0) {
    if (m_nScrollX == 0) return 0;
    const int overshoot = -clientX;
    // If the timeline has been widened beyond its computed width, dragging left first takes that
    // extra width back and keeps the offset; after that it scrolls. Either way the handle is put
    // at the left edge.
    if (ComputeTimelineWidth(view) < m_nWidth)
      m_nWidth = std::max(0, m_nWidth - overshoot);
    else
      m_nScrollX = std::max(0, m_nScrollX - overshoot);
    SendTimelineScroll(m_nScrollX);
    MoveHandleTo(which, 0, 0, out);
    return 1;
  }
  const CTimelineToolItemBase* reference =
      which == Mover::Playhead ? static_cast<CTimelineToolItemBase*>(m_pPlayhead.get()) : m_pSelectionStart.get();
  // To the left of the reference the timeline needn't grow, so a plain move is enough.
  if (x < reference->GetAbsoluteX()) {
    MoveHandleTo(which, 1, clientX, out);
    return 1;
  }
  const int margin = CDpiScale::ScaleXStep(90);
  const int rightEdge = viewWidth - CDpiScale::ScaleXStep(45);
  bool changed = false;
  int placeAt = clientX;
  // Past the right edge the view scrolls by the overshoot and the handle stays at the edge.
  // Unscaled, in a view 800 wide the edge is 755: a handle at 775 scrolls by 20 and is placed at
  // 755. The width is kept at least 90 beyond the handle.
  if (clientX > rightEdge) {
    const int overshoot = clientX - rightEdge;
    if (m_nWidth < x + margin) m_nWidth = x + margin;
    m_nScrollX += overshoot;
    placeAt = clientX - overshoot;
    changed = true;
  } else if (m_nWidth >= x + margin) {
    MoveHandleTo(which, 1, clientX, out);
    return 1;
  } else {
    m_nWidth = x + margin;
    changed = true;
  }
  if (changed) {
    SendTimelineScroll(m_nScrollX);
    MoveHandleTo(which, 0, placeAt, out);
    // The viewer lays out again last, when the width, the offset and the handles have their new
    // values.
    if (m_pViewer) m_pViewer->RelayoutDocument();
  }
  return 1;
}

int32_t CTDocument::DragPlayhead(POINT pt, RECT& out) { return DragHandle(Mover::Playhead, pt, out); }
int32_t CTDocument::DragSelectionStart(POINT pt, RECT& out) { return DragHandle(Mover::Start, pt, out); }
int32_t CTDocument::DragSelectionEnd(POINT pt, RECT& out) { return DragHandle(Mover::End, pt, out); }
