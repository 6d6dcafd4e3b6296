/*
 * Undoable edits to clip timing: moves, edge resizes, splits, set durations and inserted time. The
 * move and resize commands are built after the edit is already on the clips, so their Execute only
 * settles and announces it, while Undo puts back values the caller supplied. The other commands
 * make the change themselves in Execute. Except for the split, the commands end in a Finish step
 * that recomputes the extent before anyone is notified.
 */
#include "TimingCommands.h"

#include <algorithm>

#include "CommandSteps.h"
#include "ElementCommands.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TVideo.h"

CCommandMoveElement::CCommandMoveElement(const CTElementList& elements, int32_t addedTrackCount,
                                         const std::vector<CTimeStamp>& oldBegins,
                                         const std::vector<int32_t>& oldTrackIndices)
    : m_pDocument(CommandSteps::DocumentOf({&elements})),
      m_elements(elements),
      m_oldTrackIndices(oldTrackIndices),
      m_oldBegins(oldBegins),
      m_nAddedTrackCount(addedTrackCount) {
  // The clips already stand at their new places here, so the state Redo needs is read from them,
  // while the old state comes from the caller. A null clip still gets an entry, which keeps these
  // lists in step with m_elements.
  for (const CTElementHandle& clip : m_elements) {
    m_newBegins.push_back(clip ? clip->GetBegin() : CTimeStamp());
    m_newTrackIndices.push_back(clip && m_pDocument != nullptr ? m_pDocument->IndexOfChild(clip->GetParent()) : -1);
  }
}

void CCommandMoveElement::Place(const CTElementHandle& clip, const CTimeStamp& begin, int32_t trackIndex) {
  if (!clip || m_pDocument == nullptr) return;
  // A position that names no track leaves the clip where it is rather than losing it.
  CTElementHandle target = m_pDocument->GetChild(trackIndex);
  // The target track is resolved before anything changes, so a bad index cannot leave the clip
  // half moved.
  auto* track = dynamic_cast<CTTrack*>(target.Get());
  if (track == nullptr) return;
  clip->MoveTo(begin);
  auto* parent = dynamic_cast<CTContainer*>(clip->GetParent());
  // The clip leaves its old parent before it joins the new one, even when both are the same track;
  // otherwise it would be listed twice.
  if (parent != nullptr) parent->RemoveChild(clip);
  clip->SetParent(track);
  track->AddChild(clip);
}

void CCommandMoveElement::Finish() {
  if (m_pDocument != nullptr) m_pDocument->SortTracks();
  CommandSteps::Reextent(m_pDocument);
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

void CCommandMoveElement::Execute() {
  if (m_pDocument == nullptr) return;
  // Nothing is moved here. Tracks still marked temporary become ordinary ones now that the move is
  // final.
  for (int32_t i = 0; i < m_pDocument->GetChildCount(); ++i) {
    auto* track = dynamic_cast<CTTrack*>(m_pDocument->GetChild(i).Get());
    if (track != nullptr && track->IsTemporary()) track->SetTemporary(0);
  }
  Finish();
}

void CCommandMoveElement::Undo() {
  if (m_pDocument == nullptr) return;
  // The shortest list sets the count, so a caller that passed fewer old positions than clips
  // cannot cause a read past the end.
  const size_t count = std::min({m_elements.size(), m_oldBegins.size(), m_oldTrackIndices.size()});
  // Old indices date from before the new tracks went in at index 1, so they are shifted by the
  // number added. With 2 added tracks, a clip from track 1 goes to index 3, which is 1 again once
  // both are removed below.
  for (size_t i = 0; i < count; ++i) Place(m_elements[i], m_oldBegins[i], m_nAddedTrackCount + m_oldTrackIndices[i]);
  // The added tracks go only after the clips have left them. Each removal moves the next one down
  // into index 1, so the same index serves for all.
  for (int32_t i = 0; i < m_nAddedTrackCount; ++i) m_pDocument->RemoveChildAt(1);
  Finish();
}

void CCommandMoveElement::Redo() {
  if (m_pDocument == nullptr) return;
  // Undo dropped the added tracks, so new ones are created in their place. This must precede
  // Place, because m_newTrackIndices were counted with those tracks present.
  for (int32_t i = 0; i < m_nAddedTrackCount; ++i) {
    CTElementHandle track;
    m_pDocument->CreateTrack(track, 0);
    m_pDocument->InsertChild(track, 1);
  }
  for (size_t j = 0; j < m_elements.size(); ++j) Place(m_elements[j], m_newBegins[j], m_newTrackIndices[j]);
  Finish();
}

// The time and internal time passed in are those the edge had before the resize; the element
// already carries the new ones.
CCommandResizeElement::CCommandResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time,
                                             const CTimeStamp& internalTime)
    : m_pElement(element), m_bBeginEdge(beginEdge), m_savedTime(time), m_savedInternalTime(internalTime) {}

void CCommandResizeElement::RequestInPointFrame() {
  // Only a video dragged by its begin edge shows a different first frame, so other elements and
  // end-edge resizes request nothing.
  if (auto* video = dynamic_cast<CTVideo*>(m_pElement); video != nullptr && m_bBeginEdge) video->RequestThumbnail();
}

void CCommandResizeElement::Finish() {
  CTDocument* doc = m_pElement != nullptr ? m_pElement->GetDocument() : CommandSteps::GetOpenDocument();
  CommandSteps::Reextent(doc);
  CommandSteps::NotifyElementsChanged(doc);
  CommandSteps::Modified(doc);
}

