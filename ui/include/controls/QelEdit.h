// CQelEdit: the toolkit's plain edit. Ctrl+A (caught before translation) selects the whole text;
// gaining and losing the focus repaint the frame.
#pragma once

#include "afxwin.h"

class CQelEdit : public CEdit {
 public:
  CQelEdit() = default;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Focus changes: the frame is repainted, then the default processing runs.
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);

 protected:
  DECLARE_MESSAGE_MAP()
};
