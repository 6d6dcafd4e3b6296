/*
 * Turns edit requests on the document into calls on the command sink. The editing methods gather
 * the clips, tracks, cut pieces and shift amounts that an edit needs, drop locked or disabled
 * clips where the edit must spare them, and hand the lists to the sink in one call. A null sink
 * ends such a method with no edit made. The Can... queries run similar collections without
 * touching the sink, so that callers can ask first. Audio decoding and the reset of audio editing
 * on videos work on the document directly.
 */
#include <algorithm>

#include "EditCommandSink.h"
#include "ElementRange.h"
#include "TDocument.h"
#include "MediaInfoManager.h"
#include "TAudio.h"
#include "TTrack.h"
#include "TVideo.h"
#include "VideoInfo.h"
#include "DpiScale.h"
#include "TimelineUnit.h"

namespace {
// Both conditions must hold: a clip that is enabled but locked is left alone by the edits that ask
// here.
bool EditIsUsable(const CTElement* element) { return element->IsEnabled() && !element->IsLocked(); }

// The clips of every track, without the tracks.
CTElementList EditAllClips(CTDocument& doc) {
  // CollectElements also yields the tracks, so containers are filtered out; otherwise a track
  // could end up in a list of clips to remove or shift.
  CTElementList all;
  doc.CollectElements(all);
  all.erase(std::remove_if(all.begin(), all.end(), [](const CTElementHandle& e) { return e->IsContainer() != 0; }),
            all.end());
  return all;
}

}  // namespace

const CAppServiceSlot<IEditCommandSink> AppEditCommandSink{u"command sink"};

// Returns a plain pointer without ownership, so use it within the call and don't store it. Null
// means that no edit can be carried out.
IEditCommandSink* CTDocument::GetCommandSink() {
  // The context holds the sink for as long as it is set.
  return RequireAppService(AppEditCommandSink, u"TDocument").get();
}

void CTDocument::AddTrack(int32_t flag) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementHandle track;
  CreateTrack(track, 0);
  sink->TrackAdd(track, flag);
}

void CTDocument::InsertTrack(int32_t index, int32_t above) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementHandle track;
  CreateTrack(track, 0);
  sink->TrackInsert(track, index, above);
}

void CTDocument::RemoveTrack(const CTElementHandle& track) {
  IEditCommandSink* sink = GetCommandSink();
  // The position is looked up before the sink is called, while the track is still a child. A null
  // handle gives -1 and ends the call, as does any other negative index.
  const int32_t index = track ? IndexOfChild(track.Get()) : -1;
  if (sink == nullptr || index < 0) return;
  sink->TrackRemove(track, index);
}

// Gathers the empty, non-virtual tracks and their positions side by side: positions[n] belongs to
// tracks[n]. The positions rise and are the indices before anything is removed, so later ones
// shift if tracks are taken out one by one from the front.
void CTDocument::RemoveEmptyTracks() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementList tracks;
  std::vector<int32_t> positions;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    CTTrack* track = GetTrack(i);
    if (track != nullptr && !track->IsVirtual() && track->GetChildCount() == 0) {
      tracks.push_back(m_children[i]);
      positions.push_back(i);
    }
  }
  // One real track always stays.
  if (!tracks.empty() && GetChildCount() - static_cast<int32_t>(tracks.size()) <= 1) {
    // The child count includes virtual tracks. With 3 children of which 2 are empty, 3 - 2 = 1, so
    // the last empty track is taken off the list and stays; with 4 children and 2 empty ones both
    // go.
    tracks.pop_back();
    positions.pop_back();
  }
  if (tracks.empty()) return;
  sink->TracksRemove(tracks, positions);
}

void CTDocument::SetTrackEnabled(CTElement* track, int32_t flag) {
  if (IEditCommandSink* sink = GetCommandSink(); sink != nullptr && track != nullptr) sink->SetTrackEnable(track, flag);
}

void CTDocument::SetTrackLocked(CTElement* track, int32_t flag) {
  if (IEditCommandSink* sink = GetCommandSink(); sink != nullptr && track != nullptr) sink->SetTrackLock(track, flag);
}

