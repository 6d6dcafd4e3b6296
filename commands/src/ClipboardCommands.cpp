/*
 * Undoable commands for cutting a time range, pasting clips and splitting audio off video clips.
 * Each one gets its clips and places from the caller, changes the timeline in Execute, and takes
 * the changes back in Undo. Tracks are put in before the clips that may need them and taken out
 * after those clips are detached. Cut and paste close with their Finish, separation with
 * CommandSteps::ElementTail.
 */
#include "ClipboardCommands.h"

#include "CommandSteps.h"
#include "ElementCommands.h"
#include "TDocument.h"
#include "TAudio.h"
#include "TTrack.h"
#include "TVideo.h"

CCommandCutElement::CCommandCutElement(const CTElementList& removed, const CTElementList& added,
                                       const CTElementList& shifted, const CTimeStamp& rangeStart,
                                       const CTimeStamp& rangeEnd)
    : m_pDocument(CommandSteps::DocumentOf({&removed, &added, &shifted})),
      m_removed(removed),
      m_added(added),
      m_shifted(shifted),
      m_rangeStart(rangeStart),
      m_rangeEnd(rangeEnd) {
  // Read here because Execute moves the playhead to the start of the range; Undo needs the time
  // from before that.
  if (m_pDocument != nullptr && m_pDocument->GetPlayhead() != nullptr)
    m_savedPlayhead = m_pDocument->GetPlayhead()->GetTime();
}

// The extent is renewed before the notice, so listeners that read it see the new one.
void CCommandCutElement::Finish() {
  CommandSteps::Reextent(m_pDocument);
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

// Shifted clips move left by the length of the range: for a cut from 4 s to 6 s, a clip at 9 s
// goes to 7 s. The removed clips are detached first, so that the space is free.
void CCommandCutElement::Execute() {
  const CTimeStamp length = CTimeStamp::Subtract(m_rangeEnd, m_rangeStart);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_added) CommandSteps::Attach(clip);
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftLeft(clip, length);
  if (m_pDocument != nullptr) m_pDocument->MovePlayhead(1, m_rangeStart);
  Finish();
}

// Runs the steps of Execute backwards. Shifted clips go right first and clear the space that the
// removed clips return to.
void CCommandCutElement::Undo() {
  const CTimeStamp length = CTimeStamp::Subtract(m_rangeEnd, m_rangeStart);
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftRight(clip, length);
  for (const CTElementHandle& clip : m_added) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Attach(clip);
  if (m_pDocument != nullptr && m_pDocument->GetPlayhead() != nullptr) {
    // The selection handles are set to the cut range again and the playhead to its saved time; the
    // overlap is worked out once all three are in place.
    m_pDocument->GetSelectionStartItem()->SetTime(m_rangeStart);
    m_pDocument->GetSelectionEndItem()->SetTime(m_rangeEnd);
    m_pDocument->GetPlayhead()->SetTime(m_savedPlayhead);
    m_pDocument->UpdateHandleOverlap();
  }
  Finish();
}

CCommandPasteElement::CCommandPasteElement(int32_t newTrackCount, int32_t bottomTrackIndex,
                                           const CTElementList& elements, const std::vector<int32_t>& trackOffsets)
    : m_pDocument(CommandSteps::GetOpenDocument()),
      m_elements(elements),
      m_trackOffsets(trackOffsets),
      m_nBottomTrackIndex(bottomTrackIndex),
      m_nNewTrackCount(newTrackCount) {}

