// CAdvancedOptionDlg: the advanced page of the options dialog (template 32811): the temporary
// storage folder (typed or browsed), hardware acceleration with its device, and autosave with
// its interval (1 to 60 minutes, a balloon tip while out of range, clamped on leaving the edit).
//
// Reads and writes (CAdvancedOptions, under its lock): TempFolder, AutoSaveEnable,
// AutoSaveInterval, UseGPU and GPUType (only while hardware encoders exist); reads the device
// list. Texts: section "OptionAdvance". UI thread only.
#pragma once

#include "AdvancedOptions.h"
#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"
#include "OptionPage.h"
#include "afxdialogex.h"

class CAdvancedOptionDlg : public COptionPage {
  DECLARE_DYNAMIC(CAdvancedOptionDlg)
 public:
  enum { IDD = 32811 };
  explicit CAdvancedOptionDlg(CWnd* pParent = nullptr);
  ~CAdvancedOptionDlg() override;

  void LoadFromOptions() override;
  void SaveToOptions() override;
  void OnResetToDefault() override;

  // The folder the browser starts in: the text made absolute, a trailing separator removed
  // (unless it follows a colon), then cut back to the nearest existing folder.
  static CString StartFolderOf(const CString& text);

  int GetIntervalValue() const { return m_nAutoSaveInterval; }
  BOOL IsIntervalInvalid() const { return m_bInvalidInterval; }
  const CArray<HardwareDevice, const HardwareDevice&>& GetDevices() const { return m_devices; }
  CXTPEdit& GetFolderEdit() { return m_editFolder; }
  CXTPEdit& GetIntervalEdit() { return m_editInterval; }
  CXTPSpinButtonCtrl& GetIntervalSpin() { return m_spinInterval; }
  CXTPButton& GetHardwareCheck() { return m_checkHardware; }
  CXTPButton& GetAutoSaveCheck() { return m_checkAutoSave; }
  CXTPButton& GetBrowseButton() { return m_btnBrowse; }
  CMXComboBox& GetDeviceCombo() { return m_comboDevice; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  // Shows the shell's folder browser starting at the folder; TRUE with the chosen path.
  virtual BOOL BrowseForFolder(const CString& startFolder, CString& chosen);

  void UpdateHardwareState();
  void UpdateAutoSaveState();
  void Layout();

  void PaintPage(CDC* pDC, const CRect& rcClient) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnBrowse();
  afx_msg void OnHardwareClicked();
  afx_msg void OnAutoSaveClicked();
  afx_msg void OnIntervalChanged();
  afx_msg void OnIntervalLeft();
  afx_msg void OnIntervalSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXGroupBox m_groupFolder;
  CXTPEdit m_editFolder;
  CXTPButton m_btnBrowse;
  CMXGroupBox m_groupHardware;
  CXTPButton m_checkHardware;
  CMXComboBox m_comboDevice;
  CMXGroupBox m_groupAutoSave;
  CXTPButton m_checkAutoSave;
  CMXStatic m_labelInterval;
  CXTPEdit m_editInterval;
  CXTPSpinButtonCtrl m_spinInterval;
  CMXStatic m_labelMinute;
  CBrush m_brDialogBk;

  CArray<HardwareDevice, const HardwareDevice&> m_devices;
  int m_nAutoSaveInterval = 0;
  BOOL m_bInvalidInterval = FALSE;
};