void CTDocument::AdjustTrackHeight(CTElement* track, int32_t height) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || track == nullptr) return;
  sink->AdjustTrackHeight(track, height);
  // The volume line is laid out after the sink has received the new height; laid out earlier, it
  // would still be based on the old one.
  track->LayoutVolumeLine();
}

void CTDocument::AdjustAllTrackHeights() {
  // A larger size option gives lower tracks, by one scaled step of 5 per unit. Without scaling,
  // option 30 gives a height of 55 and option 20 gives 55 + 5 * 10 = 105.
  if (IEditCommandSink* sink = GetCommandSink())
    sink->AdjustAllTrackHeights(CDpiScale::ScaleXStep(55) + CDpiScale::ScaleYStep(5) * (30 - m_nTrackSizeOption));
}

// Appends to the list and leaves it untouched if there are no selection handles. The two times go
// on in handle order without being swapped; EndToolItemDrag is what puts crossed handles right
// after a drag.
void CTDocument::CollectInTimeSelection(CTElementList& list, int32_t onlyUsable) {
  if (!m_pSelectionStart || !m_pSelectionEnd) return;
  const CTimeStamp from = m_pSelectionStart->GetTime();
  const CTimeStamp to = m_pSelectionEnd->GetTime();
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTTrack*>(child.Get())) track->CollectInRange(list, from, to, onlyUsable);
}

// With a time selection, each usable clip in the range is listed for removal as a whole, and the
// pieces that CutRange makes of it go to the sink in the same command. Without one, the selected
// clips go and there are no pieces.
void CTDocument::Delete() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  const bool range = HasTimeSelection();
  CTElementList candidates, removed, pieces;
  if (range)
    CollectInTimeSelection(candidates, 1);
  else
    CollectSelected(candidates);
  for (const CTElementHandle& clip : candidates) {
    // CollectSelected takes no flag for usable clips, so this check is what keeps a selected but
    // locked clip on the timeline.
    if (!EditIsUsable(clip.Get())) continue;
    removed.push_back(clip);
    if (range) ElementRange::CutRange(clip.Get(), m_pSelectionStart->GetTime(), m_pSelectionEnd->GetTime(), 0, pieces);
  }
  if (removed.empty() && pieces.empty()) return;
  sink->RemoveMediaElement(removed, pieces);
}

// Deletes and closes the gap. With a time selection, clips on all tracks that start at or after
// its end are shifted; without one, each track closes up by the lengths of its own selected clips.
void CTDocument::ForwardDelete() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  if (HasTimeSelection()) {
    const CTimeStamp from = m_pSelectionStart->GetTime();
    const CTimeStamp to = m_pSelectionEnd->GetTime();
    CTElementList candidates, removed, pieces, shifted;
    CollectInTimeSelection(candidates, 1);
    for (const CTElementHandle& clip : candidates) {
      if (!EditIsUsable(clip.Get())) continue;
      removed.push_back(clip);
      // Same cut as in Delete, but with the flag set to 1 for the variant that closes the gap.
      ElementRange::CutRange(clip.Get(), from, to, 1, pieces);
    }
    // A clip that begins exactly at the end of the range is shifted. One that begins earlier but
    // reaches into the range is dealt with by the cut above, so it must not be listed here too.
    for (const CTElementHandle& clip : EditAllClips(*this))
      if (EditIsUsable(clip.Get()) && clip->GetBegin() >= to) shifted.push_back(clip);
    sink->RippleRemoveMediaElementWithSelection(removed, pieces, shifted);
    return;
  }
  CTElementList removed, shifted;
  // Runs parallel to shifted: amounts[n] is how far shifted[n] moves. The two must be filled
  // together.
  std::vector<CTimeStamp> amounts;
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track == nullptr) continue;
    CTElementList selected;
    for (const CTElementHandle& clip : track->GetChildren())
      if (clip->IsSelected()) selected.push_back(clip);
    if (selected.empty()) continue;
    // The order matters for front(), which has to be the earliest selected clip of the track:
    // clips that don't begin after it keep their place.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const CTElementHandle& a, const CTElementHandle& b) { return a->GetBegin() < b->GetBegin(); });
    for (const CTElementHandle& clip : track->GetChildren()) {
      if (!EditIsUsable(clip.Get()) || clip->IsSelected() || !(clip->GetBegin() > selected.front()->GetBegin())) continue;
      // Adds up the selected clips that begin before this one. With 0 to 4 and 10 to 13 selected,
      // a clip at 5 moves by 4 and a clip at 15 by 4 + 3 = 7.
      CTimeStamp amount;
      for (const CTElementHandle& gone : selected)
        if (gone->GetBegin() < clip->GetBegin()) amount = CTimeStamp::Add(amount, gone->GetDuration());
      shifted.push_back(clip);
      amounts.push_back(amount);
    }
    for (const CTElementHandle& clip : selected)
      if (EditIsUsable(clip.Get())) removed.push_back(clip);
  }
  // If every selected clip is locked or disabled, nothing is removed, so the shifts worked out
  // above are dropped as well.
  if (removed.empty()) return;
  sink->RippleRemoveMediaElementWithoutSelection(removed, shifted, amounts);
}

