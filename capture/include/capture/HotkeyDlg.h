// CHotkeyDlg: the Options dialog's hot-key page: Ctrl, Shift and Alt and a key for the start
// hot key and for the save hot key. A change that makes both the same is refused with a message
// and undone. Apply writes the page into the hot-key group.
#pragma once

#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "afxdialogex.h"

namespace Capture {

class CHotkeyDlg : public CDialogEx {
  DECLARE_DYNAMIC(CHotkeyDlg)
 public:
  explicit CHotkeyDlg(CWnd* pParent = nullptr);
  ~CHotkeyDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void Apply();
  // 1 when the two combinations differ; else the conflict message (for a start or a save
  // change) and 0.
  int CheckConflict(int startChanged);

  // The key list: the none item, A-Z, 0-9, F1-F12.
  static int KeyCount() { return 49; }
  static CString KeyText(int index, const CString& noneText);

  CMXGroupBox m_grpStart, m_grpSave;
  CMXStatic m_stcLabels[6];
  CXTPButton m_chkStartCtrl, m_chkStartShift, m_chkStartAlt, m_chkSaveCtrl, m_chkSaveShift, m_chkSaveAlt;
  CMXComboBox m_cmbStartKey, m_cmbSaveKey;
  CMXStatic m_stcStartText, m_stcSaveText;

  int m_bStartCtrl = 0, m_bStartShift = 0, m_bStartAlt = 0, m_nStartKeyIndex = 0;
  int m_bSaveCtrl = 0, m_bSaveShift = 0, m_bSaveAlt = 0, m_nSaveKeyIndex = 0;

 protected:
  void InitControls();
  void InitValues();
  void OnCheck(CXTPButton& box, int& flag, int start);
  void OnKeyChange(CMXComboBox& combo, int& index, int start);
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnStartCtrl() { OnCheck(m_chkStartCtrl, m_bStartCtrl, 1); }
  afx_msg void OnStartShift() { OnCheck(m_chkStartShift, m_bStartShift, 1); }
  afx_msg void OnStartAlt() { OnCheck(m_chkStartAlt, m_bStartAlt, 1); }
  afx_msg void OnSaveCtrl() { OnCheck(m_chkSaveCtrl, m_bSaveCtrl, 0); }
  afx_msg void OnSaveShift() { OnCheck(m_chkSaveShift, m_bSaveShift, 0); }
  afx_msg void OnSaveAlt() { OnCheck(m_chkSaveAlt, m_bSaveAlt, 0); }
  afx_msg void OnStartKey() { OnKeyChange(m_cmbStartKey, m_nStartKeyIndex, 1); }
  afx_msg void OnSaveKey() { OnKeyChange(m_cmbSaveKey, m_nSaveKeyIndex, 0); }
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  CString m_strNone;
};

}  // namespace Capture
