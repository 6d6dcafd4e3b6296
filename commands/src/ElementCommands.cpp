/*
 * Implements the undoable commands that add clips to tracks and remove them, with or without
 * closing the gap. Each command holds handles to its clips, so they stay alive while they are off
 * the timeline. Undo opens any closed gap and takes added pieces off before the removed clips
 * return. A run that changes the timeline ends in ElementTail, which refreshes and notifies the
 * document. Two of the removal commands also save the selection and playhead times when
 * constructed, so a command should be built just before it is executed.
 */
#include "ElementCommands.h"

#include <algorithm>

#include "CommandSteps.h"
#include "TDocument.h"
#include "TTrack.h"

namespace CommandSteps {
// The open document wins; otherwise the first non-null clip that reports a document decides. The
// removal commands call this in their constructors, while their clips are still attached. With no
// open document and no such clip the result is null, which the steps accept.
CTDocument* DocumentOf(std::initializer_list<const CTElementList*> lists) {
  if (CTDocument* open = GetOpenDocument()) return open;
  for (const CTElementList* list : lists)
    for (const CTElementHandle& element : *list)
      if (element && element->GetDocument() != nullptr) return element->GetDocument();
  return nullptr;
}
}  // namespace CommandSteps

void CSavedHandleTimes::Read(CTDocument* document) {
  // Default times come first, so a null document or an absent handle leaves defined values.
  selectionStart = CTimeStamp();
  selectionEnd = CTimeStamp();
  playhead = CTimeStamp();
  if (document == nullptr) return;
  if (document->GetSelectionStartItem()) selectionStart = document->GetSelectionStartItem()->GetTime();
  if (document->GetSelectionEndItem()) selectionEnd = document->GetSelectionEndItem()->GetTime();
  if (document->GetPlayhead()) playhead = document->GetPlayhead()->GetTime();
}

void CSavedHandleTimes::Restore(CTDocument* document) const {
  if (document == nullptr) return;
  if (document->GetSelectionStartItem()) document->GetSelectionStartItem()->SetTime(selectionStart);
  if (document->GetSelectionEndItem()) document->GetSelectionEndItem()->SetTime(selectionEnd);
  if (document->GetPlayhead()) document->GetPlayhead()->SetTime(playhead);
  // Runs after all three times are set, so that the overlap is worked out from the final positions
  // and not from a mix of old and new.
  document->UpdateHandleOverlap();
}

CCommandAddMediaElement::CCommandAddMediaElement(CTTrack* track, const CTElementList& elements)
    : m_pTrack(track), m_elements(elements) {}

CTDocument* CCommandAddMediaElement::Document() const {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  if (doc == nullptr && m_pTrack != nullptr) doc = m_pTrack->GetDocument();
  return doc;
}

void CCommandAddMediaElement::Execute() {
  CTDocument* doc = Document();
  // Deselecting comes before the clips are added, so it acts on what the document already held.
  // Redo does not do this.
  if (doc != nullptr) doc->SetSelected(0);
  Redo();
}

void CCommandAddMediaElement::Redo() {
  if (m_pTrack != nullptr)
    for (const CTElementHandle& clip : m_elements) m_pTrack->AddChild(clip);
  CommandSteps::ElementTail(Document());
}

void CCommandAddMediaElement::Undo() {
  if (m_pTrack != nullptr)
    for (const CTElementHandle& clip : m_elements) m_pTrack->RemoveChild(clip);
  CommandSteps::ElementTail(Document());
}

CCommandAddMediaElementWithAddTrack::CCommandAddMediaElementWithAddTrack(CTElementHandle track,
                                                                         const CTElementList& elements)
    : m_track(std::move(track)), m_elements(elements) {}

CTDocument* CCommandAddMediaElementWithAddTrack::Document() const {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  if (doc == nullptr && m_track) doc = m_track->GetDocument();
  return doc;
}

void CCommandAddMediaElementWithAddTrack::Apply(bool deselect) {
  CTDocument* doc = Document();
  if (doc == nullptr || !m_track) return;
  if (deselect) doc->SetSelected(0);
  // The result is remembered because Undo may only take off what was really inserted. A refused
  // track receives no clips, and nothing is announced.
  m_bInserted = doc->InsertChild(m_track, 1);
  if (!m_bInserted) return;
  auto* track = static_cast<CTContainer*>(m_track.Get());
  for (const CTElementHandle& clip : m_elements) track->AddChild(clip);
  CommandSteps::ElementTail(doc);
}

void CCommandAddMediaElementWithAddTrack::Execute() { Apply(true); }
void CCommandAddMediaElementWithAddTrack::Redo() { Apply(false); }

