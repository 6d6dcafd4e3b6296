// Private state of menus: the menu table (its own lock, never held while a window procedure
// runs) and the helpers that the popup loop and the menu bar share.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "UserPrivate.h"
#include "WinMenu.h"

struct CMenuItem {
  UINT fType = 0;   // MFT_*
  UINT fState = 0;  // MFS_*
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr;
  HBITMAP hbmpUnchecked = nullptr;
  HBITMAP hbmpItem = nullptr;
  ULONG_PTR dwItemData = 0;
  UString text;
};

struct CMenuObject {
  bool popup = true;
  bool sysMenu = false;  // a window's system menu: choices arrive as WM_SYSCOMMAND
  std::vector<CMenuItem> items;
  DWORD style = 0;
  UINT cyMax = 0;
  HBRUSH hbrBack = nullptr;
  DWORD helpId = 0;
  ULONG_PTR data = 0;
};

std::recursive_mutex& MenuLock();
// Null (and ERROR_INVALID_MENU_HANDLE) when the handle is not a live menu. Lock held.
CMenuObject* MenuObjectLocked(HMENU h);
// A copy of the items of a menu (empty when it is not a menu), taken under the lock.
bool MenuSnapshot(HMENU h, std::vector<CMenuItem>* items, bool* sysMenu);

// Menu drawing and geometry shared by popups and menu bars.
HFONT MenuFont();
SIZE MenuTextSize(HDC dc, const UString& text);
void MenuDrawText(HDC dc, const UString& text, RECT r, UINT format);

// Called by the default window procedure.
void UserPaintMenuBar(HWND hwnd);
void UserMenuBarClick(HWND hwnd, POINT screenPt);
