// Commands that put clips on tracks and take them off again. Each keeps counted handles to every
// clip it takes off, so that Undo puts the very same objects back.
#pragma once

#include <vector>

#include "Command.h"
#include "TElement.h"

class CTDocument;
class CTTrack;

// The handles' times when a remove command was made, put back by its Undo.
struct CSavedHandleTimes {
  void Read(CTDocument* document);
  void Restore(CTDocument* document) const;
  CTimeStamp selectionStart;
  CTimeStamp selectionEnd;
  CTimeStamp playhead;
};

class CCommandAddMediaElement : public CCommand {
 public:
  CCommandAddMediaElement(CTTrack* track, const CTElementList& elements);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return u"COMMAND:MEDIA_ELEMENT_ADD"; }

 private:
  CTDocument* Document() const;
  CTTrack* m_pTrack;
  CTElementList m_elements;
};

class CCommandAddMediaElementWithAddTrack : public CCommand {
 public:
  CCommandAddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return u"COMMAND:MEDIA_ELEMENT_ADD_WITH_ADD_TRACK"; }

 private:
  void Apply(bool deselect);
  CTDocument* Document() const;
  CTElementHandle m_track;
  CTElementList m_elements;
  bool m_bInserted = false;
};

class CCommandRemoveMediaElement : public CCommand {
 public:
  CCommandRemoveMediaElement(const CTElementList& removed, const CTElementList& added);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: REMOVE_MEDIA_ELEMENT"; }

 private:
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_added;
  CSavedHandleTimes m_saved;
};

class CCommandRippleRemoveMediaElementWithSelection : public CCommand {
 public:
  CCommandRippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                                const CTElementList& shifted);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: RIPPLE_REMOVE_MEDIA_ELEMENTS_WITH_SELECTION"; }

 private:
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_added;
  CTElementList m_shifted;
  CSavedHandleTimes m_saved;
};

class CCommandRippleRemoveMediaElementWithoutSelection : public CCommand {
 public:
  CCommandRippleRemoveMediaElementWithoutSelection(const CTElementList& removed, const CTElementList& shifted,
                                                   const std::vector<CTimeStamp>& amounts);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: RIPPLE_REMOVE_MEDIA_ELEMENTS_WITHOUT_SELECTION"; }

 private:
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_shifted;
  std::vector<CTimeStamp> m_amounts;
};

namespace CommandSteps {
// The open document, or else the document of the first clip of the lists that has one.
CTDocument* DocumentOf(std::initializer_list<const CTElementList*> lists);
}  // namespace CommandSteps
