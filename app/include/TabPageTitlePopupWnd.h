// CTabPageTitlePopupWnd: the overflow popup of the tab strip, a body with a pointer on its left
// aimed at "More", listing the tabs the strip has no row for. It lays out and draws the same tab
// items as the strip and reports the chosen one to its owner. UI thread only.
#pragma once

#include <vector>

#include "TabPageItem.h"
#include "afxwin.h"

class CTabPageTitlePopupWnd : public CWnd {
  DECLARE_DYNAMIC(CTabPageTitlePopupWnd)
 public:
  explicit CTabPageTitlePopupWnd(const std::vector<CTabPageItem*>& items);
  ~CTabPageTitlePopupWnd() override;

  BOOL Create(const CRect& screenRect, CWnd* owner);
  CTabPageItem* ItemFromPoint(CPoint point) const;
  const std::vector<CTabPageItem*>& GetItems() const { return m_items; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  std::vector<CTabPageItem*> m_items;
  CBrush m_brBackground;
  int m_bHoverTracking;
  int m_bButtonDown;
  CTabPageItem* m_pPressedItem;
  CRect m_rcBody;
  CRgn m_region;
  HWND m_hOwnerWnd;
};
