/*
 * Gives a dialog and its plain static controls the theme's window background and text colour.
 */
#include "XTPDialog.h"

#include "XTPThemeColors.h"

IMPLEMENT_DYNAMIC(CXTPDialog, CDialog)

BEGIN_MESSAGE_MAP(CXTPDialog, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CXTPDialog::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, XTPGetThemeColors().clrWindow);
  return TRUE;
}

HBRUSH CXTPDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base class runs first because it reflects the message to the child control. Its brush is
  // returned for everything not handled below, including statics that have their own permanent
  // wrapper.
  HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Controls of their own class (permanent wrappers) answer for themselves through reflection.
  BOOL bPlain = CWnd::FromHandlePermanent(AfxSafeHwnd(pWnd)) == nullptr;
  if (nCtlColor == CTLCOLOR_DLG || (nCtlColor == CTLCOLOR_STATIC && bPlain)) {
    if (m_brBack.m_hObject == nullptr) m_brBack.CreateSolidBrush(XTPGetThemeColors().clrWindow);
    pDC->SetBkColor(XTPGetThemeColors().clrWindow);
    pDC->SetTextColor(XTPGetThemeColors().clrText);
    return (HBRUSH)m_brBack.m_hObject;
  }
  return hbr;
}
