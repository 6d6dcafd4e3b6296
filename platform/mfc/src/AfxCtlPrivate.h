// Shared pieces of the control wrappers (CButton, CListBox, CSliderCtrl, ...).
#pragma once

#include "afxwin.h"

// What every wrapper's Create and CreateEx come to: a child window of the control's system class
// (a control is always a child, as CWnd::Create makes it).
inline BOOL AfxCreateControl(CWnd& wnd, DWORD dwExStyle, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return wnd.CWnd::CreateEx(dwExStyle, lpszClass, lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// A reflected message the control answered: the parent returns r for it.
inline BOOL AfxAnswerReflected(LRESULT* pResult, LRESULT r) {
  if (pResult != nullptr) *pResult = r;
  return TRUE;
}
