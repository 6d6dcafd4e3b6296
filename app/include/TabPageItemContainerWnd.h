// CTabPageItemContainerWnd: the window right of the tab strip in which the current tab's page is
// shown over the whole client area. It never owns a page. UI thread only.
#pragma once

#include "afxwin.h"

class CTabPageItem;

class CTabPageItemContainerWnd : public CWnd {
  DECLARE_DYNAMIC(CTabPageItemContainerWnd)
 public:
  CTabPageItemContainerWnd() : m_pCurrentItem(nullptr) {}

  void HideCurrentPage();
  void SetCurrentItem(CTabPageItem* item) { m_pCurrentItem = item; }
  void ShowCurrentPage();
  CTabPageItem* GetCurrentItem() const { return m_pCurrentItem; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 protected:
  CTabPageItem* m_pCurrentItem;
};
