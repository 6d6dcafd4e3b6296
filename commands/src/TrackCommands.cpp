/*
 * Undoable changes to the track list and to single tracks: adding, inserting, removing, resizing,
 * locking and enabling. The commands hold their tracks by handle where a track can leave the
 * document, so a removed track survives until it is put back. A list change that succeeds is
 * followed by a new extent, then a notice with the height involved where one is needed, then the
 * modified mark. The single-track list commands announce nothing if the document refuses the
 * change.
 */
#include "TrackCommands.h"

#include <algorithm>

#include "CommandSteps.h"
#include "DpiScale.h"
#include "TDocument.h"
#include "TTrack.h"

// The track-list commands also recompute the project's length: a track taken away or put back with
// its clips changes where the project ends.
namespace {
// A track that is out of the document may not lead to one, so the open document stands in. This
// lets the same lookup work before an insert and after a removal.
CTDocument* TrackCommandDocument(const CTElement* track) {
  CTDocument* doc = track != nullptr ? track->GetDocument() : nullptr;
  return doc != nullptr ? doc : CommandSteps::GetOpenDocument();
}
// False covers no document, a null track and a refused insert alike; callers stop there, which
// also means m_track is not null in the code after it.
bool InsertTrackAt(const CTElementHandle& track, int32_t position) {
  CTDocument* doc = TrackCommandDocument(track.Get());
  return doc != nullptr && track && doc->InsertChild(track, position);
}
bool RemoveTrackFromDocument(const CTElementHandle& track) {
  CTDocument* doc = TrackCommandDocument(track.Get());
  return doc != nullptr && track && doc->RemoveChild(track);
}
}  // namespace

CCommandTrackAdd::CCommandTrackAdd(CTElementHandle track, int32_t position)
    : m_track(std::move(track)), m_nPosition(position) {}

void CCommandTrackAdd::Execute() {
  if (!InsertTrackAt(m_track, m_nPosition)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackAdded);
  CommandSteps::Modified(doc);
}

void CCommandTrackAdd::Undo() {
  if (!RemoveTrackFromDocument(m_track)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  // The height is read after the removal, which works because m_track still holds the track.
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackRemoved, m_track->GetHeight());
  CommandSteps::Modified(doc);
}

CCommandTrackInsert::CCommandTrackInsert(CTElementHandle track, int32_t position, int32_t above)
    : m_track(std::move(track)), m_nPosition(position), m_bAbove(above) {}

// The height shrinks as the size option grows, and a missing document counts as option 30. With
// unscaled steps of 55 and 5, option 30 gives 55 and option 10 gives 20 * 5 + 55 = 155. The min
// stops a negative option from going beyond 30 steps, here 205.
int32_t CCommandTrackInsert::NewTrackHeight(const CTDocument* document) {
  const int32_t option = document != nullptr ? document->GetTrackSizeOption() : 30;
  const int32_t base = CDpiScale::ScaleXStep(55);
  return std::min((30 - option) * CDpiScale::ScaleYStep(5) + base, 30 * CDpiScale::ScaleYStep(5) + base);
}

void CCommandTrackInsert::Execute() {
  if (!InsertTrackAt(m_track, m_nPosition)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  // The notice carries the computed standard height, not the track's own, and m_bAbove picks the
  // variant that keeps the scroll position.
  CommandSteps::Notify(doc, m_bAbove ? CUpdateNotificationData::TrackInsertedKeepScroll : CUpdateNotificationData::TrackInserted, NewTrackHeight(doc));
  CommandSteps::Modified(doc);
}

void CCommandTrackInsert::Undo() {
  if (!RemoveTrackFromDocument(m_track)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackRemoved, m_track->GetHeight());
  CommandSteps::Modified(doc);
}

// The mirror image of CCommandTrackAdd: the position is not used for removing, only for putting
// the track back.
CCommandTrackRemove::CCommandTrackRemove(CTElementHandle track, int32_t position)
    : m_track(std::move(track)), m_nPosition(position) {}

void CCommandTrackRemove::Execute() {
  if (!RemoveTrackFromDocument(m_track)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackRemoved, m_track->GetHeight());
  CommandSteps::Modified(doc);
}

void CCommandTrackRemove::Undo() {
  if (!InsertTrackAt(m_track, m_nPosition)) return;
  CTDocument* doc = TrackCommandDocument(m_track.Get());
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackAdded);
  CommandSteps::Modified(doc);
}

CCommandTracksRemove::CCommandTracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions)
    : m_tracks(tracks), m_positions(positions) {}

void CCommandTracksRemove::Execute() {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  int32_t sum = 0;
  for (const CTElementHandle& track : m_tracks) {
    if (!track) continue;
    // The fallback document must be taken before Detach, while the track still belongs to it.
    if (doc == nullptr) doc = track->GetDocument();
    // Heights are added up so that a single notice covers all the removed tracks.
    sum += track->GetHeight();
    CommandSteps::Detach(track);
  }
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackRemoved, sum);
  CommandSteps::Modified(doc);
}

