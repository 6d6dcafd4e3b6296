// CTabPageTitle: the vertical tab strip of the library pane. The tabs are rows of icon and title;
// when the strip is too low for all of them the ones that do not fit give way to a "More" row that
// opens a popup listing them, the selected tab always keeping a row. A sizing edge on the right
// sets the strip's width. UI thread only.
#pragma once

#include <vector>

#include "CustomWnd.h"
#include "TabPageItem.h"

class CTabPageTitlePopupWnd;

class CTabPageTitle : public CCustomWnd {
  DECLARE_DYNAMIC(CTabPageTitle)
 public:
  CTabPageTitle();
  ~CTabPageTitle() override;

  void SetItems(const std::vector<CTabPageItem*>& items);
  void SelectItem(int position);
  void LayoutItems(const CRect& client);
  CTabPageItem* ItemFromPoint(CPoint point) const;
  BOOL HitMore(CPoint point) const;
  void ToggleMorePopup();

  void BeginEdgeDrag() override;
  void EndEdgeDrag() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CTabPageMoreItem* GetMoreItem() const { return m_pMoreItem; }
  CTabPageTitlePopupWnd* GetPopup() const { return m_pPopup; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg LRESULT OnHookLButtonDown(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnPopupSelect(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  void ClosePopup();
  void Repaint() { Invalidate(FALSE); }
  CWnd* MainFrame() const;

  std::vector<CTabPageItem*> m_items;
  CTabPageItem* m_pPressedItem;
  CTabPageMoreItem* m_pMoreItem;
  CTabPageTitlePopupWnd* m_pPopup;
  int m_bHoverTracking;
  int m_bButtonDown;
  CTabPageItem* m_pLastHoveredItem;
};
