// CMXStatic: the program's general owner-drawn static text, with its own background (a colour or
// a part of a background DC), colours, alignment and ellipsis modes and an optional link look.
#pragma once

#include "afxwin.h"

class CMXStatic : public CStatic {
  DECLARE_DYNAMIC(CMXStatic)
 public:
  CMXStatic();
  ~CMXStatic() override;

  void SetText(const CString& strText);
  const CString& GetText() const { return m_strText; }
  void SetBkColor(COLORREF clrBk) { m_clrBk = clrBk; }
  // A zero argument keeps the colour it replaces.
  void SetTextColors(COLORREF clrText, COLORREF clrHoverText);
  void SetTextFont(CFont* pFont);
  void SetEndEllipsis(BOOL bSet) { m_bEndEllipsis = bSet; }
  void SetCenterSingleLine(BOOL bSet) { m_bCenterSingleLine = bSet; }
  void SetRightSingleLine(BOOL bSet) { m_bRightSingleLine = bSet; }
  void SetLeftSingleLine(BOOL bSet) { m_bLeftSingleLine = bSet; }
  void SetHyperlink(BOOL bSet) { m_bLinkMode = bSet; }
  void SetRedrawFlag(BOOL bRedraw);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawStaticText(CDC* pDC, const CString& strText, CRect rcItem, BOOL bHover);

  // Set by the owner.
  BOOL m_bHover;
  BOOL m_bRedrawMark;
  BOOL m_bPathEllipsis;
  BOOL m_bLeftSingleLine;
  CRect m_rcBackgroundSource;
  CDC* m_pBackgroundDC;  // not owned
  int m_nStretchMode;    // 0 or 1

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

  BOOL m_bEndEllipsis;
  CFont m_ownFont;
  COLORREF m_clrText;
  COLORREF m_clrHoverText;
  CString m_strText;
  CFont* m_pFont;  // not owned; null means m_ownFont
  BOOL m_bCenterSingleLine;
  BOOL m_bRightSingleLine;
  COLORREF m_clrBk;
  BOOL m_bLinkMode;
  BOOL m_bFocused;
};
