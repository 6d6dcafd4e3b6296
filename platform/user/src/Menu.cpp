// Menu objects and their items, menu bars of windows, system menus and menus from resources.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "KernelExtras.h"
#include "MenuPrivate.h"
#include "WinGdi.h"
#include "WinResource.h"

// The system menus of "user32.dll", generated from resources/user32/Menus.orc.
extern const KERNEL_RESOURCE_TABLE g_userUser32Resources;

namespace {

// Maps each live menu handle to the object it owns. The map is allocated once and never deleted,
// so it stays usable while other statics are being destroyed at exit. Callers hold MenuLock()
// around every use.
std::map<HMENU, std::unique_ptr<CMenuObject>>& Table() {
  static auto* table = new std::map<HMENU, std::unique_ptr<CMenuObject>>;
  return *table;
}
// Handles are plain counters that step by 4 and are not reused after a menu is destroyed, so a
// stale handle fails the lookup instead of naming a newer menu.
uintptr_t g_nextMenu = 0x7E0010;
// The system menu copy of each window that asked for one through GetSystemMenu. The objects
// themselves live in Table(), so an entry has to go whenever its menu is destroyed.
std::map<HWND, HMENU> g_sysMenus;

// Needs MenuLock() held, since both the counter and the table change here. The new menu is empty
// and belongs to the table, not to the caller.
HMENU NewMenuLocked(bool popup) {
  HMENU h = reinterpret_cast<HMENU>(g_nextMenu);
  g_nextMenu += 4;
  auto m = std::make_unique<CMenuObject>();
  m->popup = popup;
  Table()[h] = std::move(m);
  return h;
}

// The item that an id (MF_BYCOMMAND, searching submenus first) or a position names.
bool LocateLocked(HMENU h, UINT item, bool byPosition, CMenuObject** menu, int* index, HMENU* where = nullptr,
                  int depth = 0) {
  CMenuObject* m = MenuObjectLocked(h);
  // The depth limit ends the search when submenus refer back to one another. An unknown handle has
  // already set the last error in MenuObjectLocked.
  if (!m || depth > 32) return false;
  if (byPosition) {
    if (item >= m->items.size()) return false;
    *menu = m;
    *index = static_cast<int>(item);
    if (where) *where = h;
    return true;
  }
  // Remembers the first popup item whose own id matches, used only when no ordinary item does.
  // With a popup of id 5 at position 0 and a command of id 5 at position 2, the loop sets fallback
  // to 0, goes on, and returns index 2.
  int fallback = -1;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const CMenuItem& it = m->items[i];
    if (it.hSubMenu) {
      // A hit inside a submenu reports that submenu in *menu, so callers must change the returned
      // menu and not assume that it is h.
      if (LocateLocked(it.hSubMenu, item, false, menu, index, where, depth + 1)) return true;
      if (it.wID == item && fallback < 0) fallback = static_cast<int>(i);
    } else if (it.wID == item && !(it.fType & MFT_SEPARATOR)) {
      *menu = m;
      *index = static_cast<int>(i);
      if (where) *where = h;
      return true;
    }
  }
  if (fallback >= 0) {
    *menu = m;
    *index = fallback;
    if (where) *where = h;
    return true;
  }
  return false;
}

// LocateLocked for the calls that report a missing item as ERROR_MENU_ITEM_NOT_FOUND.
bool FindItemLocked(HMENU h, UINT item, bool byPosition, CMenuObject** menu, int* index) {
  if (LocateLocked(h, item, byPosition, menu, index)) return true;
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return false;
}