void CCommandPasteElement::Finish() {
  CommandSteps::Reextent(m_pDocument);
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

void CCommandPasteElement::Execute() {
  if (m_pDocument == nullptr) return;
  // Reset for each run, since Redo may come through here again. Just the tracks that were really
  // inserted are counted, because Undo removes that many.
  m_nTracksMade = 0;
  for (int32_t i = 0; i < m_nNewTrackCount; ++i) {
    CTElementHandle track;
    m_pDocument->CreateTrack(track, 0);
    if (track && m_pDocument->InsertChild(track, 1)) ++m_nTracksMade;
  }
  // Clears the old selection, so that the pasted clips end up as the selected ones.
  m_pDocument->SetSelected(0);
  m_pDocument->ResetVideoAudioEdit();
  m_placed.assign(m_elements.size(), false);
  for (size_t j = 0; j < m_elements.size() && j < m_trackOffsets.size(); ++j) {
    // New tracks go in at index 1 and push the existing ones up, hence the added count. With
    // bottom index 3, one new track and offset 2, the clip lands on child 3 + 1 - 2 = 2.
    const int32_t position = m_nBottomTrackIndex + m_nNewTrackCount - m_trackOffsets[j];
    auto* track = dynamic_cast<CTTrack*>(m_pDocument->GetChild(position).Get());
    // The virtual track is never a paste target.
    if (track == nullptr || track->IsVirtual() || !m_elements[j]) continue;
    m_elements[j]->SetSelected(1);
    track->AddChild(m_elements[j]);
    m_placed[j] = true;
  }
  Finish();
}

void CCommandPasteElement::Undo() {
  if (m_pDocument == nullptr) return;
  for (size_t j = 0; j < m_elements.size(); ++j)
    if (j < m_placed.size() && m_placed[j]) CommandSteps::Detach(m_elements[j]);
  // After each removal the next new track slides down to index 1, so the index stays the same.
  for (int32_t i = 0; i < m_nTracksMade; ++i) m_pDocument->RemoveChildAt(1);
  Finish();
}

CCommandSeparateAudioFromVideo::CCommandSeparateAudioFromVideo(const std::vector<TrackPlace>& newTracks,
                                                               const CTElementList& audioElements)
    : m_pDocument(CommandSteps::GetOpenDocument()), m_newTracks(newTracks), m_audioElements(audioElements) {
  // One entry is stored per audio clip, an empty handle if there is no source, so that both lists
  // share their index.
  for (const CTElementHandle& element : m_audioElements) {
    auto* audio = dynamic_cast<CTAudio*>(element.Get());
    m_sources.push_back(audio != nullptr ? audio->GetSeparatedSource() : CTElementHandle());
  }
}

// Selects the source in both directions, but sets the flag only on a video: 0 when its audio is
// split off, 1 when it is taken back.
void CCommandSeparateAudioFromVideo::SetSourceAudio(size_t index, int32_t flag) {
  CTElement* source = index < m_sources.size() ? m_sources[index].Get() : nullptr;
  if (source == nullptr) return;
  source->SetSelected(1);
  if (auto* video = dynamic_cast<CTVideo*>(source)) video->SetHasAudio(flag);
}

void CCommandSeparateAudioFromVideo::Execute() {
  if (m_pDocument == nullptr) return;
  m_pDocument->SetSelected(0);
  // Each pair holds the insert position and the track. The tracks must be in the document before
  // the audio clips are attached.
  for (const TrackPlace& place : m_newTracks) m_pDocument->InsertChild(place.second, place.first);
  for (size_t i = 0; i < m_audioElements.size(); ++i) {
    const CTElementHandle& audio = m_audioElements[i];
    if (!audio) continue;
    audio->SetSelected(1);
    SetSourceAudio(i, 0);
    CommandSteps::Attach(audio);
  }
  CommandSteps::ElementTail(m_pDocument);
}

void CCommandSeparateAudioFromVideo::Undo() {
  if (m_pDocument == nullptr) return;
  m_pDocument->SetSelected(0);
  for (size_t i = 0; i < m_audioElements.size(); ++i) {
    SetSourceAudio(i, 1);
    CommandSteps::Detach(m_audioElements[i]);
  }
  for (const TrackPlace& place : m_newTracks) m_pDocument->RemoveChild(place.second);
  CommandSteps::ElementTail(m_pDocument);
}
