/*
 * Undoable adding, removing and retiming of transitions on clips. A clip has a slot 0 and a slot
 * 1; a transition names its own clip through its owner and its slot through its direction, so the
 * commands need no separate record of where it belongs. Once the slots or durations are settled,
 * TransitionsChanged passes the affected clips to the document in one call.
 */
#include "TransitionCommands.h"

#include "CommandSteps.h"
#include "TDocument.h"
#include "TransitionConnectionKey.h"
#include "TransitionProperty.h"

namespace {
// Any direction other than 0 belongs in the end slot, as it does when a transition is added or
// loaded; a direction outside 0 and 1 could otherwise never be removed.
int TransitionSlot(const CTransitionProperty* transition) { return transition->GetDirection() != 0 ? 1 : 0; }

// Does nothing if the slot already holds this very transition, so running it over transitions that
// are already in place is harmless.
void PutTransition(const CTransitionHandle& transition) {
  CTElement* owner = CommandSteps::TransitionOwner(transition.Get());
  if (owner == nullptr) return;
  const int side = TransitionSlot(transition.Get());
  if (owner->GetTransition(side) != transition.Get()) owner->SetTransition(side, transition);
}

// Empties the slot the direction points to without comparing what is in it; the transition passed
// in only serves to find the slot.
void ClearTransitionSlot(const CTransitionProperty* transition) {
  CTElement* owner = CommandSteps::TransitionOwner(transition);
  if (owner != nullptr) owner->SetTransition(TransitionSlot(transition), CTransitionHandle());
}
}  // namespace

namespace CommandSteps {
// Gives null for a null transition and for an owner that is not a CTElement, so callers need just
// one check.
CTElement* TransitionOwner(const CTransitionProperty* transition) {
  return transition != nullptr ? dynamic_cast<CTElement*>(transition->GetOwner()) : nullptr;
}

void TransitionsChanged(const std::vector<CTElement*>& clips, bool elementsChanged) {
  CTDocument* doc = GetOpenDocument();
  // Without an open document, the first clip that belongs to one decides which document is told.
  for (size_t i = 0; doc == nullptr && i < clips.size(); ++i)
    if (clips[i] != nullptr) doc = clips[i]->GetDocument();
  if (doc == nullptr) return;
  CTElementList list;
  // The document takes handles while the commands keep plain pointers, so each clip is looked up
  // again by its id.
  for (CTElement* clip : clips)
    if (clip != nullptr) list.push_back(doc->FindElementById(clip->GetId()));
  doc->NotifyTransitionsChanged(list);
  if (elementsChanged) NotifyElementsChanged(doc);
  Modified(doc);
}
}  // namespace CommandSteps

CCommandTransitionAdd::CCommandTransitionAdd(const CTransitionList& oldTransitions,
                                             const CTransitionList& newTransitions, const CTElementList& elements)
    : m_old(oldTransitions), m_new(newTransitions) {
  // Only plain pointers are kept here: unlike the transitions, the clips are not held by this
  // command.
  for (const CTElementHandle& element : elements) m_elements.push_back(element.Get());
}

void CCommandTransitionAdd::Execute() {
  for (const CTransitionHandle& transition : m_new) PutTransition(transition);
  CommandSteps::TransitionsChanged(m_elements, true);
}

void CCommandTransitionAdd::Undo() {
  // The two lists are paired by index. An old transition goes back into its slot, while a null old
  // entry means the slot was empty, so the slot of the new transition at the same index is
  // cleared. With old {A, null} and new {B, C}, A is put back and C's slot is emptied.
  for (size_t i = 0; i < m_old.size(); ++i) {
    if (m_old[i])
      PutTransition(m_old[i]);
    else if (i < m_new.size() && m_new[i])
      ClearTransitionSlot(m_new[i].Get());
  }
  CommandSteps::TransitionsChanged(m_elements, true);
}

CCommandTransitionRemove::CCommandTransitionRemove(const CTransitionList& transitions) : m_transitions(transitions) {}

void CCommandTransitionRemove::ClearSlots() {
  for (const CTransitionHandle& transition : m_transitions)
    if (transition) ClearTransitionSlot(transition.Get());
}

void CCommandTransitionRemove::Execute() {
  for (const CTransitionHandle& transition : m_transitions) {
    // A transition without an owning clip is passed over, since there is no slot to clear.
    CTElement* owner = CommandSteps::TransitionOwner(transition.Get());
    if (owner == nullptr) continue;
    transition->SetSelected(0);
    ClearTransitionSlot(transition.Get());
    bool known = false;
    // Clips are compared by id so that one losing both of its transitions is reported once. Undo
    // and Redo reuse this list, so Execute has to run before them.
    for (CTElement* seen : m_owners) known = known || seen->GetId() == owner->GetId();
    if (!known) m_owners.push_back(owner);
  }
  CommandSteps::TransitionsChanged(m_owners, true);
}

void CCommandTransitionRemove::Undo() {
  for (const CTransitionHandle& transition : m_transitions)
    if (transition) PutTransition(transition);
  CommandSteps::TransitionsChanged(m_owners, true);
}

void CCommandTransitionRemove::Redo() {
  ClearSlots();
  CommandSteps::TransitionsChanged(m_owners, true);
}

// The duration passed in is the one from before the change; the transition already has its new
// length when Execute runs.
CCommandTransitionUpdateTimestamp::CCommandTransitionUpdateTimestamp(CTransitionProperty* transition,
                                                                     const CTimeStamp& duration)
    : m_pTransition(transition), m_savedDuration(duration) {}

void CCommandTransitionUpdateTimestamp::Execute() {
  if (m_pTransition == nullptr) return;
  // The list is rebuilt on each run, with the clip of the connected transition added, since Undo
  // changes both durations.
  m_owners.clear();
  if (CTElement* owner = CommandSteps::TransitionOwner(m_pTransition)) m_owners.push_back(owner);
  CTransitionProperty* partner = m_pTransition->GetConnectedTransition();
  if (partner != nullptr)
    if (CTElement* owner = CommandSteps::TransitionOwner(partner)) m_owners.push_back(owner);
  CTransitionConnectionKey* key = m_pTransition->GetConnectionKey();
  // Only a key whose flag is 0, on a transition with no partner, is changed. That is remembered so
  // that Undo leaves other keys alone.
  if (key != nullptr && key->GetFlag() == 0 && partner == nullptr) {
    key->SetFlag(1);
    m_bKeyFlagChanged = 1;
  }
  CommandSteps::TransitionsChanged(m_owners, false);
}

void CCommandTransitionUpdateTimestamp::Undo() {
  if (m_pTransition == nullptr) return;
  m_pTransition->SetSelected(0);
  const CTimeStamp duration = m_savedDuration;
  // Current and saved durations trade places, so calling this again reapplies the change: with 2
  // saved and 3 current, the transition gets 2 and 3 is kept. A connected partner always receives
  // the same length.
  m_savedDuration = m_pTransition->GetDuration();
  m_pTransition->SetDuration(duration);
  if (CTransitionProperty* partner = m_pTransition->GetConnectedTransition()) {
    partner->SetDuration(duration);
    partner->SetSelected(0);
  }
  if (m_bKeyFlagChanged)
    if (CTransitionConnectionKey* key = m_pTransition->GetConnectionKey()) key->SetFlag(key->GetFlag() ? 0 : 1);
  CommandSteps::TransitionsChanged(m_owners, true);
}
