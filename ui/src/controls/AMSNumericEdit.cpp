/*
 * Joins the edit window and the numeric rules in one object, which is its own behavior's edit.
 * Both bases have methods of the same names, so each forwarder picks one: keys, focus and
 * correction go to NumericBehavior, refreshing and character acceptance to CAMSEdit.
 */
#include "AMSNumericEdit.h"

BEGIN_MESSAGE_MAP(CAMSNumericEdit, CAMSEdit)
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CAMSNumericEdit::CAMSNumericEdit(int nMaxWholeDigits, int nMaxDecimalPlaces)
    : CAMSEdit(), CAMSEdit::NumericBehavior(this, nMaxWholeDigits, nMaxDecimalPlaces) {}

void CAMSNumericEdit::GetCorrectedText(CString& strText) { CAMSEdit::NumericBehavior::GetCorrectedText(strText); }

void CAMSNumericEdit::RefreshText() { CAMSEdit::RefreshText(); }

BOOL CAMSNumericEdit::AcceptsChar(UINT nChar) { return CAMSEdit::AcceptsChar(nChar); }

void CAMSNumericEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { CAMSEdit::NumericBehavior::OnChar(nChar, nRepCnt, nFlags); }

void CAMSNumericEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CAMSEdit::NumericBehavior::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CAMSNumericEdit::OnKillFocus(CWnd*) { CAMSEdit::NumericBehavior::OnKillFocus(); }

// Same result as the message handler, for callers without a window argument.
void CAMSNumericEdit::OnKillFocus() { CAMSEdit::NumericBehavior::OnKillFocus(); }
