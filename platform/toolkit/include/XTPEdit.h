// CXTPEdit: the standard edit control in a toolkit theme. Text entry is the system edit's; the
// theme gives the colours (answering the reflected WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC) and draws
// a one-pixel border, accented while the edit has the focus or the mouse.
#pragma once

#include "XTPThemeColors.h"
#include "afxwin.h"

class CXTPEditTheme {
 public:
  virtual ~CXTPEditTheme() = default;
  virtual COLORREF GetBackColor(BOOL bEnabled, BOOL bReadOnly) const;
  virtual COLORREF GetTextColor(BOOL bEnabled) const;
  virtual COLORREF GetBorderColor(BOOL bActive) const;
};

class CXTPEditThemeVisualStudio2015 : public CXTPEditTheme {};

class CXTPEdit : public CEdit {
  DECLARE_DYNAMIC(CXTPEdit)
 public:
  CXTPEdit();
  ~CXTPEdit() override;

  BOOL SetTheme(XTPControlTheme nTheme);
  void SetTheme(CXTPEditTheme* pTheme);  // takes ownership; null: the default theme
  XTPControlTheme GetTheme() const { return m_nTheme; }

 protected:
  void RedrawBorder();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnNcPaint();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 protected:

  CXTPEditTheme* m_pTheme;
  XTPControlTheme m_nTheme = xtpControlThemeDefault;
  CBrush m_brBack;
  COLORREF m_clrBrush = CLR_INVALID;
  BOOL m_bHot = FALSE;
  BOOL m_bTracking = FALSE;
};
