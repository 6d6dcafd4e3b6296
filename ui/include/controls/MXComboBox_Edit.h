// CMXComboBox_Edit: takes over the edit window of a CMXComboBox. The box hides it; while it is
// read-only it never selects text, hands the focus back and passes clicks on to the box, so the
// box behaves as a drop-down list that shows its current item itself.
#pragma once

#include "afxwin.h"

// Private messages of the box's parts to the box (sent).
#define WM_MX_COMBO_EDIT_HOVER 0x0401
#define WM_MX_COMBO_EDIT_LEAVE 0x0402

class CMXComboBox_Edit : public CEdit {
 public:
  CMXComboBox_Edit() = default;

  HWND m_hComboWnd = nullptr;  // the owning box
  int m_bLeaveTracking = 0;

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
