// CWatermarkDlg: the Options dialog's watermark page: the image file, its place (nine positions,
// written at each click) and its opacity, with a preview of each. Apply writes the path and the
// opacity into the annotation group.
#pragma once

#include "MXGroupBox.h"
#include "MXSlider.h"
#include "MXStatic.h"
#include "RoundButton.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "afxdialogex.h"
#include "capture/MXTextPosWnd.h"

namespace Capture {

class CWatermarkDlg : public CDialogEx {
  DECLARE_DYNAMIC(CWatermarkDlg)
 public:
  explicit CWatermarkDlg(CWnd* pParent = nullptr);
  ~CWatermarkDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void Apply();
  // Checks the button of the position (5 for a value outside 1-9) and moves the preview there.
  void SelectPosition(int position);
  // A chosen file: a shortcut is ignored (FALSE), anything else becomes the path of both previews.
  BOOL TakeFile(const CString& path);

  CMXGroupBox m_grpWatermark, m_grpPosition, m_grpOpacity;
  CMXStatic m_stcLabel, m_stcOpacity;
  CXTPEdit m_editPath;
  CXTPButton m_btnBrowse;
  CRoundButton m_btnPosition[9];
  CMXTextPosWnd m_wndPosition, m_wndOpacity;
  CMXSlider m_slider;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void LoadValues();
  void Layout();
  void ShowOpacity(int percent);
  void ChooseFile();
  afx_msg void OnBrowse() { ChooseFile(); }
  afx_msg void OnPositionButton(UINT nID);
  afx_msg LRESULT OnSliderPosition(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
