// CAMSNumericEdit: a CAMSEdit that is its own numeric behaviour; WM_CHAR, WM_KEYDOWN and
// WM_KILLFOCUS go to the behaviour's rules.
#pragma once

#include "AMSEdit.h"

class CAMSNumericEdit : public CAMSEdit, public CAMSEdit::NumericBehavior {
 public:
  explicit CAMSNumericEdit(int nMaxWholeDigits = 9, int nMaxDecimalPlaces = 4);

  void GetCorrectedText(CString& strText) override;
  void RefreshText() override;
  BOOL AcceptsChar(UINT nChar) override;

  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  void OnKillFocus() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