// An item from the classic flags of AppendMenu/InsertMenu/ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR id, LPCWSTR data, CMenuItem* out) {
  CMenuItem it;
  // The one flags word is split into type and state bits. MF_POPUP is not stored: a non-null
  // hSubMenu marks a popup, and StateBits puts the flag back when it is asked for.
  it.fType = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY |
                      MFT_RADIOCHECK | MFT_RIGHTORDER);
  it.fState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
  if (flags & MF_POPUP) {
    it.hSubMenu = reinterpret_cast<HMENU>(id);
    // Attaching a handle that is not in the table fails, with the last error set by the lookup and
    // *out left untouched.
    if (!MenuObjectLocked(it.hSubMenu)) return false;
    // A popup item takes the low 32 bits of its submenu handle as its id, which lets MF_BYCOMMAND
    // calls find it by that value.
    it.wID = static_cast<UINT>(id);
  } else {
    it.wID = static_cast<UINT>(id);
  }
  // The meaning of data depends on the flags, tested in this order: ignored for a separator, a
  // bitmap handle, an application value for owner-drawn items, and otherwise text, where null
  // leaves the text unset.
  if (flags & MF_SEPARATOR) {
    it.wID = 0;
  } else if (flags & MF_BITMAP) {
    it.hbmpItem = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(data));
  } else if (flags & MF_OWNERDRAW) {
    it.dwItemData = reinterpret_cast<ULONG_PTR>(data);
  } else if (data) {
    it.text = data;
  }
  *out = std::move(it);
  return true;
}

// Destroys a menu together with every submenu reached through its items. An unknown handle is
// skipped without setting an error, which matters because a submenu may already have been
// destroyed on its own.
void DestroyLocked(HMENU h, int depth) {
  auto& t = Table();
  auto found = t.find(h);
  if (found == t.end() || depth > 32) return;
  // Ownership moves to this local first, so the items can still be walked after the table entry is
  // gone. The object is freed when the function returns.
  std::unique_ptr<CMenuObject> m = std::move(found->second);
  t.erase(found);  // erased first, so a menu found again below is not destroyed twice
  for (auto& it : m->items)
    if (it.hSubMenu) DestroyLocked(it.hSubMenu, depth + 1);
}

// Inserts before the named item. The item comes by value and is moved into place, so a failed call
// leaves the menu as it was.
bool InsertLocked(HMENU h, UINT position, bool byPosition, CMenuItem item) {
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return false;
  if (byPosition) {
    // A position past the end means append: with 3 items, position 7 gives 3. AppendMenuW relies
    // on this when it passes -1, the largest UINT.
    size_t at = position >= m->items.size() ? m->items.size() : position;
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
  }
  // The id may be found in a nested submenu, and the new item then goes there, next to the item it
  // names, and not into h itself.
  CMenuObject* owner;
  int index;
  if (!LocateLocked(h, position, false, &owner, &index)) {
    // An id of -1 that matches nothing appends to h; another id that is missing is an error.
    if (position != static_cast<UINT>(-1)) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return false;
    }
    m->items.push_back(std::move(item));
    return true;
  }
  owner->items.insert(owner->items.begin() + index, std::move(item));
  return true;
}

// Joins type and state into the single word that GetMenuState returns. A checked popup, for
// example, gives MF_CHECKED | MF_POPUP, or 0x18.
UINT StateBits(const CMenuItem& it) {
  UINT s = (it.fType & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY)) |
           (it.fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT));
  if (it.hSubMenu) s |= MF_POPUP;
  return s;
}

// Without a buffer this returns the full length; with one it returns the number of characters
// copied, not counting the terminator. A text of 8 characters and cch of 5 copies 4, writes the
// null at out[4] and returns 4.
UINT CopyText(const UString& text, LPWSTR out, int cch) {
  if (!out || cch <= 0) return static_cast<UINT>(text.size());
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
  out[n] = 0;
  return static_cast<UINT>(n);
}

