// CMenu and the menu side of the frame: handle maps, creation, tracking, owner-drawn items and
// the ON_UPDATE_COMMAND_UI pass over a popup that is about to open.
#include <map>
#include <memory>

#include "afxwin.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// Attached menus are listed without being owned, while the temporary wrappers belong to the map.
struct MenuMaps {
  std::map<HMENU, CMenu*> permanent;
  std::map<HMENU, std::unique_ptr<CMenu>> temporary;
  ~MenuMaps() {
    // Temporary wrappers never destroy the menu they stand for.
    for (auto& t : temporary) t.second->m_hMenu = nullptr;
  }
};

MenuMaps& MenuMapsOf() {
  thread_local MenuMaps maps;
  return maps;
}

// CCmdUI over one item of a popup menu, by position.
class CMenuCmdUI : public CCmdUI {
public:
  // The flag is set before the popup test, so it records that a handler answered even where the
  // item itself is left as it is.
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    if (m_pSubMenu != nullptr) return;  // a popup item is not changed through its first command
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  }
  void SetCheck(int nCheck) override {
    if (m_pSubMenu != nullptr) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  }
  // The radio range is the single item, so setting it does not clear neighbours; the other items
  // of a group are cleared by their own updates.
  void SetRadio(BOOL bOn) override {
    if (m_pSubMenu != nullptr) return;
    if (bOn)
      m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    else
      m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
  }
  void SetText(LPCTSTR lpszText) override {
    if (m_pSubMenu != nullptr || lpszText == nullptr) return;
    // Drops the type bits and keeps state such as grayed and checked, since ModifyMenu would
    // otherwise reset it. A grayed, checked item has 0x1 | 0x8 = 0x9, which is passed on with the
    // new text.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & 0xFF), m_nID, lpszText);
  }
};

}  // namespace

CMenu::CMenu() : m_hMenu(nullptr) {}

// Destroys the menu still held, so a menu handed over to a window or a parent menu should be
// detached first.
CMenu::~CMenu() { DestroyMenu(); }

// Finds attached objects of this thread and creates nothing.
CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu) {
  auto& p = MenuMapsOf().permanent;
  auto it = p.find(hMenu);
  return it == p.end() ? nullptr : it->second;
}

// The attached object is preferred, so virtual calls reach its derived class. Otherwise a wrapper
// is made that lasts until DeleteTempMap.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  if (CMenu* p = FromHandlePermanent(hMenu)) return p;
  auto& t = MenuMapsOf().temporary;
  auto it = t.find(hMenu);
  if (it != t.end()) return it->second.get();
  auto temp = std::make_unique<CMenu>();
  temp->m_hMenu = hMenu;
  CMenu* result = temp.get();
  t[hMenu] = std::move(temp);
  return result;
}

// The handles are cleared before the wrappers go, because the CMenu destructor would destroy the
// menus.
void PASCAL CMenu::DeleteTempMap() {
  auto& t = MenuMapsOf().temporary;
  for (auto& e : t) e.second->m_hMenu = nullptr;
  t.clear();
}

// An object holds one menu at a time; a null handle from a failed creation also ends in FALSE.
BOOL CMenu::Attach(HMENU hNewMenu) {
  if (hNewMenu == nullptr || m_hMenu != nullptr) return FALSE;
  m_hMenu = hNewMenu;
  MenuMapsOf().permanent[hNewMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h != nullptr) {
    auto& p = MenuMapsOf().permanent;
    auto it = p.find(h);
    // A wrapper that is not the registered owner leaves the owner's entry in place.
    if (it != p.end() && it->second == this) p.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  // Checked before loading, since Attach would turn the loaded menu away and it would have no
  // owner.
  if (m_hMenu != nullptr) return FALSE;
  return Attach(::LoadMenuW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
  if (m_hMenu != nullptr) return FALSE;
  return Attach(::LoadMenuIndirectW(lpMenuTemplate));
}

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  bool temporary = FromHandlePermanent(m_hMenu) != this;
  if (temporary) {
    // A temporary wrapper (or one never attached) destroys the menu but leaves the maps alone.
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return ::DestroyMenu(h);
  }
  // Detach takes the entry out of the permanent map first, so no entry outlives its menu.
  return ::DestroyMenu(Detach());
}

// The first call, without a buffer, returns the length, and the second fetches the text with one
// more place for the terminator. An item that is not found gives 0 and an empty string.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  WCHAR* buf = rString.GetBuffer(n + 1);
  n = ::GetMenuStringW(m_hMenu, nIDItem, buf, n + 1, nFlags);
  rString.ReleaseBuffer(n);
  return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxSafeHwnd(pWnd), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, AfxSafeHwnd(pWnd), lptpm);
}

// Does nothing here; a menu with owner-drawn items overrides this and MeasureItem.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

// For menu items Windows puts the menu handle into hwndItem. Only attached menus are asked, as a
// temporary wrapper has just the empty CMenu::DrawItem; FALSE tells the caller that nothing was
// drawn.
BOOL AfxMenuDrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CMenu* pMenu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem));
  if (pMenu == nullptr) return FALSE;
  pMenu->DrawItem(lpDrawItemStruct);
  return TRUE;
}

BOOL AfxMenuMeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // The record names no menu: the attached menu that holds the item directly takes it.
  for (auto& e : MenuMapsOf().permanent) {
    int n = ::GetMenuItemCount(e.first);
    for (int i = 0; i < n; ++i) {
      // Items that open a popup have no command ID to compare. If two attached menus hold the same
      // ID, the one that comes first in the map is asked.
      if (::GetSubMenu(e.first, i) != nullptr) continue;
      if (::GetMenuItemID(e.first, i) == lpMeasureItemStruct->itemID) {
        e.second->MeasureItem(lpMeasureItemStruct);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// CWnd's menu members

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null pMenu takes the menu bar off the window. Windows does not destroy the menu that was there
// before.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu != nullptr ? pMenu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// Walks the popup just before it is shown and lets command handlers set each item's state. Windows
// that are not frames, and the system menu, get the default handling alone.
void CWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  Default();
  CFrameWnd* pFrame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(this) : nullptr;
  if (pFrame == nullptr || bSysMenu || pMenu == nullptr) return;
  // Each item asks its update handler; a popup item asks for its first command (without
  // disabling), and items added or removed by a handler move the index along.
  CMenuCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // separator
    // GetMenuItemID returns -1 for an item that opens a popup.
    if (state.m_nID == static_cast<UINT>(-1)) {
      state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
      // The first entry of the popup stands in for the whole; if that is a separator, another
      // popup or missing, the item is passed over.
      if (state.m_pSubMenu == nullptr || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
          state.m_nID == static_cast<UINT>(-1))
        continue;
      state.DoUpdate(this, FALSE);
    } else {
      state.m_pSubMenu = nullptr;
      // IDs from 0xF000 up are system commands and are not disabled automatically for want of a
      // handler.
      state.DoUpdate(this, pFrame->m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    UINT nCount = pMenu->GetMenuItemCount();
    // A handler removed items, so the index moves back by as many. If 6 items became 4 while index
    // 3 was handled, the index drops to 1, steps over items that still carry the same ID, and the
    // loop then goes on to the next.
    if (nCount < state.m_nIndexMax) {
      state.m_nIndex -= (state.m_nIndexMax - nCount);
      while (state.m_nIndex < nCount && pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
        state.m_nIndex++;
    }
    // The new count bounds the loop, so items added by a handler are visited and removed ones are
    // not.
    state.m_nIndexMax = nCount;
  }
}
