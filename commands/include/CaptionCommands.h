// Caption text edits. The caption editor applies the change first; the command announces it and
// keeps the text before and after so that the undo manager can fold consecutive typing together.
#pragma once

#include "CaptionInfo.h"
#include "Command.h"

class CTCaption;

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

  CTCaption* m_pCaption;
  CCaptionInfo m_before;
  CCaptionInfo m_after;
  int32_t m_nKind;
  CString m_strName{u"EditCaptionInfo"};
};
