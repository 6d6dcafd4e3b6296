// CDialogEx: CDialog with a background colour.
#pragma once

#include "afxwin.h"

// Adds to CDialog a background brush with its colour setter, and a message map with handlers for
// erasing and control colours; the constructors only pass template and parent on.
class CDialogEx : public CDialog {
  DECLARE_DYNAMIC(CDialogEx)
public:
  CDialogEx() = default;
  explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
  explicit CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr) : CDialog(lpszTemplateName, pParentWnd) {}
  void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);

protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  CBrush m_brBkgr;
  DECLARE_MESSAGE_MAP()
};
