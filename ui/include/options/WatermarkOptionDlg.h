// CWatermarkOptionDlg: the watermark page of the options dialog (template 32894): the switch,
// the image file, its cell in a 3 x 3 grid and its opacity. The check box only switches the
// watermark on and off; path, cell and opacity are kept whatever its state.
//
// Reads and writes (CWatermarkOptions, under its lock): EnableWatermark, WatermarkPath,
// WatermarkPosition (0..8), WatermarkOpacity (0..100). Texts: section "OptionWatermark".
// Two previews show the image: 32909 as a marker in the chosen cell, 32912 whole at the chosen
// opacity. UI thread only.
#pragma once

#include "MXGroupBox.h"
#include "MXSlider.h"
#include "MXStatic.h"
#include "MXTextPosWnd.h"
#include "RoundButton.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "OptionPage.h"
#include "afxdialogex.h"

class CWatermarkOptionDlg : public COptionPage {
  DECLARE_DYNAMIC(CWatermarkOptionDlg)
 public:
  enum { IDD = 32894 };
  enum { kCellCount = 9, kFirstCellId = 32900, kSliderId = 32913 };
  explicit CWatermarkOptionDlg(CWnd* pParent = nullptr);
  ~CWatermarkOptionDlg() override;

  void LoadFromOptions() override;
  void SaveToOptions() override;
  void OnResetToDefault() override;

  // The cell the position preview shows.
  int GetPosition() const { return m_wndPositionPreview.GetPosition(); }
  int GetOpacity() const;
  CMXTextPosWnd& GetPositionPreview() { return m_wndPositionPreview; }
  CMXTextPosWnd& GetOpacityPreview() { return m_wndOpacityPreview; }
  CXTPButton& GetEnableCheck() { return m_checkEnable; }
  CXTPEdit& GetPathEdit() { return m_editPath; }
  CXTPButton& GetBrowseButton() { return m_btnBrowse; }
  CRoundButton& GetCellButton(int k) { return m_btnCells[k]; }
  CMXSlider& GetSlider() { return m_slider; }
  CMXStatic& GetPercentLabel() { return m_labelPercent; }

  // The Open dialog's settings for the watermark image: one file that must exist, shortcuts
  // returned as they are, no read-only box.
  static DWORD GetFileDialogFlags();
  static CString GetFileDialogFilter();  // with "|" between the parts

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  // Shows the Open dialog in the folder; TRUE with the chosen file.
  virtual BOOL ChooseWatermarkFile(const CString& startFolder, CString& chosen);

  void SelectPosition(int cell);
  void ShowOpacity(int percent);
  void SetPreviewImage(const CString& path);
  void UpdateEnableState();
  void Layout();

  void PaintPage(CDC* pDC, const CRect& rcClient) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnEnableClicked();
  afx_msg void OnBrowse();
  afx_msg void OnCellClicked(UINT nID);
  afx_msg LRESULT OnSliderChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CXTPButton m_checkEnable;
  CMXStatic m_labelWatermark;
  CXTPEdit m_editPath;
  CXTPButton m_btnBrowse;
  CMXGroupBox m_groupPosition;
  CRoundButton m_btnCells[kCellCount];
  CMXTextPosWnd m_wndPositionPreview;
  CMXGroupBox m_groupOpacity;
  CMXStatic m_labelPercent;
  CMXTextPosWnd m_wndOpacityPreview;
  CMXSlider m_slider;
  CBrush m_brDialogBk;
};