// Opens a gap as long as the time selection, at its start. With handles at 5 and 8 seconds the
// amount passed on is 3 seconds. Clips that CollectByTime puts in the first list are split; those
// in the second go to the sink to be shifted whole.
void CTDocument::InsertTime() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || !m_pSelectionStart) return;
  const CTimeStamp from = m_pSelectionStart->GetTime();
  const CTimeStamp to = m_pSelectionEnd->GetTime();
  CTElementList inside, after, pieces;
  CollectByTime(inside, after, from);
  // Locked and disabled clips stay as they are, as they do for Delete.
  auto unusable = [](const CTElementHandle& e) { return !EditIsUsable(e.Get()); };
  // The filter has to run before the split below, or locked clips would still produce pieces.
  inside.erase(std::remove_if(inside.begin(), inside.end(), unusable), inside.end());
  after.erase(std::remove_if(after.begin(), after.end(), unusable), after.end());
  for (const CTElementHandle& clip : inside) clip->SplitAndShift(pieces, from, to);
  if (inside.empty() && after.empty() && pieces.empty()) return;
  sink->InsertTime(inside, pieces, after, CTimeStamp::Subtract(to, from));
}

// Uses the same playhead time and the same two-pixel margin as Split, so the answer matches what
// Split would find. Change both together.
bool CTDocument::CanSplit() {
  CTimeStamp t;
  GetPlayheadTime(t);
  CTElementList clips;
  CollectSplittable(clips, t, XToTime(GetTimeUnit(), 2));
  return !clips.empty();
}

void CTDocument::Split() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTimeStamp t;
  GetPlayheadTime(t);
  CTElementList clips, pieces;
  // The margin is the time that two pixels cover at the current zoom, so it shrinks as the user
  // zooms in.
  CollectSplittable(clips, t, XToTime(GetTimeUnit(), 2));
  if (clips.empty()) return;
  // Each clip adds its parts to the shared list, and the sink gets the originals and the parts
  // together as one command.
  for (const CTElementHandle& clip : clips) clip->Split(t, pieces);
  sink->SplitElement(clips, pieces);
}

// Removes clips from the tracks but not the tracks themselves; locked and disabled clips stay.
void CTDocument::RemoveAllFromTimeline() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementList removed;
  for (const CTElementHandle& clip : EditAllClips(*this))
    if (EditIsUsable(clip.Get())) removed.push_back(clip);
  if (!removed.empty()) sink->RemoveMediaElement(removed, {});
}

void CTDocument::RemoveAllCaptions(int32_t onlySelected) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementList captions;
  CollectCaptions(captions, onlySelected);
  // Whole captions are removed and nothing is cut, hence the empty list of pieces.
  if (!captions.empty()) sink->RemoveMediaElement(captions, {});
}

void CTDocument::AdjustDuration(CTElement* clip, const CTElementList& clips, const CTimeStamp& duration) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || clip == nullptr || clips.empty()) return;
  sink->AdjustDuration(clip, clips, duration);
}

