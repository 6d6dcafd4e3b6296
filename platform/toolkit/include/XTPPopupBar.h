// Popup menus of the toolkit's command bars. A popup bar is built from a menu and tracked at a
// screen point through the window manager's popup menu (its look, keys and modal loop).
// Without TPM_RETURNCMD the chosen command is posted as WM_COMMAND to the command target (the
// owner when given, else the window); with it, the command is returned and nothing is sent.
// Before tracking, the command target's update handlers set each entry's state (grey, check).
// Tracking returns when the menu closes, also when WM_CANCELMODE ends it.
#pragma once

#include "afxwin.h"

class CXTPCommandBars;

class CXTPPopupBar : public CCmdTarget {
 public:
  // A new popup bar; free it with InternalRelease.
  static CXTPPopupBar* CreatePopupBar(CXTPCommandBars* pCommandBars);
  // Copies the menu's items (submenus included); FALSE for a null or invalid menu.
  BOOL LoadMenu(CMenu* pMenu);
  HMENU GetMenuHandle() const { return m_hMenu; }
  int GetControlCount() const;
  void InternalRelease() { delete this; }
  ~CXTPPopupBar() override;

 protected:
  CXTPPopupBar() = default;
  HMENU m_hMenu = nullptr;
};

class CXTPCommandBars : public CCmdTarget {
 public:
  // The chosen command with TPM_RETURNCMD, else TRUE when a command was chosen; 0 when the
  // menu was dismissed or could not be shown.
  static UINT TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude = nullptr,
                             CWnd* pWndOwner = nullptr);
  static UINT TrackPopupMenu(CXTPPopupBar* pPopup, UINT nFlags, int x, int y, CWnd* pWnd,
                             LPCRECT rcExclude = nullptr, CWnd* pWndOwner = nullptr);
};
