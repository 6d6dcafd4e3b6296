// CGeneralSettingDlg: the Options dialog's general page: the screensaver switch, the output and
// temporary folders with their browse buttons, the save prompt and the hardware encoder. An
// output folder equal to the temporary one is refused as it is typed. Apply writes the page into
// the general group.
#pragma once

#include <vector>

#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "afxdialogex.h"
#include "capture/GeneralOptions.h"

namespace Capture {

class CGeneralSettingDlg : public CDialogEx {
  DECLARE_DYNAMIC(CGeneralSettingDlg)
 public:
  explicit CGeneralSettingDlg(CWnd* pParent = nullptr);
  ~CGeneralSettingDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void Apply();
  // Why the output or the temporary folder the edits hold can take no file, in words with the
  // folder (empty when both can; an empty edit leaves the default folder to the group). A missing
  // folder is made first, as the group would make it. `edit` gets the edit of the refused one.
  CString CheckFolders(CXTPEdit** edit = nullptr);

  // The folder the browser starts at: the full path without one trailing separator (a root
  // keeps it).
  static CString BrowseStartFolder(const CString& text);

  CMXGroupBox m_grpRecord, m_grpSaving, m_grpTemp, m_grpHardware;
  CXTPButton m_chkScreensaver, m_chkPrompt, m_chkUseGpu, m_btnOutputBrowse, m_btnTempBrowse;
  CMXStatic m_stcOutput;
  CXTPEdit m_editOutput, m_editTemp;
  CMXComboBox m_cmbGpu;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void InitValues();
  void Browse(CXTPEdit& edit);
  void TestFolders(bool outputChanged);
  afx_msg void OnOutputBrowse() { Browse(m_editOutput); }
  afx_msg void OnTempBrowse() { Browse(m_editTemp); }
  afx_msg void OnUseGpu();
  afx_msg void OnChangeOutput() { TestFolders(true); }
  afx_msg void OnChangeTemp() { TestFolders(false); }
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  std::vector<HardwareEncoderItem> m_encoders;
  bool m_bRestoring = false;  // an edit being put back is not tested again
};

}  // namespace Capture