void CCommandResizeElement::Execute() {
  RequestInPointFrame();
  Finish();
}

// Swaps the saved edge with the current one, so a second call brings the resized edge back. If the
// saved end is 8 and the current end is 12, the element gets 8 and 12 is kept for next time.
void CCommandResizeElement::Undo() {
  if (m_pElement == nullptr) return;
  CTimeStamp time, internalTime;
  if (m_bBeginEdge) {
    time = m_pElement->GetBegin();
    internalTime = m_pElement->GetInternalBegin();
    m_pElement->SetBegin(m_savedTime);
    m_pElement->SetInternalBegin(m_savedInternalTime);
    // Requested after both begin values are restored, so that the thumbnail matches the restored
    // in-point.
    RequestInPointFrame();
  } else {
    time = m_pElement->GetEnd();
    internalTime = m_pElement->GetInternalEnd();
    m_pElement->SetEnd(m_savedTime);
    m_pElement->SetInternalEnd(m_savedInternalTime);
  }
  m_savedTime = time;
  m_savedInternalTime = internalTime;
  Finish();
}

CCommandSplitElement::CCommandSplitElement(const CTElementList& originals, const CTElementList& pieces)
    : m_pDocument(CommandSteps::DocumentOf({&originals, &pieces})), m_originals(originals), m_pieces(pieces) {}

// Takes one set of clips out and puts the other in; Execute and Undo differ only in the direction.
// Outgoing clips are deselected first so that none stays selected while outside the document.
void CCommandSplitElement::Swap(const CTElementList& out, const CTElementList& in) {
  for (const CTElementHandle& clip : out) {
    if (!clip) continue;
    clip->SetSelected(0);
    CommandSteps::Detach(clip);
  }
  for (const CTElementHandle& clip : in) CommandSteps::Attach(clip);
}

void CCommandSplitElement::Execute() {
  Swap(m_originals, m_pieces);
  if (m_pDocument != nullptr) m_pDocument->ResetVideoAudioEdit();
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

void CCommandSplitElement::Undo() {
  Swap(m_pieces, m_originals);
  if (m_pDocument != nullptr) m_pDocument->ResetVideoAudioEdit();
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

CCommandAdjustDuration::CCommandAdjustDuration(CTElement* anchor, const CTElementList& elements,
                                               const CTimeStamp& duration)
    : m_pAnchor(anchor), m_elements(elements), m_duration(duration) {
  // Ends are saved before Execute changes them. A null clip gets a placeholder because Undo reads
  // both lists by the same index.
  for (const CTElementHandle& clip : m_elements) m_savedEnds.push_back(clip ? clip->GetEnd() : CTimeStamp());
}

void CCommandAdjustDuration::Finish() {
  CTDocument* open = CommandSteps::GetOpenDocument();
  // The extent and modified steps go to the open document, or to the anchor's when none is open,
  // but the change notice goes to the anchor's own document.
  CTDocument* root = m_pAnchor != nullptr ? m_pAnchor->GetDocument() : nullptr;
  if (open == nullptr) open = root;
  CommandSteps::Reextent(open);
  CommandSteps::NotifyElementsChanged(root);
  CommandSteps::Modified(open);
}

void CCommandAdjustDuration::Execute() {
  for (const CTElementHandle& clip : m_elements) {
    if (!clip || !clip->HasEditableDuration()) continue;
    const CTimeStamp begin = clip->GetBegin();
    auto* track = dynamic_cast<CTContainer*>(clip->GetParent());
    CTElementHandle next = track != nullptr ? track->GetNextElement(clip.Get()) : CTElementHandle();
    // The clip may not run over its neighbour. With begin 10 and duration 5, a next clip at 12
    // leaves a gap of 2, so the end becomes 12; with the next clip at 20, or none, it becomes 15.
    if (next && m_duration > CTimeStamp::Subtract(next->GetBegin(), begin))
      clip->SetEnd(next->GetBegin());
    else
      clip->SetEnd(CTimeStamp::Add(begin, m_duration));
  }
  Finish();
}

void CCommandAdjustDuration::Undo() {
  for (size_t i = 0; i < m_elements.size(); ++i)
    if (m_elements[i]) m_elements[i]->SetEnd(m_savedEnds[i]);
  Finish();
}

CCommandInsertTime::CCommandInsertTime(const CTElementList& removed, const CTElementList& added,
                                       const CTElementList& shifted, const CTimeStamp& amount)
    : m_pDocument(CommandSteps::DocumentOf({&removed, &added, &shifted})),
      m_removed(removed),
      m_added(added),
      m_shifted(shifted),
      m_amount(amount) {}

void CCommandInsertTime::Finish() {
  if (m_pDocument != nullptr) m_pDocument->SortTracks();
  CommandSteps::Reextent(m_pDocument);
  CommandSteps::NotifyElementsChanged(m_pDocument);
  CommandSteps::Modified(m_pDocument);
}

// Only the clips in m_shifted are moved by the amount; those in m_removed and m_added are
// exchanged with the times they already hold. Undo shifts back by the same amount and reverses the
// exchange.
void CCommandInsertTime::Execute() {
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftRight(clip, m_amount);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_added) {
    CommandSteps::Attach(clip);
    if (clip) clip->SetSelected(0);
  }
  Finish();
}

void CCommandInsertTime::Undo() {
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftLeft(clip, m_amount);
  for (const CTElementHandle& clip : m_added) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Attach(clip);
  Finish();
}
