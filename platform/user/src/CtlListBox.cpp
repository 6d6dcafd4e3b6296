// The "ListBox" control and the "ComboLBox" list of combo boxes: items with text and data,
// single, multiple and extended selection, owner draw, scrolling, mouse and keyboard selection.
#include <algorithm>
#include <new>

#include "ControlPrivate.h"
#include "CtlListBox.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

namespace {

// One row of the list. Lists that store strings fill text and leave data zero until
// LB_SETITEMDATA. Owner-draw lists without LBS_HASSTRINGS put the caller's value in data and leave
// text empty.
struct CLbItem {
  UString text;
  ULONG_PTR data = 0;
  bool selected = false;  // multiple-selection lists only
  int height = 0;         // LBS_OWNERDRAWVARIABLE only
};

// State of one list window, created in WM_NCCREATE and freed in WM_NCDESTROY. In sel, caret and
// anchor, -1 means none. Code that changes items must shift or clamp these three and top, because
// painting and selection index items with them.
struct CListBoxData {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // gets the notifications and colour messages
  HWND combo = nullptr;   // the owning combo box of a "ComboLBox"
  bool dropList = false;  // the popup list of a drop-down combo box
  // Copy taken at creation and adjusted there. The helpers test this copy, so a later change of
  // the window's style bits is not seen here.
  DWORD style = 0;
  UINT id = 0;
  // Where owner-draw messages go and what they say (a combo's list speaks for the combo).
  HWND drawTarget = nullptr;
  UINT drawType = ODT_LISTBOX;
  UINT drawId = 0;
  HWND drawItem = nullptr;

