// CMXGroupBox: the titled frame around groups of option controls, painted by itself: a line
// frame in the frame colour with a bold Arial title set into its top line.
#pragma once

#include "afxwin.h"

class CMXGroupBox : public CButton {
  DECLARE_DYNAMIC(CMXGroupBox)
 public:
  CMXGroupBox();
  ~CMXGroupBox() override;

  void SetTitle(const CString& strTitle, COLORREF clrFrame, COLORREF clrTitle);
  const CString& GetTitle() const { return m_strTitle; }
  int GetAlignment() const { return m_nAlignment; }
  BOOL GetNoTitle() const { return m_bNoTitle; }

  COLORREF m_clrFrame;
  COLORREF m_clrTitle;
  int m_nLineWidth;
  int m_nTitleOffset;
  int m_nTitleRise;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnPaint();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  BOOL m_bNoTitle;
  CFont m_titleFont;
  CString m_strTitle;
  int m_nAlignment;  // 256 left, 512 right, 768 centre
  CRect m_rcFrame;
};
