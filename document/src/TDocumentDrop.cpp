/*
 * Turns drags, drops and insert commands into timeline edits. Media dragged in lives as preview
 * clips that are arranged on a target row with each move and then handed over by AddDroppedMedia
 * or discarded by ClearDropPreview. Clips to be inserted first get their times, inner range and
 * parent, then go to the command sink, and AddMediaElementsWithNewTrack is the way out when no
 * existing row can take them. Filters wait as pending layers until the drop, whereas transitions
 * are set on the clips during the drag.
 */
#include "AlignmentManager.h"
#include "DragMoveData.h"
#include "DpiScale.h"
#include "EditCommandSink.h"
#include "LayerProperty.h"
#include "LayerPropertyController.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "TimingOptions.h"
#include "TransitionItem.h"
#include "TransitionItemList.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TimelineUnit.h"

namespace {

// Lays the clips end to end from begin.
void DropLayEndToEnd(const CTElementList& clips, const CTimeStamp& begin) {
  // Each end is read after the clip has moved, as it is the next begin: clips of 3 and 2 seconds
  // from 10 lie at 10 to 13 and 13 to 15.
  CTimeStamp t = begin;
  for (const CTElementHandle& clip : clips) {
    clip->MoveTo(t);
    t = clip->GetEnd();
  }
}

// Tests one range from the first begin to the last end, which is right only for clips that were
// laid end to end before.
bool DropRangeOverlaps(CTTrack* track, const CTElementList& clips) {
  if (clips.empty()) return false;
  return track->OverlapsRange(clips.front()->GetBegin(), clips.back()->GetEnd(), 0) != 0;
}
}  // namespace

// A preview that already exists is kept, so a repeated call adds no duplicates. The clips have no
// parent until ArrangeDropPreview gives them one; ids that yield no element are skipped.
void CTDocument::CreateDropPreview(int32_t count, const int32_t* mediaIds) {
  if (!m_dropPreviewClips.empty() || mediaIds == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    CTElementHandle clip;
    CreateElement(clip, nullptr, mediaIds[i]);
    if (!clip) continue;
    clip->SetSelected(1);
    m_dropPreviewClips.push_back(clip);
  }
}

void CTDocument::HandleDropState(int32_t flags, int32_t kind, POINT position) {
  if (kind == 1 || kind == 2) ArrangeDropPreview(flags, PickDropTargetTrack(position), position);
}

CTTrack* CTDocument::GetDropTargetTrack() const {
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTTrack*>(child.Get()); track != nullptr && track->IsDropTarget()) return track;
  return nullptr;
}

void CTDocument::ClearDropTargetTracks() {
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTTrack*>(child.Get())) track->SetDropTarget(0);
}

// The first call of a drag finds no marked row and picks the virtual one. After that the target
// changes only to the virtual row or to an enabled, unlocked row that is free at the preview's
// present times; otherwise the current target stays. The virtual row's name is shown or emptied to
// match.
CTTrack* CTDocument::PickDropTargetTrack(POINT position) {
  CTTrack* current = GetDropTargetTrack();
  if (current == nullptr) {
    UpdateVirtualTrackName(0);
    return GetVirtualTrack();
  }
  auto* under = dynamic_cast<CTTrack*>(FindTrackOf(position).Get());
  if (under == nullptr) return current;
  if (under->IsVirtual()) {
    UpdateVirtualTrackName(0);
    return under;
  }
  if (under != current && under->IsEnabled() && !under->IsLocked() && !DropRangeOverlaps(under, m_dropPreviewClips)) {
    UpdateVirtualTrackName(1);
    return under;
  }
  return current;
}

