// CCaptionDlg: the Options dialog's caption page: the caption text with the remembered lines, its
// place (nine positions, written at each click), font, colours, transparent background and the
// "Prompt before recording" switch, with a preview. ApplyOptions (OK of the Options dialog) takes
// the text as the newest line and writes the rest; Cancel keeps only the clicked position.
#pragma once

#include "MXGroupBox.h"
#include "RoundButton.h"
#include "XTPButton.h"
#include "XTPComboBox.h"
#include "afxdialogex.h"
#include "capture/MXTextPosWnd.h"

namespace Capture {

// Makes text the newest caption line: every equal line (letter case counts) leaves the list, the
// text goes first, and the whole list is stored in the annotation group.
void AcceptCaptionText(const CString& text, CStringArray& lines);
// The caption combo box of the recorder's dialogs: toolkit theme, 16-pixel field and rows.
void InitCaptionCombo(CXTPComboBox& combo);
// Fills the combo box with the lines, the first selected when there is one.
void FillCaptionCombo(CXTPComboBox& combo, const CStringArray& lines);

class CCaptionDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCaptionDlg)
 public:
  enum { IDD = 171 };
  explicit CCaptionDlg(CWnd* pParent = nullptr);
  ~CCaptionDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ApplyOptions();
  void SelectCaptionPosition(int position);

  CMXGroupBox m_grpCaption, m_grpPosition, m_grpText;
  CXTPComboBox m_cmbCaption;
  CRoundButton m_btnPosition[9];
  CXTPButton m_btnFont, m_btnBackground, m_chkTransparent, m_chkPrompt;
  CMXTextPosWnd m_preview;
  CStringArray m_lines;
  LOGFONTW m_font{};
  COLORREF m_crText = 0xFFFFFF;
  COLORREF m_crBk = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void LoadValues();
  void Layout();
  void ChooseFont();
  void ChooseBackground();
  afx_msg void OnFont() { ChooseFont(); }
  afx_msg void OnBackground() { ChooseBackground(); }
  afx_msg void OnTransparent();
  afx_msg void OnPositionButton(UINT nID);
  afx_msg void OnCaptionEditChange();
  afx_msg void OnCaptionSelChange();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