  std::vector<CLbItem> items;
  // Multi() lists ignore this field and use the selected flag of each item instead. IsSelected
  // hides the difference.
  int sel = -1;     // single-selection lists
  int caret = -1;   // the item with the focus rectangle
  // Stays fixed while shift-clicks, shift-arrows or drags move the other end, so a range can
  // shrink, grow or flip around it.
  int anchor = -1;  // start of shift-extended ranges
  // Index of the first visible item, kept between 0 and MaxTop. It counts items, not pixels,
  // unlike hPos.
  int top = 0;
  int itemHeight = 16;
  // Set by WM_SETFONT and not deleted here. While null, Paint uses the system font.
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;  // mouse selection with the capture
  bool dropped = false;   // drop list shown and holding the capture
  bool dragging = false;  // drop list: a button is held
  // Set while the frame or scroll bar of a drop list handles a press, so that the loss of capture
  // does not close the list.
  bool ncTracking = false;
  // Scrollable width in pixels. It comes only from LB_SETHORIZONTALEXTENT and is not measured from
  // the item texts.
  int hExtent = 0;
  int hPos = 0;
  // Characters typed so far for the search in OnChar, dropped after a pause of more than a second.
  UString prefix;
  DWORD prefixTime = 0;
  // While set, Redraw, RedrawItem and UpdateScroll do nothing but the state still changes.
  // WM_SETREDRAW catches up when drawing is turned on again.
  bool noRedraw = false;
  // Set around the SetWindowPos call in FitHeight, which sends WM_SIZE straight back to this
  // window.
  bool sizing = false;
};

CListBoxData* ListData(HWND hwnd) { return CtlData<CListBoxData>(hwnd); }

bool OwnerDraw(const CListBoxData* d) { return (d->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(const CListBoxData* d) { return (d->style & LBS_OWNERDRAWVARIABLE) != 0; }
// Lists without owner draw always store strings. Owner-draw lists do so only with LBS_HASSTRINGS,
// otherwise the lParam of add and find messages is a plain value.
bool HasStrings(const CListBoxData* d) { return !OwnerDraw(d) || (d->style & LBS_HASSTRINGS); }
// A combo box's list is single-selection whatever its style bits say, so sel is the field that
// counts there.
bool Multi(const CListBoxData* d) { return !d->combo && (d->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }
bool Extended(const CListBoxData* d) { return !d->combo && (d->style & LBS_EXTENDEDSEL); }
int Count(const CListBoxData* d) { return static_cast<int>(d->items.size()); }
bool Valid(const CListBoxData* d, int i) { return i >= 0 && i < Count(d); }

// An index outside the list falls back to the common height, which lets ItemRect answer for index
// 0 of an empty list.
int ItemHeight(const CListBoxData* d, int i) {
  if (Variable(d) && Valid(d, i)) return d->items[i].height;
  return d->itemHeight;
}

RECT Client(const CListBoxData* d) {
  RECT rc{};
  GetClientRect(d->hwnd, &rc);
  return rc;
}

// Items that fit wholly from the top index down (at least one).
int PageSize(const CListBoxData* d) {
  int h = Client(d).bottom;
  // Both max calls matter: the inner one avoids a division by zero, the outer one keeps a page at
  // one row when the client is lower than a row.
  if (!Variable(d)) return std::max(1, h / std::max(1, d->itemHeight));
  int n = 0, y = 0;
  for (int i = d->top; i < Count(d); ++i) {
    y += d->items[i].height;
    if (y > h) break;
    ++n;
  }
  return std::max(1, n);
}

// Largest top index that still fills the client. With 10 fixed rows of 16 in a client height of
// 50, 3 rows fit and the result is 7. The result is never negative, so callers can use it as the
// upper bound of a clamp.
int MaxTop(const CListBoxData* d) {
  int n = Count(d);
  if (n == 0) return 0;
  int h = Client(d).bottom;
  if (!Variable(d)) return std::max(0, n - std::max(1, h / std::max(1, d->itemHeight)));
  int y = 0, i = n - 1;
  // Adds heights from the last item upwards until one no longer fits. Heights 20, 30, 40 in a
  // client of 75: 40, then 70, then 100 is too much at index 0, so the top is 1.
  for (; i >= 0; --i) {
    y += d->items[i].height;
    if (y > h) break;
  }
  // If even the last item is taller than the client, i + 1 would be n, which is past the end. The
  // min keeps the last item as the top.
  return std::min(n - 1, i + 1);
}

// Item rectangle in client coordinates (whether visible or not).
RECT ItemRect(const CListBoxData* d, int i) {
  RECT c = Client(d);
  int y = 0;
  if (!Variable(d)) {
    // Rows above the top get negative positions: with a top of 5 and rows of 16, item 3 starts at
    // -32.
    y = (i - d->top) * d->itemHeight;
  } else if (i >= d->top) {
    for (int k = d->top; k < i; ++k) y += d->items[k].height;
  } else {
    for (int k = i; k < d->top; ++k) y -= d->items[k].height;
  }
  // Rows are at least as wide as the client, so the highlight reaches the right edge even when the
  // extent is smaller.
  int width = std::max<int>(c.right, d->hExtent);
  return RECT{-d->hPos, y, width - d->hPos, y + ItemHeight(d, i)};
}

// The item at a client y, or -1 past the last one.
int ItemFromY(const CListBoxData* d, int y) {
  // Needed because integer division rounds towards zero: without this test, a y of -5 would hit
  // the top item.
  if (y < 0) return -1;
  if (!Variable(d)) {
    // A top of 10, rows of 16 and a y of 40 give 10 + 2 = 12. Past the last item the index is not
    // valid and becomes -1.
    int i = d->top + y / std::max(1, d->itemHeight);
    return Valid(d, i) ? i : -1;
  }
  int top = 0;
  for (int i = d->top; i < Count(d); ++i) {
    top += d->items[i].height;
    if (y < top) return i;
  }
  return -1;
}

void Redraw(CListBoxData* d) {
  if (!d->noRedraw) InvalidateRect(d->hwnd, nullptr, TRUE);
}

// Accepts -1 and stale indexes and ignores them, so callers can pass the old selection or caret
// without testing it first.
void RedrawItem(CListBoxData* d, int i) {
  if (d->noRedraw || !Valid(d, i)) return;
  RECT r = ItemRect(d, i);
  InvalidateRect(d->hwnd, &r, TRUE);
}

void UpdateScroll(CListBoxData* d) {
  if (d->noRedraw) return;
  if (d->style & WS_VSCROLL) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((d->style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    // The highest position a scroll bar reaches is nMax - nPage + 1. For 10 items and a page of 3
    // that is 9 - 3 + 1 = 7, which agrees with MaxTop for fixed heights.
    si.nMax = std::max(0, Count(d) - 1);
    // Range 0 to 0 with a page of 1 leaves an empty list nothing to scroll.
    si.nPage = Count(d) == 0 ? 1 : static_cast<UINT>(PageSize(d));
    si.nPos = d->top;
    SetScrollInfo(d->hwnd, SB_VERT, &si, TRUE);
  }
  if (d->style & WS_HSCROLL) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((d->style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    si.nMax = std::max(0, d->hExtent - 1);
    si.nPage = static_cast<UINT>(std::max<LONG>(1, Client(d).right));
    si.nPos = d->hPos;
    SetScrollInfo(d->hwnd, SB_HORZ, &si, TRUE);
  }
}

// Callers may pass any index, such as top - 1 at the start or Count at the end, since the clamp
// brings it into range. An unchanged top returns before any repaint.
void SetTop(CListBoxData* d, int top) {
  top = std::clamp(top, 0, MaxTop(d));
  if (top == d->top) return;
  d->top = top;
  Redraw(d);
  UpdateScroll(d);
}

// The pixel counterpart of SetTop. An extent narrower than the client gives an upper bound of 0,
// so the view cannot be scrolled sideways.
void SetHPos(CListBoxData* d, int pos) {
  pos = std::clamp(pos, 0, std::max(0, d->hExtent - static_cast<int>(Client(d).right)));
  if (pos == d->hPos) return;
  d->hPos = pos;
  Redraw(d);
  UpdateScroll(d);
}

// Scrolls as little as possible: an item above the view becomes the top row, one below it becomes
// the last row that fits whole, and one already in full view moves nothing.
void EnsureVisible(CListBoxData* d, int i) {
  if (!Valid(d, i)) return;
  if (i < d->top) {
    SetTop(d, i);
    return;
  }
  int h = Client(d).bottom;
  RECT r = ItemRect(d, i);
  // An item that is already the top but taller than the client cannot be shown any better, so it
  // stays.
  if (r.bottom <= h || i == d->top) return;
  if (!Variable(d)) {
    // Item 12 with a page of 5 gives a top of 8, so rows 8 to 12 are shown.
    SetTop(d, i - PageSize(d) + 1);
    return;
  }
  // With variable heights, walks up from the item adding heights until the client is full. The
  // item after the one that overflowed becomes the top. The min covers an item that alone is
  // taller than the client, where t + 1 would be i + 1.
  int y = 0, t = i;
  for (; t >= 0; --t) {
    y += d->items[t].height;
    if (y > h) break;
  }
  SetTop(d, std::min(i, t + 1));
}

// Moves the focus rectangle without touching the selection. Both the old and the new row are
// repainted, and -1 takes the caret away.
void SetCaret(CListBoxData* d, int i, bool scroll) {
  if (d->caret != i) {
    RedrawItem(d, d->caret);
    d->caret = i;
    RedrawItem(d, i);
  }
  if (scroll) EnsureVisible(d, i);
}

// The result says whether anything changed, and mouse and keyboard code sends LBN_SELCHANGE only
// then. An index of -1 clears the selection. The caller must have checked the upper bound.
bool SelectSingle(CListBoxData* d, int i) {
  if (d->sel == i) return false;
  RedrawItem(d, d->sel);
  d->sel = i;
  RedrawItem(d, i);
  return true;
}

bool SetItemSel(CListBoxData* d, int i, bool on) {
  if (!Valid(d, i) || d->items[i].selected == on) return false;
  d->items[i].selected = on;
  RedrawItem(d, i);
  return true;
}

// The ends may come in either order and may lie outside the list, since the loop is clipped to
// valid items. The |= operator does not short-circuit, so every item is still set after the first
// change.
bool SelectRange(CListBoxData* d, int first, int last, bool on) {
  if (first > last) std::swap(first, last);
  bool changed = false;
  for (int i = std::max(0, first); i <= std::min(last, Count(d) - 1); ++i) changed |= SetItemSel(d, i, on);
  return changed;
}

// Selects exactly the items from a to b.
bool SelectOnly(CListBoxData* d, int a, int b) {
  // Visits the whole list and not just the range, because items outside it must be cleared.
  // SetItemSel repaints only rows whose state differs, so extending a range by one row does not
  // flash the others.
  if (a > b) std::swap(a, b);
  bool changed = false;
  for (int i = 0; i < Count(d); ++i) changed |= SetItemSel(d, i, i >= a && i <= b);
  return changed;
}

// The index must be valid for multiple-selection lists, which read the item directly.
bool IsSelected(const CListBoxData* d, int i) { return Multi(d) ? d->items[i].selected : d->sel == i; }

void Notify(CListBoxData* d, int code) {
  bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
  // A combo box gets every code, with no test of LBS_NOTIFY, under the fixed id CB_LIST_CONTROL_ID
  // instead of the list's own id.
  if (d->combo) {
    SendMessageW(d->combo, WM_COMMAND, MAKEWPARAM(CB_LIST_CONTROL_ID, code), reinterpret_cast<LPARAM>(d->hwnd));
    return;
  }
  // Focus changes and memory errors are reported even without LBS_NOTIFY. Selection changes and
  // double clicks need the style.
  if (!always && !(d->style & LBS_NOTIFY)) return;
  if (d->parent)
    SendMessageW(d->parent, WM_COMMAND, MAKEWPARAM(d->id, code), reinterpret_cast<LPARAM>(d->hwnd));
}

ULONG_PTR DrawData(const CListBoxData* d, int i) { return d->items[i].data; }

void SendDeleteItem(CListBoxData* d, int i) {
  // Plain string lists report a deleted item only if it carries data the owner may have to free.
  // Owner-draw lists report each one. The index must be valid, so the message has to go out before
  // the item is erased.
  if (!d->drawTarget || (!OwnerDraw(d) && d->items[i].data == 0)) return;
  DELETEITEMSTRUCT di{};
  di.CtlType = d->drawType;
  di.CtlID = d->drawId;
  di.itemID = static_cast<UINT>(i);
  di.hwndItem = d->drawItem;
  di.itemData = d->items[i].data;
  SendMessageW(d->drawTarget, WM_DELETEITEM, d->drawId, reinterpret_cast<LPARAM>(&di));
}

// Negative means that the new item sorts before item b. String lists compare without case, others
// ask the owner with WM_COMPAREITEM.
int Compare(CListBoxData* d, const CLbItem& a, int b) {
  if (HasStrings(d)) return lstrcmpiW(a.text.c_str(), d->items[b].text.c_str());
  if (!d->drawTarget) return 1;  // no owner to ask: keep insertion order
  COMPAREITEMSTRUCT ci{};
  ci.CtlType = d->drawType;
  ci.CtlID = d->drawId;
  ci.hwndItem = d->drawItem;
  // The new item is not in the list yet and has no index, so the owner has to go by itemData1.
  ci.itemID1 = static_cast<UINT>(-1);
  ci.itemData1 = a.data;
  ci.itemID2 = static_cast<UINT>(b);
  ci.itemData2 = d->items[b].data;
  ci.dwLocaleId = 0;
  return static_cast<int>(SendMessageW(d->drawTarget, WM_COMPAREITEM, d->drawId, reinterpret_cast<LPARAM>(&ci)));
}

CLbItem MakeItem(CListBoxData* d, LPARAM lParam) {
  CLbItem item;
  if (HasStrings(d)) {
    LPCWSTR s = reinterpret_cast<LPCWSTR>(lParam);
    if (s) item.text = s;
  } else {
    item.data = static_cast<ULONG_PTR>(lParam);
  }
  return item;
}

// The index must lie between 0 and Count. Sorting is up to the caller. Returns the index, or
// LB_ERRSPACE if memory runs out, in which case the list and its indexes are unchanged.
int InsertItem(CListBoxData* d, int index, CLbItem item, LPARAM lParam) {
  if (Variable(d) && d->drawTarget) {
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = d->drawType;
    mi.CtlID = d->drawId;
    mi.itemID = static_cast<UINT>(index);
    mi.itemWidth = static_cast<UINT>(Client(d).right);
    // The common height is offered as the default, which holds if the owner leaves the field
    // alone.
    mi.itemHeight = static_cast<UINT>(d->itemHeight);
    mi.itemData = static_cast<ULONG_PTR>(lParam);
    SendMessageW(d->drawTarget, WM_MEASUREITEM, d->drawId, reinterpret_cast<LPARAM>(&mi));
    // At least 1, so that a row measured as zero still has an area to draw in and to click.
    item.height = static_cast<int>(std::max<UINT>(1, mi.itemHeight));
  }
  try {
    d->items.insert(d->items.begin() + index, std::move(item));
  } catch (const std::bad_alloc&) {
    Notify(d, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  // Items from the index on have moved down by one, so the stored indexes follow their items. With
  // a selection of 3, an insert at 3 makes it 4 and an insert at 4 leaves it. A value of -1 is
  // below any index and stays.
  if (d->sel >= index) ++d->sel;
  if (d->caret >= index) ++d->caret;
  if (d->anchor >= index) ++d->anchor;
  Redraw(d);
  UpdateScroll(d);
  return index;
}

int AddItem(CListBoxData* d, LPARAM lParam) {
  CLbItem item = MakeItem(d, lParam);
  int index = Count(d);
  // The binary search assumes that the items are already in order. Adding "b" to a, b, b, c: mid 2
  // is equal, so lo becomes 3; mid 3 is greater, so hi becomes 3 and the item goes in at 3, behind
  // its equals.
  if (d->style & LBS_SORT) {
    int lo = 0, hi = Count(d);
    while (lo < hi) {  // after any equal items
      int mid = (lo + hi) / 2;
      if (Compare(d, item, mid) < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    index = lo;
  }
  return InsertItem(d, index, std::move(item), lParam);
}

// Returns the number of items left, not the index.
int DeleteItem(CListBoxData* d, int i) {
  if (!Valid(d, i)) return LB_ERR;
  SendDeleteItem(d, i);
  if (!Valid(d, i)) return LB_ERR;  // the owner changed the list meanwhile
  d->items.erase(d->items.begin() + i);
  // Adjusts one stored index after the erase. Indexes behind the deleted item drop by one. If the
  // item itself was meant, the selection is lost, while caret and anchor pass to the item that
  // moved into its place, or to the new last one. Deleting item 4 of five moves a caret of 4 to 3,
  // and emptying the list gives -1.
  auto fix = [&](int& v, bool drop) {
    if (v == i) v = drop ? -1 : std::min(i, Count(d) - 1);
    else if (v > i) --v;
  };
  fix(d->sel, true);
  fix(d->caret, false);
  fix(d->anchor, false);
  // A shorter list can leave the old top beyond the last full page.
  d->top = std::clamp(d->top, 0, MaxTop(d));
  Redraw(d);
  UpdateScroll(d);
  return Count(d);
}

void ResetContent(CListBoxData* d) {
  // The owner is told about each item while all of them are still in the list, so each itemID
  // matches its position.
  for (int i = 0; i < Count(d); ++i) SendDeleteItem(d, i);
  d->items.clear();
  d->sel = d->caret = d->anchor = -1;
  d->top = 0;
  d->hPos = 0;
  Redraw(d);
  UpdateScroll(d);
}

// Cuts the text to the length of the prefix so that lstrcmpiW can compare whole strings without
// regard to case.
bool StartsWith(const UString& text, const UString& prefix) {
  if (prefix.size() > text.size()) return false;
  UString head = text.substr(0, prefix.size());
  return lstrcmpiW(head.c_str(), prefix.c_str()) == 0;
}

// Searches after `start` (-1: from the beginning), wrapping once.
int Find(const CListBoxData* d, int start, LPARAM lParam, bool exact) {
  int n = Count(d);
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  UString key;
  if (HasStrings(d)) {
    LPCWSTR s = reinterpret_cast<LPCWSTR>(lParam);
    if (!s) return LB_ERR;
    key = s;
  }
  for (int k = 1; k <= n; ++k) {
    // The start item is tested last. With a start of 3 and 5 items the order is 4, 0, 1, 2, 3, and
    // a start of -1 gives 0 to 4. Repeating a search from the last hit therefore walks through all
    // matches.
    int i = (start + k) % n;
    if (!HasStrings(d)) {
      // Without strings the caller's value is compared with the item data, and exact or prefix
      // makes no difference.
      if (d->items[i].data == static_cast<ULONG_PTR>(lParam)) return i;
    } else if (exact ? lstrcmpiW(d->items[i].text.c_str(), key.c_str()) == 0 : StartsWith(d->items[i].text, key)) {
      return i;
    }
  }
  return LB_ERR;
}

void Paint(CListBoxData* d, HDC hdc) {
  RECT c = Client(d);
  HWND colourTarget = d->combo ? d->combo : d->parent;
  HBRUSH brush = nullptr;
  // The default colours are set before WM_CTLCOLORLISTBOX is sent, so the owner's own settings on
  // the DC win.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  if (colourTarget)
    brush = reinterpret_cast<HBRUSH>(SendMessageW(colourTarget, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc),
                                                  reinterpret_cast<LPARAM>(d->hwnd)));
  if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
  // Read back after the owner had its turn. The loop changes the DC's colour for selected rows and
  // needs this value for the others.
  COLORREF text = GetTextColor(hdc);
  // Fills the whole client, including the space below the last row, because WM_ERASEBKGND leaves
  // the background to this function.
  FillRect(hdc, &c, brush);
  HGDIOBJ oldFont = SelectObject(hdc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
  SetBkMode(hdc, TRANSPARENT);
  bool enabled = IsWindowEnabled(d->hwnd) != FALSE;
  for (int i = d->top; i < Count(d); ++i) {
    RECT r = ItemRect(d, i);
    // Rows only go downwards, so the first one below the client ends the loop. A row that is cut
    // off at the bottom is still drawn.
    if (r.top >= c.bottom) break;
    bool selected = IsSelected(d, i);
    bool focus = d->focused && d->caret == i && !d->combo;
    if (OwnerDraw(d)) {
      if (!d->drawTarget) continue;
      DRAWITEMSTRUCT di{};
      di.CtlType = d->drawType;
      di.CtlID = d->drawId;
      di.itemID = static_cast<UINT>(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = d->drawItem;
      di.hDC = hdc;
      di.rcItem = r;
      di.itemData = DrawData(d, i);
      // The owner may select fonts, colours or clipping and leave them there. The saved state
      // keeps that from reaching the next row.
      int saved = SaveDC(hdc);
      SendMessageW(d->drawTarget, WM_DRAWITEM, d->drawId, reinterpret_cast<LPARAM>(&di));
      RestoreDC(hdc, saved);
      continue;
    }
    if (selected) {
      FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(hdc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
    }
    RECT tr = r;
    tr.left += 2;
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((d->style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
    // The length is passed and DT_NOPREFIX is set, so an ampersand in an item is drawn as it is.
    DrawTextW(hdc, d->items[i].text.c_str(), static_cast<int>(d->items[i].text.size()), &tr, fmt);
    if (focus) DrawFocusRect(hdc, &r);
  }
  SelectObject(hdc, oldFont);
}

// The integral-height rule: the client height becomes a whole number of rows.
void FitHeight(CListBoxData* d) {
  // Rows of variable height have no common multiple to fit, and a combo box's list keeps the size
  // it is given.
  if ((d->style & LBS_NOINTEGRALHEIGHT) || Variable(d) || d->combo || d->sizing) return;
  RECT c = Client(d);
  // A client height of 100 with rows of 16 leaves 4, so the window shrinks by 4 and 6 whole rows
  // remain. A list of one row or less is left alone, as it would shrink to nothing.
  int rem = c.bottom % std::max(1, d->itemHeight);
  if (rem == 0 || c.bottom <= d->itemHeight) return;
  RECT w{};
  GetWindowRect(d->hwnd, &w);
  d->sizing = true;
  SetWindowPos(d->hwnd, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - rem,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  d->sizing = false;
}

// Mouse and keyboard selection of ordinary lists. Returns whether the selection changed.
bool ClickSelect(CListBoxData* d, int i, WPARAM keys) {
  if (!Valid(d, i)) return false;
  bool changed = false;
  if (!Multi(d)) {
    changed = SelectSingle(d, i);
    SetCaret(d, i, true);
  } else if (!Extended(d)) {
    changed = SetItemSel(d, i, !d->items[i].selected);
    SetCaret(d, i, true);
    d->anchor = i;
  } else if (keys & MK_SHIFT) {
    if (d->anchor < 0) d->anchor = i;
    if (keys & MK_CONTROL)
      changed = SelectRange(d, d->anchor, i, true);
    else
      changed = SelectOnly(d, d->anchor, i);
    SetCaret(d, i, true);
  } else if (keys & MK_CONTROL) {
    changed = SetItemSel(d, i, !d->items[i].selected);
    d->anchor = i;
    SetCaret(d, i, true);
  } else {
    changed = SelectOnly(d, i, i);
    d->anchor = i;
    SetCaret(d, i, true);
  }
  return changed;
}

// Moves the caret for the keyboard and lets the selection follow where the list type wants it. In
// a plain multiple-selection list, and in an extended one with Ctrl, only the caret moves and the
// space bar does the selecting.
bool MoveTo(CListBoxData* d, int i, bool shift, bool ctrl) {
  if (!Valid(d, i)) return false;
  bool changed = false;
  if (!Multi(d)) {
    changed = SelectSingle(d, i);
  } else if (Extended(d) && shift) {
    // Has to run before SetCaret below, since a first shift-move starts its range at the old
    // caret.
    if (d->anchor < 0) d->anchor = d->caret >= 0 ? d->caret : i;
    changed = SelectOnly(d, d->anchor, i);
  } else if (Extended(d) && !ctrl) {
    changed = SelectOnly(d, i, i);
    d->anchor = i;
  }
  SetCaret(d, i, true);
  return changed;
}

void OnKeyDown(CListBoxData* d, UINT vk) {
  int n = Count(d);
  if ((d->style & LBS_WANTKEYBOARDINPUT) && !d->combo && d->parent) {
    // The owner sees the key first. An answer of -2 means it handled the key, a valid index is the
    // item to go to, and other values such as -1 go on to the normal handling.
    LRESULT r = SendMessageW(d->parent, WM_VKEYTOITEM, MAKEWPARAM(vk, d->caret), reinterpret_cast<LPARAM>(d->hwnd));
    if (r == -2) return;
    if (r >= 0 && r < n) {
      if (MoveTo(d, static_cast<int>(r), false, false)) Notify(d, LBN_SELCHANGE);
      return;
    }
  }
  if (n == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // With no caret, a multiple-selection list starts at the first item and a single-selection list
  // at its selection. If that is missing too, cur is negative and the movement keys go to item 0.
  int cur = d->caret >= 0 ? d->caret : (Multi(d) ? 0 : d->sel);
  int page = PageSize(d);
  int to = -2;
  switch (vk) {
    case VK_UP:
    case VK_LEFT: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = cur < 0 ? 0 : cur + 1; break;
    // Pages overlap by one row to keep the context: from item 10 with a page of 5, the target is
    // 6. The max still moves one item when only one row fits.
    case VK_PRIOR: to = cur < 0 ? 0 : cur - std::max(1, page - 1); break;
    case VK_NEXT: to = cur < 0 ? 0 : cur + std::max(1, page - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      // In an extended list the space bar toggles only with Ctrl, which goes with the Ctrl-arrow
      // movement that leaves the selection alone.
      if (Multi(d) && Valid(d, cur) && (!Extended(d) || ctrl)) {
        d->anchor = cur;
        if (SetItemSel(d, cur, !d->items[cur].selected)) Notify(d, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  // Movement stops at the ends instead of wrapping.
  to = std::clamp(to, 0, n - 1);
  if (MoveTo(d, to, shift, ctrl)) Notify(d, LBN_SELCHANGE);
}

// Lists with strings search for the typed prefix. Lists without them can only ask the owner,
// through WM_CHARTOITEM.
void OnChar(CListBoxData* d, char16_t ch) {
  if (!HasStrings(d)) {
    if ((d->style & LBS_WANTKEYBOARDINPUT) && d->parent && !d->combo) {
      LRESULT r = SendMessageW(d->parent, WM_CHARTOITEM, MAKEWPARAM(ch, d->caret), reinterpret_cast<LPARAM>(d->hwnd));
      if (r >= 0 && r < Count(d) && MoveTo(d, static_cast<int>(r), false, false)) Notify(d, LBN_SELCHANGE);
    }
    return;
  }
  // Control characters such as Backspace, Tab and Enter must not become part of the prefix.
  if (ch < 0x20) return;
  DWORD now = GetTickCount();
  // Unsigned subtraction gives the right interval even when the tick count wraps to zero.
  if (now - d->prefixTime > 1000) d->prefix.clear();
  d->prefixTime = now;
  d->prefix.push_back(ch);
  // A longer prefix may still match the current item; a first letter moves on.
  int cur = d->caret >= 0 ? d->caret : d->sel;
  // The loop starts one after this value. With the caret on item 4, a first letter starts at 5,
  // while a second letter starts at 4 again, so "b" then "a" can stay on the same item.
  int start = d->prefix.size() > 1 ? cur - 1 : cur;
  int n = Count(d);
  for (int k = 1; k <= n; ++k) {
    // In C++ the remainder keeps the sign, and the start can be below zero when there is no
    // current item. Adding n before the second remainder keeps the index in range.
    int i = ((start + k) % n + n) % n;
    if (StartsWith(d->items[i].text, d->prefix)) {
      if (MoveTo(d, i, false, false)) Notify(d, LBN_SELCHANGE);
      return;
    }
  }
}

void OnScroll(CListBoxData* d, bool vertical, WPARAM wParam) {
  int code = LOWORD(wParam);
  int pos = HIWORD(wParam);
  // The message carries only 16 bits of position. The scroll info has the full value, which long
  // lists need, and the message's value is used only if that call fails.
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    if (GetScrollInfo(d->hwnd, vertical ? SB_VERT : SB_HORZ, &si)) pos = si.nTrackPos;
  }
  if (vertical) {
    int page = PageSize(d);
    switch (code) {
      case SB_LINEUP: SetTop(d, d->top - 1); break;
      case SB_LINEDOWN: SetTop(d, d->top + 1); break;
      case SB_PAGEUP: SetTop(d, d->top - page); break;
      case SB_PAGEDOWN: SetTop(d, d->top + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetTop(d, pos); break;
      case SB_TOP: SetTop(d, 0); break;
      // Count is past the end on purpose, as SetTop clamps it to the last full page.
      case SB_BOTTOM: SetTop(d, Count(d)); break;
      default: break;
    }
  } else {
    int page = std::max<int>(1, Client(d).right);
    // A horizontal line step is one row height in pixels.
    int line = std::max(1, d->itemHeight);
    switch (code) {
      case SB_LINELEFT: SetHPos(d, d->hPos - line); break;
      case SB_LINERIGHT: SetHPos(d, d->hPos + line); break;
      case SB_PAGELEFT: SetHPos(d, d->hPos - page); break;
      case SB_PAGERIGHT: SetHPos(d, d->hPos + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetHPos(d, pos); break;
      case SB_LEFT: SetHPos(d, 0); break;
      case SB_RIGHT: SetHPos(d, d->hExtent); break;
      default: break;
    }
  }
}

// The popup list of a drop-down combo box holds the capture while open.
LRESULT DropListMouse(CListBoxData* d, UINT msg, WPARAM, LPARAM lParam) {
  // With the capture held, positions outside the client arrive too, including negative ones, so
  // the signed macros are needed.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT c = Client(d);
  bool inside = PtInRect(&c, pt) != FALSE;
  int i = inside ? ItemFromY(d, pt.y) : -1;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (i >= 0) {
        // The highlight follows the pointer with no button held and without any notification. The
        // combo box hears of a choice only when the button is released.
        SelectSingle(d, i);
        SetCaret(d, i, false);
      } else if (d->dragging && pt.x >= c.left && pt.x < c.right) {
        // Dragging past the ends scrolls.
        if (pt.y < 0 && d->top > 0) {
          SetTop(d, d->top - 1);
          SelectSingle(d, d->top);
          SetCaret(d, d->top, false);
        } else if (pt.y >= c.bottom && Count(d) > 0) {
          SetTop(d, d->top + 1);
          // The last row that fits whole after the scroll, limited to the last item.
          int last = std::min(Count(d) - 1, d->top + PageSize(d) - 1);
          SelectSingle(d, last);
          SetCaret(d, last, false);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (inside) {
        d->dragging = true;
        if (i >= 0) {
          SelectSingle(d, i);
          SetCaret(d, i, false);
        }
        return 0;
      }
      POINT screen = pt;
      ClientToScreen(d->hwnd, &screen);
      RECT w{};
      GetWindowRect(d->hwnd, &w);
      if (PtInRect(&w, screen)) {
        // The frame or the scroll bar: let the non-client handling run, then take the capture back.
        LRESULT hit = SendMessageW(d->hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        // Must be set before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at once.
        // Without the flag that message would cancel the list.
        d->ncTracking = true;
        ReleaseCapture();
        DefWindowProcW(d->hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        d->ncTracking = false;
        // The list may have been closed while the default handling ran, and a closed list must not
        // take the capture back.
        if (d->dropped) SetCapture(d->hwnd);
        return 0;
      }
      // A press outside the whole window, frame included, closes the list without a choice.
      SendMessageW(d->combo, CBLB_CANCEL, 0, 0);
      return 0;
    }
    case WM_LBUTTONUP:
      // A release counts only if the press began in the list or was handed over by LBCB_DROPPED.
      // Released away from an item, it ends the drag and the list stays open.
      if (!d->dragging) return 0;
      d->dragging = false;
      if (i >= 0) SendMessageW(d->combo, CBLB_CHOSEN, static_cast<WPARAM>(i), 0);
      return 0;
    default: return 0;
  }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CListBoxData* d = ListData(hwnd);
  if (!d) {
    // Messages that arrive before WM_NCCREATE, or after the state is freed, have no state to work
    // on and get the default handling.
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    d = CtlCreateData<CListBoxData>(hwnd);
    d->hwnd = hwnd;
    d->style = static_cast<DWORD>(cs->style);
    d->parent = cs->hwndParent;
    d->id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs->hMenu));
    char16_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    // For this class the create parameter is the window handle of the combo box. Without one the
    // window behaves as an ordinary list box.
    if (lstrcmpiW(cls, u"ComboLBox") == 0 && cs->lpCreateParams) {
      d->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
      // A list without WS_CHILD is a popup and belongs to a drop-down combo box. A child list is
      // always visible and takes the ordinary mouse path.
      d->dropList = (cs->style & WS_CHILD) == 0;
      d->parent = d->combo;
    }
    // Variable heights make no sense with several columns or without owner draw.
    if (!(d->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) d->style &= ~LBS_HASSTRINGS;
    // When both owner-draw styles are given, fixed wins, so at most one of the two bits is left
    // for the helpers to test.
    if ((d->style & LBS_OWNERDRAWVARIABLE) && (d->style & LBS_OWNERDRAWFIXED)) d->style &= ~LBS_OWNERDRAWVARIABLE;
    if (d->combo) {
      // The owner-draw messages go past the combo box to its parent and carry the combo's id and
      // handle, so the parent sees them as coming from the combo box.
      d->drawTarget = GetParent(d->combo);
      d->drawType = ODT_COMBOBOX;
      d->drawId = static_cast<UINT>(GetWindowLongPtrW(d->combo, GWLP_ID));
      d->drawItem = d->combo;
    } else {
      d->drawTarget = d->parent;
      d->drawId = d->id;
      d->drawItem = hwnd;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  switch (msg) {
    case WM_CREATE: {
      d->itemHeight = CtlFontHeight(hwnd, d->font);
      // With fixed owner draw the owner is asked once for all rows. With variable heights
      // InsertItem asks for each item.
      if (OwnerDraw(d) && !Variable(d) && d->drawTarget) {
        MEASUREITEMSTRUCT mi{};
        mi.CtlType = d->drawType;
        mi.CtlID = d->drawId;
        mi.itemID = 0;
        mi.itemWidth = static_cast<UINT>(Client(d).right);
        mi.itemHeight = static_cast<UINT>(d->itemHeight);
        SendMessageW(d->drawTarget, WM_MEASUREITEM, d->drawId, reinterpret_cast<LPARAM>(&mi));
        d->itemHeight = static_cast<int>(std::max<UINT>(1, mi.itemHeight));
      }
      UpdateScroll(d);
      return 0;
    }
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Comes before WM_NCDESTROY, so the owner can still be told about each item while the state
    // exists.
    case WM_DESTROY:
      for (int i = 0; i < Count(d); ++i) SendDeleteItem(d, i);
      d->items.clear();
      return 0;
    case WM_SIZE:
      // The height is settled first, because the top index and the scroll page are computed from
      // the client size.
      FitHeight(d);
      d->top = std::clamp(d->top, 0, MaxTop(d));
      UpdateScroll(d);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [d](HDC hdc) { Paint(d, hdc); });
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills everything
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      // Owner-draw lists keep the height their owner gave them, even if the font changes.
      if (!OwnerDraw(d)) d->itemHeight = CtlFontHeight(hwnd, d->font);
      d->top = std::clamp(d->top, 0, MaxTop(d));
      UpdateScroll(d);
      if (LOWORD(lParam)) Redraw(d);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETREDRAW:
      d->noRedraw = wParam == 0;
      // Makes up for the repaints and scroll bar updates that were skipped while drawing was off.
      if (!d->noRedraw) {
        UpdateScroll(d);
        Redraw(d);
      }
      return 0;
    case WM_ENABLE: Redraw(d); return 0;
    // Keeps a dialog from using the arrow keys and characters for its own navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      d->focused = true;
      RedrawItem(d, d->caret);
      if (!d->combo) Notify(d, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      if (d->tracking && GetCapture() == hwnd) ReleaseCapture();
      RedrawItem(d, d->caret);
      if (!d->combo) Notify(d, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      // Clicking the popup must not take the activation away from the window that holds the combo
      // box.
      if (d->dropList) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (d->dropList) return DropListMouse(d, msg, wParam, lParam);
      if (d->combo)
        SetFocus(d->combo);
      else if (GetFocus() != hwnd)
        SetFocus(hwnd);
      // Focus changes run code of other windows, which may destroy this one. The state would then
      // be gone, so nothing below may touch it.
      if (!IsWindow(hwnd)) return 0;
      int i = ItemFromY(d, GET_Y_LPARAM(lParam));
      d->tracking = true;
      SetCapture(hwnd);
      // On a double click the second press selects as well, so a selection change is reported
      // before LBN_DBLCLK.
      if (ClickSelect(d, i, wParam)) Notify(d, LBN_SELCHANGE);
      if (msg == WM_LBUTTONDBLCLK && i >= 0) Notify(d, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (d->dropList) {
        if (d->dropped) return DropListMouse(d, msg, wParam, lParam);
        return 0;
      }
      if (!d->tracking || GetCapture() != hwnd || Count(d) == 0) return 0;
      int y = GET_Y_LPARAM(lParam);
      int i;
      if (y < 0) {
        // Above the client, the item before the top is taken. SetCaret then scrolls it into view,
        // so each mouse message scrolls by one row.
        i = std::max(0, d->top - 1);
      } else {
        i = ItemFromY(d, y);
        // Below the last item or the client edge there is no hit. The first item after the page is
        // used, which scrolls the list down.
        if (i < 0) i = std::min(Count(d) - 1, d->top + PageSize(d));
      }
      bool changed = false;
      if (!Multi(d))
        changed = SelectSingle(d, i);
      else if (Extended(d))
        changed = (wParam & MK_CONTROL) ? SelectRange(d, d->anchor, i, true) : SelectOnly(d, d->anchor, i);
      SetCaret(d, i, true);
      if (changed) Notify(d, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (d->dropList) {
        if (d->dropped) return DropListMouse(d, msg, wParam, lParam);
        return 0;
      }
      if (d->tracking) {
        d->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      d->tracking = false;
      // Something else took the capture while the list was open, so the combo box must close it.
      // An own release inside the frame handling is excluded by ncTracking, and one on closing by
      // dropped.
      if (d->dropList && d->dropped && !d->ncTracking && reinterpret_cast<HWND>(lParam) != hwnd)
        SendMessageW(d->combo, CBLB_CANCEL, 0, 0);
      return 0;
    case WM_MOUSEWHEEL: {
      int lines = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      SetTop(d, d->top - lines);
      return 0;
    }
    case WM_VSCROLL: OnScroll(d, true, wParam); return 0;
    case WM_HSCROLL: OnScroll(d, false, wParam); return 0;
    case WM_KEYDOWN:
      // In a combo box the keyboard is not handled by the list, so keys fall through to the
      // default handling.
      if (d->combo) break;
      OnKeyDown(d, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      if (d->combo) break;
      OnChar(d, static_cast<char16_t>(wParam));
      return 0;

    case LBCB_DROPPED:
      d->dropped = true;
      // A nonzero wParam means that a button is already held, so the press that opened the list
      // can go on as a drag and choose an item on release.
      d->dragging = wParam != 0;
      d->caret = d->sel;
      if (d->sel >= 0) EnsureVisible(d, d->sel);
      SetCapture(hwnd);
      return 0;
    case LBCB_CLOSED:
      // Must be cleared before the capture is released. Otherwise WM_CAPTURECHANGED would find the
      // list still open and send CBLB_CANCEL.
      d->dropped = false;
      d->dragging = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;

    case LB_ADDSTRING: return AddItem(d, lParam);
    case LB_INSERTSTRING: {
      int i = static_cast<int>(wParam);
      // An index of -1 appends. The item goes exactly where it is asked for, even in a list with
      // LBS_SORT.
      if (i == -1) i = Count(d);
      if (i < 0 || i > Count(d)) return LB_ERR;
      return InsertItem(d, i, MakeItem(d, lParam), lParam);
    }
    case LB_DELETESTRING: return DeleteItem(d, static_cast<int>(wParam));
    case LB_RESETCONTENT: ResetContent(d); return 0;
    case LB_INITSTORAGE:
      try {
        d->items.reserve(d->items.size() + wParam);
      } catch (const std::exception&) {
        return LB_ERRSPACE;
      }
      return static_cast<LRESULT>(d->items.capacity());
    case LB_GETCOUNT: return Count(d);
    case LB_GETTEXT: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i) || !lParam) return LB_ERR;
      if (!HasStrings(d)) {
        *reinterpret_cast<ULONG_PTR*>(lParam) = d->items[i].data;
        // Text lengths count characters, so the size of the raw value is given in WCHAR units: 8
        // bytes make 4. LB_GETTEXTLEN returns the same number.
        return sizeof(ULONG_PTR) / sizeof(WCHAR);
      }
      const UString& t = d->items[i].text;
      // The caller's buffer must hold the text plus the final zero. No size is passed, so callers
      // ask LB_GETTEXTLEN first.
      std::copy(t.begin(), t.end(), reinterpret_cast<LPWSTR>(lParam));
      reinterpret_cast<LPWSTR>(lParam)[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i)) return LB_ERR;
      if (!HasStrings(d)) return sizeof(ULONG_PTR) / sizeof(WCHAR);
      return static_cast<LRESULT>(d->items[i].text.size());
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i)) return LB_ERR;
      return static_cast<LRESULT>(d->items[i].data);
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i)) return LB_ERR;
      d->items[i].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_GETCURSEL:
      // A multiple-selection list has no single selection, so the item with the caret is reported.
      if (Multi(d)) return d->caret >= 0 ? d->caret : LB_ERR;
      return d->sel >= 0 ? d->sel : LB_ERR;
    case LB_SETCURSEL: {
      if (Multi(d)) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (i < -1 || i >= Count(d)) return LB_ERR;
      SelectSingle(d, i);
      SetCaret(d, i, true);
      // An index of -1 clears the selection and still returns LB_ERR, so that result does not
      // always mean failure. No notification is sent for changes made by message.
      return i >= 0 ? i : LB_ERR;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i)) return LB_ERR;
      return IsSelected(d, i) ? 1 : 0;
    }
    case LB_SETSEL: {
      if (!Multi(d)) return LB_ERR;
      // Here the index is in lParam and the on/off flag in wParam. An index of -1 means all items
      // and leaves caret and anchor where they are.
      int i = static_cast<int>(lParam);
      if (i == -1) {
        SelectRange(d, 0, Count(d) - 1, wParam != 0);
        return 0;
      }
      if (!Valid(d, i)) return LB_ERR;
      SetItemSel(d, i, wParam != 0);
      if (wParam) {
        SetCaret(d, i, true);
        d->anchor = i;
      }
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!Multi(d)) return LB_ERR;
      return std::count_if(d->items.begin(), d->items.end(), [](const CLbItem& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multi(d)) return LB_ERR;
      int max = static_cast<int>(wParam), n = 0;
      auto* out = reinterpret_cast<int*>(lParam);
      if (!out) return LB_ERR;
      // Writes at most max indexes in ascending order and returns how many were written.
      for (int i = 0; i < Count(d) && n < max; ++i)
        if (d->items[i].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!Multi(d)) return LB_ERR;
      SelectRange(d, LOWORD(lParam), HIWORD(lParam), wParam != 0);
      return 0;
    }
    case LB_SELITEMRANGEEX: {
      if (!Multi(d)) return LB_ERR;
      int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
      // The order of the ends carries the meaning: 3 and 7 select items 3 to 7, while 7 and 3
      // clear the same items.
      if (first <= last)
        SelectRange(d, first, last, true);
      else
        SelectRange(d, last, first, false);
      return 0;
    }
    case LB_GETCARETINDEX: return d->caret >= 0 ? d->caret : (Count(d) ? 0 : LB_ERR);
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wParam);
      if (!Valid(d, i)) return LB_ERR;
      SetCaret(d, i, true);  // either way the item is scrolled into view
      return 0;
    }
    case LB_GETANCHORINDEX: return d->anchor;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(wParam);
      if (i != -1 && !Valid(d, i)) return LB_ERR;
      d->anchor = i;
      return 0;
    }
    case LB_GETTOPINDEX: return d->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wParam);
      // Index 0 is accepted even for an empty list, where it is not a valid item.
      if (i < 0 || (i >= Count(d) && i != 0)) return LB_ERR;
      SetTop(d, i);
      return 0;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return LB_ERR;
      // For an empty list, index 0 gives the rectangle where the first item would go.
      if (!Valid(d, i) && !(i == 0 && Count(d) == 0)) {
        SetRectEmpty(r);
        return LB_ERR;
      }
      *r = ItemRect(d, i);
      RECT c = Client(d);
      r->right = std::max<LONG>(c.right, r->right);
      return 1;
    }
    case LB_GETITEMHEIGHT: {
      int i = static_cast<int>(wParam);
      // Only variable lists look at the index. The others return the common height for any value.
      if (Variable(d)) return Valid(d, i) ? d->items[i].height : LB_ERR;
      return d->itemHeight;
    }
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      if (h <= 0 || h > 255) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (Variable(d)) {
        if (!Valid(d, i)) return LB_ERR;
        d->items[i].height = h;
      } else {
        d->itemHeight = h;
      }
      // Taller or lower rows change how many fit, so the old top may now lie beyond the last full
      // page.
      d->top = std::clamp(d->top, 0, MaxTop(d));
      UpdateScroll(d);
      Redraw(d);
      return 0;
    }
    case LB_FINDSTRING: return Find(d, static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT: return Find(d, static_cast<int>(wParam), lParam, true);
    case LB_SELECTSTRING: {
      int i = Find(d, static_cast<int>(wParam), lParam, false);
      if (i < 0) return LB_ERR;
      if (Multi(d)) {
        SetItemSel(d, i, true);
        SetCaret(d, i, true);
      } else {
        SelectSingle(d, i);
        SetCaret(d, i, true);
      }
      return i;
    }
    case LB_ITEMFROMPOINT: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT c = Client(d);
      // The low word is the item index and the high word is 1 when the point is outside. An empty
      // list gives index 0 and outside.
      if (Count(d) == 0) return MAKELONG(0, 1);
      bool outside = !PtInRect(&c, pt);
      int i;
      if (pt.y < 0) {
        i = d->top;
        outside = true;
      } else {
        i = ItemFromY(d, pt.y);
        if (i < 0 || ItemRect(d, i).top >= c.bottom) {
          i = std::min(Count(d) - 1, std::max(d->top, ItemFromY(d, c.bottom - 1)));
          if (i < 0) i = Count(d) - 1;
          outside = true;
        }
      }
      return MAKELONG(i, outside ? 1 : 0);
    }
    case LB_GETHORIZONTALEXTENT: return d->hExtent;
    case LB_SETHORIZONTALEXTENT:
      d->hExtent = std::max(0, static_cast<int>(wParam));
      // A smaller extent can leave the old position too far to the right. SetHPos returns early if
      // the position still fits, so the scroll range has to be updated separately below.
      SetHPos(d, d->hPos);
      UpdateScroll(d);
      return 0;
    case LB_GETLISTBOXINFO: return Count(d);
    case LB_SETCOLUMNWIDTH:
    // Accepted and ignored: neither column widths nor tab stops are stored, and Paint expands tabs
    // by the default of DrawTextW.
    case LB_SETTABSTOPS: return TRUE;
    case LB_GETLOCALE: return 0x0409;
    case LB_SETLOCALE: return 0x0409;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterListBoxClass() {
  // CS_DBLCLKS is needed in both classes, because without it Windows sends no WM_LBUTTONDBLCLK and
  // LBN_DBLCLK would never be sent.
  UserRegisterControlClass(u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC);
  // The combo box's list: a popup that must paint even when its combo box clips.
  UserRegisterControlClass(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS);
}

DWORD WINAPI GetListBoxInfo(HWND hwnd) { return static_cast<DWORD>(SendMessageW(hwnd, LB_GETLISTBOXINFO, 0, 0)); }
