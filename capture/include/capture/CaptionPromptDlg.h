// CCaptionPromptDlg: the small dialog the start command shows before a recording when the caption
// is on and "Prompt before recording" is set: the caption text with the remembered lines, Options
// (the caption's look), OK and Cancel. OK stores the text as the newest line and answers IDOK, the
// only answer on which the recording goes on.
#pragma once

#include "XTPButton.h"
#include "XTPComboBox.h"
#include "capture/CustomBaseDlg.h"

namespace Capture {

class CCaptionPromptDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CCaptionPromptDlg)
 public:
  enum { IDD = 181 };
  explicit CCaptionPromptDlg(CWnd* pParent = nullptr);
  ~CCaptionPromptDlg() override;

  // The start command's step: TRUE when no prompt is asked for, or when it was answered with OK.
  static BOOL PromptIfAsked();

  BOOL OnInitDialog() override;

  CXTPComboBox m_cmbCaption;
  CXTPButton m_btnOptions, m_btnOK, m_btnCancel;
  CStringArray m_lines;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter in the text answers as the OK button does, so IDOK always has the text stored.
  void OnOK() override { OnOKButton(); }
  void Layout();
  afx_msg void OnOKButton();
  afx_msg void OnCancelButton() { OnCancel(); }
  afx_msg void OnOptions();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
