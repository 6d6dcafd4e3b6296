// The timeline clipboard's cut and paste as undoable commands.
#pragma once

#include <vector>

#include "Command.h"
#include "TElement.h"

class CTDocument;

class CCommandCutElement : public CCommand {
 public:
  CCommandCutElement(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                     const CTimeStamp& rangeStart, const CTimeStamp& rangeEnd);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: CUT_ELEMENTS"; }

 private:
  void Finish();
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_added;
  CTElementList m_shifted;
  CTimeStamp m_rangeStart;
  CTimeStamp m_rangeEnd;
  CTimeStamp m_savedPlayhead;
};

class CCommandPasteElement : public CCommand {
 public:
  CCommandPasteElement(int32_t newTrackCount, int32_t bottomTrackIndex, const CTElementList& elements,
                       const std::vector<int32_t>& trackOffsets);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: PASTE_ELEMENT"; }

 private:
  void Finish();
  CTDocument* m_pDocument;
  CTElementList m_elements;
  std::vector<int32_t> m_trackOffsets;
  int32_t m_nBottomTrackIndex;
  int32_t m_nNewTrackCount;
  // Which clips the last Execute placed: a clip whose track did not exist was skipped and names
  // no track of the project.
  std::vector<bool> m_placed;
  int32_t m_nTracksMade = 0;
};
