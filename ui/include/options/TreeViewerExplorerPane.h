// CTreeViewerExplorerPane: the control-bar window whose client area is the page tree (a
// CTreeViewerExplorer). It builds the options dialog's groups and items and, when an item is
// clicked, asks its owner (the options dialog) to show the page of the item's id.
#pragma once

#include "TreeViewerExplorer.h"
#include "afxwin.h"

#define IDC_OPTION_TREE_PANE 32779

class CTreeViewerExplorerPane : public CControlBar {
  DECLARE_DYNAMIC(CTreeViewerExplorerPane)
 public:
  CTreeViewerExplorerPane();
  ~CTreeViewerExplorerPane() override;

  // Creates the pane as a visible child (id 32779) and the task panel in it, with its items.
  BOOL Create(CTreeViewerExplorer* pTaskPanel, CWnd* pParentWnd);
  // The window told about item clicks.
  void SetOwnerWindow(CWnd* pOwner) { m_hWndOwner = pOwner != nullptr ? pOwner->m_hWnd : nullptr; }
  HWND GetOwnerWindow() const { return m_hWndOwner; }
  CTreeViewerExplorer* GetTaskPanel() const { return m_pTaskPanel; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  // Adds the groups and items; the options dialog's set by default.
  virtual void BuildItems();
  // An item was clicked.
  virtual void OnItemClicked(UINT nID);

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnTaskPanelNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetFontMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CTreeViewerExplorer* m_pTaskPanel = nullptr;
  HWND m_hWndOwner = nullptr;
};