void CTDocument::MoveElements(const CTElementList& clips, int32_t addedTrackCount,
                              const std::vector<CTimeStamp>& oldBegins, const std::vector<int32_t>& oldTrackIndices) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->MoveElement(clips, addedTrackCount, oldBegins, oldTrackIndices);
}

void CTDocument::ResizeElement(CTElement* clip, int32_t beginEdge, const CTimeStamp& oldTime,
                               const CTimeStamp& oldInternalTime) {
  if (IEditCommandSink* sink = GetCommandSink(); sink != nullptr && clip != nullptr)
    sink->ResizeElement(clip, beginEdge, oldTime, oldInternalTime);
}

bool CTDocument::CanDelete() {
  CTElementList clips;
  if (HasTimeSelection())
    CollectInTimeSelection(clips, 1);
  else
    CollectSelected(clips);
  return !clips.empty();
}

bool CTDocument::HasSelection() { return HasTimeSelection() || GetSelectedCount() > 0; }

// With 5 clips the answer is true for 3 selected and false for 5. An empty timeline gives false,
// as there is nothing to select.
bool CTDocument::CanSelectAll() {
  const int32_t clips = CountClips();
  return clips > 0 && GetSelectedCount() < clips;
}

bool CTDocument::CanDeselectAll() { return GetSelectedCount() > 0; }

bool CTDocument::CanRemoveAllCaptions() {
  CTElementList captions;
  CollectCaptions(captions, 0);
  return !captions.empty();
}

// Agrees with RemoveEmptyTracks: given three or more children and an empty track among them, that
// method still has at least one track to remove after it has held one back. With 3 children, all
// empty, it removes 2.
bool CTDocument::CanRemoveEmptyTracks() const {
  if (GetChildCount() <= 2) return false;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    CTTrack* track = GetTrack(i);
    if (track != nullptr && !track->IsVirtual() && track->GetChildCount() == 0) return true;
  }
  return false;
}

namespace {
CTElementList EditSelectedClips(CTDocument& doc) {
  CTElementList selected;
  doc.CollectSelected(selected);
  return selected;
}
}  // namespace

// Despite the name, this covers the transitions of the selected clips, not those of the whole
// document.
void CTDocument::RemoveAllTransitions() {
  CTransitionList transitions;
  for (const CTElementHandle& clip : EditSelectedClips(*this)) clip->CollectTransitions(transitions, 0);
  RemoveTransitions(transitions);
}

// Shared end of the transition removals. An empty list stops here, so that no command is issued
// that changes nothing.
void CTDocument::RemoveTransitions(const CTransitionList& transitions) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink != nullptr && !transitions.empty()) sink->TransitionRemove(transitions);
}

void CTDocument::UpdateTransitionTime(CTransitionProperty* transition, const CTimeStamp& duration) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink != nullptr && transition != nullptr) sink->TransitionUpdateTimestamp(transition, duration);
}

void CTDocument::DropTransition() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr) return;
  CTElementList clips;
  CollectLinkedTransitionElements(clips);
  CTransitionList previous, added;
  // Each clip adds to both lists, so they cover all linked clips before the single command is
  // issued. If no clip contributes a new transition, the command is skipped, whatever previous
  // holds.
  for (const CTElementHandle& clip : clips) clip->PrepareLinkedTransitions(previous, added);
  if (added.empty()) return;
  sink->TransitionAdd(previous, added, clips);
}

// Works on the selected clips, like RemoveAllTransitions.
void CTDocument::RemoveAllFilters() {
  IEditCommandSink* sink = GetCommandSink();
  CTElementList clips;
  for (const CTElementHandle& clip : EditSelectedClips(*this))
    if (clip->GetLayerController() != nullptr) clips.push_back(clip);
  // Clips without layers have nothing to remove, and the command announces its first clip.
  if (sink != nullptr && !clips.empty()) sink->RemoveAllFilterLayerProperties(clips);
}

void CTDocument::RemoveFilterLayers(CTElement* clip, const CLayerPropertyList& layers) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink != nullptr && clip != nullptr && !layers.empty()) sink->RemoveFilterLayerProperties(clip, layers);
}

