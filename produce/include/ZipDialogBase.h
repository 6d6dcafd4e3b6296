// What the zipped-project export and import dialogs share: the base dialog's frame, the controls
// moved below the title band when the dialog is first sized, the dark control colours, Enter on
// OK or Cancel, and the one message box of a refused path.
#pragma once

#include "CustomBaseDlg.h"

class CZipDialogBase : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CZipDialogBase)
 public:
  CZipDialogBase(UINT nIDTemplate, CWnd* pParent);
  ~CZipDialogBase() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Shows the refusal in the editor's message box (OK, warning icon, the application name).
  static void ShowInvalidPath(const CString& text);

 protected:
  // The path up to its last separator (none: empty); "/" for an item of the root.
  static CString FolderPart(const CString& path);
  // The text from the last dot of the path's last element; empty without one.
  static CString ExtensionOf(const CString& path);
  // Sizes the window (scaled) at the screen origin, where the controls take their places, and
  // centres it.
  void PlaceWindow(int width, int height);
  void StyleButton(UINT id, LPCWSTR text);
  // Moves every control (but the close button) down by the title band, once.
  void ShiftControls();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bPlacing = false;
  bool m_bShifted = false;
  CBrush m_brBack;
};