// Applies just the fields that fMask selects, so the others keep their values. The callers pass a
// full-size copy of the record, which makes it valid to read hbmpItem here whatever size the
// program supplied.
bool ApplyInfoLocked(CMenuItem& it, LPCMENUITEMINFOW mii) {
  UINT mask = mii->fMask;
  // MIIM_TYPE sets type and content together, and fType decides whether dwTypeData is a bitmap
  // handle or a string. For separators and owner-drawn items dwTypeData is not read.
  if (mask & MIIM_TYPE) {
    it.fType = mii->fType;
    if (mii->fType & MFT_BITMAP)
      it.hbmpItem = reinterpret_cast<HBITMAP>(mii->dwTypeData);
    else if (!(mii->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
      it.text = mii->dwTypeData ? UString(mii->dwTypeData) : UString();
  }
  // MIIM_FTYPE can neither set nor clear the bitmap bit, because no bitmap comes with it. An item
  // of type MFT_BITMAP given MFT_RADIOCHECK ends up with both bits.
  if (mask & MIIM_FTYPE) it.fType = (it.fType & MFT_BITMAP) | (mii->fType & ~MFT_BITMAP);
  if (mask & MIIM_STRING) it.text = mii->dwTypeData ? UString(mii->dwTypeData) : UString();
  if (mask & MIIM_STATE) it.fState = mii->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (mask & MIIM_ID) it.wID = mii->wID;
  if (mask & MIIM_SUBMENU) {
    // A null handle is accepted and turns a popup back into an ordinary item; any other handle
    // must name a live menu.
    if (mii->hSubMenu && !MenuObjectLocked(mii->hSubMenu)) return false;
    it.hSubMenu = mii->hSubMenu;
  }
  if (mask & MIIM_CHECKMARKS) {
    it.hbmpChecked = mii->hbmpChecked;
    it.hbmpUnchecked = mii->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) it.dwItemData = mii->dwItemData;
  if (mask & MIIM_BITMAP) it.hbmpItem = mii->hbmpItem;
  return true;
}

// Sets ERROR_INVALID_PARAMETER when the record is missing or of an unknown size.
bool ValidInfo(LPCMENUITEMINFOW mii) {
  // The older, shorter record (without hbmpItem) is accepted too.
  if (mii && (mii->cbSize == sizeof(MENUITEMINFOW) || mii->cbSize == offsetof(MENUITEMINFOW, hbmpItem))) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Fills h from parsed template items, going down into each popup before attaching it. The top
// level has depth 0, so 33 levels are accepted and a deeper one fails the whole build. The caller
// must destroy h after a failure.
bool BuildFromTemplate(HMENU h, const std::vector<MenuItemInfo>& items, int depth) {
  if (depth > 32) return false;
  for (const MenuItemInfo& src : items) {
    CMenuItem it;
    // Classic templates keep MF_GRAYED/MF_DISABLED/MF_CHECKED in the flags word.
    it.fState = (src.fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT)) |
                (src.fType & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    // The flags word of a template also carries state, popup and end marks. They are stripped here
    // because fType should hold type bits alone; the popup is expressed by hSubMenu below.
    it.fType = src.fType & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_END | MF_HILITE);
    if (src.bSeparator) it.fType |= MFT_SEPARATOR;
    it.wID = src.wID;
    it.text = src.text;
    if (src.bPopup) {
      HMENU sub;
      {
        std::lock_guard<std::recursive_mutex> g(MenuLock());
        sub = NewMenuLocked(true);
        MenuObjectLocked(sub)->helpId = src.helpID;
      }
      if (!BuildFromTemplate(sub, src.items, depth + 1)) {
        // The submenu is not attached to h yet, so destroying h would not reach it. It has to be
        // released here, along with whatever it has already received.
        DestroyMenu(sub);
        return false;
      }
      it.hSubMenu = sub;
    }
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    // The menu is looked up again for each item, since the lock is not held from one item to the
    // next and a pointer kept across that gap could go stale.
    MenuObjectLocked(h)->items.push_back(std::move(it));
  }
  return true;
}

// The template is parsed completely before a menu is created, so unreadable data leaves nothing to
// undo. Both kinds of failure report ERROR_INVALID_DATA.
HMENU MenuFromTemplate(const void* data, SIZE_T size) {
  std::vector<MenuItemInfo> items;
  if (!KernelReadMenuTemplate(data, size, &items)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU h = CreateMenu();
  if (!BuildFromTemplate(h, items, 0)) {
    DestroyMenu(h);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

// Builds a fresh menu on each call, so a program can change the copy of one window without
// affecting the others. GetSystemMenu keeps the result.
HMENU BuildSystemMenu() {
  HMENU h = CreatePopupMenu();
  AppendMenuW(h, MF_STRING, SC_RESTORE, u"&Restore");
  AppendMenuW(h, MF_STRING, SC_MOVE, u"&Move");
  AppendMenuW(h, MF_STRING, SC_SIZE, u"&Size");
  AppendMenuW(h, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
  AppendMenuW(h, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
  AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(h, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  MenuObjectLocked(h)->sysMenu = true;
  // Index 6 is the Close item: five commands at 0 to 4, the separator at 5, then Close. Adding or
  // moving an item above means changing this number.
  MenuObjectLocked(h)->items[6].fState |= MFS_DEFAULT;
  return h;
}

// The module's exports that programs look up at run time.
FARPROC User32Exports(LPCSTR name) {
  // An export asked for by ordinal arrives as a small integer in the pointer, which strcmp must
  // not read.
  if (IS_INTRESOURCE(name)) return nullptr;
  if (!strcmp(name, "SetLayeredWindowAttributes"))
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetLayeredWindowAttributes));
  return nullptr;
}

}  // namespace

// "user32.dll" is a module of this library: its resources are the system scroll-bar menus
// (ResourceUser32.cpp).
void UserRegisterUser32Module() {
  static std::once_flag once;
  // Every LoadMenuW call comes through here, and call_once keeps the registration to a single run
  // even when threads arrive together.
  std::call_once(once, [] {
    KernelRegisterResources(&g_userUser32Resources, u"user32.dll");
    // The built-in module is registered only when no module of that name can be found already.
    if (!GetModuleHandleW(u"user32.dll")) KernelRegisterBuiltinModule(u"user32.dll", User32Exports);
  });
}

// The lock has to be recursive because some functions call public ones while holding it;
// GetMenuDefaultItem, for one, calls itself for a submenu. Like the table, it is never deleted, so
// it outlives other statics.
std::recursive_mutex& MenuLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// The returned pointer is good only while MenuLock() is held, as another thread could destroy the
// menu afterwards. An unknown handle gives null and sets ERROR_INVALID_MENU_HANDLE.
CMenuObject* MenuObjectLocked(HMENU h) {
  auto& t = Table();
  auto it = t.find(h);
  if (it == t.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// Copies the items under the lock so that the caller can work on them without holding it. Submenus
// are copied as handles only, so each needs its own snapshot. sysMenu may be null; nothing is
// written when the handle is unknown.
bool MenuSnapshot(HMENU h, std::vector<CMenuItem>* items, bool* sysMenu) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return false;
  *items = m->items;
  if (sysMenu) *sysMenu = m->sysMenu;
  return true;
}

HMENU WINAPI CreateMenu() {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  return NewMenuLocked(false);
}

HMENU WINAPI CreatePopupMenu() {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  return NewMenuLocked(true);
}

BOOL WINAPI DestroyMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  if (!MenuObjectLocked(h)) return FALSE;
  DestroyLocked(h, 0);
  // Drops the handle from the system menu list as well; otherwise GetSystemMenu would go on
  // returning a destroyed menu.
  for (auto it = g_sysMenus.begin(); it != g_sysMenus.end();)
    it = it->second == h ? g_sysMenus.erase(it) : std::next(it);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  // Asks the table directly instead of through MenuObjectLocked, so a negative answer does not
  // change the last error.
  return Table().count(h) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR item) {
  // Position -1 lies past the end of the menu, and InsertLocked turns that into an append.
  return InsertMenuW(h, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, item);
}

BOOL WINAPI InsertMenuW(HMENU h, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  if (!MenuObjectLocked(h)) return FALSE;
  CMenuItem it;
  if (!ItemFromFlags(flags, id, text, &it)) return FALSE;
  return InsertLocked(h, position, (flags & MF_BYPOSITION) != 0, std::move(it)) ? TRUE : FALSE;
}

// Replaces the whole item, so check mark bitmaps and other settings that the flags do not carry
// are not taken over from the old one.
BOOL WINAPI ModifyMenuW(HMENU h, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  HMENU old = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    CMenuObject* m;
    int index;
    if (!FindItemLocked(h, position, (flags & MF_BYPOSITION) != 0, &m, &index)) return FALSE;
    CMenuItem it;
    if (!ItemFromFlags(flags, id, text, &it)) return FALSE;
    CMenuItem& cur = m->items[static_cast<size_t>(index)];
    // The old submenu is noted for destruction only if the new item does not use the same handle;
    // otherwise the call would destroy the menu it has just attached.
    if (cur.hSubMenu && cur.hSubMenu != it.hSubMenu) old = cur.hSubMenu;
    // ItemFromFlags does not take a default flag, so the mark is carried over by hand and the menu
    // keeps its default item.
    it.fState |= cur.fState & MFS_DEFAULT;
    cur = std::move(it);
  }
  // A replaced submenu is destroyed, as documented.
  if (old) DestroyMenu(old);
  return TRUE;
}

// Only detaches the item. A submenu it opened stays in the table under its handle and can be
// attached elsewhere, whereas DeleteMenu destroys it.
BOOL WINAPI RemoveMenu(HMENU h, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  if (!FindItemLocked(h, position, (flags & MF_BYPOSITION) != 0, &m, &index)) return FALSE;
  m->items.erase(m->items.begin() + index);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU h, UINT position, UINT flags) {
  HMENU sub = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    CMenuObject* m;
    int index;
    if (!FindItemLocked(h, position, (flags & MF_BYPOSITION) != 0, &m, &index)) return FALSE;
    // The handle is read before the erase, which ends the life of the item that holds it.
    sub = m->items[static_cast<size_t>(index)].hSubMenu;
    m->items.erase(m->items.begin() + index);
  }
  if (sub) DestroyMenu(sub);
  return TRUE;
}

BOOL WINAPI InsertMenuItemW(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFOW mii) {
  if (!ValidInfo(mii)) return FALSE;
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  if (!MenuObjectLocked(h)) return FALSE;
  CMenuItem it;
  MENUITEMINFOW copy{};
  // Copies only as many bytes as the caller's record has into a zeroed full one. With the shorter
  // record, hbmpItem therefore reads as null and nothing is read past the caller's memory.
  std::memcpy(&copy, mii, mii->cbSize);
  if (!ApplyInfoLocked(it, &copy)) return FALSE;
  return InsertLocked(h, item, byPosition != FALSE, std::move(it)) ? TRUE : FALSE;
}

BOOL WINAPI SetMenuItemInfoW(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFOW mii) {
  if (!ValidInfo(mii)) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    CMenuObject* m;
    int index;
    if (!FindItemLocked(h, item, byPosition != FALSE, &m, &index)) return FALSE;
    MENUITEMINFOW copy{};
    std::memcpy(&copy, mii, mii->cbSize);
    CMenuItem& cur = m->items[static_cast<size_t>(index)];
    // A submenu replaced here stays alive: the caller owns it.
    if (!ApplyInfoLocked(cur, &copy)) return FALSE;
    // A menu has at most one default item after this, so setting the mark here clears it from the
    // neighbours. If item 1 was the default and item 3 receives it, the loop leaves only item 3
    // marked.
    if ((copy.fState & MFS_DEFAULT) && (copy.fMask & MIIM_STATE))
      for (auto& other : m->items)
        if (&other != &cur) other.fState &= ~MFS_DEFAULT;
  }
  return TRUE;
}

BOOL WINAPI GetMenuItemInfoW(HMENU h, UINT item, BOOL byPosition, LPMENUITEMINFOW mii) {
  if (!ValidInfo(mii)) return FALSE;
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  if (!FindItemLocked(h, item, byPosition != FALSE, &m, &index)) return FALSE;
  const CMenuItem& it = m->items[static_cast<size_t>(index)];
  UINT mask = mii->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) mii->fType = it.fType;
  if (mask & MIIM_STATE) mii->fState = it.fState;
  if (mask & MIIM_ID) mii->wID = it.wID;
  if (mask & MIIM_SUBMENU) mii->hSubMenu = it.hSubMenu;
  if (mask & MIIM_CHECKMARKS) {
    mii->hbmpChecked = it.hbmpChecked;
    mii->hbmpUnchecked = it.hbmpUnchecked;
  }
  if (mask & MIIM_DATA) mii->dwItemData = it.dwItemData;
  // The shorter record ends before hbmpItem, so writing the field there would overwrite memory
  // behind the caller's structure.
  if ((mask & MIIM_BITMAP) && mii->cbSize == sizeof(MENUITEMINFOW)) mii->hbmpItem = it.hbmpItem;
  // MIIM_STRING asks for the text whatever the type, while the older MIIM_TYPE yields it only for
  // items that are not bitmaps, separators or owner-drawn.
  bool wantsText = (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(it.fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
  if ((mask & MIIM_TYPE) && (it.fType & MFT_BITMAP)) {
    mii->dwTypeData = reinterpret_cast<LPWSTR>(it.hbmpItem);
  } else if (wantsText) {
    // Supports the usual two calls: without a buffer, cch receives the length, 5 for "&Open"; the
    // caller then passes a buffer with cch of 6, one more for the terminator, and gets 5 back.
    if (!mii->dwTypeData || mii->cch == 0)
      mii->cch = static_cast<UINT>(it.text.size());
    else
      mii->cch = CopyText(it.text, mii->dwTypeData, static_cast<int>(mii->cch));
  }
  return TRUE;
}

BOOL WINAPI GetMenuInfo(HMENU h, LPMENUINFO mi) {
  if (!mi || mi->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return FALSE;
  if (mi->fMask & MIM_STYLE) mi->dwStyle = m->style;
  if (mi->fMask & MIM_MAXHEIGHT) mi->cyMax = m->cyMax;
  if (mi->fMask & MIM_BACKGROUND) mi->hbrBack = m->hbrBack;
  if (mi->fMask & MIM_HELPID) mi->dwContextHelpID = m->helpId;
  if (mi->fMask & MIM_MENUDATA) mi->dwMenuData = m->data;
  return TRUE;
}

BOOL WINAPI SetMenuInfo(HMENU h, LPCMENUINFO mi) {
  if (!mi || mi->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Submenu handles are gathered under the lock and updated after it is released. Each gets the
  // same record, including MIM_APPLYTOSUBMENUS, so the settings travel down level by level. The
  // results of those calls are ignored, so a submenu that no longer exists does not fail the whole
  // call.
  std::vector<HMENU> subs;
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    CMenuObject* m = MenuObjectLocked(h);
    if (!m) return FALSE;
    if (mi->fMask & MIM_STYLE) m->style = mi->dwStyle;
    if (mi->fMask & MIM_MAXHEIGHT) m->cyMax = mi->cyMax;
    if (mi->fMask & MIM_BACKGROUND) m->hbrBack = mi->hbrBack;
    if (mi->fMask & MIM_HELPID) m->helpId = mi->dwContextHelpID;
    if (mi->fMask & MIM_MENUDATA) m->data = mi->dwMenuData;
    if (mi->fMask & MIM_APPLYTOSUBMENUS)
      for (auto& it : m->items)
        if (it.hSubMenu && it.hSubMenu != h) subs.push_back(it.hSubMenu);
  }
  for (HMENU s : subs) SetMenuInfo(s, mi);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU h) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU h, int pos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  const CMenuItem& it = m->items[static_cast<size_t>(pos)];
  // A popup has no command to report and gives -1, the same value as a bad position.
  return it.hSubMenu ? static_cast<UINT>(-1) : it.wID;
}

HMENU WINAPI GetSubMenu(HMENU h, int pos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(pos)].hSubMenu;
}

int WINAPI GetMenuStringW(HMENU h, UINT id, LPWSTR out, int cchMax, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  // The buffer is emptied before anything can fail, so a caller that ignores the return value of 0
  // still finds a terminated string.
  if (out && cchMax > 0) out[0] = 0;
  if (!LocateLocked(h, id, (flags & MF_BYPOSITION) != 0, &m, &index)) return 0;
  const CMenuItem& it = m->items[static_cast<size_t>(index)];
  if (it.fType & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR)) return 0;
  return static_cast<int>(CopyText(it.text, out, cchMax));
}

UINT WINAPI GetMenuState(HMENU h, UINT id, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  if (!LocateLocked(h, id, (flags & MF_BYPOSITION) != 0, &m, &index)) return static_cast<UINT>(-1);
  const CMenuItem& it = m->items[static_cast<size_t>(index)];
  UINT s = StateBits(it);
  if (it.hSubMenu) {
    CMenuObject* sub = MenuObjectLocked(it.hSubMenu);
    // For a popup the low byte holds the flags and the next byte the number of items in the
    // submenu, capped at 255 to fit. A checked popup with 3 items gives 0x18 | 0x300, or 0x318.
    // The count is 0 if the submenu has since been destroyed.
    s = (s & 0xFF) | (static_cast<UINT>(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return s;
}

DWORD WINAPI CheckMenuItem(HMENU h, UINT id, UINT check) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  if (!LocateLocked(h, id, (check & MF_BYPOSITION) != 0, &m, &index)) return static_cast<DWORD>(-1);
  CMenuItem& it = m->items[static_cast<size_t>(index)];
  DWORD old = it.fState & MF_CHECKED;
  // Only the check bit is taken from the argument, which also carries MF_BYPOSITION.
  it.fState = (it.fState & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = nullptr;
  int a, b;
  if (flags & MF_BYPOSITION) {
    m = MenuObjectLocked(h);
    // The range must lie inside the menu and include the item to check; everything is tested
    // before the first change. With first 2, last 4 and check 3, item 3 gets the mark and items 2
    // and 4 lose theirs.
    if (!m || first > last || last >= m->items.size() || check < first || check > last) return FALSE;
    for (UINT i = first; i <= last; ++i) {
      CMenuItem& it = m->items[i];
      if (it.fType & MFT_SEPARATOR) continue;
      if (i == check) {
        it.fType |= MFT_RADIOCHECK;
        it.fState |= MFS_CHECKED;
      } else {
        it.fState &= ~MFS_CHECKED;
      }
    }
    return TRUE;
  }
  // By command: the ids are looked for in the menu that holds the first one.
  CMenuObject* mb;
  // Both ends must be found in the same menu, which may be a submenu of h, because the loop below
  // walks positions of one menu.
  if (!LocateLocked(h, first, false, &m, &a) || !LocateLocked(h, last, false, &mb, &b) || m != mb) return FALSE;
  bool found = false;
  // The ids need not rise with the positions. If first is found at 5 and last at 2, the loop still
  // covers 2 to 5.
  for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
    CMenuItem& it = m->items[static_cast<size_t>(i)];
    if (it.fType & MFT_SEPARATOR) continue;
    if (it.wID == check) {
      it.fType |= MFT_RADIOCHECK;
      it.fState |= MFS_CHECKED;
      found = true;
    } else {
      it.fState &= ~MFS_CHECKED;
    }
  }
  return found ? TRUE : FALSE;
}

BOOL WINAPI EnableMenuItem(HMENU h, UINT id, UINT enable) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  // A missing item gives -1, while 0 means that the item was enabled before, so 0 is not a
  // failure.
  if (!LocateLocked(h, id, (enable & MF_BYPOSITION) != 0, &m, &index)) return -1;
  CMenuItem& it = m->items[static_cast<size_t>(index)];
  UINT old = it.fState & (MF_GRAYED | MF_DISABLED);
  it.fState = (it.fState & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

BOOL WINAPI SetMenuDefaultItem(HMENU h, UINT item, UINT byPos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return FALSE;
  // An index of -1 matches no item in the loop at the end, so passing -1 as the item just clears
  // the default.
  int index = -1;
  if (item != static_cast<UINT>(-1)) {
    if (byPos) {
      if (item >= m->items.size()) return FALSE;
      index = static_cast<int>(item);
    } else {
      // Searches this menu alone and not its submenus, unlike LocateLocked, and a popup item
      // counts by its own id. A failed search returns before the existing default is touched.
      for (size_t i = 0; i < m->items.size() && index < 0; ++i)
        if (m->items[i].wID == item && !(m->items[i].fType & MFT_SEPARATOR)) index = static_cast<int>(i);
      if (index < 0) return FALSE;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (static_cast<int>(i) == index)
      m->items[i].fState |= MFS_DEFAULT;
    else
      m->items[i].fState &= ~MFS_DEFAULT;
  }
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU h, UINT byPos, UINT gmdi) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const CMenuItem& it = m->items[i];
    if (!(it.fState & MFS_DEFAULT)) continue;
    // A grayed default item counts as no default unless the caller asks for disabled ones too.
    if ((it.fState & MFS_GRAYED) && !(gmdi & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    if (it.hSubMenu && (gmdi & GMDI_GOINTOPOPUPS)) {
      // The result of the inner call is passed on as it is, so with byPos it is a position inside
      // the submenu. If the submenu has no usable default, the popup item itself is the answer.
      UINT inner = GetMenuDefaultItem(it.hSubMenu, byPos, gmdi);
      if (inner != static_cast<UINT>(-1)) return inner;
    }
    return byPos ? static_cast<UINT>(i) : it.wID;
  }
  return static_cast<UINT>(-1);
}

BOOL WINAPI SetMenuItemBitmaps(HMENU h, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m;
  int index;
  if (!LocateLocked(h, position, (flags & MF_BYPOSITION) != 0, &m, &index)) return FALSE;
  m->items[static_cast<size_t>(index)].hbmpChecked = checked;
  m->items[static_cast<size_t>(index)].hbmpUnchecked = unchecked;
  return TRUE;
}

DWORD WINAPI GetMenuContextHelpId(HMENU h) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  // An unknown handle gives 0 as well, with the last error set by the lookup.
  return m ? m->helpId : 0;
}

BOOL WINAPI SetMenuContextHelpId(HMENU h, DWORD id) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  CMenuObject* m = MenuObjectLocked(h);
  if (!m) return FALSE;
  m->helpId = id;
  return TRUE;
}

// ---- windows ----

HMENU WINAPI GetMenu(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  // For a child window the menu value is its control id, so the result is a number in the form of
  // a handle and must not be used as a menu.
  return w->IsChild() ? reinterpret_cast<HMENU>(w->id) : w->menu;
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  // The check takes and releases the menu lock before the window lock is taken, so the two are not
  // held together here. A null menu is allowed and removes the bar.
  if (menu && !IsMenu(menu)) return FALSE;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    if (w->IsChild()) {
      SetLastError(ERROR_CHILD_WINDOW_MENU);
      return FALSE;
    }
    // The previous menu is not destroyed, so the caller can still use it or must destroy it.
    w->menu = menu;
    w->id = reinterpret_cast<LONG_PTR>(menu);
  }
  // The client area shrinks or grows by the bar.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  UserPaintMenuBar(hwnd);
  return TRUE;
}

// The first call for a window builds its copy, and later calls return that same handle so that
// changes to it last. With revert set, the copy is destroyed and null returned; the next plain
// call builds a new one.
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  HMENU drop = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    // Copies of windows that are gone are dropped here.
    for (auto it = g_sysMenus.begin(); it != g_sysMenus.end();) {
      if (!IsWindow(it->first)) {
        // DestroyMenu would not do here: it erases entries from g_sysMenus itself, which would
        // invalidate the iterator of this loop.
        DestroyLocked(it->second, 0);
        it = g_sysMenus.erase(it);
      } else {
        ++it;
      }
    }
    auto found = g_sysMenus.find(hwnd);
    if (revert) {
      if (found != g_sysMenus.end()) {
        drop = found->second;
        g_sysMenus.erase(found);
      }
    } else if (found != g_sysMenus.end()) {
      return found->second;
    }
  }
  if (revert) {
    if (drop) DestroyMenu(drop);
    return nullptr;
  }
  HMENU h = BuildSystemMenu();
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  g_sysMenus[hwnd] = h;
  return h;
}

// ---- resources ----

HMENU WINAPI LoadMenuW(HINSTANCE inst, LPCWSTR name) {
  // Must come before the search, so that the menus of "user32.dll" can be found even if nothing
  // else has registered the module yet.
  UserRegisterUser32Module();
  HRSRC res = FindResourceW(inst, name, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(inst, res);
  const void* p = data ? LockResource(data) : nullptr;
  if (!p) return nullptr;
  return MenuFromTemplate(p, SizeofResource(inst, res));
}

HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW* tmpl) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The template carries no size; the reader stops at the last item's end mark.
  return MenuFromTemplate(tmpl, 0x100000);
}
