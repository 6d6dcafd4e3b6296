// CSystemTimeStampDlg: the Options dialog's time-stamp page: the stamp's place (nine positions,
// written at each click), its font and text colour, its background colour and transparency, with
// a preview of the date and time as the page opened. Apply writes the font, colours and
// transparency into the annotation group.
#pragma once

#include "MXGroupBox.h"
#include "RoundButton.h"
#include "XTPButton.h"
#include "afxdialogex.h"
#include "capture/MXTextPosWnd.h"

namespace Capture {

// The local date and time now as "YYYY-MM-DD hh:mm:ss".
void FormatTimeStampText(CString& text);
// The same for a given local time.
void FormatTimeStampText(const SYSTEMTIME& local, CString& text);

class CSystemTimeStampDlg : public CDialogEx {
  DECLARE_DYNAMIC(CSystemTimeStampDlg)
 public:
  enum { IDD = 167 };
  explicit CSystemTimeStampDlg(CWnd* pParent = nullptr);
  ~CSystemTimeStampDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void Apply();
  void SelectPosition(int position);

  CMXGroupBox m_grpTimeStamp, m_grpPosition, m_grpText;
  CRoundButton m_btnPosition[9];
  CXTPButton m_btnFont, m_btnBackground, m_chkTransparent;
  CMXTextPosWnd m_preview;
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
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

}  // namespace Capture
