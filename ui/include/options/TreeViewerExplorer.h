// CTreeViewerExplorer: the page tree of the options dialog (and the recorder's side panel), a
// task panel with link items. It adds nothing of its own: the pane that holds it builds the
// items and handles their clicks.
#pragma once

#include "XTPTaskPanel.h"

class CTreeViewerExplorer : public CXTPTaskPanel {
  DECLARE_DYNAMIC(CTreeViewerExplorer)
 public:
  CTreeViewerExplorer();
  ~CTreeViewerExplorer() override;

  CScrollBar* GetScrollBarCtrl(int nBar) const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()
};
