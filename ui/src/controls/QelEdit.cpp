/*
 * Adds Ctrl+A to an edit control and repaints its frame when focus comes or goes.
 */
#include "QelEdit.h"

BEGIN_MESSAGE_MAP(CQelEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CQelEdit::PreTranslateMessage(MSG* pMsg) {
  // Ctrl+Shift+A is left to CEdit.
  if (pMsg != nullptr && pMsg->hwnd == m_hWnd && pMsg->message == WM_KEYDOWN && pMsg->wParam == 'A' &&
      ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) >= 0) {
    SetSel(0, -1);  // and scrolls the caret into view
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

void CQelEdit::OnSetFocus(CWnd*) {
  // RDW_FRAME includes the non-client border, which a plain Invalidate would leave as it was.
  RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  Default();
}

void CQelEdit::OnKillFocus(CWnd*) {
  RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  Default();
}
