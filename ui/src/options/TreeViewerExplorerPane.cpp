/*
 * Hosts a task panel inside a control bar and uses it as the page tree of the options dialog.
 * Create makes the pane window, then the panel as its child, and BuildItems fills the panel with
 * links whose IDs are COptionDlg page numbers. A click comes back as a panel notification, passes
 * through OnItemClicked and ends in ShowPage on the dialog. Size and font messages are passed on,
 * so the panel keeps filling the pane.
 */
#include "TreeViewerExplorerPane.h"

#include "OptionDlg.h"
#include "TimingOptionDlg.h"

IMPLEMENT_DYNAMIC(CTreeViewerExplorerPane, CControlBar)

BEGIN_MESSAGE_MAP(CTreeViewerExplorerPane, CControlBar)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(XTPWM_TASKPANEL_NOTIFY, OnTaskPanelNotify)
  ON_MESSAGE(WM_SETFONT, OnSetFontMsg)
END_MESSAGE_MAP()

CTreeViewerExplorerPane::CTreeViewerExplorerPane() = default;

CTreeViewerExplorerPane::~CTreeViewerExplorerPane() = default;

BOOL CTreeViewerExplorerPane::Create(CTreeViewerExplorer* pTaskPanel, CWnd* pParentWnd) {
  if (pTaskPanel == nullptr || pParentWnd == nullptr) return FALSE;
  m_pTaskPanel = pTaskPanel;
  LPCTSTR className = AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW), nullptr);
  if (!CWnd::Create(className, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd,
                    IDC_OPTION_TREE_PANE))
    return FALSE;
  CRect rc;
  GetClientRect(&rc);
  // The pane was created 0 by 0, so this rectangle is still empty; OnSize gives the panel its real
  // size later.
  if (!m_pTaskPanel->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rc, this, 0)) return FALSE;
  m_pTaskPanel->SetTheme(xtpTaskPanelThemeVisualStudio2015);
  m_pTaskPanel->SetSingleSelection(TRUE);
  m_pTaskPanel->SetIconSize(CSize(0, 0));
  BuildItems();
  m_pTaskPanel->Reposition();
  m_pTaskPanel->ScrollToTop();
  return TRUE;
}

void CTreeViewerExplorerPane::BuildItems() {
  struct Item {
    LPCWSTR key, text;
    UINT id;
  };
  struct Group {
    LPCWSTR key, text;
    std::initializer_list<Item> items;
  };
  const Group groups[] = {
      {u"IDS_TREE_GROUP_GENERAL",
       u"General",
       {{u"IDS_TREE_ITEM_DURATION", u"Duration", COptionDlg::PageDuration},
        {u"IDS_TREE_ITEM_ADVANCED", u"Advanced", COptionDlg::PageAdvanced},
        {u"IDS_TREE_ITEM_WATERMARK", u"Watermark", COptionDlg::PageWatermark}}},
      {u"IDS_TREE_GROUP_DISPLAY",
       u"Display",
       {{u"IDS_TREE_ITEM_DISPLAY_AREA", u"Default Display Area Settings", COptionDlg::PageDisplayArea}}},
  };
  for (const Group& g : groups) {
    CXTPTaskPanelGroup* group = m_pTaskPanel->AddGroup(0);
    group->SetCaption(COptionPageHelper::LoadText(u"OptionTreeViewer", g.key, g.text));
    for (const Item& i : g.items) {
      CXTPTaskPanelGroupItem* item = group->AddLinkItem(i.id);
      item->SetCaption(COptionPageHelper::LoadText(u"OptionTreeViewer", i.key, i.text));
    }
  }
  // Marks the first link, Duration, as current without calling ShowPage, so the page itself has to
  // be shown by other code.
  if (CXTPTaskPanelGroup* first = m_pTaskPanel->GetAt(0))
    if (CXTPTaskPanelGroupItem* item = first->GetAt(0)) {
      item->SetItemSelected(TRUE);
      m_pTaskPanel->SetFocusedItem(item);
    }
}

CSize CTreeViewerExplorerPane::CalcFixedLayout(BOOL, BOOL) { return CSize(304, 125); }

void CTreeViewerExplorerPane::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CCmdTarget* target = pTarget;
  if (target == nullptr) target = CWnd::FromHandle(m_hWndOwner != nullptr ? m_hWndOwner : ::GetParent(m_hWnd));
  UpdateDialogControls(target, bDisableIfNoHndler);
}

void CTreeViewerExplorerPane::OnItemClicked(UINT nID) {
  HWND owner = m_hWndOwner;
  if (owner == nullptr && GetParent() != nullptr) owner = ::GetParent(GetParent()->m_hWnd);
  // The stored owner comes first, then the grandparent, then the parent. FromHandlePermanent
  // returns null for a window without a permanent CWnd, and the click is then ignored.
  if (owner == nullptr) owner = ::GetParent(m_hWnd);
  if (auto* dialog = dynamic_cast<COptionDlg*>(CWnd::FromHandlePermanent(owner))) dialog->ShowPage((int)nID);
}

LRESULT CTreeViewerExplorerPane::OnTaskPanelNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam != XTP_TPN_CLICK || lParam == 0) return 0;
  auto* item = reinterpret_cast<CXTPTaskPanelItem*>(lParam);
  // Clicks on a group header select no page.
  if (item->IsGroup()) return 0;
  OnItemClicked(item->GetID());
  return 0;
}

LRESULT CTreeViewerExplorerPane::OnSetFontMsg(WPARAM wParam, LPARAM lParam) {
  if (m_pTaskPanel != nullptr && m_pTaskPanel->m_hWnd != nullptr)
    m_pTaskPanel->SendMessage(WM_SETFONT, wParam, lParam);
  return 0;
}

void CTreeViewerExplorerPane::OnSize(UINT nType, int cx, int cy) {
  CControlBar::OnSize(nType, cx, cy);
  // The window check matters because WM_SIZE already arrives while the pane is being created, when
  // the panel is set but has no window yet.
  if (m_pTaskPanel != nullptr && m_pTaskPanel->m_hWnd != nullptr) m_pTaskPanel->MoveWindow(0, 0, cx, cy);
}

// The panel covers the client area, so erasing behind it would only add flicker.
BOOL CTreeViewerExplorerPane::OnEraseBkgnd(CDC*) { return TRUE; }