// Needs a target and at least one preview clip. The drop mark is cleared from all rows before it
// is set, so that GetDropTargetTrack finds just this one.
void CTDocument::ArrangeDropPreview(int32_t flags, CTTrack* target, POINT position) {
  if (target == nullptr || m_dropPreviewClips.empty()) return;
  const bool sameTarget = target->IsDropTarget() != 0;
  if (!sameTarget) {
    ClearDropTargetTracks();
    target->SetDropTarget(1);
  }
  // Remembered before the clips move: if the new place overlaps something on the same target, the
  // preview goes back to this begin.
  const CTimeStamp remembered = m_dropPreviewClips.front()->GetBegin();
  for (const CTElementHandle& clip : m_dropPreviewClips) clip->SetParent(target);
  DropLayEndToEnd(m_dropPreviewClips, XToTime(GetTimeUnit(), position.x));
  if (sameTarget && DropRangeOverlaps(target, m_dropPreviewClips)) DropLayEndToEnd(m_dropPreviewClips, remembered);
  // The Ctrl key turns snapping off.
  if (!(flags & 8) && m_pSnapManager) {
    // A snapped begin takes precedence over a snapped end. If only the end snaps, the length is
    // kept: a range of 10 to 14 whose end snaps to 15 begins at 15 - 4 = 11. When stuck is set the
    // unsnapped begin is used.
    const CTimeStamp begin = m_dropPreviewClips.front()->GetBegin();
    const CTimeStamp end = m_dropPreviewClips.back()->GetEnd();
    CTimeStamp snappedBegin = begin, snappedEnd = end;
    int32_t stuck = 0;
    m_pSnapManager->FindRangeSnapPoints(begin, end);
    m_pSnapManager->SnapRange(snappedBegin, snappedEnd, stuck);
    if (stuck)
      DropLayEndToEnd(m_dropPreviewClips, begin);
    else if (!IsSameTimeStamp(snappedBegin, begin))
      DropLayEndToEnd(m_dropPreviewClips, snappedBegin);
    else if (!IsSameTimeStamp(snappedEnd, end))
      DropLayEndToEnd(m_dropPreviewClips, CTimeStamp::Subtract(snappedEnd, CTimeStamp::Subtract(end, begin)));
  }
  // Refreshes the document's end, which includes the preview while m_bDropPreviewActive is set,
  // before listeners are told.
  MoveTo(CTimeStamp());
  NotifyKind(CUpdateNotificationData::DragStateChanged);
}

// The target is looked up before ClearDropTargetTracks removes the mark that identifies it. The
// swap empties the preview list, so the clips are no longer counted as a preview when the command
// adds them.
void CTDocument::AddDroppedMedia() {
  CTTrack* target = GetDropTargetTrack();
  if (!m_bDropPreviewActive || m_dropPreviewClips.empty() || target == nullptr) return;
  CTElementList clips;
  clips.swap(m_dropPreviewClips);
  ClearDropTargetTracks();
  for (const CTElementHandle& clip : clips) {
    clip->SetInternalBegin(CTimeStamp());
    clip->SetInternalEnd(clip->GetDuration());
    // Selected only while they are a preview: a dropped clip left selected would take the next
    // transition or filter dropped on any selected clip as well.
    clip->SetSelected(0);
  }
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  // The virtual row only stands for a track yet to be made, so its shown name is emptied and a
  // real track is created for the clips.
  if (target->IsVirtual()) {
    target->SetName(CString());
    target->SetDefaultName(CString());
    AddMediaElementsWithNewTrack(clips);
    return;
  }
  SetLayersExpanded(0);
  sink->AddMediaElement(target, clips);
  EnqueueAudioDecode(clips);
}

void CTDocument::ClearDropPreview() {
  m_dropPreviewClips.clear();
  ClearDropTargetTracks();
}

void CTDocument::AddMediaElementsWithNewTrack(const CTElementList& clips) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  for (const CTElementHandle& clip : clips) clip->SetLayersExpanded(0);
  CTElementHandle track;
  CreateTrack(track, 0);
  // The clips belong to the new track before the command attaches them.
  for (const CTElementHandle& clip : clips) clip->SetParent(track.Get());
  sink->AddMediaElementWithAddTrack(track, clips);
  EnqueueAudioDecode(clips);
}

