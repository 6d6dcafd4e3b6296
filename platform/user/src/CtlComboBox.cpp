// The "ComboBox" control: a selection field or an edit ("Edit", id 1001) over a list
// ("ComboLBox"). CBS_SIMPLE keeps the list as a child below the edit; the drop-down styles show it
// as an owned, topmost, non-activating popup that holds the capture while it is open.
#include <algorithm>

#include "ControlPrivate.h"
#include "CtlListBox.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

namespace {

// Joins a field, an arrow button, an edit and a list window into one control. The list stores the
// items, so most CB_* messages pass on to it as LB_*, while d->cur keeps the combo box's own
// selection beside the list's highlight. Keys, typed letters and list choices lead to ChangeCur,
// which brings list, edit and field into step through SetCur and then tells the parent; Open and
// Close show and hide the popup. EditHookProc sits in front of the edit, so that its keys and
// focus changes count as the box's own. OnCreate has to make the list before the other functions
// can work, and parent handlers run inside Notify, where they may even destroy the box.
constexpr int kEdge = 2;      // the sunken 3D border
// Made of the 2-pixel edge and a 1-pixel gap, both above and below the field. ItemRect uses the
// same numbers: a field height of 18 gives a window of 24 with the item from 3 to 21. Change them
// together.
constexpr int kFieldPad = 6;  // window height = field height + this

// One record per combo box, made at WM_NCCREATE and freed at WM_NCDESTROY.
struct CComboData {
  HWND hwnd = nullptr;
  // Taken from the creation data; all notifications and owner-draw messages go here.
  HWND parent = nullptr;
  // Null for CBS_DROPDOWNLIST, so a test of this field also tells whether the text can be typed.
  HWND edit = nullptr;
  // Created in OnCreate and set to null again at WM_DESTROY.
  HWND list = nullptr;
  // The edit's own procedure, to which EditHookProc passes on what it does not use.
  WNDPROC editProc = nullptr;
  // A copy from creation time; later changes to the window's style are not seen here.
  DWORD style = 0;
  UINT id = 0;
  // Index of the selected item, or -1 for none. While the list is open its highlight may be on
  // another item.
  int cur = -1;
  // Height of the item area without edge and gap; FieldTotal adds those.
  int fieldHeight = 16;
  HFONT font = nullptr;
  bool dropped = false;
  // Stops Close from running a second time when a handler it calls asks to close again.
  bool closing = false;
  // True while the box or its edit has the focus, so that moves between the two send no focus
  // notifications.
  bool focused = false;
  bool settingEdit = false;  // our own edit text changes are not the user's
  // 0 means as wide as the box itself.
  int droppedWidth = 0;
  // The most rows the open list is sized for; kept at 1 or more by CB_SETMINVISIBLE.
  int minVisible = 30;
  bool extendedUI = false;
  SIZE listSize{};  // what we last gave the list; another size means someone else sized it
  // Letters typed so far into a drop-down list, used by OnChar; a pause of over a second starts a
  // new word.
  UString prefix;
  DWORD prefixTime = 0;
};

CComboData* ComboData(HWND hwnd) { return CtlData<CComboData>(hwnd); }

// The two lowest bits hold a number, not flags: CBS_DROPDOWNLIST (3) contains the bits of both
// CBS_SIMPLE (1) and CBS_DROPDOWN (2).
DWORD Type(const CComboData* d) { return d->style & 3; }
bool Simple(const CComboData* d) { return Type(d) == CBS_SIMPLE; }
bool DropList(const CComboData* d) { return Type(d) == CBS_DROPDOWNLIST; }
bool OwnerDraw(const CComboData* d) { return (d->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
int FieldTotal(const CComboData* d) { return d->fieldHeight + kFieldPad; }

LRESULT ToList(const CComboData* d, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(d->list, msg, wParam, lParam);
}
int Count(const CComboData* d) { return static_cast<int>(ToList(d, LB_GETCOUNT)); }

// The parent's handler runs to its end before this returns and may destroy the box, which frees d;
// a caller that goes on using d has to check the window first.
void Notify(CComboData* d, int code) {
  if (d->parent)
    SendMessageW(d->parent, WM_COMMAND, MAKEWPARAM(d->id, code), reinterpret_cast<LPARAM>(d->hwnd));
}

// Empty for CBS_SIMPLE, which has no button. In a client area of 100 x 24 with a scroll bar width
// of 17 it runs from 81 to 98 across and from 2 to 22 down.
RECT ButtonRect(const CComboData* d) {
  RECT c{};
  GetClientRect(d->hwnd, &c);
  if (Simple(d)) return RECT{};
  return RECT{c.right - kEdge - GetSystemMetrics(SM_CXVSCROLL), c.top + kEdge, c.right - kEdge, c.bottom - kEdge};
}

// The area of the edit or of the drawn item, one pixel inside the edge and, for the drop-down
// styles, one pixel left of the button.
RECT ItemRect(const CComboData* d) {
  RECT c{};
  GetClientRect(d->hwnd, &c);
  if (Simple(d)) return RECT{kEdge + 1, kEdge + 1, c.right - kEdge - 1, FieldTotal(d) - kEdge - 1};
  RECT b = ButtonRect(d);
  return RECT{kEdge + 1, kEdge + 1, b.left - 1, c.bottom - kEdge - 1};
}

// Fits the edit into the item area and, for CBS_SIMPLE, gives the list all the height below the
// field. A box lower than its field gives the list height 0 instead of a negative one.
void Layout(CComboData* d) {
  RECT r = ItemRect(d);
  if (d->edit) MoveWindow(d->edit, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (Simple(d) && d->list) {
    RECT c{};
    GetClientRect(d->hwnd, &c);
    int top = FieldTotal(d);
    MoveWindow(d->list, 0, top, c.right, std::max<int>(0, c.bottom - top), TRUE);
  }
  InvalidateRect(d->hwnd, nullptr, TRUE);
}

// Brings a drop-down box to the height its field needs and leaves the width alone. CBS_SIMPLE
// keeps its height, because its list uses the rest.
void FixHeight(CComboData* d) {
  if (Simple(d)) return;
  RECT w{};
  GetWindowRect(d->hwnd, &w);
  if (w.bottom - w.top != FieldTotal(d))
    SetWindowPos(d->hwnd, nullptr, 0, 0, w.right - w.left, FieldTotal(d), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives an empty string for a bad index and for lists that store no strings, so callers need no
// error check.
UString ItemText(const CComboData* d, int i) {
  LRESULT n = ToList(d, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n == LB_ERR || n < 0) return UString();
  // The extra four characters hold the terminator, and are also enough for the 8 bytes of item
  // data that LB_GETTEXT copies for a list without strings.
  UString s(static_cast<size_t>(n) + 4, u'\0');
  LRESULT got = ToList(d, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  if (got == LB_ERR) return UString();
  // For an owner-drawn list without strings the buffer now holds item data and not text.
  if (!(GetWindowLongW(d->list, GWL_STYLE) & LBS_HASSTRINGS) && OwnerDraw(d)) return UString();
  s.resize(static_cast<size_t>(got));
  return s;
}

void SetEditText(CComboData* d, const UString& text) {
  if (!d->edit) return;
  // SetWindowText makes the edit send EN_UPDATE and EN_CHANGE at once. The flag makes WM_COMMAND
  // ignore them; otherwise they would be taken for typing, reset d->cur and send CBN_EDITCHANGE.
  d->settingEdit = true;
  SetWindowTextW(d->edit, text.c_str());
  if (d->focused) SendMessageW(d->edit, EM_SETSEL, 0, -1);
  d->settingEdit = false;
}

// The combo box's own selection (the list's highlight may differ while it is open).
void SetCur(CComboData* d, int i) {
  // An index out of range becomes -1, which clears the list's selection and the edit. The parent
  // is not notified here, so CB_SETCURSEL can use this directly; ChangeCur adds the notification.
  if (i < -1 || i >= Count(d)) i = -1;
  d->cur = i;
  ToList(d, LB_SETCURSEL, static_cast<WPARAM>(i));
  if (d->edit) SetEditText(d, i >= 0 ? ItemText(d, i) : UString());
  InvalidateRect(d->hwnd, nullptr, TRUE);
}

// The parent hears of the change after everything is updated, so its handler reads the new
// selection. False means that i was already selected and nothing was done.
bool ChangeCur(CComboData* d, int i) {
  if (i == d->cur) return false;
  SetCur(d, i);
  Notify(d, CBN_SELCHANGE);
  return true;
}

// The list may answer an error or 0; the field height then stands in, so the popup does not
// collapse.
int ListItemHeight(const CComboData* d, int i) {
  LRESULT h = ToList(d, LB_GETITEMHEIGHT, static_cast<WPARAM>(i));
  return h > 0 ? static_cast<int>(h) : d->fieldHeight;
}

// Works out where the popup goes in screen coordinates, at least as wide as the box. It only
// computes, so CB_GETDROPPEDCONTROLRECT can ask for it while the list is closed.
RECT DroppedRect(CComboData* d) {
  RECT w{};
  GetWindowRect(d->hwnd, &w);
  int width = std::max<int>(w.right - w.left, d->droppedWidth);
  int height;
  RECT lw{};
  GetWindowRect(d->list, &lw);
  SIZE now{lw.right - lw.left, lw.bottom - lw.top};
  if (d->listSize.cx != 0 && (now.cx != d->listSize.cx || now.cy != d->listSize.cy)) {
    height = now.cy;  // the program sized the list itself: keep its height
  } else {
    // An empty list still shows one row. With rows 16 high, 5 items give 2 + 5 * 16 = 82 and 100
    // items with the limit of 30 give 482.
    int n = Count(d), rows = std::clamp(n, 1, d->minVisible);
    height = 2;  // WS_BORDER
    if (GetWindowLongW(d->list, GWL_STYLE) & LBS_OWNERDRAWVARIABLE) {
      // With variable heights the rows are added up one by one, from the first item on; an empty
      // list asks for item 0 for its single row.
      for (int i = 0; i < rows; ++i) height += ListItemHeight(d, i < n ? i : 0);
    } else {
      height += rows * ListItemHeight(d, 0);
    }
  }
  RECT r{w.left, w.bottom, w.left + width, w.bottom + height};
  // Moves above the box only if it would pass the bottom of the screen and fits above. With a box
  // from 1040 to 1064, a height of 82 and a screen of 1080, the bottom would be 1146, so it takes
  // 958 to 1040.
  if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && w.top - height >= 0) r = RECT{w.left, w.top - height, w.left + width, w.top};
  return r;
}

// held tells the list that the mouse button that opened it is still down. CBS_SIMPLE and disabled
// boxes never open.
void Open(CComboData* d, bool held) {
  if (d->dropped || Simple(d) || !IsWindowEnabled(d->hwnd)) return;
  // Sent before the list is measured, so that the program can fill it at this moment.
  Notify(d, CBN_DROPDOWN);
  // The handler may have destroyed the box or opened the list itself.
  if (!IsWindow(d->hwnd) || d->dropped) return;
  // Starts from the current selection, but an item that equals the edit's text is preferred. Only
  // the highlight moves; d->cur stays, and closing without a choice returns to it.
  int highlight = d->cur;
  if (d->edit) {
    int len = GetWindowTextLengthW(d->edit);
    UString text(static_cast<size_t>(len) + 1, u'\0');
    GetWindowTextW(d->edit, text.data(), len + 1);
    text.resize(static_cast<size_t>(len));
    LRESULT i = ToList(d, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) highlight = static_cast<int>(i);
  }
  ToList(d, LB_SETCURSEL, static_cast<WPARAM>(highlight));
  RECT r = DroppedRect(d);
  // Remembered so that the next DroppedRect can tell a size of our own from one the program set.
  d->listSize = SIZE{r.right - r.left, r.bottom - r.top};
  // Set before the list is shown, so that messages sent on the way already find the box open.
  d->dropped = true;
  SetWindowPos(d->list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(d->hwnd, nullptr, TRUE);
  ToList(d, LBCB_DROPPED, held ? TRUE : FALSE);
}

// ok only chooses between CBN_SELENDOK and CBN_SELENDCANCEL. A selection that arrow keys changed
// while the list was open is kept either way, since ChangeCur has already stored it.
void Close(CComboData* d, bool ok) {
  if (!d->dropped || d->closing) return;
  d->closing = true;
  // Sent while the list still counts as open, so CB_GETDROPPEDSTATE answers TRUE inside this
  // handler.
  Notify(d, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // If the handler destroyed the box, d is freed and must not be touched, not even to reset the
  // flag.
  if (!IsWindow(d->hwnd)) return;
  ToList(d, LBCB_CLOSED);
  d->dropped = false;
  ShowWindow(d->list, SW_HIDE);
  // Takes a highlight that was never chosen back to the real selection.
  ToList(d, LB_SETCURSEL, static_cast<WPARAM>(d->cur));
  InvalidateRect(d->hwnd, nullptr, TRUE);
  // Cleared before CBN_CLOSEUP, so that a list opened again from that handler can also be closed.
  d->closing = false;
  Notify(d, CBN_CLOSEUP);
}

// Reached from the box and from the edit; the flag makes sure that one stay of the focus sends a
// single CBN_SETFOCUS.
void GotFocus(CComboData* d) {
  if (d->focused) return;
  d->focused = true;
  if (d->edit) SendMessageW(d->edit, EM_SETSEL, 0, -1);
  InvalidateRect(d->hwnd, nullptr, TRUE);
  Notify(d, CBN_SETFOCUS);
}

void LostFocus(CComboData* d) {
  if (!d->focused) return;
  // The list closes first, so the parent gets its closing notifications before CBN_KILLFOCUS;
  // those handlers may destroy the box, hence the check after it.
  Close(d, false);
  if (!IsWindow(d->hwnd)) return;
  d->focused = false;
  // A start of -1 removes the selection in the edit.
  if (d->edit) SendMessageW(d->edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(d->hwnd, nullptr, TRUE);
  Notify(d, CBN_KILLFOCUS);
}

// The focus counts as still in the combo box when it goes to one of these windows; a null handle
// does not.
bool Within(const CComboData* d, HWND h) { return h && (h == d->hwnd || h == d->edit || h == d->list); }

// Keys of the combo box and of its edit; true when the key was used.
bool OnKey(CComboData* d, UINT vk, bool alt) {
  // With Alt only the up and down arrows are used, to open or close the list; the rest goes on to
  // the default handling, so menu keys still work.
  if (alt) {
    if (vk != VK_UP && vk != VK_DOWN) return false;
    if (d->dropped) Close(d, true);
    else Open(d, false);
    return true;
  }
  switch (vk) {
    case VK_F4:
      if (d->dropped) Close(d, true);
      else Open(d, false);
      return true;
    case VK_RETURN:
      // With the list closed, Enter and Escape are left to others, such as the dialog's default
      // and cancel buttons.
      if (!d->dropped) return false;
      Close(d, true);
      return true;
    case VK_ESCAPE:
      if (!d->dropped) return false;
      Close(d, false);
      return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: break;
    default: return false;
  }
  if (d->edit && (vk == VK_HOME || vk == VK_END) && !d->dropped) return false;  // the edit's caret keys
  // In the extended interface the down arrow opens a closed list instead of moving the selection.
  if (vk == VK_DOWN && d->extendedUI && !d->dropped && !Simple(d)) {
    Open(d, false);
    return true;
  }
  int n = Count(d);
  // Nothing to move to, but the key still counts as used. This also keeps the clamp below from
  // getting an upper limit of -1.
  if (n == 0) return true;
  // In an open list the keys go on from the highlight, which the mouse may have moved away from
  // the selection.
  int base = d->dropped ? static_cast<int>(ToList(d, LB_GETCURSEL)) : d->cur;
  // One row less than a full page, so that one row stays in view: 10 items with a limit of 30 give
  // 9. It is at least 1, so the key always moves.
  int page = std::max(1, std::min(d->minVisible, n) - 1);
  int to = base;
  switch (vk) {
    // With nothing selected, each of the moving keys starts at the first item.
    case VK_UP: to = base < 0 ? 0 : base - 1; break;
    case VK_DOWN: to = base < 0 ? 0 : base + 1; break;
    case VK_PRIOR: to = base < 0 ? 0 : base - page; break;
    case VK_NEXT: to = base < 0 ? 0 : base + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: break;
  }
  to = std::clamp(to, 0, n - 1);
  // If the target is already the selection, ChangeCur does nothing, but the highlight may be
  // elsewhere and still has to be brought back.
  if (!ChangeCur(d, to)) ToList(d, LB_SETCURSEL, static_cast<WPARAM>(to));
  return true;
}

// Finds an item by its first letters in a drop-down list. Each letter within a second of the last
// one extends the prefix; the search goes once round the whole list and ignores case.
void OnChar(CComboData* d, char16_t ch) {
  if (!DropList(d) || ch < 0x20) return;
  DWORD now = GetTickCount();
  // Unsigned subtraction gives the right interval even when the tick count wraps around to 0.
  if (now - d->prefixTime > 1000) d->prefix.clear();
  d->prefixTime = now;
  d->prefix.push_back(ch);
  int n = Count(d);
  // One letter searches from the item after the selection; a longer prefix starts with the
  // selection itself, which may still match. With cur 4, the first item tried is 5 in the one case
  // and 4 in the other.
  int start = d->prefix.size() > 1 ? d->cur - 1 : d->cur;
  for (int k = 1; k <= n; ++k) {
    // start + k can be negative when nothing is selected, and % keeps the sign: for n = 5, -1 % 5
    // is -1, and adding 5 before the second % gives 4.
    int i = ((start + k) % n + n) % n;
    UString t = ItemText(d, i);
    if (t.size() >= d->prefix.size() && lstrcmpiW(t.substr(0, d->prefix.size()).c_str(), d->prefix.c_str()) == 0) {
      if (!ChangeCur(d, i)) ToList(d, LB_SETCURSEL, static_cast<WPARAM>(i));
      return;
    }
  }
}

void FillEdge(HDC hdc, int l, int t, int r, int b, int colour) {
  RECT rc{l, t, r, b};
  FillRect(hdc, &rc, GetSysColorBrush(colour));
}

// Draws the edge, the button and, for a drop-down list, the item. The edit and the list are
// windows and draw themselves.
void Paint(CComboData* d, HDC hdc) {
  RECT c{};
  GetClientRect(d->hwnd, &c);
  bool enabled = IsWindowEnabled(d->hwnd) != FALSE;
  // The parent is asked as for the part the field stands for: a list for CBS_DROPDOWNLIST,
  // otherwise an edit, and a static when disabled.
  UINT colourMsg = !enabled ? WM_CTLCOLORSTATIC : (DropList(d) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  // Defaults set before the parent is asked, so that it can replace them; the text colour is then
  // read back from the DC below. A disabled box is grey whatever the parent chose.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (d->parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(d->parent, colourMsg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(d->hwnd)));
  if (!brush) brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  COLORREF text = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(hdc, &c, brush);
  // For CBS_SIMPLE the edge goes around the field only, as the list below has its own border.
  int bottom = Simple(d) ? FieldTotal(d) : c.bottom;
  // Sunken edge around the field.
  FillEdge(hdc, 0, 0, c.right, 1, COLOR_BTNSHADOW);
  FillEdge(hdc, 0, 0, 1, bottom, COLOR_BTNSHADOW);
  FillEdge(hdc, 1, 1, c.right - 1, 2, COLOR_3DDKSHADOW);
  FillEdge(hdc, 1, 1, 2, bottom - 1, COLOR_3DDKSHADOW);
  // The light lines come after the dark ones and so take the corners where the two meet.
  FillEdge(hdc, 0, bottom - 1, c.right, bottom, COLOR_BTNHIGHLIGHT);
  FillEdge(hdc, c.right - 1, 0, c.right, bottom, COLOR_BTNHIGHLIGHT);
  FillEdge(hdc, 1, bottom - 2, c.right - 1, bottom - 1, COLOR_3DLIGHT);
  FillEdge(hdc, c.right - 2, 1, c.right - 1, bottom - 1, COLOR_3DLIGHT);
  if (!Simple(d)) {
    RECT b = ButtonRect(d);
    FillRect(hdc, &b, GetSysColorBrush(COLOR_BTNFACE));
    if (!d->dropped) {
      FillEdge(hdc, b.left, b.top, b.right, b.top + 1, COLOR_BTNHIGHLIGHT);
      FillEdge(hdc, b.left, b.top, b.left + 1, b.bottom, COLOR_BTNHIGHLIGHT);
      FillEdge(hdc, b.left, b.bottom - 1, b.right, b.bottom, COLOR_3DDKSHADOW);
      FillEdge(hdc, b.right - 1, b.top, b.right, b.bottom, COLOR_3DDKSHADOW);
    } else {
      FrameRect(hdc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    // The arrow: a triangle 7 wide and 4 high.
    int off = d->dropped ? 1 : 0;
    // Row 0 covers cx - 3 to cx + 3, seven pixels, and each row loses one on both sides down to a
    // single pixel in row 3. The -2 is half the height, and an open list shifts the arrow by one.
    int cx = (b.left + b.right) / 2 + off, cy = (b.top + b.bottom) / 2 - 2 + off;
    for (int row = 0; row < 4; ++row)
      FillEdge(hdc, cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  }
  // In the other styles the edit covers the item area.
  if (!DropList(d)) return;
  RECT item = ItemRect(d);
  // The field looks selected only while the list is closed; when it is open, the highlight is
  // shown there.
  bool selectedLook = d->focused && !d->dropped;
  if (OwnerDraw(d)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = d->id;
    // Becomes the highest UINT when nothing is selected. The parent is still asked to draw, so it
    // can show an empty or focused field.
    di.itemID = static_cast<UINT>(d->cur);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_COMBOBOXEDIT | (selectedLook ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = d->hwnd;
    di.hDC = hdc;
    di.rcItem = item;
    di.itemData = d->cur >= 0 ? static_cast<ULONG_PTR>(ToList(d, LB_GETITEMDATA, static_cast<WPARAM>(d->cur))) : 0;
    if (d->parent) {
      // Whatever the parent changes on the DC is undone before it is used again.
      int saved = SaveDC(hdc);
      SendMessageW(d->parent, WM_DRAWITEM, d->id, reinterpret_cast<LPARAM>(&di));
      RestoreDC(hdc, saved);
    }
    return;
  }
  if (selectedLook) {
    FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  if (d->cur >= 0) {
    UString s = ItemText(d, d->cur);
    HGDIOBJ old = SelectObject(hdc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, text);
    RECT tr = item;
    tr.left += 2;
    // DT_NOPREFIX shows an '&' in an item as it is, not as a mnemonic.
    DrawTextW(hdc, s.c_str(), static_cast<int>(s.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(hdc, old);
  }
  if (selectedLook) DrawFocusRect(hdc, &item);
}

// Runs in front of the edit's own procedure: the combo box gets keys first, and focus changes of
// the edit become those of the whole box.
LRESULT CALLBACK EditHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  CComboData* d = combo ? ComboData(combo) : nullptr;
  // Without the combo box's data, or for a window that is not its edit, there is no stored
  // procedure to pass the message to.
  if (!d || d->edit != hwnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC next = d->editProc;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A key the combo box has used does not reach the edit, so the arrows do not move the caret
      // as well.
      if (OnKey(d, static_cast<UINT>(wParam), msg == WM_SYSKEYDOWN)) return 0;
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 27) {
        if (d->dropped) return 0;
      }
      break;
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProcW(next, hwnd, msg, wParam, lParam);
      auto* m = reinterpret_cast<MSG*>(lParam);
      // While the list is open the dialog manager must not take Enter and Escape for its own
      // buttons; they have to arrive here to close the list.
      if (d->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code | DLGC_WANTARROWS;
    }
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcW(next, hwnd, msg, wParam, lParam);
      // The edit finishes its own work first. The focus may have moved on during that, so the box
      // is told only if the edit really has it.
      if (IsWindow(combo) && GetFocus() == hwnd) GotFocus(d);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcW(next, hwnd, msg, wParam, lParam);
      // wParam is the window that gets the focus; the box loses it only if that is none of its
      // own.
      if (IsWindow(combo) && !Within(d, reinterpret_cast<HWND>(wParam))) LostFocus(d);
      return r;
    }
    default: break;
  }
  return CallWindowProcW(next, hwnd, msg, wParam, lParam);
}

// Builds the parts at WM_CREATE: field height, list, edit, then the final size and places. A
// result of -1 makes the creation of the window fail.
LRESULT OnCreate(CComboData* d, CREATESTRUCTW* cs) {
  HWND hwnd = d->hwnd;
  // The line height plus one pixel above and below: a font of 16 gives a field of 18 and a window
  // of 24.
  d->fieldHeight = CtlFontHeight(hwnd, d->font) + 2;
  if (OwnerDraw(d) && d->parent) {
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = ODT_COMBOBOX;
    mi.CtlID = d->id;
    // An item id of -1 asks for the height of the field, not of a list item. The font's height is
    // offered first and the answer is kept at 1 or more.
    mi.itemID = static_cast<UINT>(-1);
    mi.itemWidth = static_cast<UINT>(std::max(0, cs->cx));
    mi.itemHeight = static_cast<UINT>(d->fieldHeight);
    SendMessageW(d->parent, WM_MEASUREITEM, d->id, reinterpret_cast<LPARAM>(&mi));
    d->fieldHeight = static_cast<int>(std::max<UINT>(1, mi.itemHeight));
  }
  // The list always gets LBS_NOTIFY, because the combo box follows its selection through the
  // list's notifications. The CBS_* styles below are carried over to the matching LBS_* ones.
  DWORD lbStyle = LBS_NOTIFY | LBS_COMBOBOX | WS_VSCROLL | WS_BORDER | WS_CLIPSIBLINGS;
  if (d->style & CBS_OWNERDRAWFIXED) lbStyle |= LBS_OWNERDRAWFIXED;
  if (d->style & CBS_OWNERDRAWVARIABLE) lbStyle |= LBS_OWNERDRAWVARIABLE;
  if (d->style & CBS_HASSTRINGS) lbStyle |= LBS_HASSTRINGS;
  if (d->style & CBS_SORT) lbStyle |= LBS_SORT;
  if (d->style & CBS_NOINTEGRALHEIGHT) lbStyle |= LBS_NOINTEGRALHEIGHT;
  if (d->style & CBS_DISABLENOSCROLL) lbStyle |= LBS_DISABLENOSCROLL;
  if (Simple(d)) {
    lbStyle |= WS_CHILD | WS_VISIBLE;
    d->list = CreateWindowExW(0, u"ComboLBox", nullptr, lbStyle, 0, FieldTotal(d), std::max(0, cs->cx),
                              std::max(0, cs->cy - FieldTotal(d)), hwnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(CB_LIST_CONTROL_ID)), cs->hInstance, hwnd);
  } else {
    // A popup owned by the box is not clipped to it, so it can reach beyond the parent window. It
    // starts hidden, and Open gives it its real size.
    lbStyle |= WS_POPUP;
    d->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", nullptr, lbStyle, 0, 0,
                              std::max(1, cs->cx), 100, hwnd, nullptr, cs->hInstance, hwnd);
    // Records the starting size, so that DroppedRect also notices a program that sizes the list
    // before it is first opened.
    RECT lw{};
    GetWindowRect(d->list, &lw);
    d->listSize = SIZE{lw.right - lw.left, lw.bottom - lw.top};
  }
  if (!d->list) return -1;
  if (!DropList(d)) {
    DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL;
    if (d->style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
    if (d->style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (d->style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    // A box created disabled gets no WM_ENABLE, so the edit has to start disabled too.
    if (d->style & WS_DISABLED) es |= WS_DISABLED;
    RECT r = ItemRect(d);
    d->edit = CreateWindowExW(0, u"Edit", u"", es, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(CB_EDIT_CONTROL_ID)), cs->hInstance,
                              nullptr);
    if (!d->edit) return -1;
    // Hooked after creation: messages during it went to the edit's own procedure, and d->edit was
    // not set yet, so early notifications were not taken for typing.
    d->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(d->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHookProc)));
  }
  // The height is settled first, because the places of the parts depend on it.
  FixHeight(d);
  Layout(d);
  return 0;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CComboData* d = ComboData(hwnd);
  if (!d) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    d = CtlCreateData<CComboData>(hwnd);
    d->hwnd = hwnd;
    d->style = static_cast<DWORD>(cs->style);
    // Without a type the box counts as CBS_SIMPLE. This changes only the copy, not the window's
    // style.
    if ((d->style & 3) == 0) d->style |= CBS_SIMPLE;
    // Scroll-bar styles are meant for the list; the box itself never shows a scroll bar.
    if (cs->style & (WS_VSCROLL | WS_HSCROLL)) {
      // Taken out of both the creation data and the window. d->style was copied before and keeps
      // the bits.
      cs->style &= ~static_cast<LONG>(WS_VSCROLL | WS_HSCROLL);
      SetWindowLongW(hwnd, GWL_STYLE, cs->style);
    }
    d->parent = cs->hwndParent;
    d->id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs->hMenu));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  switch (msg) {
    case WM_CREATE: return OnCreate(d, reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      // The list may be an owned popup and not a child, so it is destroyed here explicitly; the
      // null handle then keeps later messages from using it.
      if (d->list && IsWindow(d->list)) DestroyWindow(d->list);
      d->list = nullptr;
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // The height of a drop-down box follows from its field, so a requested height is ignored and
      // only the width is taken.
      if (!Simple(d) && !(wp->flags & SWP_NOSIZE)) wp->cy = FieldTotal(d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE:
      Layout(d);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [d](HDC hdc) { Paint(d, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      if (d->edit) SendMessageW(d->edit, WM_SETFONT, wParam, FALSE);
      if (d->list) ToList(d, WM_SETFONT, wParam, FALSE);
      // An owner-drawn box keeps the height its parent gave at WM_MEASUREITEM or set with
      // CB_SETITEMHEIGHT.
      if (!OwnerDraw(d)) d->fieldHeight = CtlFontHeight(hwnd, d->font) + 2;
      FixHeight(d);
      Layout(d);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_ENABLE:
      if (d->edit) EnableWindow(d->edit, static_cast<BOOL>(wParam));
      if (!wParam) Close(d, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* m = reinterpret_cast<MSG*>(lParam);
      if (d->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      // A hidden edit part may hand the focus straight back: then the box itself keeps it.
      if (d->edit && reinterpret_cast<HWND>(wParam) != d->edit) {
        SetFocus(d->edit);
        if (IsWindow(hwnd) && GetFocus() == hwnd) GotFocus(d);  // the edit refused it
      } else {
        GotFocus(d);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!Within(d, reinterpret_cast<HWND>(wParam))) LostFocus(d);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The focus is taken before the list opens; this runs other windows' handlers, so the box
      // may be gone afterwards.
      if (!Within(d, GetFocus())) SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      // A click on the box of an open list closes it without a choice.
      if (d->dropped) {
        Close(d, false);
        return 0;
      }
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT b = ButtonRect(d);
      // A drop-down list opens from anywhere in the field, a box with an edit only from its
      // button.
      if (DropList(d) || (!Simple(d) && PtInRect(&b, pt))) Open(d, true);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (d->dropped) return ToList(d, msg, wParam, lParam);
      if (Count(d) > 0) {
        // One notch is 120 and turning away from the user is positive, towards the first item:
        // from item 5 a delta of 240 gives 2 steps and item 3. Less than a full notch does
        // nothing.
        int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (steps) ChangeCur(d, std::clamp(d->cur - steps, 0, Count(d) - 1));
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKey(d, static_cast<UINT>(wParam), msg == WM_SYSKEYDOWN)) return 0;
      break;
    case WM_CHAR:
      if (d->edit) return SendMessageW(d->edit, msg, wParam, lParam);
      OnChar(d, static_cast<char16_t>(wParam));
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      int code = HIWORD(wParam);
      if (from && from == d->edit) {
        // These are echoes of text the combo box set itself, not typing.
        if (d->settingEdit) return 0;
        if (code == EN_UPDATE) Notify(d, CBN_EDITUPDATE);
        if (code == EN_CHANGE) {
          // Typing picks the first item the text begins with while the list is open, none otherwise.
          int len = GetWindowTextLengthW(d->edit);
          UString text(static_cast<size_t>(len) + 1, u'\0');
          GetWindowTextW(d->edit, text.data(), len + 1);
          text.resize(static_cast<size_t>(len));
          int i = -1;
          if (d->dropped && len > 0)
            i = static_cast<int>(ToList(d, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
          // Typing changes the selection without CBN_SELCHANGE; the parent hears only
          // CBN_EDITCHANGE.
          d->cur = i < 0 ? -1 : i;
          ToList(d, LB_SETCURSEL, static_cast<WPARAM>(d->cur));
          Notify(d, CBN_EDITCHANGE);
        }
        return 0;
      }
      if (from && from == d->list) {
        if (code == LBN_SELCHANGE) {
          int i = static_cast<int>(ToList(d, LB_GETCURSEL));
          // The list already shows this selection, so only the combo box's side is updated here
          // instead of through ChangeCur, which would set it again.
          if (i != d->cur) {
            d->cur = i;
            if (d->edit) SetEditText(d, i >= 0 ? ItemText(d, i) : UString());
            InvalidateRect(hwnd, nullptr, TRUE);
            Notify(d, CBN_SELCHANGE);
          }
        } else if (code == LBN_DBLCLK && Simple(d)) {
          Notify(d, CBN_DBLCLK);
        } else if (code == LBN_ERRSPACE) {
          Notify(d, CBN_ERRSPACE);
        }
        return 0;
      }
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The edit and the list ask the combo box for their colours; the question goes on to the
      // box's parent, so the program can colour them.
      if (d->parent) return SendMessageW(d->parent, msg, wParam, lParam);
      break;

    case CBLB_CHOSEN: {
      int i = static_cast<int>(wParam);
      // Before Close, which would otherwise put the list back to the old selection; the parent
      // gets CBN_SELCHANGE ahead of CBN_SELENDOK.
      ChangeCur(d, i);
      Close(d, true);
      return 0;
    }
    case CBLB_CANCEL: Close(d, false); return 0;

    case WM_SETTEXT:
      if (d->edit) {
        d->settingEdit = true;
        LRESULT r = SendMessageW(d->edit, WM_SETTEXT, wParam, lParam);
        d->settingEdit = false;
        // The window keeps a copy of its own text besides the one in the edit.
        DefWindowProcW(hwnd, msg, wParam, lParam);
        return r;
      } else {
        if (!lParam) return CB_ERR;
        // Without an edit, setting the text means selecting the item that equals it; if there is
        // none, nothing changes.
        LRESULT i = ToList(d, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (i < 0) return CB_ERR;
        SetCur(d, static_cast<int>(i));
        DefWindowProcW(hwnd, msg, wParam, lParam);
        return TRUE;
      }
    case WM_GETTEXT:
      if (d->edit) return SendMessageW(d->edit, msg, wParam, lParam);
      if (wParam == 0 || !lParam) return 0;
      {
        UString s = d->cur >= 0 ? ItemText(d, d->cur) : UString();
        // One place is kept for the terminator: a buffer of 5 gets at most 4 characters of a
        // longer text.
        size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
    case WM_GETTEXTLENGTH:
      if (d->edit) return SendMessageW(d->edit, msg, wParam, lParam);
      return d->cur >= 0 ? static_cast<LRESULT>(ItemText(d, d->cur).size()) : 0;

    case CB_ADDSTRING: {
      LRESULT i = ToList(d, LB_ADDSTRING, 0, lParam);
      // A sorted list may put the new item at or before the selected one, which then moves down:
      // with cur 2 and the new item at 1, cur becomes 3. With no selection, -1 is below any index
      // and stays.
      if (i >= 0 && d->cur >= i) ++d->cur;
      return i;
    }
    case CB_INSERTSTRING: {
      LRESULT i = ToList(d, LB_INSERTSTRING, wParam, lParam);
      if (i >= 0 && d->cur >= i) ++d->cur;
      return i;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      LRESULT r = ToList(d, LB_DELETESTRING, wParam);
      if (r >= 0) {
        // Removing the selected item leaves no selection; removing one before it moves the index
        // up, so cur 3 becomes 2 when item 1 goes.
        if (d->cur == i) {
          d->cur = -1;
          InvalidateRect(hwnd, nullptr, TRUE);
        } else if (d->cur > i) {
          --d->cur;
        }
      }
      return r;
    }
    case CB_RESETCONTENT:
      ToList(d, LB_RESETCONTENT);
      d->cur = -1;
      if (d->edit) SetEditText(d, UString());
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return Count(d);
    case CB_GETCURSEL: return d->cur;
    case CB_SETCURSEL: {
      int i = static_cast<int>(wParam);
      // An index out of range, including the usual -1, clears the selection and answers CB_ERR
      // even though the clearing itself worked.
      if (i < 0 || i >= Count(d)) {
        SetCur(d, -1);
        return CB_ERR;
      }
      SetCur(d, i);
      return i;
    }
    case CB_GETLBTEXT: return ToList(d, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(d, LB_GETTEXTLEN, wParam);
    case CB_FINDSTRING: return ToList(d, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(d, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      // Looks for an item beginning with the text, starting after wParam. Like CB_SETCURSEL it
      // selects without notifying the parent.
      LRESULT i = ToList(d, LB_FINDSTRING, wParam, lParam);
      if (i < 0) return CB_ERR;
      SetCur(d, static_cast<int>(i));
      return i;
    }
    case CB_GETITEMDATA: return ToList(d, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA: return ToList(d, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) return d->fieldHeight;
      return ToList(d, LB_GETITEMHEIGHT, wParam);
    case CB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      // Index -1 means the field itself, whose new height changes the window; other indexes
      // concern rows of the list.
      if (static_cast<int>(wParam) == -1) {
        if (h <= 0 || h > 255) return CB_ERR;
        d->fieldHeight = h;
        FixHeight(d);
        Layout(d);
        return 0;
      }
      return ToList(d, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_SHOWDROPDOWN:
      if (wParam)
        Open(d, false);
      else
        Close(d, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return d->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      RECT w{};
      GetWindowRect(hwnd, &w);
      if (Simple(d)) {
        *r = w;
        return TRUE;
      }
      RECT lr{};
      // The answer covers box and list together. With the list closed, the place where it would
      // open is used.
      if (d->dropped)
        GetWindowRect(d->list, &lr);
      else
        lr = DroppedRect(d);
      *r = RECT{w.left, std::min(w.top, lr.top), std::max(w.right, lr.right), std::max(w.bottom, lr.bottom)};
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH: {
      if (Simple(d) || static_cast<int>(wParam) >= 32768) return CB_ERR;
      RECT w{};
      GetWindowRect(hwnd, &w);
      int width = static_cast<int>(wParam);
      // For a box 120 wide, 200 is stored, while 80 is too narrow and goes back to following the
      // box. A width of 0 changes nothing. All of them fall through and answer the width now in
      // force.
      if (width >= w.right - w.left) d->droppedWidth = width;
      else if (width) d->droppedWidth = 0;
    }
      [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
      if (d->droppedWidth) return d->droppedWidth;
      RECT w{};
      GetWindowRect(hwnd, &w);
      return w.right - w.left;
    }
    case CB_LIMITTEXT:
      if (!d->edit) return CB_ERR;
      SendMessageW(d->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL: {
      if (!d->edit) return CB_ERR;
      DWORD s = 0, e = 0;
      SendMessageW(d->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // The result has room for only 16 bits of each position; the two pointers receive the full
      // values.
      return MAKELONG(s, e);
    }
    case CB_SETEDITSEL: {
      if (!d->edit) return CB_ERR;
      // Each half is widened with its sign, so 0xFFFF reaches the edit as -1, the value for no
      // selection or to the end.
      int s = static_cast<short>(LOWORD(lParam)), e = static_cast<short>(HIWORD(lParam));
      SendMessageW(d->edit, EM_SETSEL, static_cast<WPARAM>(s), static_cast<LPARAM>(e));
      return TRUE;
    }
    case CB_SETMINVISIBLE:
      // A value below 1 would give the clamp in DroppedRect an upper limit under its lower one.
      if (static_cast<int>(wParam) < 1) return FALSE;
      d->minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE: return d->minVisible;
    case CB_SETEXTENDEDUI: d->extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return d->extendedUI ? TRUE : FALSE;
    case CB_GETTOPINDEX: return ToList(d, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ToList(d, LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : 0;
    case CB_GETHORIZONTALEXTENT: return ToList(d, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT: ToList(d, LB_SETHORIZONTALEXTENT, wParam); return 0;
    case CB_INITSTORAGE: return ToList(d, LB_INITSTORAGE, wParam, lParam);
    case CB_GETCOMBOBOXINFO: return GetComboBoxInfo(hwnd, reinterpret_cast<PCOMBOBOXINFO>(lParam));
    case CB_GETLOCALE:
    case CB_SETLOCALE: return 0x0409;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS brings WM_LBUTTONDBLCLK, which is handled like a single press, so that fast clicks
// keep opening and closing the list.
void UserRegisterComboBoxClass() { UserRegisterControlClass(u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW); }

BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  char16_t cls[16] = {};
  // The class is checked before the data is read: the window extra bytes of another class would
  // hold something else than a CComboData.
  if (!IsWindow(hwndCombo) || !GetClassNameW(hwndCombo, cls, 16) || lstrcmpiW(cls, u"ComboBox") != 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The caller has to fill in cbSize beforehand; any other size is refused.
  if (!pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CComboData* d = ComboData(hwndCombo);
  // A real combo box has no data before WM_NCCREATE and after WM_NCDESTROY.
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  pcbi->rcItem = ItemRect(d);
  pcbi->rcButton = ButtonRect(d);
  pcbi->stateButton = Simple(d) ? STATE_SYSTEM_INVISIBLE : (d->dropped ? STATE_SYSTEM_PRESSED : 0);
  pcbi->hwndCombo = hwndCombo;
  // Without an edit the box itself stands for the item part.
  pcbi->hwndItem = d->edit ? d->edit : hwndCombo;
  pcbi->hwndList = d->list;
  return TRUE;
}
