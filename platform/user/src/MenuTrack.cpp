// Popup menus: the menu window class, its modal loop (mouse, keyboard, submenus, notifications)
// and the menu bars of top-level windows. The loop runs on the thread that calls
// TrackPopupMenu(Ex); the popup windows take the mouse capture, so a press outside them ends
// the menu and is not passed on.
#include <algorithm>

#include "ControlPrivate.h"
#include "MenuPrivate.h"
#include "WinGdi.h"

namespace {

// The class name is shared by the class registration and by OpenLevel, which creates its windows
// from it.
const WCHAR kMenuClass[] = u"#32768";
const int kMargin = 2;       // inside the popup's border, above and below the items
const int kItemHeight = 22;  // a text item
const int kSepHeight = 9;
const int kCheckWidth = 28;  // check-mark column; the text starts after it
const int kArrowWidth = 22;  // submenu-arrow column
const int kAccelGap = 24;
const int kBarPad = 8;  // left and right of a menu-bar title

// The item is a private copy, so painting and hit tests need no menu lock. Its rectangle stays
// fixed until the level is laid out again.
struct CLevelItem {
  CMenuItem item;
  RECT rc{};  // client coordinates of the popup
};

// One open popup. Items are copied from the menu once, when the level opens, so later changes to
// the menu do not show until it is opened again. selected is an index into items, or -1 for none.
struct CLevel {
  HMENU menu = nullptr;
  bool sysMenu = false;
  HWND hwnd = nullptr;
  std::vector<CLevelItem> items;
  int selected = -1;
  int accelX = 0;  // where the accelerator column starts
};

// The state of one tracking session. levels[0] is the root popup, and each further entry is a
// submenu of the entry before it. The loop ends when done is set. After that, switchTo >= 0 means
// that another bar title should be opened, and a nonzero chosen is the command that was picked.
struct CTracker {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<CLevel> levels;
  bool done = false;
  UINT chosen = 0;
  bool chosenSys = false;
  POINT chosenPt{};
  // Menu bar tracking.
  HWND barWindow = nullptr;
  HMENU barMenu = nullptr;
  int barIndex = -1;
  int switchTo = -1;  // a bar title the mouse or the keys moved to: the loop opens it next
  bool switchByKey = false;  // then its first item is selected
  UINT pressUp = 0;   // the release of the press that cancelled the menu, eaten too
};

// Points at the CTracker on Track's stack, and is null when this thread shows no menu. The window
// procedure, the bar painting and EndMenu reach the session through it, so it must be cleared
// before that object goes away.
thread_local CTracker* t_tracker = nullptr;

// TPM_NONOTIFY silences the menu notifications and the final command message. Owner-draw requests
// are sent without this test, because those items have no size or picture without the owner.
bool Notifies(const CTracker& t) { return !(t.flags & TPM_NONOTIFY); }

// The owner's handlers may destroy the owner, so the window is checked again before each message.
// The call is synchronous: the handler runs in the middle of whatever the caller is doing.
void Notify(const CTracker& t, UINT msg, WPARAM w, LPARAM l) {
  if (Notifies(t) && IsWindow(t.owner)) SendMessageW(t.owner, msg, w, l);
}

// Greyed items count as selectable, so the highlight can rest on them. Running an item or opening
// its submenu is guarded separately by Enabled.
bool Selectable(const CMenuItem& it) { return !(it.fType & MFT_SEPARATOR); }
bool Enabled(const CMenuItem& it) { return !(it.fState & (MF_GRAYED | MF_DISABLED)); }

// Splits an item's text at its first tab. "Copy\tCtrl+C" gives "Copy" with accel false and
// "Ctrl+C" with accel true. Without a tab the whole text is the label and the accelerator is
// empty.
UString TextPart(const UString& s, bool accel) {
  size_t tab = s.find(u'\t');
  if (tab == UString::npos) return accel ? UString() : s;
  return accel ? s.substr(tab + 1) : s.substr(0, tab);
}

// A null handle or one that GetObjectW rejects gives 0 by 0, which DrawBitmap takes as nothing to
// draw. The height is made positive, since a bitmap's sign only tells its row order.
SIZE BitmapSize(HBITMAP bmp) {
  BITMAP bm{};
  if (!bmp || !GetObjectW(bmp, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

void DrawBitmap(HDC dc, HBITMAP bmp, int x, int y) {
  SIZE s = BitmapSize(bmp);
  if (!s.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  // The bitmap belongs to the menu's creator, so it is only deselected here, before the memory DC
  // is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ---- layout ----

void Layout(CTracker& t, CLevel& lv) {
  lv.items.clear();
  std::vector<CMenuItem> items;
  MenuSnapshot(lv.menu, &items, &lv.sysMenu);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  int textW = 0, accelW = 0, ownerW = 0;
  int y = kMargin;
  for (CMenuItem& it : items) {
    CLevelItem li;
    int h = kItemHeight;
    // Tested before the separator type, so an owner-drawn separator gets its height from the owner
    // too.
    if (it.fType & MFT_OWNERDRAW) {
      // The height is preset to a text row and the width to 0, so an owner that leaves the
      // structure alone still gets a usable row.
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.wID, 0, static_cast<UINT>(kItemHeight), it.dwItemData};
      if (IsWindow(t.owner)) SendMessageW(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      h = static_cast<int>(mis.itemHeight);
      ownerW = std::max(ownerW, static_cast<int>(mis.itemWidth));
    } else if (it.fType & MFT_SEPARATOR) {
      h = kSepHeight;
    } else if (it.fType & MFT_BITMAP) {
      SIZE s = BitmapSize(it.hbmpItem);
      h = std::max<int>(s.cy + 2, kItemHeight);
      textW = std::max<int>(textW, s.cx);
    } else {
      textW = std::max<int>(textW, MenuTextSize(dc, TextPart(it.text, false)).cx);
      UString accel = TextPart(it.text, true);
      if (!accel.empty()) accelW = std::max<int>(accelW, MenuTextSize(dc, accel).cx);
    }
    li.rc = RECT{0, y, 0, y + h};
    y += h;
    // The text is moved out of the copy, so this has to come after the last use of it.
    li.item = std::move(it);
    lv.items.push_back(std::move(li));
  }
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  // With a label width of 100 and an accelerator width of 40, the row is 28 + 100 + 24 + 40 + 22 =
  // 214 wide and accelX is 152. That leaves 214 - 22 - 152 = 40 for the accelerator, just what it
  // needs.
  int width = kCheckWidth + textW + (accelW ? kAccelGap + accelW : 0) + kArrowWidth;
  // An owner's width stands for the whole row, so the check and arrow columns are not added to it.
  width = std::max(width, ownerW);
  lv.accelX = kCheckWidth + textW + kAccelGap;
  for (auto& li : lv.items) {
    li.rc.left = kMargin;
    li.rc.right = kMargin + width;
  }
}

// Turns the laid-out rows into an outer window size. Three text rows end at 2 + 66 = 68, so the
// height is 4 + (68 - 2) + 2 = 72. An empty level is just margins and border.
SIZE LevelWindowSize(const CLevel& lv) {
  int w = kMargin * 2 + (lv.items.empty() ? 0 : lv.items[0].rc.right - lv.items[0].rc.left);
  int h = kMargin * 2 + (lv.items.empty() ? 0 : lv.items.back().rc.bottom - kMargin);
  return SIZE{w + 2, h + 2};  // the 1-pixel border on each side
}

RECT MonitorOf(POINT pt) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // The nearest monitor is used, so a point that lies off every screen still gives a usable
  // rectangle.
  GetMonitorInfoW(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

// The popup's position for TrackPopupMenu's point and alignment, kept on the monitor.
POINT PlaceRoot(int x, int y, SIZE s, UINT flags) {
  RECT mon = MonitorOf(POINT{x, y});
  int left = (flags & TPM_RIGHTALIGN) ? x - s.cx : (flags & TPM_CENTERALIGN) ? x - s.cx / 2 : x;
  int top = (flags & TPM_BOTTOMALIGN) ? y - s.cy : (flags & TPM_VCENTERALIGN) ? y - s.cy / 2 : y;
  // A left-aligned menu that would cross the right edge flips to the other side of the point. On a
  // monitor ending at 1920, a 200-wide menu at x = 1900 opens at 1700. Right-aligned and centred
  // menus are pushed back to the edge instead.
  if (left + s.cx > mon.right) left = (flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN)) ? mon.right - s.cx : x - s.cx;
  if (top + s.cy > mon.bottom) top = (flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) ? mon.bottom - s.cy : y - s.cy;
  // The outer max wins, so a popup bigger than the monitor keeps its left and top edges visible
  // and runs off the far side.
  left = std::max<int>(mon.left, std::min<int>(left, mon.right - s.cx));
  top = std::max<int>(mon.top, std::min<int>(top, mon.bottom - s.cy));
  return POINT{left, top};
}

// ---- drawing ----

void DrawItem(const CTracker& t, const CLevel& lv, int index, HDC dc) {
  const CLevelItem& li = lv.items[static_cast<size_t>(index)];
  const CMenuItem& it = li.item;
  bool sel = index == lv.selected;
  RECT r = li.rc;
  if (it.fType & MFT_OWNERDRAW) {
    UINT state = (sel ? ODS_SELECTED : 0) | ((it.fState & MF_GRAYED) ? ODS_GRAYED : 0) |
                 ((it.fState & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.fState & MF_CHECKED) ? ODS_CHECKED : 0) |
                 ((it.fState & MFS_DEFAULT) ? ODS_DEFAULT : 0);
    // For menus the hwndItem member carries the menu handle, hence the cast.
    DRAWITEMSTRUCT dis{ODT_MENU, 0, it.wID, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(lv.menu), dc, r,
                       it.dwItemData};
    if (IsWindow(t.owner)) SendMessageW(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    // The owner draws the whole row, so no check mark, text or submenu arrow is added here.
    return;
  }
  if (it.fType & MFT_SEPARATOR) {
    // Two one-pixel lines, dark above light, give an etched look. A separator from 24 to 33 has
    // them at y = 28 and y = 29.
    int y = (r.top + r.bottom) / 2;
    RECT line{r.left + kCheckWidth - 4, y, r.right - 2, y + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DSHADOW));
    OffsetRect(&line, 0, 1);
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DHIGHLIGHT));
    return;
  }
  COLORREF text = GetSysColor(COLOR_MENUTEXT);
  if (sel) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // Comes after the selection colour on purpose: a disabled item under the highlight keeps its
  // grey text on the highlighted background.
  if (!Enabled(it)) text = GetSysColor(COLOR_GRAYTEXT);
  int cy = (r.top + r.bottom) / 2;
  // An item may have a bitmap for its unchecked state as well, so a mark can appear without
  // MF_CHECKED. The built-in tick or dot is used only for a checked item without its own bitmap.
  HBITMAP mark = (it.fState & MF_CHECKED) ? it.hbmpChecked : it.hbmpUnchecked;
  if (mark) {
    SIZE s = BitmapSize(mark);
    DrawBitmap(dc, mark, r.left + (kCheckWidth - s.cx) / 2, cy - s.cy / 2);
  } else if (it.fState & MF_CHECKED) {
    HBRUSH br = CreateSolidBrush(text);
    HPEN pen = CreatePen(PS_SOLID, 1, text);
    HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
    int cx = r.left + kCheckWidth / 2;
    if (it.fType & MFT_RADIOCHECK) {
      // Ellipse leaves out the right and bottom edges, so -3 to +4 gives a 7-pixel dot centred on
      // cx, cy.
      Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
    } else {
      for (int d = 0; d < 2; ++d) {  // a two-pixel tick
        MoveToEx(dc, cx - 4, cy - 1 + d, nullptr);
        LineTo(dc, cx - 1, cy + 2 + d);
        LineTo(dc, cx + 5, cy - 4 + d);
      }
    }
    // The old brush and pen go back first, because a GDI object must not be deleted while it is
    // selected in a DC.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(br);
    DeleteObject(pen);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  if (it.fType & MFT_BITMAP) {
    DrawBitmap(dc, it.hbmpItem, r.left + kCheckWidth, r.top + 1);
  } else {
    RECT tr{r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom};
    MenuDrawText(dc, TextPart(it.text, false), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    UString accel = TextPart(it.text, true);
    if (!accel.empty()) {
      RECT ar{r.left + lv.accelX, r.top, r.right - kArrowWidth, r.bottom};
      MenuDrawText(dc, accel, ar, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  if (it.hSubMenu) {
    HBRUSH br = CreateSolidBrush(text);
    HPEN pen = CreatePen(PS_SOLID, 1, text);
    HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
    int ax = r.right - kArrowWidth / 2 - 2;
    POINT tri[3] = {{ax, cy - 4}, {ax + 4, cy}, {ax, cy + 4}};
    Polygon(dc, tri, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(br);
    DeleteObject(pen);
  }
}

// Fills the whole client area itself, since WM_ERASEBKGND does nothing for these windows. The rows
// come from the level that owns the window; if the session has no such level, only the background
// appears.
void PaintLevel(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  if (CTracker* t = t_tracker) {
    for (const CLevel& lv : t->levels) {
      if (lv.hwnd != hwnd) continue;
      HGDIOBJ old = SelectObject(dc, MenuFont());
      for (size_t i = 0; i < lv.items.size(); ++i) DrawItem(*t, lv, static_cast<int>(i), dc);
      SelectObject(dc, old);
    }
  }
  EndPaint(hwnd, &ps);
}

// ---- menu bar geometry ----

struct CBarItem {
  RECT rc;  // window coordinates
  CMenuItem item;
};

// Works out the bar's strip and, when out is given, one rectangle per menu item. It fails for
// child windows, windows without a menu and windows whose parent is not the desktop. Rectangles
// are relative to the window's corner, not its client area, because the bar lies in the frame.
bool BarLayout(HWND hwnd, std::vector<CBarItem>* out, RECT* bar, HMENU* menu) {
  HMENU m;
  RECT win;
  RECT in;
  {
    // The window's fields are copied out in this block, so the user lock is released before the
    // menu lock is taken and any text is measured.
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->menu || w->IsChild() || !w->parent || !w->parent->IsDesktop()) return false;
    m = w->menu;
    win = RECT{0, 0, w->window.right - w->window.left, w->window.bottom - w->window.top};
    in = UserFrameInsets(w->style, w->exStyle);
  }
  std::vector<CMenuItem> items;
  if (!MenuSnapshot(m, &items, nullptr)) return false;
  *bar = RECT{in.left, in.top, win.right - in.right, in.top + GetSystemMetrics(SM_CYMENU)};
  if (menu) *menu = m;
  if (!out) return true;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = bar->left;
  for (CMenuItem& it : items) {
    // A separator gets no width but keeps its entry, so that an index in this list is also the
    // item's position in the menu.
    int w = (it.fType & MFT_SEPARATOR) ? 0 : MenuTextSize(dc, it.text).cx + 2 * kBarPad;
    out->push_back(CBarItem{RECT{x, bar->top, x + w, bar->bottom}, std::move(it)});
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

// Returns the position of the title under a screen point, or -1. Callers that also need the
// rectangles pass a list to be filled.
int BarItemAt(HWND hwnd, POINT screenPt, std::vector<CBarItem>* items) {
  RECT bar;
  std::vector<CBarItem> local;
  if (!items) items = &local;
  if (!BarLayout(hwnd, items, &bar, nullptr)) return -1;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT p{screenPt.x - wr.left, screenPt.y - wr.top};
  for (size_t i = 0; i < items->size(); ++i)
    if (PtInRect(&(*items)[i].rc, p) && Selectable((*items)[i].item)) return static_cast<int>(i);
  return -1;
}

// ---- tracking ----

int LevelAt(const CTracker& t, POINT pt) {
  // Searches from the deepest level up, because a submenu overlaps the edge of its parent and lies
  // on top of it.
  for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i) {
    RECT r;
    if (t.levels[static_cast<size_t>(i)].hwnd && GetWindowRect(t.levels[static_cast<size_t>(i)].hwnd, &r) &&
        PtInRect(&r, pt))
      return i;
  }
  return -1;
}

int ItemAt(const CLevel& lv, POINT screenPt) {
  POINT p = screenPt;
  ScreenToClient(lv.hwnd, &p);
  for (size_t i = 0; i < lv.items.size(); ++i)
    if (PtInRect(&lv.items[i].rc, p)) return static_cast<int>(i);
  return -1;
}

// Closes popups from the deepest one down until keep are left; keep = 0 closes the whole menu.
// References to the closed levels are invalid afterwards, while those to the kept ones stay good.
void CloseLevelsAbove(CTracker& t, size_t keep) {
  while (t.levels.size() > keep) {
    CLevel lv = std::move(t.levels.back());
    // The level leaves the list before its window is destroyed. A capture change caused by the
    // destruction then finds no level for that window and does not cancel the session.
    t.levels.pop_back();
    if (lv.hwnd) DestroyWindow(lv.hwnd);
    Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.menu), MAKELPARAM(0, lv.sysMenu ? MF_SYSMENU : 0));
  }
  // The root popup must hold the capture for as long as the menu is open, otherwise presses
  // outside it would go unseen.
  if (!t.levels.empty() && t.levels[0].hwnd && GetCapture() != t.levels[0].hwnd) SetCapture(t.levels[0].hwnd);
}

// Moves the highlight of one level and tells the owner. Selecting the current item again does
// nothing, so mouse moves within a row send no repeated WM_MENUSELECT. Clearing with -1 repaints
// without a message.
void Select(CTracker& t, size_t level, int index, bool mouse) {
  CLevel& lv = t.levels[level];
  if (lv.selected == index) return;
  lv.selected = index;
  if (lv.hwnd) InvalidateRect(lv.hwnd, nullptr, TRUE);
  if (index < 0) return;
  const CMenuItem& it = lv.items[static_cast<size_t>(index)].item;
  UINT f = (it.fType & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) | (it.fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
           (it.hSubMenu ? MF_POPUP : 0) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0) | (lv.sysMenu ? MF_SYSMENU : 0);
  // Items with a submenu are reported by position and the others by command ID, as WM_MENUSELECT
  // defines it.
  UINT idOrPos = it.hSubMenu ? static_cast<UINT>(index) : it.wID;
  Notify(t, WM_MENUSELECT, MAKEWPARAM(idOrPos, f), reinterpret_cast<LPARAM>(lv.menu));
}

bool OpenLevel(CTracker& t, HMENU menu, POINT at, int fromIndex, bool root, int parentLeft);

// Opens the submenu of the level's selected item, if it has one and is enabled. A submenu that is
// already open is left alone, so repeated mouse moves do not rebuild it.
void OpenSubmenu(CTracker& t, size_t level, bool selectFirst) {
  CLevel& lv = t.levels[level];
  if (lv.selected < 0) return;
  const CLevelItem& li = lv.items[static_cast<size_t>(lv.selected)];
  if (!li.item.hSubMenu || !Enabled(li.item)) return;
  if (t.levels.size() > level + 1 && t.levels[level + 1].menu == li.item.hSubMenu) return;  // already open
  CloseLevelsAbove(t, level + 1);
  RECT pr;
  GetWindowRect(t.levels[level].hwnd, &pr);
  POINT itemTop{0, li.rc.top};
  ClientToScreen(t.levels[level].hwnd, &itemTop);
  int from = t.levels[level].selected;
  // Copied before OpenLevel, which adds to t.levels and may move its storage. The references lv
  // and li must not be used after that call; the child is looked up again below.
  HMENU sub = li.item.hSubMenu;
  // The submenu overlaps its parent by 3 pixels. It starts one margin and one border pixel above
  // the parent's row, so its first item lines up with that row.
  if (!OpenLevel(t, sub, POINT{pr.right - 3, itemTop.y - kMargin - 1}, from, false, pr.left)) return;
  if (selectFirst) {
    CLevel& child = t.levels.back();
    for (size_t i = 0; i < child.items.size(); ++i)
      if (Selectable(child.items[i].item)) {
        Select(t, t.levels.size() - 1, static_cast<int>(i), false);
        break;
      }
  }
}

// Opens a popup level: notifies, lays it out and shows its window. A submenu goes to the left of
// its parent (parentLeft) when there is no room on the right.
bool OpenLevel(CTracker& t, HMENU menu, POINT at, int fromIndex, bool root, int parentLeft) {
  bool sys = false;
  {
    std::vector<CMenuItem> dummy;
    MenuSnapshot(menu, &dummy, &sys);
  }
  // Sent before the layout, so that the owner can fill in or update the items first. The handler
  // might also destroy the menu, so the handle is tested right after.
  Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(root ? 0 : fromIndex, sys ? TRUE : FALSE));
  if (!IsMenu(menu)) return false;
  CLevel lv;
  lv.menu = menu;
  Layout(t, lv);
  if (lv.items.empty()) {
    Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, sys ? MF_SYSMENU : 0));
    return false;
  }
  SIZE s = LevelWindowSize(lv);
  POINT pos;
  if (root) {
    pos = PlaceRoot(at.x, at.y, s, t.flags);
  } else {
    RECT mon = MonitorOf(at);
    pos = at;
    // Keeps the same 3-pixel overlap on the parent's left side.
    if (pos.x + s.cx > mon.right) pos.x = parentLeft - s.cx + 3;
    pos.x = std::max<int>(mon.left, std::min<int>(pos.x, mon.right - s.cx));
    pos.y = std::max<int>(mon.top, std::min<int>(pos.y, mon.bottom - s.cy));
  }
  lv.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClass, u"", WS_POPUP | WS_BORDER,
                            pos.x, pos.y, s.cx, s.cy, t.owner, nullptr, nullptr, nullptr);
  if (!lv.hwnd) return false;
  // The level must be in the list before its window is shown and painted, because PaintLevel finds
  // the items through the list.
  t.levels.push_back(std::move(lv));
  HWND hwnd = t.levels.back().hwnd;
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Only the root takes the capture. Mouse input over the submenus arrives through it too, and
  // OnMouse finds the right level from the screen position.
  if (root) SetCapture(hwnd);
  UpdateWindow(hwnd);
  return true;
}

// Records the choice and ends the loop; Track delivers it once the popups are closed. An item
// whose ID is 0 ends the menu but counts as no choice.
void Choose(CTracker& t, const CLevel& lv, const CMenuItem& it, POINT pt) {
  t.done = true;
  t.chosen = it.wID;
  t.chosenSys = lv.sysMenu;
  t.chosenPt = pt;
}

void Cancel(CTracker& t) { t.done = true; }

// Handles a mouse message at a screen point, whichever window it came to. Moves and presses both
// select and open submenus, while a command runs on the release. One can therefore press a bar
// title, drag to an item and let go.
void OnMouse(CTracker& t, UINT msg, POINT pt) {
  int level = LevelAt(t, pt);
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
              msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
  // The right button picks items only when the caller asked for it with TPM_RIGHTBUTTON.
  bool up = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
  if (level < 0) {
    if (t.barWindow) {
      int bar = BarItemAt(t.barWindow, pt, nullptr);
      if (bar >= 0) {
        if (down && bar == t.barIndex) Cancel(t);  // a second press on the open title closes it
        else if (bar != t.barIndex && (msg == WM_MOUSEMOVE || down)) {
          t.switchTo = bar;
          t.done = true;
        }
        return;
      }
    }
    if (down) {
      Cancel(t);
      t.pressUp = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK   ? WM_LBUTTONUP
                  : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ? WM_RBUTTONUP
                                                                     : WM_MBUTTONUP;
    }
    return;
  }
  CLevel& lv = t.levels[static_cast<size_t>(level)];
  int index = ItemAt(lv, pt);
  if (msg == WM_MOUSEMOVE || down) {
    if (index >= 0 && !Selectable(lv.items[static_cast<size_t>(index)].item)) index = -1;
    bool childOpen = t.levels.size() > static_cast<size_t>(level) + 1;
    if (index < 0) {
      // While a submenu is open its parent item stays highlighted, even if the mouse crosses a
      // separator or the margin.
      if (!childOpen) Select(t, static_cast<size_t>(level), -1, true);
      return;
    }
    if (childOpen && t.levels[static_cast<size_t>(level) + 1].menu != lv.items[static_cast<size_t>(index)].item.hSubMenu)
      CloseLevelsAbove(t, static_cast<size_t>(level) + 1);
    Select(t, static_cast<size_t>(level), index, true);
    OpenSubmenu(t, static_cast<size_t>(level), false);
    return;
  }
  if (up && index >= 0) {
    const CMenuItem& it = lv.items[static_cast<size_t>(index)].item;
    if (Selectable(it) && Enabled(it) && !it.hSubMenu) Choose(t, lv, it, pt);
  }
}

// Left or right from a menu bar's popup: ends this loop to open the next bar item (dir +1) or the
// one before (-1) that has a popup and can be selected, going round the bar.
void SwitchBarMenu(CTracker& t, int dir) {
  std::vector<CBarItem> bar;
  RECT r;
  BarLayout(t.barWindow, &bar, &r, nullptr);
  for (size_t k = 1; k <= bar.size(); ++k) {
    // Adding bar.size() - k steps backwards without going below zero. With three titles and the
    // first one open, dir -1 gives (0 + 3 - 1) % 3 = 2, the last title. The final k comes back to
    // the open title, which means there is no other to switch to.
    size_t i = (static_cast<size_t>(t.barIndex) + (dir > 0 ? k : bar.size() - k)) % bar.size();
    if (bar[i].item.hSubMenu && Selectable(bar[i].item)) {
      if (static_cast<int>(i) != t.barIndex) {
        t.switchTo = static_cast<int>(i);
        t.switchByKey = true;
        t.done = true;
      }
      break;
    }
  }
}

// Keys act on the deepest open level. Navigation keys are handled first; letters and digits are
// then matched against the items' mnemonics.
void OnKey(CTracker& t, UINT vk) {
  if (t.levels.empty()) return;
  size_t level = t.levels.size() - 1;
  CLevel& lv = t.levels[level];
  int n = static_cast<int>(lv.items.size());
  auto step = [&](int dir) {
    int i = lv.selected;
    for (int k = 0; k < n; ++k) {
      // Wraps at both ends, and with no selection starts at the first or last item. With five
      // items, going up from 0 gives (0 - 1 + 5) % 5 = 4. Separators are stepped over, and n tries
      // are enough to visit every item once.
      i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
      if (Selectable(lv.items[static_cast<size_t>(i)].item)) {
        Select(t, level, i, false);
        return;
      }
    }
  };
  switch (vk) {
    case VK_DOWN: step(1); return;
    case VK_UP: step(-1); return;
    // Clearing the selection makes the step start from the end of the list. It also makes Select
    // report the item even if it was already highlighted.
    case VK_HOME: lv.selected = -1; step(1); return;
    case VK_END: lv.selected = -1; step(-1); return;
    case VK_RIGHT:
      if (lv.selected >= 0 && lv.items[static_cast<size_t>(lv.selected)].item.hSubMenu) {
        OpenSubmenu(t, level, true);
      } else if (t.barWindow) {
        SwitchBarMenu(t, 1);
      }
      return;
    case VK_LEFT:
      if (level > 0) {
        CloseLevelsAbove(t, level);
      } else if (t.barWindow) {
        SwitchBarMenu(t, -1);
      }
      return;
    case VK_ESCAPE:
      if (level > 0)
        CloseLevelsAbove(t, level);
      else
        Cancel(t);
      return;
    case VK_MENU:
    case VK_F10: Cancel(t); return;
    case VK_RETURN:
    case VK_SPACE: {
      if (lv.selected < 0) return;
      const CMenuItem& it = lv.items[static_cast<size_t>(lv.selected)].item;
      if (it.hSubMenu)
        OpenSubmenu(t, level, true);
      else if (Enabled(it))
        Choose(t, lv, it, POINT{0, 0});
      return;
    }
  }
  WCHAR ch = 0;
  // The virtual-key codes of letters and digits equal their upper-case characters, so no
  // translated WM_CHAR is needed.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) ch = static_cast<WCHAR>(vk);
  if (!ch) return;
  std::vector<int> matches;
  for (int i = 0; i < n; ++i)
    if (Selectable(lv.items[static_cast<size_t>(i)].item) && CtlMnemonic(lv.items[static_cast<size_t>(i)].item.text) == ch)
      matches.push_back(i);
  // No item has this letter, so the owner is asked. Its answer holds an action in the high word
  // and an item position in the low word; the position is checked before it is used.
  if (matches.empty()) {
    if (!Notifies(t) || !IsWindow(t.owner)) return;
    LRESULT r = SendMessageW(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP | (lv.sysMenu ? MF_SYSMENU : 0)),
                             reinterpret_cast<LPARAM>(lv.menu));
    int index = LOWORD(r);
    switch (HIWORD(r)) {
      case MNC_CLOSE: Cancel(t); return;
      case MNC_SELECT:
      case MNC_EXECUTE:
        if (index < n && Selectable(lv.items[static_cast<size_t>(index)].item)) {
          Select(t, level, index, false);
          if (HIWORD(r) == MNC_EXECUTE) OnKey(t, VK_RETURN);
        }
        return;
    }
    return;
  }
  if (matches.size() == 1) {
    Select(t, level, matches[0], false);
    // Goes through the Enter path, so a submenu opens, an enabled command runs and a disabled item
    // is only highlighted.
    OnKey(t, VK_RETURN);
    return;
  }
  // Several items share the letter: each press moves to the next of them.
  auto next = std::upper_bound(matches.begin(), matches.end(), lv.selected);
  Select(t, level, next == matches.end() ? matches[0] : *next, false);
}

bool IsOurWindow(const CTracker& t, HWND h) {
  for (const CLevel& lv : t.levels)
    if (lv.hwnd == h) return true;
  return false;
}

// The loop: runs until a choice, a cancel, EndMenu, a lost capture or WM_QUIT.
void RunLoop(CTracker& t) {
  MSG msg;
  while (!t.done) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // GetMessageW has taken WM_QUIT off the queue. It is posted again so that the application's
      // own loop sees it and ends too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      Cancel(t);
      break;
    }
    UINT m = msg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      OnKey(t, static_cast<UINT>(msg.wParam));
      continue;
    }
    // Swallowed, so that the focused window does not receive typing meant for the menu.
    if (m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR || m == WM_SYSCHAR || m == WM_DEADCHAR) continue;
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
      if (IsOurWindow(t, msg.hwnd)) {
        // The popup's window procedure turns the client position into a screen point and calls
        // OnMouse itself. Mouse messages for other windows go there directly and are never
        // dispatched to them.
        DispatchMessageW(&msg);
      } else {
        // The non-client mouse messages run in the same order as the client ones, so a fixed
        // offset converts them: WM_NCLBUTTONDOWN becomes WM_LBUTTONDOWN.
        OnMouse(t, m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK ? m - WM_NCMOUSEMOVE + WM_MOUSEMOVE : m, msg.pt);
      }
      continue;
    }
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CTracker* t = t_tracker;
  switch (msg) {
    case WM_PAINT: PaintLevel(hwnd); return 0;
    // Claims the background is erased, which avoids a flash before PaintLevel fills it.
    case WM_ERASEBKGND: return 1;
    // A click in the popup must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CAPTURECHANGED:
      // Someone else took the mouse: the menu ends (unless the capture moved between our popups).
      if (t && !t->done && IsOurWindow(*t, hwnd) && !IsOurWindow(*t, reinterpret_cast<HWND>(lParam)) &&
          !t->levels.empty() && t->levels[0].hwnd == hwnd)
        Cancel(*t);
      return 0;
    case WM_CANCELMODE:
      if (t) Cancel(*t);
      return 0;
  }
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL) {
    if (t && IsOurWindow(*t, hwnd)) {
      // With the capture held, the position may be left of or above the popup, so the coordinates
      // are read as signed values.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      OnMouse(*t, msg, pt);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RedrawBar(HWND hwnd) {
  if (IsWindow(hwnd)) UserPaintMenuBar(hwnd);
}

// One tracking session; for the menu bar, switching titles reopens in the same session.
UINT Track(HMENU menu, UINT flags, int x, int y, HWND owner, HWND barWindow, int barIndex) {
  if (t_tracker) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return 0;
  }
  CTracker t;
  t.owner = owner;
  t.flags = flags;
  t.barWindow = barWindow;
  t.barIndex = barIndex;
  t_tracker = &t;
  Notify(t, WM_ENTERMENULOOP, barWindow ? FALSE : TRUE, 0);
  if (barWindow) {
    t.barMenu = GetMenu(barWindow);
    Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(t.barMenu), 0);
  } else {
    Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  for (;;) {
    // Read before the reset below, as it tells whether the arrow keys brought us to this title.
    bool selectFirst = t.switchByKey;
    t.done = false;
    t.switchTo = -1;
    t.switchByKey = false;
    RedrawBar(barWindow);
    if (OpenLevel(t, menu, POINT{x, y}, barIndex, true, x)) {
      if (selectFirst) OnKey(t, VK_HOME);
      RunLoop(t);
    }
    CloseLevelsAbove(t, 0);
    if (t.switchTo < 0 || !barWindow) break;
    // The mouse or the arrow keys moved to another title of the bar.
    std::vector<CBarItem> bar;
    RECT r;
    if (!BarLayout(barWindow, &bar, &r, nullptr) || static_cast<size_t>(t.switchTo) >= bar.size()) break;
    const CBarItem& b = bar[static_cast<size_t>(t.switchTo)];
    RECT wr;
    GetWindowRect(barWindow, &wr);
    // Updated before the next round, whose RedrawBar highlights the title found in the tracker.
    t.barIndex = barIndex = t.switchTo;
    t.chosen = 0;
    if (!b.item.hSubMenu) break;
    menu = b.item.hSubMenu;
    x = wr.left + b.rc.left;
    y = wr.top + b.rc.bottom;
  }
  if (GetCapture() && IsOurWindow(t, GetCapture())) ReleaseCapture();
  // Cleared before the bar is redrawn, so that no title is painted as open, and before the last
  // notifications, so that a handler can start another menu.
  t_tracker = nullptr;
  if (t.pressUp) {
    MSG up;
    PeekMessageW(&up, nullptr, t.pressUp, t.pressUp, PM_REMOVE);
  }
  RedrawBar(barWindow);
  Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  Notify(t, WM_EXITMENULOOP, barWindow ? FALSE : TRUE, 0);
  // The command is posted rather than sent, so the owner handles it after WM_EXITMENULOOP. With
  // TPM_RETURNCMD no message is posted and the ID is returned instead.
  if (t.chosen && !(flags & TPM_RETURNCMD) && Notifies(t) && IsWindow(owner)) {
    if (t.chosenSys)
      PostMessageW(owner, WM_SYSCOMMAND, t.chosen, MAKELPARAM(t.chosenPt.x, t.chosenPt.y));
    else
      PostMessageW(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  }
  // With TPM_RETURNCMD, 0 means that nothing was chosen. Otherwise the result is TRUE even when
  // the user cancelled.
  return (flags & TPM_RETURNCMD) ? t.chosen : TRUE;
}

}  // namespace

