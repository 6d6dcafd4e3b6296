// CXTPDialog: the toolkit's skinned dialog over CDialog. It erases its background in the
// theme's window colour and answers WM_CTLCOLORDLG / WM_CTLCOLORSTATIC for its own plain
// statics with that colour and the theme text colour; everything else is CDialog's.
#pragma once

#include "afxwin.h"

class CXTPDialog : public CDialog {
  DECLARE_DYNAMIC(CXTPDialog)
 public:
  CXTPDialog() = default;
  explicit CXTPDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : CDialog(nIDTemplate, pParentWnd) {}
  explicit CXTPDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr) : CDialog(lpszTemplateName, pParentWnd) {}

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 protected:

  CBrush m_brBack;
};