// Index 1 is the row right after the top one; a missing, disabled or locked row gives null.
CTTrack* CTDocument::GetFirstTrackIfUsable() const {
  CTTrack* track = GetTrack(1);
  return track != nullptr && track->IsEnabled() && !track->IsLocked() ? track : nullptr;
}

void CTDocument::BeginMoveElements(CTElement* grabbed, POINT point) {
  if (!m_pDragMove) m_pDragMove = std::make_shared<CDragMoveData>(this);
  m_pDragMove->BeginMove(grabbed, point);
}

// Returns 1 only if the drag data reports a change, and then refreshes the document's end. Without
// an earlier BeginMoveElements it does nothing and returns 0.
int32_t CTDocument::DragMoveElements(int32_t flags, POINT point) {
  if (!m_pDragMove || !m_pDragMove->DragTo(flags, point)) return 0;
  MoveTo(CTimeStamp());
  return 1;
}

void CTDocument::EndMoveElements() {
  if (m_pDragMove) m_pDragMove->EndMove();
}

void CTDocument::RelayoutMovedVolumeLines() {
  if (m_pDragMove) m_pDragMove->RelayoutVolumeLines();
}

namespace {
// The clip alone when it is not selected; else every selected clip that passes the test.
template <typename TAccepts>
void DropCollectTargets(CTDocument& doc, CTElement* clip, CTElementList& out, TAccepts accepts) {
  out.clear();
  if (clip == nullptr) return;
  if (!clip->IsSelected()) {
    // The lookup by id turns the raw pointer into a handle; if the clip is not found, out stays
    // empty.
    CTElementHandle handle = doc.FindElementById(clip->GetId());
    if (handle) out.push_back(handle);
    return;
  }
  CTElementList selected;
  doc.CollectSelected(selected);
  for (const CTElementHandle& element : selected)
    if (accepts(element.Get())) out.push_back(element);
}
}  // namespace

void CTDocument::CollectTransitionTargets(CTElement* clip, CTElementList& out) {
  DropCollectTargets(*this, clip, out, [](const CTElement* e) { return e->CanAcceptTransition() != 0; });
}

void CTDocument::CollectFilterTargets(CTElement* clip, CTElementList& out) {
  DropCollectTargets(*this, clip, out, [](const CTElement* e) { return e->CanAcceptFilter() != 0; });
}

// The pointer's distance from the begin of the hovered clip is applied to every target. At 7
// seconds over a clip that begins at 5 the offset is 2, so a target beginning at 20 gets the
// filter at 22.
void CTDocument::FilterDragOver(CTElement* clip, int32_t filterIndex, int x) {
  if (clip == nullptr) return;
  CTElementList targets;
  CollectFilterTargets(clip, targets);
  const CTimeStamp offset = CTimeStamp::Subtract(XToTime(GetTimeUnit(), x), clip->GetBegin());
  bool accepted = false;
  // AddFilter stands before the or, so it runs for every target even after one has accepted; the
  // other way round, later targets would be skipped.
  for (const CTElementHandle& target : targets)
    if (CLayerPropertyController* controller = target->GetLayerController())
      accepted = controller->AddFilter(filterIndex, CTimeStamp::Add(target->GetBegin(), offset)) || accepted;
  CLayerPropertyController* own = clip->GetLayerController();
  if (accepted && own != nullptr && own->GetPendingProperty()) NotifyLayersChanged(clip, targets);
}

// Completes what FilterDragOver began: pending layers lose their pending mark and go to the sink
// as one command. Targets without a pending layer contribute none, and if there are no layers no
// command is sent.
void CTDocument::DropFilter(CTElement* clip) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || clip == nullptr) return;
  CTElementList targets;
  CollectFilterTargets(clip, targets);
  CLayerPropertyList layers;
  for (const CTElementHandle& target : targets) {
    CLayerPropertyController* controller = target->GetLayerController();
    CRefHandle<CLayerProperty> pending = controller != nullptr ? controller->GetPendingProperty() : CRefHandle<CLayerProperty>();
    if (!pending) continue;
    pending->SetPending(0);
    layers.push_back(pending);
  }
  if (!layers.empty()) sink->AddFilterLayerProperty(clip, targets, layers);
}