void UserRegisterUser32Module();

void UserRegisterMenuClass() {
  UserRegisterUser32Module();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DROPSHADOW;
  wc.lpfnWndProc = MenuWndProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is the form a window class accepts in place of a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
  wc.lpszClassName = kMenuClass;
  RegisterClassExW(&wc);
}

HFONT MenuFont() {
  // Created on first use and shared from then on, so callers deselect it but must not delete it.
  // The negative height asks for a character height of 12 rather than a cell height.
  static HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Segoe UI");
  return font;
}

SIZE MenuTextSize(HDC dc, const UString& text) {
  RECT r{0, 0, 0, 0};
  if (text.empty()) return SIZE{0, 0};
  // DT_CALCRECT only measures. The & prefix is processed as it is when drawing, so the widths
  // agree.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void MenuDrawText(HDC dc, const UString& text, RECT r, UINT format) {
  if (!text.empty()) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Repaints the bar straight from the current menu. The title of an open popup is found through
// this thread's tracker, so Track has to update that before calling here.
void UserPaintMenuBar(HWND hwnd) {
  std::vector<CBarItem> items;
  RECT bar;
  HMENU menu;
  if (!BarLayout(hwnd, &items, &bar, &menu)) return;
  int open = -1;
  if (CTracker* t = t_tracker)
    if (t->barWindow == hwnd) open = t->barIndex;
  bool active = GetActiveWindow() == hwnd;
  // A window DC is needed, because the bar lies outside the client area and its rectangles start
  // at the window's corner.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENUBAR));
  HGDIOBJ old = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    const CBarItem& b = items[i];
    if (!Selectable(b.item)) continue;
    bool hot = static_cast<int>(i) == open || (b.item.fState & MF_HILITE);
    if (hot) FillRect(dc, &b.rc, GetSysColorBrush(COLOR_HIGHLIGHT));
    // All titles of an inactive window are grey, as are disabled ones; this takes priority over
    // the highlight colour.
    SetTextColor(dc, GetSysColor(!Enabled(b.item) || !active ? COLOR_GRAYTEXT
                                 : hot                        ? COLOR_HIGHLIGHTTEXT
                                                              : COLOR_MENUTEXT));
    MenuDrawText(dc, b.item.text, b.rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

void UserMenuBarClick(HWND hwnd, POINT screenPt) {
  std::vector<CBarItem> items;
  int index = BarItemAt(hwnd, screenPt, &items);
  if (index < 0) return;
  const CBarItem& b = items[static_cast<size_t>(index)];
  if (!Enabled(b.item)) return;
  // A title without a popup acts as a plain command. The others open just below their title, with
  // the window as both owner and bar.
  if (!b.item.hSubMenu) {
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(b.item.wID, 0), 0);
    return;
  }
  RECT wr;
  GetWindowRect(hwnd, &wr);
  Track(b.item.hSubMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, wr.left + b.rc.left, wr.top + b.rc.bottom,
        hwnd, hwnd, index);
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // With no bar window, the left and right keys move only between submenu levels, and presses
  // outside the popups end the menu.
  return static_cast<BOOL>(Track(menu, flags, x, y, hwnd, nullptr, -1));
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

// Affects only a menu tracked by the calling thread, since the tracker is thread-local.
BOOL WINAPI EndMenu() {
  CTracker* t = t_tracker;
  if (!t) return FALSE;
  Cancel(*t);
  // The loop may be waiting in GetMessageW and tests done only between messages, so an empty
  // message wakes it.
  if (!t->levels.empty() && t->levels[0].hwnd) PostMessageW(t->levels[0].hwnd, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  // Only the state is read and written back, so the item's text, ID and submenu stay as they are,
  // as do its other state flags.
  mii.fMask = MIIM_STATE;
  if (!GetMenuItemInfoW(menu, item, (hilite & MF_BYPOSITION) != 0, &mii)) return FALSE;
  mii.fState = (mii.fState & ~MFS_HILITE) | (hilite & MF_HILITE);
  SetMenuItemInfoW(menu, item, (hilite & MF_BYPOSITION) != 0, &mii);
  // The bar needs repainting only when the changed menu is the one this window shows.
  if (GetMenu(hwnd) == menu) UserPaintMenuBar(hwnd);
  return TRUE;
}

// Gives the screen rectangle of the item at a position. Popups open on this thread are searched
// first, then the window's menu bar; a menu that is not on display gives FALSE.
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT out) {
  if (!out) return FALSE;
  if (CTracker* t = t_tracker) {
    for (const CLevel& lv : t->levels) {
      if (lv.menu != menu || item >= lv.items.size()) continue;
      *out = lv.items[item].rc;
      // The rectangle is converted to screen coordinates as two points, its top-left and
      // bottom-right corners.
      MapWindowPoints(lv.hwnd, nullptr, reinterpret_cast<POINT*>(out), 2);
      return TRUE;
    }
  }
  std::vector<CBarItem> bar;
  RECT r;
  HMENU m = nullptr;
  if (hwnd && BarLayout(hwnd, &bar, &r, &m) && m == menu && item < bar.size()) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    *out = bar[item].rc;
    OffsetRect(out, wr.left, wr.top);
    return TRUE;
  }
  return FALSE;
}
