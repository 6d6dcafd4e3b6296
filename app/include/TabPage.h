// CTabPage: the library pane's tab page host: the vertical tab strip at its left, the page
// container right of it and the six tabs (media bin, captions, audio recorder, transitions, audio
// effects, filters) with their pages. UI thread only.
#pragma once

#include <vector>

#include "afxwin.h"

class CTabPageItem;
class CTabPageItemBaseWnd;
class CTabPageItemContainerWnd;
class CTabPageTitle;

// Registers the class once and creates a child of it with an empty title.
BOOL CreateChildWindowOfClass(LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style,
                              CWnd* window);
// The generic option "ShowTabpageContainer" (1 without an option store).
BOOL IsTabPageContainerShown();

class CTabPage : public CWnd {
  DECLARE_DYNAMIC(CTabPage)
 public:
  CTabPage();
  ~CTabPage() override;

  CTabPageItem* FindItem(int kind) const;
  void LayoutChildren(const CRect& rect);
  CTabPageTitle* GetTitle() const { return m_pTitle; }
  CTabPageItemContainerWnd* GetContainer() const { return m_pContainer; }
  const std::vector<CTabPageItem*>& GetItems() const { return m_items; }

 protected:
  // Constructs the page of a kind; pages still to come are plain title pages.
  virtual CTabPageItemBaseWnd* CreatePage(int kind);
  void CreatePages();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnTitleSplitterMoved(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnTabPageSelected(WPARAM, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CTabPageTitle* m_pTitle;
  CTabPageItemContainerWnd* m_pContainer;
  std::vector<CTabPageItem*> m_items;
};