void CCommandTracksRemove::Undo() {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  // Fewer positions than tracks would index past the list: those tracks stay out.
  const size_t count = std::min(m_tracks.size(), m_positions.size());
  // Tracks go back in list order, so the positions need to be ascending. If tracks 1 and 3 were
  // removed from four, inserting at 1 and then at 3 restores the list; starting with 3 would aim
  // past the end of the two that remain.
  for (size_t i = 0; i < count; ++i) {
    if (!m_tracks[i]) continue;
    CTDocument* own = TrackCommandDocument(m_tracks[i].Get());
    if (doc == nullptr) doc = own;
    if (own != nullptr) own->InsertChild(m_tracks[i], m_positions[i]);
  }
  CommandSteps::Reextent(doc);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackAdded);
  CommandSteps::Modified(doc);
}

// The old height is read here, so the command has to be built before the track is resized.
CCommandAdjustTrackHeight::CCommandAdjustTrackHeight(CTElement* track, int32_t height)
    : m_pTrack(track), m_nOldHeight(track != nullptr ? track->GetHeight() : 0), m_nNewHeight(height) {}

void CCommandAdjustTrackHeight::Execute() {
  if (m_pTrack == nullptr) return;
  m_pTrack->SetHeight(m_nNewHeight);
  CTDocument* doc = TrackCommandDocument(m_pTrack);
  // Listeners receive the difference, not the height: going from 60 to 90 sends 30.
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackHeightChanged, m_nNewHeight - m_nOldHeight);
  CommandSteps::Modified(doc);
}

void CCommandAdjustTrackHeight::Undo() {
  if (m_pTrack == nullptr) return;
  m_pTrack->SetHeight(m_nOldHeight);
  CommandSteps::Modified(TrackCommandDocument(m_pTrack));
}

void CCommandAdjustTrackHeight::Redo() {
  if (m_pTrack == nullptr) return;
  // The difference is measured from the height the track has now, which need not be the one saved
  // at construction.
  const int32_t current = m_pTrack->GetHeight();
  m_pTrack->SetHeight(m_nNewHeight);
  CTDocument* doc = TrackCommandDocument(m_pTrack);
  CommandSteps::Notify(doc, CUpdateNotificationData::TrackHeightChanged, m_nNewHeight - current);
  CommandSteps::Modified(doc);
}

void CCommandAdjustAllTrackHeights::Execute() {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  if (doc == nullptr) return;
  doc->SetAllTrackHeights(m_nHeight);
  CommandSteps::Notify(doc, CUpdateNotificationData::AllTrackHeightsChanged);
  CommandSteps::Modified(doc);
}

// One class serves both flags: m_bLock selects the locked flag, otherwise Read, Write and Announce
// work on the enabled flag.
CCommandTrackFlag::CCommandTrackFlag(CTElement* track, int32_t value, bool lock)
    : m_pTrack(track), m_nValue(value), m_bLock(lock) {}

int32_t CCommandTrackFlag::Read(const CTElement* element) const {
  return m_bLock ? element->IsLocked() : element->IsEnabled();
}

void CCommandTrackFlag::Write(CTElement* element, int32_t value) const {
  if (m_bLock)
    element->SetLocked(value);
  else
    element->SetEnabled(value);
}

// Needs a non-null m_pTrack, which each caller checks first. The notice normally carries the
// track's rectangle, but Execute lets it be empty while some element is expanded.
void CCommandTrackFlag::Announce(bool allowEmptyArea) {
  CTDocument* doc = TrackCommandDocument(m_pTrack);
  RECT area = m_pTrack->GetScrolledRect();
  if (allowEmptyArea && doc != nullptr && doc->FindExpandedElement() != nullptr) SetRectEmpty(&area);
  CommandSteps::Notify(doc, m_bLock ? CUpdateNotificationData::TrackLockChanged : CUpdateNotificationData::TrackEnableChanged, 0, &area);
}

void CCommandTrackFlag::Execute() {
  if (m_pTrack == nullptr) return;
  // The earlier values are saved once, before the first Write, because writing to a track also
  // overwrites the flag of its clips. Running Execute again must not replace them with values it
  // set itself.
  if (!m_bSaved) {
    m_bSaved = true;
    m_nTrackBefore = Read(m_pTrack);
    if (auto* container = dynamic_cast<CTContainer*>(m_pTrack))
      for (const CTElementHandle& child : container->GetChildren()) m_childrenBefore.emplace_back(child, Read(child.Get()));
  }
  Write(m_pTrack, m_nValue);
  m_pTrack->SetSelected(0);
  Announce(true);
  CTDocument* doc = TrackCommandDocument(m_pTrack);
  if (doc != nullptr) doc->NotifySelectionChanged(0);
  CommandSteps::Modified(doc);
}

// The qualified CTElement calls below bypass the container's override, so they change the track's
// own flag and leave its clips alone.
void CCommandTrackFlag::Undo() {
  if (m_pTrack == nullptr) return;
  // The container's setter passes its value to every clip; the clips' own values follow.
  if (m_bLock)
    m_pTrack->CTElement::SetLocked(m_nTrackBefore);
  else
    m_pTrack->CTElement::SetEnabled(m_nTrackBefore);
  // Clips may have differed before. If one was locked and another not, locking the track locked
  // both, and this loop gives each its own value back.
  for (const auto& [child, value] : m_childrenBefore) Write(child.Get(), value);
  Announce(false);
  CommandSteps::Modified(TrackCommandDocument(m_pTrack));
}

// Saves nothing, so a later Undo still returns to the state from before the first Execute.
void CCommandTrackFlag::Redo() {
  if (m_pTrack == nullptr) return;
  Write(m_pTrack, m_nValue);
  Announce(false);
  CommandSteps::Modified(TrackCommandDocument(m_pTrack));
}
