// CCaptionPromptOptionDlg: "Caption Options", opened from the caption prompt: the caption's place
// (written at each click), font, colours and transparency, with a preview of the prompt's text.
// OK writes font, colours and transparency; Cancel keeps only the clicked position.
#pragma once

#include "MXGroupBox.h"
#include "RoundButton.h"
#include "XTPButton.h"
#include "capture/CustomBaseDlg.h"
#include "capture/MXTextPosWnd.h"

namespace Capture {

class CCaptionPromptOptionDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CCaptionPromptOptionDlg)
 public:
  enum { IDD = 185 };
  CCaptionPromptOptionDlg(CWnd* pParent, const CString& text);
  ~CCaptionPromptOptionDlg() override;

  BOOL OnInitDialog() override;
  void SelectCaptionPosition(int position);

  CMXGroupBox m_grpPosition, m_grpText;
  CRoundButton m_btnPosition[9];
  CXTPButton m_btnFont, m_btnBackground, m_chkTransparent, m_btnOK, m_btnCancel;
  CMXTextPosWnd m_preview;
  CString m_strText;
  LOGFONTW m_font{};
  COLORREF m_crText = 0xFFFFFF;
  COLORREF m_crBk = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter elsewhere answers as the OK button does.
  void OnOK() override { OnOKButton(); }
  void InitControls();
  void LoadValues();
  void Layout();
  afx_msg void OnOKButton();
  afx_msg void OnCancelButton() { OnCancel(); }
  afx_msg void OnFont();
  afx_msg void OnBackground();
  afx_msg void OnTransparent();
  afx_msg void OnPositionButton(UINT nID);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
