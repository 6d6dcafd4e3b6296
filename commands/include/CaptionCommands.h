// Caption edits. The caption editor and the caption options apply a change first; the command
// announces it and keeps what undo and redo need to write back.
#pragma once

#include <vector>

#include "AfxString.h"
#include "AppContext.h"
#include "CaptionInfo.h"
#include "Command.h"

class CTCaption;
class CTDocument;

// A change of a caption's text, as two whole snapshots. The undo manager folds consecutive typing
// into one entry by reading the edit kind and the after-state.
// What reloads a caption into the caption editing pane after undo or redo; the main frame puts
// it into the context (nothing is reloaded without one).
typedef void (*CaptionPaneRefresh)(CTCaption* caption);
extern const CAppServiceSlot<CaptionPaneRefresh> AppCaptionPaneRefresh;

class CCommandEditCaptionInfo : public CCommand {
 public:
  CCommandEditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after, int32_t kind);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return m_strName; }

  CTCaption* GetCaption() const { return m_pCaption; }
  int32_t GetEditKind() const { return m_nKind; }
  // The whole text after the edit, CR LF between paragraphs.
  CString GetAfterText() const { return m_after.GetText(1); }
  CString GetBeforeText() const { return m_before.GetText(1); }
  // Folds a later keystroke in: its after-state becomes this one's.
  void TakeAfterState(const CCommandEditCaptionInfo& later) { later.m_after.CopyTo(m_after); }

 private:
  void Announce();
  // The caption takes the state as its text but stays where it is.
  void Restore(const CCaptionInfo& state);

  CTCaption* m_pCaption;
  CCaptionInfo m_before;
  CCaptionInfo m_after;
  int32_t m_nKind;
  CString m_strName{u"EditCaptionInfo"};
};

// Bold (kind 0), italic (1) or underline (2) set or cleared on a range of characters, paragraphs
// counted from 1. Undo gives every character of the range the value it had before the change,
// read from the text as it was then; without that text each character gets the negation of the
// value applied.
class CCommandEditCharacterInfo : public CCommand {
 public:
  CCommandEditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition, int32_t lastParagraph,
                            int32_t lastPosition, int32_t newValue, int32_t kind, const CCaptionInfo* before);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

 private:
  void Announce();
  // Calls visit(paragraph, its number, position) for each character of the range in a text.
  template <class Visit>
  void ForEachInRange(const CCaptionInfo& text, Visit visit) const;

  CTCaption* m_pCaption;
  int32_t m_nOldValue;
  int32_t m_nFirstParagraph;
  int32_t m_nFirstPosition;
  int32_t m_nLastParagraph;
  int32_t m_nLastPosition;
  int32_t m_nNewValue;
  int32_t m_nKind;
  // One value per character of the range, in text order; empty without the earlier text.
  std::vector<int32_t> m_oldValues;
};

// A change of the shared caption style: the seven values before it (from the caption's text as it
// was) and after it (from the caption option group, where the caller already stored them).
class CCommandModifyCaptionInfoProperty : public CCommand {
 public:
  struct Values {
    int32_t alignment = 0;
    CString fontName;
    int32_t fontSize = 0;
    int32_t backgroundColour = 0;
    int32_t textColour = 0;
    int32_t opacity = 0;
    int32_t position = 0;
  };

  explicit CCommandModifyCaptionInfoProperty(const CCaptionInfo& before);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

  const Values& GetBefore() const { return m_before; }
  const Values& GetAfter() const { return m_after; }

 private:
  void Write(const Values& values);
  void Announce();

  CTDocument* m_pDocument;
  Values m_before;
  Values m_after;
};
