/*
 * Shows popup menus and returns or forwards the chosen command. A popup bar holds its own copy of
 * a menu, and both TrackPopupMenu overloads hand a plain menu handle to Track. Track lets the
 * target window's update handlers set each item's state, runs the menu and then delivers the
 * command as the flags ask.
 */
#include "XTPPopupBar.h"

#include "ToolkitPrivate.h"

namespace {

// A deep copy of a popup menu, so the bar never depends on the caller's menu object.
HMENU CopyPopup(HMENU hSource) {
  HMENU hCopy = ::CreatePopupMenu();
  int count = ::GetMenuItemCount(hSource);
  for (int i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    if (!::GetMenuItemInfoW(hSource, (UINT)i, TRUE, &info)) continue;
    // Destroying a menu also destroys its submenus. Each one therefore needs its own copy, or the
    // bar's destructor would destroy submenus the caller still uses.
    if (info.hSubMenu != nullptr) info.hSubMenu = CopyPopup(info.hSubMenu);
    // The structure was filled in by the read call, so the text pointer is set again before the
    // insert uses it.
    info.dwTypeData = text;
    ::InsertMenuItemW(hCopy, (UINT)i, TRUE, &info);
  }
  return hCopy;
}

// CCmdUI over one item of a popup, by position: greys and checks it for the target's update handlers.
class CPopupItemCmdUI : public CCmdUI {
 public:
  HMENU m_hPopup = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    ::EnableMenuItem(m_hPopup, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  }
  void SetCheck(int nCheck) override {
    ::CheckMenuItem(m_hPopup, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetText(LPCTSTR lpszText) override {
    if (lpszText == nullptr) return;
    // ModifyMenuW replaces the item's state along with its text. The current grey and check marks
    // are passed back in, or a SetText after Enable(FALSE) would enable the item again.
    UINT state = ::GetMenuState(m_hPopup, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuW(m_hPopup, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  }
};

// Every command item (submenus included) asks the target's update handlers for its state before
// the menu is shown; items without a handler keep theirs.
void UpdateItems(HMENU hMenu, CCmdTarget* pTarget) {
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = ::GetSubMenu(hMenu, i)) {
      UpdateItems(sub, pTarget);
      continue;
    }
    const UINT id = ::GetMenuItemID(hMenu, i);
    // Separators have no command, and GetMenuItemID gives -1 for an item that opens a submenu.
    if (id == 0 || id == (UINT)-1) continue;
    CPopupItemCmdUI state;
    state.m_hPopup = hMenu;
    state.m_nID = id;
    state.m_nIndex = (UINT)i;
    state.m_nIndexMax = (UINT)count;
    state.DoUpdate(pTarget, FALSE);
  }
}

// pWndOwner receives the commands if it has a window, otherwise pWnd does. With TPM_RETURNCMD the
// result is the command; without it, TRUE means something was chosen. Zero means the menu was
// dismissed, or that there was no menu or target.
UINT Track(HMENU hMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude, CWnd* pWndOwner) {
  HWND hTarget = AfxSafeHwnd(pWndOwner) != nullptr ? pWndOwner->m_hWnd : AfxSafeHwnd(pWnd);
  if (hMenu == nullptr || hTarget == nullptr) return 0;
  XTPTrace("popup menu at %d,%d flags %#x", x, y, nFlags);
  // Only a window with a permanent C++ object can have update handlers, so for other targets the
  // items keep their state.
  if (CWnd* target = CWnd::FromHandlePermanent(hTarget)) UpdateItems(hMenu, target);
  TPMPARAMS params = {};
  params.cbSize = sizeof(params);
  if (rcExclude != nullptr) params.rcExclude = *rcExclude;
  // Tracking always returns the command here; it is then sent on as the caller asked.
  UINT command = (UINT)::TrackPopupMenuEx(hMenu, nFlags | TPM_RETURNCMD, x, y, hTarget,
                                          rcExclude != nullptr ? &params : nullptr);
  if (command == 0 || (nFlags & TPM_RETURNCMD)) return command;
  // Posted, so the handler runs only after this call has returned to the caller's message loop.
  // TPM_NONOTIFY drops the message, but the result is still TRUE.
  if (!(nFlags & TPM_NONOTIFY)) ::PostMessageW(hTarget, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return TRUE;
}

}  // namespace

CXTPPopupBar* CXTPPopupBar::CreatePopupBar(CXTPCommandBars*) { return new CXTPPopupBar; }

CXTPPopupBar::~CXTPPopupBar() {
  if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
}

BOOL CXTPPopupBar::LoadMenu(CMenu* pMenu) {
  HMENU hSource = pMenu != nullptr ? pMenu->m_hMenu : nullptr;
  // The source is checked before the old copy is destroyed, so a failed load leaves the bar's
  // present menu in place.
  if (hSource == nullptr || !::IsMenu(hSource)) return FALSE;
  if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
  m_hMenu = CopyPopup(hSource);
  return TRUE;
}

// Counts top-level items only, separators included; a submenu counts as one.
int CXTPPopupBar::GetControlCount() const { return m_hMenu != nullptr ? ::GetMenuItemCount(m_hMenu) : 0; }

UINT CXTPCommandBars::TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude,
                                     CWnd* pWndOwner) {
  return Track(pMenu != nullptr ? pMenu->m_hMenu : nullptr, nFlags, x, y, pWnd, rcExclude, pWndOwner);
}

UINT CXTPCommandBars::TrackPopupMenu(CXTPPopupBar* pPopup, UINT nFlags, int x, int y, CWnd* pWnd,
                                     LPCRECT rcExclude, CWnd* pWndOwner) {
  return Track(pPopup != nullptr ? pPopup->GetMenuHandle() : nullptr, nFlags, x, y, pWnd, rcExclude, pWndOwner);
}
