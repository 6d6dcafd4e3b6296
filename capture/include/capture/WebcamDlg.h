// CWebcamDlg: the Options dialog's webcam page: nine position buttons (a click stores the position
// at once), a size slider of 10-50 % (stored by Apply) and a preview of where the camera picture
// goes and how large it is.
#pragma once

#include "MXGroupBox.h"
#include "MXSlider.h"
#include "MXStatic.h"
#include "RoundButton.h"
#include "afxdialogex.h"
#include "capture/MXTextPosWnd.h"

namespace Capture {

class CWebcamDlg : public CDialogEx {
  DECLARE_DYNAMIC(CWebcamDlg)
 public:
  explicit CWebcamDlg(CWnd* pParent = nullptr);
  ~CWebcamDlg() override;

  BOOL OnInitDialog() override;
  // The size (slider + 10) into the webcam group.
  void Apply();
  // Checks the button of the position (5 for a value outside 1-9) and moves the preview there.
  void SelectPosition(int position);

  CMXGroupBox m_grpWebcam, m_grpPosition, m_grpSize;
  CRoundButton m_btnPosition[9];
  CMXSlider m_slider;
  CMXStatic m_stcSize;
  CMXTextPosWnd m_preview;

 protected:
  void InitControls();
  void LoadValues();
  void Layout();
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnPositionButton(UINT nID);
  afx_msg LRESULT OnSliderPosition(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
