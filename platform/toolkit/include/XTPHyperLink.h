// CXTPHyperLink: a static text drawn as a link (underlined, link colour, hover colour, hand
// cursor). A click notifies the parent (STN_CLICKED, the static's own notification; the link
// adds SS_NOTIFY) and, when the link has an address, opens it. Only http and https addresses are
// opened (through xdg-open with an argument vector); others are refused and traced, since the
// address may come from a language file. The tip text shows in a balloon while the mouse rests
// on the link.
#pragma once

#include "XTPTipWindow.h"
#include "afxwin.h"

class CXTPHyperLink : public CStatic {
  DECLARE_DYNAMIC(CXTPHyperLink)
 public:
  CXTPHyperLink();
  ~CXTPHyperLink() override;

  void SetURL(LPCTSTR lpszURL) { m_strURL = lpszURL != nullptr ? lpszURL : u""; }
  const CString& GetURL() const { return m_strURL; }
  void SetTipText(LPCTSTR lpszTipText) { m_strTipText = lpszTipText != nullptr ? lpszTipText : u""; }
  const CString& GetTipText() const { return m_strTipText; }
  void SetColors(COLORREF clrLink, COLORREF clrVisited, COLORREF clrHover);
  void SetUnderline(BOOL bUnderline);
  BOOL IsVisited() const { return m_bVisited; }
  BOOL IsHot() const { return m_bHot; }
  // Opens the address; FALSE for an empty or refused one, or when the opener cannot start.
  BOOL GotoURL();
  static BOOL IsOpenableURL(LPCTSTR lpszURL);

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 protected:

  CString m_strURL;
  CString m_strTipText;
  COLORREF m_clrLink = CLR_DEFAULT;
  COLORREF m_clrVisited = CLR_DEFAULT;
  COLORREF m_clrHover = CLR_DEFAULT;
  BOOL m_bUnderline = TRUE;
  BOOL m_bVisited = FALSE;
  BOOL m_bHot = FALSE;
  BOOL m_bTracking = FALSE;
  CFont m_fontUnderline;
  CXTPTipWindow m_tip;
};
