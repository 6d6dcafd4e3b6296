// Transition commands: commit dropped transitions, remove transitions, and the end of a drag on a
// transition's edge. They keep counted handles to every transition they take out or put in.
#pragma once

#include <vector>

#include "Command.h"
#include "TElement.h"

class CTDocument;

class CCommandTransitionAdd : public CCommand {
 public:
  CCommandTransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                        const CTElementList& elements);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return CString(); }

 private:
  CTransitionList m_old;
  CTransitionList m_new;
  std::vector<CTElement*> m_elements;
};

class CCommandTransitionRemove : public CCommand {
 public:
  explicit CCommandTransitionRemove(const CTransitionList& transitions);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return u"COMMAND: Transition_Remove"; }

 private:
  void ClearSlots();
  CTransitionList m_transitions;
  std::vector<CTElement*> m_owners;
};

class CCommandTransitionUpdateTimestamp : public CCommand {
 public:
  CCommandTransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration);
  void Execute() override;
  void Undo() override;
  void Redo() override { Undo(); }
  CString GetName() const override { return u"COMMAND: TANSITION_UPDATE_TIMESTAMP"; }

 private:
  CTransitionProperty* m_pTransition;
  CTimeStamp m_savedDuration;
  std::vector<CTElement*> m_owners;
  int32_t m_bKeyFlagChanged = 0;
};

namespace CommandSteps {
// The clip that holds the transition, or null.
CTElement* TransitionOwner(const CTransitionProperty* transition);
// The transitions notice with the clips, then (when asked) the elements notice, then modified.
void TransitionsChanged(const std::vector<CTElement*>& clips, bool elementsChanged);
}  // namespace CommandSteps