namespace {
bool DropTrackTakes(CTTrack* track, const CTElementList& clips) {
  if (track->IsVirtual()) return true;
  return track->IsEnabled() && !track->IsLocked() && !DropRangeOverlaps(track, clips);
}

void DropResetInternal(const CTElementList& clips) {
  for (const CTElementHandle& clip : clips) {
    clip->SetInternalBegin(CTimeStamp());
    clip->SetInternalEnd(clip->GetDuration());
  }
}
}  // namespace

// Only paths the media manager already knows become clips; others are skipped, and if none is left
// nothing happens.
void CTDocument::InsertDroppedFiles(const std::vector<CString>& paths, POINT position) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || !m_pMediaManager || GetChildCount() == 0) return;
  // Above the rows the drop means a new track; in the spare area below them, the last track.
  auto* target = dynamic_cast<CTTrack*>(FindTrackOf(position).Get());
  if (target == nullptr) {
    CTTrack* virtualTrack = GetVirtualTrack();
    target = virtualTrack != nullptr && position.y < virtualTrack->GetRect().top ? virtualTrack
                                                                                : GetTrack(GetChildCount() - 1);
  }
  if (target == nullptr) return;
  CTElementList clips;
  for (const CString& path : paths) {
    CMediaInfo* item = m_pMediaManager->FindByPath(path);
    if (item == nullptr) continue;
    CTElementHandle clip;
    CreateElement(clip, target, item->GetMediaId());
    if (clip) clips.push_back(clip);
  }
  if (clips.empty()) return;
  // The times must be set before the search for a row below, because its overlap test reads them.
  DropLayEndToEnd(clips, XToTime(GetTimeUnit(), position.x));
  DropResetInternal(clips);
  // A locked, disabled or occupied track passes the clips to the track above it; the virtual track
  // (a new track) always takes them.
  while (!DropTrackTakes(target, clips)) {
    auto* above = dynamic_cast<CTTrack*>(GetPreviousChild(target).Get());
    if (above == nullptr) {
      target = GetVirtualTrack();
      break;
    }
    target = above;
  }
  if (target == nullptr || target->IsVirtual()) {
    AddMediaElementsWithNewTrack(clips);
    return;
  }
  // The search may have ended on another row than the one the clips were created with, so the
  // parent is set again.
  for (const CTElementHandle& clip : clips) clip->SetParent(target);
  SetLayersExpanded(0);
  sink->AddMediaElement(target, clips);
  EnqueueAudioDecode(clips);
}

// Rows are tried from the bottom up and the first that can take the whole range at the playhead
// wins. Reaching the virtual row, or finding none, leads to a new track.
void CTDocument::AddSelectedMediaAtPlayhead() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || !m_pMediaManager || GetChildCount() == 0) return;
  CMediaInfoVector items;
  m_pMediaManager->GetSelectedItems(items);
  CTTrack* last = GetTrack(GetChildCount() - 1);
  CTElementList clips;
  for (const auto& item : items) {
    CTElementHandle clip;
    CreateElement(clip, last, item->GetMediaId());
    if (clip) clips.push_back(clip);
  }
  if (clips.empty()) return;
  CTimeStamp playhead;
  GetPlayheadTime(playhead);
  DropLayEndToEnd(clips, playhead);
  DropResetInternal(clips);
  for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
    CTTrack* track = GetTrack(i);
    if (track == nullptr || !DropTrackTakes(track, clips)) continue;
    if (track->IsVirtual()) break;
    for (const CTElementHandle& clip : clips) clip->SetParent(track);
    SetLayersExpanded(0);
    sink->AddMediaElement(track, clips);
    EnqueueAudioDecode(clips);
    return;
  }
  AddMediaElementsWithNewTrack(clips);
}