void CTDocument::MoveFilterLayer(CLayerProperty* layer, const CTimeStamp& begin) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink != nullptr && layer != nullptr) sink->MoveFilterLayerProperty(layer, begin);
}

void CTDocument::ResizeFilterLayer(CLayerProperty* layer, int32_t beginEdge, const CTimeStamp& time) {
  IEditCommandSink* sink = GetCommandSink();
  if (sink != nullptr && layer != nullptr) sink->ResizeFilterLayerProperty(layer, beginEdge, time);
}

void CTDocument::CollectAllLayerProperties(const CTElementList& clips, CLayerPropertyList& layers) const {
  for (const CTElementHandle& clip : clips) clip->GetLayerProperties(layers);
}

// Looks for actual layers, whereas RemoveAllFilters picks clips by their layer controller. A clip
// that has a controller but yields no layers therefore gives false here.
bool CTDocument::CanRemoveAllFilters() {
  CLayerPropertyList layers;
  CollectAllLayerProperties(EditSelectedClips(*this), layers);
  return !layers.empty();
}

bool CTDocument::CanRemoveAllTransitions() {
  CTransitionList transitions;
  for (const CTElementHandle& clip : EditSelectedClips(*this)) clip->CollectTransitions(transitions, 0);
  return !transitions.empty();
}

void CTDocument::AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  if (IEditCommandSink* sink = GetCommandSink(); sink != nullptr && !items.empty()) sink->AddMediaInfo(items);
}

void CTDocument::RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  if (IEditCommandSink* sink = GetCommandSink(); sink != nullptr && !items.empty()) sink->RemoveMediaInfo(items);
}

// From here to UpdateControlPoint only the sink is checked. Caption, clip and point arguments go
// on as they come, so a caller must not count on null being filtered out here.
void CTDocument::EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after,
                                 int32_t kind) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->EditCaptionInfo(caption, before, after, kind);
}

void CTDocument::EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition,
                                   int32_t lastParagraph, int32_t lastPosition, int32_t newValue, int32_t kind,
                                   const CCaptionInfo* before) {
  if (IEditCommandSink* sink = GetCommandSink())
    sink->EditCharacterInfo(caption, firstParagraph, firstPosition, lastParagraph, lastPosition, newValue, kind,
                            before);
}

void CTDocument::ModifyCaptionProperty(const CCaptionInfo& before) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->ModifyCaptionInfoProperty(before);
}

void CTDocument::AddAudioEffect(CTAudioStream* clip, int32_t effect) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->AudioEffectAdd(clip, effect);
}

// The handle is taken by value and moved on, so the reference made for this call passes to the
// sink without another being taken.
void CTDocument::AddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->AudioAddControlPoint(clip, std::move(point));
}

void CTDocument::DeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->AudioDeleteControlPoint(clip, std::move(point));
}

void CTDocument::RemoveAllControlPoints(CTAudioStream* clip, const CAudioControlPointList& points) {
  if (IEditCommandSink* sink = GetCommandSink()) sink->AudioRemoveAllControlPoint(clip, points);
}

// Old and new values are both passed for both points, so the sink needn't read the earlier state
// back from the clip.
void CTDocument::UpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first,
                                   CAudioControlPointHandle second, int32_t oldFirst, int32_t oldSecond,
                                   int32_t newFirst, int32_t newSecond) {
  if (IEditCommandSink* sink = GetCommandSink())
    sink->AudioUpdateControlLine(clip, std::move(first), std::move(second), oldFirst, oldSecond, newFirst, newSecond);
}

void CTDocument::UpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                                    const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent) {
  if (IEditCommandSink* sink = GetCommandSink())
    sink->AudioUpdateControlPoint(clip, std::move(point), oldTime, newTime, oldPercent, newPercent);
}

// Ends audio editing on videos that aren't selected; selected ones keep their state. It changes
// the clips directly and issues no command.
void CTDocument::ResetVideoAudioEdit() {
  CTElementList clips;
  CollectByType(clips, u"VIDEO", 0);
  for (const CTElementHandle& clip : clips)
    if (auto* video = dynamic_cast<CTVideo*>(clip.Get()); video != nullptr && !video->IsSelected())
      video->SetAudioEditing(0);
}

