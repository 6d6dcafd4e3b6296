/*
 * Gives the options tree its own runtime class on top of the Xtreme Toolkit task panel, handing
 * scroll bar lookups and window messages to that base unchanged.
 */
#include "TreeViewerExplorer.h"

IMPLEMENT_DYNAMIC(CTreeViewerExplorer, CXTPTaskPanel)

BEGIN_MESSAGE_MAP(CTreeViewerExplorer, CXTPTaskPanel)
END_MESSAGE_MAP()

CTreeViewerExplorer::CTreeViewerExplorer() = default;

CTreeViewerExplorer::~CTreeViewerExplorer() = default;

CScrollBar* CTreeViewerExplorer::GetScrollBarCtrl(int nBar) const { return CXTPTaskPanel::GetScrollBarCtrl(nBar); }

LRESULT CTreeViewerExplorer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CXTPTaskPanel::WindowProc(message, wParam, lParam);
}