void CCommandAddMediaElementWithAddTrack::Undo() {
  CTDocument* doc = Document();
  // A refused insertion added nothing; taking the clips off would touch a track that is not there.
  if (doc == nullptr || !m_track || !m_bInserted) return;
  auto* track = static_cast<CTContainer*>(m_track.Get());
  for (const CTElementHandle& clip : m_elements) track->RemoveChild(clip);
  doc->RemoveChild(m_track);
  // Until Apply inserts the track again, a further Undo does nothing.
  m_bInserted = false;
  CommandSteps::ElementTail(doc);
}

CCommandRemoveMediaElement::CCommandRemoveMediaElement(const CTElementList& removed, const CTElementList& added)
    : m_pDocument(CommandSteps::DocumentOf({&removed, &added})), m_removed(removed), m_added(added) {
  // The handle times are read here because Execute moves the playhead; by the time Undo runs, the
  // old position could not be recovered from the document.
  m_saved.Read(m_pDocument);
}

void CCommandRemoveMediaElement::Execute() {
  for (const CTElementHandle& clip : m_removed) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_added) CommandSteps::Attach(clip);
  if (m_pDocument != nullptr) {
    CTimeStamp now;
    m_pDocument->GetPlayheadTime(now);
    m_pDocument->MovePlayhead(0, now);
  }
  CommandSteps::ElementTail(m_pDocument);
}

void CCommandRemoveMediaElement::Undo() {
  // The added pieces leave before the originals return, so the two do not share a track.
  for (const CTElementHandle& clip : m_added) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Attach(clip);
  m_saved.Restore(m_pDocument);
  CommandSteps::ElementTail(m_pDocument);
}

CCommandRippleRemoveMediaElementWithSelection::CCommandRippleRemoveMediaElementWithSelection(
    const CTElementList& removed, const CTElementList& added, const CTElementList& shifted)
    : m_pDocument(CommandSteps::DocumentOf({&removed, &added, &shifted})),
      m_removed(removed),
      m_added(added),
      m_shifted(shifted) {
  m_saved.Read(m_pDocument);
}

void CCommandRippleRemoveMediaElementWithSelection::Execute() {
  // The length comes from the saved times, since the live handles may have moved by the time of a
  // redo. With a selection from 10 to 25 it is 15, and a clip at 30 moves to 15.
  const CTimeStamp length = CTimeStamp::Subtract(m_saved.selectionEnd, m_saved.selectionStart);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_added) CommandSteps::Attach(clip);
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftLeft(clip, length);
  // The playhead goes to the point where the two sides of the cut now meet.
  if (m_pDocument != nullptr) m_pDocument->MovePlayhead(1, m_saved.selectionStart);
  CommandSteps::ElementTail(m_pDocument);
}

void CCommandRippleRemoveMediaElementWithSelection::Undo() {
  const CTimeStamp length = CTimeStamp::Subtract(m_saved.selectionEnd, m_saved.selectionStart);
  // Shifting back comes first to reopen the gap for the originals: the clip at 15 returns to 30.
  // The length must be the one Execute used, hence the same saved times.
  for (const CTElementHandle& clip : m_shifted) CommandSteps::ShiftRight(clip, length);
  for (const CTElementHandle& clip : m_added) CommandSteps::Detach(clip);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Attach(clip);
  m_saved.Restore(m_pDocument);
  CommandSteps::ElementTail(m_pDocument);
}

// Each clip has its own shift, so no selection length is needed. The handle times are not saved,
// and Undo leaves them alone.
CCommandRippleRemoveMediaElementWithoutSelection::CCommandRippleRemoveMediaElementWithoutSelection(
    const CTElementList& removed, const CTElementList& shifted, const std::vector<CTimeStamp>& amounts)
    : m_pDocument(CommandSteps::DocumentOf({&removed, &shifted})),
      m_removed(removed),
      m_shifted(shifted),
      m_amounts(amounts) {}

void CCommandRippleRemoveMediaElementWithoutSelection::Execute() {
  // The shorter list sets the count, so a surplus clip or amount is ignored. Clips at 20 and 40
  // with amounts 5 and 12 move to 15 and 28.
  const size_t count = std::min(m_shifted.size(), m_amounts.size());
  for (size_t i = 0; i < count; ++i) CommandSteps::ShiftLeft(m_shifted[i], m_amounts[i]);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Detach(clip);
  CommandSteps::ElementTail(m_pDocument);
}

void CCommandRippleRemoveMediaElementWithoutSelection::Undo() {
  const size_t count = std::min(m_shifted.size(), m_amounts.size());
  // Clips move right before the removed ones are attached again, so their places are free.
  for (size_t i = 0; i < count; ++i) CommandSteps::ShiftRight(m_shifted[i], m_amounts[i]);
  for (const CTElementHandle& clip : m_removed) CommandSteps::Attach(clip);
  CommandSteps::ElementTail(m_pDocument);
}