void CTDocument::EnqueueAudioDecode(const CTElementList& clips) {
  CAudioInfoDecodeService* service = m_pMediaManager ? m_pMediaManager->GetAudioDecodeService() : nullptr;
  if (service == nullptr) return;
  for (const CTElementHandle& clip : clips) {
    // Clips without editable audio are skipped before the lookup, and null handles are tolerated.
    if (!clip || !clip->HasEditableAudio()) continue;
    CRefHandle<CMediaInfo> item = m_pMediaManager->FindById(clip->GetMediaId());
    // A video clip's sound is the sound track of its item.
    if (const auto* video = dynamic_cast<const CVideoInfo*>(item.Get())) item = video->GetAudioInfo();
    // The item can be null because the id wasn't found or because the video has no sound item. Two
    // clips of the same item pass it to Enqueue twice.
    if (item) service->Enqueue(item);
  }
}

namespace {
// True if a clip shares time with something on the track. Touching ends don't count: 0 to 5 beside
// 5 to 8 is free, while 0 to 5 beside 4 to 8 overlaps.
bool SeparateOverlapsTrack(const CTTrack& track, const CTElementList& clips) {
  for (const CTElementHandle& clip : clips)
    for (const CTElementHandle& other : track.GetChildren())
      if (clip->GetBegin() < other->GetEnd() && other->GetBegin() < clip->GetEnd()) return true;
  return false;
}
}  // namespace

// Builds an audio clip for each selected video with sound and finds a track for it. The sounds of
// one track stay together: they go to the previous track if that is real and has room for all of
// them, otherwise to a new one.
void CTDocument::SeparateAudioFromVideo() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || !m_pMediaManager) return;
  std::vector<std::pair<int32_t, CTElementHandle>> newTracks;
  CTElementList allAudio;
  for (int32_t index = 0; index < GetChildCount(); ++index) {
    auto* track = dynamic_cast<CTTrack*>(m_children[index].Get());
    if (track == nullptr) continue;
    CTElementList audio;
    for (const CTElementHandle& clip : track->GetChildren()) {
      auto* video = dynamic_cast<CTVideo*>(clip.Get());
      if (video == nullptr || !video->IsSelected() || !video->HasAudio()) continue;
      CRefHandle<CMediaInfo> item = m_pMediaManager->FindById(video->GetMediaId());
      if (!item) continue;
      auto* sound = new CTAudio(nullptr, item);
      // The handle takes hold of the new clip at once, before the calls that set it up.
      CTElementHandle handle(sound);
      sound->SetId(NextElementId());
      sound->SetSeparatedFrom(video);
      // The sound copies the video's place on the timeline and its range inside the media, so it
      // starts in step with the picture even if the video was trimmed.
      sound->SetBegin(video->GetBegin());
      sound->SetEnd(video->GetEnd());
      sound->SetInternalBegin(video->GetInternalBegin());
      sound->SetInternalEnd(video->GetInternalEnd());
      video->CopyControlPointsTo(*sound);
      audio.push_back(handle);
    }
    if (audio.empty()) continue;
    CTElementHandle target = GetPreviousChild(track);
    auto* above = dynamic_cast<CTTrack*>(target.Get());
    if (above == nullptr || above->IsVirtual()) {
      CreateTrack(target, 0);
      // With no real track before this one, the new track is given position 1.
      newTracks.emplace_back(1, target);
    } else if (SeparateOverlapsTrack(*above, audio)) {
      CreateTrack(target, 0);
      // Tracks planned earlier in the loop will push this one down, so their number is added. With
      // the video track at index 3 and one new track already planned, the new one goes to 4 and
      // the video track ends up at 5.
      newTracks.emplace_back(index + static_cast<int32_t>(newTracks.size()), target);
    }
    for (const CTElementHandle& clip : audio) {
      // Sets just the parent link; this method doesn't add the clip to the track's children.
      clip->SetParent(target.Get());
      allAudio.push_back(clip);
    }
  }
  if (allAudio.empty()) return;
  sink->SeparateAudioFromVideo(newTracks, allAudio);
}