void CTDocument::TransitionDragOver(CTElement* clip, int32_t transitionIndex, POINT position) {
  CTransitionItemList* library = CTransitionItemList::GetInstance();
  CTransitionItem* item = library != nullptr ? library->GetItem(transitionIndex) : nullptr;
  if (item == nullptr || clip == nullptr) return;
  CTElementList targets;
  CollectTransitionTargets(clip, targets);
  double seconds = 2;  // the option's default, for a document without options
  if (m_pOptions != nullptr) {
    CLockedOptionsRef ref = m_pOptions->GetTimingOptions();
    COptionsLock lock(ref);
    if (auto* timing = static_cast<CTimingOptions*>(lock.Get())) seconds = timing->GetTransitionDuration();
  }
  // Splits the seconds into whole seconds and frames at 30 per second: 2.5 becomes 2 seconds and
  // 15 frames. Parts of a frame are cut off.
  const int32_t whole = static_cast<int32_t>(seconds);
  const CTimeStamp duration(whole, static_cast<int32_t>((seconds - whole) * 30), 30);
  const int64_t w = TimeToX(GetTimeUnit(), duration);
  const RECT r = clip->GetRect();
  const int64_t b = r.right - r.left, c = r.left, p = position.x;
  // A clip too short for two transitions is split into halves, 0 on the left and 1 on the right. A
  // longer one has thirds: for a clip 300 wide starting at 100, a pointer between 200 and 300
  // gives 2, from 300 to 400 gives 1, and anything else 0.
  int32_t zone = 0;
  if (b < 2 * w)
    zone = p - c > b / 2 ? 1 : 0;
  else if (c + b / 3 < p && p < c + b - b / 3)
    zone = 2;
  else if (c + b - b / 3 <= p && p <= c + b)
    zone = 1;
  // The zone comes from the hovered clip alone and is used for every target, whatever its own
  // width.
  for (const CTElementHandle& target : targets) {
    target->AddTransition(item->GetType(), zone, duration);
    target->MirrorLinkedTransition(item->GetType(), zone);
  }
}

// Creates a caption of the configured length, 4.5 seconds becoming 4 seconds and 15 frames. The
// other captions lose their active mark and selection first. Without a command sink out stays
// empty.
void CTDocument::AddCaptionAt(CTElementHandle& out, CTTrack* track, const CTimeStamp& time, int32_t movePlayhead) {
  out.Release();
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  ClearActiveCaptions();
  DeselectCaptions();
  double seconds = 4;  // the option's default, for a document without options
  if (m_pOptions != nullptr) {
    CLockedOptionsRef ref = m_pOptions->GetTimingOptions();
    COptionsLock lock(ref);
    if (auto* timing = static_cast<CTimingOptions*>(lock.Get())) seconds = timing->GetCaptionDuration();
  }
  const int32_t whole = static_cast<int32_t>(seconds);
  CTElementHandle caption;
  CreateElement(caption, track, -1);
  if (!caption) return;
  caption->SetBegin(time);
  caption->SetEnd(CTimeStamp::Add(time, CTimeStamp(whole, static_cast<int32_t>((seconds - whole) * 30), 30)));
  caption->SetInternalBegin(CTimeStamp());
  caption->SetInternalEnd(caption->GetDuration());
  if (movePlayhead) {
    // The snap points are rebuilt only after the playhead has its new time.
    SetPlayheadTime(time);  // the selection handles follow when they sit on the playhead
    RebuildSnapPoints();
  }
  out = caption;
  // A null track or one occupied in this range leads to a new track; the test has to run before
  // the caption itself is added.
  if (track != nullptr && !track->OverlapsRange(caption->GetBegin(), caption->GetEnd(), 0)) {
    SetLayersExpanded(0);
    sink->AddMediaElement(track, {caption});
    return;
  }
  AddMediaElementsWithNewTrack({caption});
}
