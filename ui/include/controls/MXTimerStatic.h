// CMXTimerStatic: the centred one-line time display of the microphone recording pane.
#pragma once

#include "afxwin.h"

class CMXTimerStatic : public CStatic {
  DECLARE_DYNAMIC(CMXTimerStatic)
 public:
  CMXTimerStatic();
  ~CMXTimerStatic() override;

  void SetBkColor(COLORREF clrBk) { m_clrBk = clrBk; }
  // Shown by the next paint; no repaint here.
  void SetText(const CString& strText) { m_strText = strText; }
  const CString& GetText() const { return m_strText; }
  void SetTextFont(CFont* pFont) { m_pFont = pFont; }

  COLORREF m_clrText;  // set by the owner

 protected:
  afx_msg void OnPaint();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  COLORREF m_clrBk;
  CFont* m_pFont;  // not owned
  CString m_strText;
};
