// The "ListBox" control: items, selection by messages, mouse and keys, notifications, owner draw,
// scrolling and its look.
#include "support/TestPixels.h"
#include "ListTestUtil.h"
#include "support/TestClock.h"


TEST_F(ListTest, ListBoxStringsSortAndErrors) {
  HWND lb = List(LBS_SORT, {u"pear", u"Apple", u"banana", u"apple"});
  EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 4);
  // Sorted without regard to case; equal keys keep their arrival order.
  EXPECT_EQ(Text(lb, 0), u"Apple");
  EXPECT_EQ(Text(lb, 1), u"apple");
  EXPECT_EQ(Text(lb, 2), u"banana");
  EXPECT_EQ(Text(lb, 3), u"pear");
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, 2, 0), 6);
  // Inserting ignores the sort; -1 appends; past the end fails.
  EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zebra")), 0);
  EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"kiwi")), 5);
  EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);

  struct Case {
    UINT msg;
    int start;
    const char16_t* key;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRING, -1, u"BAN", 3},       {LB_FINDSTRING, -1, u"app", 1},  {LB_FINDSTRING, 1, u"app", 2},
      {LB_FINDSTRING, 2, u"app", 1},        // wraps round
      {LB_FINDSTRINGEXACT, -1, u"APPLE", 1}, {LB_FINDSTRINGEXACT, -1, u"appl", LB_ERR},
      {LB_FINDSTRING, -1, u"cherry", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(lb, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.key)), c.want)
        << c.msg << " " << c.start;

  // Item data, and the errors of indices outside the list.
  EXPECT_EQ(SendMessageW(lb, LB_SETITEMDATA, 3, 77), TRUE);
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 3, 0), 77);
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 6, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 6, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 0, 0), 5);  // the count left
  EXPECT_EQ(Text(lb, 0), u"Apple");
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Codes(lb).empty());  // nothing of this is the user's doing
}

TEST_F(ListTest, ListBoxSingleSelectionMessagesAndMouse) {
  CTestClock clock;
  HWND lb = List(LBS_NOTIFY, {u"one", u"two", u"three", u"four"});
  // Selection by message: no notification; -1 clears and answers LB_ERR; out of range fails.
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(lb, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessageW(lb, LB_GETSEL, 1, 0), 0);
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_GETSELCOUNT, 0, 0), LB_ERR);  // not a multiple-selection list
  EXPECT_EQ(SendMessageW(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"fo")), 3);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 3);
  EXPECT_TRUE(Codes(lb).empty());

  // A click focuses the list and selects, with LBN_SETFOCUS then LBN_SELCHANGE.
  ClickAt(ItemCentre(lb, 1));
  EXPECT_EQ(GetFocus(), lb);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(lb), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  // Clicking the selected item again changes nothing; below the last item selects nothing.
  CUserTestDriver::PumpFor(600);  // not a double click
  CMessageLog::Get().Clear();
  ClickAt(ItemCentre(lb, 1));
  POINT below{60, 10 + 4 * 20 + 10};
  ClickAt(below);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(Codes(lb).empty());
  // Dragging with the button held follows the mouse.
  POINT p0 = ItemCentre(lb, 1), p3 = ItemCentre(lb, 3);
  CUserTestDriver::MouseDown(p0.x, p0.y);
  CUserTestDriver::MouseMove(p3.x, p3.y);
  CUserTestDriver::MouseUp(p3.x, p3.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(GetCapture(), nullptr);
  // A double click says LBN_DBLCLK; losing the focus LBN_KILLFOCUS.
  CMessageLog::Get().Clear();
  POINT p2 = ItemCentre(lb, 2);
  CUserTestDriver::DoubleClick(p2.x, p2.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(lb), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
  SetFocus(m_parent);
  EXPECT_EQ(Codes(lb).back(), LBN_KILLFOCUS);
}

TEST_F(ListTest, ListBoxWithoutNotifyStyleTellsOnlyFocus) {
  HWND lb = List(0, {u"a", u"b"});
  ClickAt(ItemCentre(lb, 1));
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(lb), (std::vector<int>{LBN_SETFOCUS}));
}

TEST_F(ListTest, ListBoxKeyboardAndTypeAhead) {
  HWND lb = List(LBS_NOTIFY, {u"alpha", u"beta", u"bravo", u"charlie", u"delta", u"echo", u"foxtrot", u"golf"}, 10,
                 10, 150, 80);  // four rows visible
  SetFocus(lb);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  struct Step {
    UINT vk;
    int sel;
    int top;
  } steps[] = {
      {VK_DOWN, 0, 0},  // nothing selected yet: the first item
      {VK_DOWN, 1, 0}, {VK_END, 7, 4}, {VK_UP, 6, 4}, {VK_HOME, 0, 0}, {VK_NEXT, 3, 0}, {VK_NEXT, 6, 3},
      {VK_PRIOR, 3, 3}, {VK_UP, 2, 2},
  };
  for (const Step& s : steps) {
    Key(s.vk);
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), s.sel) << s.vk;
    EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), s.top) << s.vk;
  }
  EXPECT_EQ(Codes(lb).size(), std::size(steps));
  // Type-ahead: a letter moves to the next item starting with it; quick letters build a prefix.
  SendMessageW(lb, LB_SETCURSEL, 0, 0);
  CUserTestDriver::TypeText(u"b");
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  CUserTestDriver::TypeText(u"r");
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(lb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListTest, ListBoxExtendedAndMultipleSelection) {
  HWND lb = List(LBS_NOTIFY | LBS_EXTENDEDSEL, {u"0", u"1", u"2", u"3", u"4", u"5"}, 10, 10, 150, 120);
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 1, 0), LB_ERR);  // single-selection message
  ClickAt(ItemCentre(lb, 1));
  EXPECT_EQ(SelItems(lb), (std::vector<int>{1}));
  // Shift extends from the anchor; Ctrl toggles one item and moves the anchor.
  POINT p3 = ItemCentre(lb, 3), p5 = ItemCentre(lb, 5), p0 = ItemCentre(lb, 0);
  CUserTestDriver::KeyDown(VK_SHIFT);
  ClickAt(p3);
  CUserTestDriver::KeyUp(VK_SHIFT);
  EXPECT_EQ(SelItems(lb), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(SendMessageW(lb, LB_GETANCHORINDEX, 0, 0), 1);
  EXPECT_EQ(SendMessageW(lb, LB_GETCARETINDEX, 0, 0), 3);
  CUserTestDriver::KeyDown(VK_CONTROL);
  ClickAt(p5);
  ClickAt(ItemCentre(lb, 2));
  CUserTestDriver::KeyUp(VK_CONTROL);
  EXPECT_EQ(SelItems(lb), (std::vector<int>{1, 3, 5}));
  // Shift+Up extends from the anchor (2) by keys; a plain click starts over.
  ChordKey(VK_SHIFT, VK_UP);
  EXPECT_EQ(SelItems(lb), (std::vector<int>{1, 2}));
  ClickAt(p0);
  EXPECT_EQ(SelItems(lb), (std::vector<int>{0}));
  // Ranges by message.
  SendMessageW(lb, LB_SELITEMRANGEEX, 2, 4);
  EXPECT_EQ(SelItems(lb), (std::vector<int>{0, 2, 3, 4}));
  SendMessageW(lb, LB_SELITEMRANGEEX, 3, 2);  // reversed: deselects
  EXPECT_EQ(SelItems(lb), (std::vector<int>{0, 4}));
  SendMessageW(lb, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageW(lb, LB_GETSELCOUNT, 0, 0), 6);
  SendMessageW(lb, LB_SELITEMRANGE, FALSE, MAKELPARAM(1, 4));
  EXPECT_EQ(SelItems(lb), (std::vector<int>{0, 5}));
  EXPECT_EQ(SendMessageW(lb, LB_SETSEL, TRUE, 9), LB_ERR);

  // LBS_MULTIPLESEL: every click toggles, Space toggles the caret item.
  HWND mb = List(LBS_NOTIFY | LBS_MULTIPLESEL, {u"a", u"b", u"c"}, 200, 10);
  ClickAt(ItemCentre(mb, 0));
  ClickAt(ItemCentre(mb, 2));
  ClickAt(ItemCentre(mb, 0));
  EXPECT_EQ(SelItems(mb), (std::vector<int>{2}));
  Key(VK_DOWN);  // moves the caret only
  EXPECT_EQ(SelItems(mb), (std::vector<int>{2}));
  EXPECT_EQ(SendMessageW(mb, LB_GETCARETINDEX, 0, 0), 1);
  Key(VK_SPACE);
  EXPECT_EQ(SelItems(mb), (std::vector<int>{1, 2}));
}

TEST_F(ListTest, ListBoxOwnerDrawMessages) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<DELETEITEMSTRUCT> deleted;
  int compares = 0;
  CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(*mi);
      mi->itemHeight = mi->itemID == static_cast<UINT>(-1) ? 30 : 10 + static_cast<UINT>(mi->itemData);
      *r = TRUE;
      return true;
    }
    if (m == WM_DRAWITEM) {
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    if (m == WM_DELETEITEM) {
      deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    if (m == WM_COMPAREITEM) {
      auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
      ++compares;
      *r = ci->itemData1 < ci->itemData2 ? -1 : (ci->itemData1 > ci->itemData2 ? 1 : 0);
      return true;
    }
    return false;
  };
  // Fixed rows: one WM_MEASUREITEM at creation gives every row its height.
  HWND fixed = Make(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10, 10, 100, 120, 21);
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(measured[0].CtlID, 21u);
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 10);
  SendMessageW(fixed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  SendMessageW(fixed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"y"));
  SendMessageW(fixed, LB_SETCURSEL, 1, 0);
  SendMessageW(fixed, LB_SETITEMDATA, 1, 5);
  drawn.clear();
  RedrawWindow(fixed, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].itemID, 1u);
  EXPECT_EQ(drawn[1].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_TRUE(drawn[1].itemState & ODS_SELECTED);
  EXPECT_FALSE(drawn[0].itemState & ODS_SELECTED);
  EXPECT_EQ(drawn[1].hwndItem, fixed);
  EXPECT_EQ(drawn[1].itemData, 5u);
  EXPECT_EQ(drawn[1].rcItem.top, 10);
  EXPECT_EQ(drawn[1].rcItem.bottom, 20);
  // Owner-drawn items are deleted one by one through the owner.
  SendMessageW(fixed, LB_DELETESTRING, 0, 0);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].itemID, 0u);
  EXPECT_EQ(deleted[0].hwndItem, fixed);

  // Variable rows without strings: each item is measured with its data; sorting asks the owner;
  // the data is the item, found by value; destruction deletes what is left.
  measured.clear();
  deleted.clear();
  HWND var = Make(u"ListBox", LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOINTEGRALHEIGHT, 150, 10, 100, 120, 22);
  for (LPARAM v : {30, 10, 20}) SendMessageW(var, LB_ADDSTRING, 0, v);
  EXPECT_EQ(measured.size(), 3u);
  EXPECT_GT(compares, 0);
  EXPECT_EQ(SendMessageW(var, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessageW(var, LB_GETITEMDATA, 2, 0), 30);
  EXPECT_EQ(SendMessageW(var, LB_GETITEMHEIGHT, 2, 0), 40);
  RECT r{};
  SendMessageW(var, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 20 + 30);
  EXPECT_EQ(r.bottom, 20 + 30 + 40);
  EXPECT_EQ(SendMessageW(var, LB_FINDSTRING, static_cast<WPARAM>(-1), 20), 1);
  DestroyWindow(var);
  EXPECT_EQ(deleted.size(), 3u);
}

TEST_F(ListTest, ListBoxScrollingAndHitTesting) {
  std::vector<const char16_t*> items;
  static const char16_t* names[] = {u"i0", u"i1", u"i2", u"i3", u"i4", u"i5", u"i6", u"i7", u"i8", u"i9"};
  for (auto n : names) items.push_back(n);
  HWND lb = List(WS_VSCROLL | LBS_NOTIFY, items, 10, 10, 150, 100);  // five rows
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 9);
  EXPECT_EQ(si.nPage, 5u);
  // The top index stops where the last page is full.
  SendMessageW(lb, LB_SETTOPINDEX, 8, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 5);
  SendMessageW(lb, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 4);
  SendMessageW(lb, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 0);
  SendMessageW(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 5);
  si.fMask = SIF_POS;
  GetScrollInfo(lb, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 5);
  // Item rectangles follow the top index; LB_ITEMFROMPOINT finds the nearest item.
  RECT r{};
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 45)), MAKELONG(7, 0));
  EXPECT_EQ(HIWORD(SendMessageW(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 500))), 1);
  // Selecting by message scrolls the item into view; so does the wheel, three rows a notch.
  SendMessageW(lb, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 1);
  POINT c = ItemCentre(lb, 2);
  CUserTestDriver::Wheel(c.x, c.y, -WHEEL_DELTA);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 4);
  // Deleting items pulls the top index back.
  for (int i = 0; i < 6; ++i) SendMessageW(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListTest, ListBoxIntegralHeightAndItemHeightFromFont) {
  HWND lb = Make(u"ListBox", 0, 10, 10, 100, 105);
  RECT c{};
  GetClientRect(lb, &c);
  int h = static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  EXPECT_EQ(c.bottom % h, 0);
  EXPECT_GT(c.bottom, 105 - h);
  HWND free = List(LBS_NOINTEGRALHEIGHT, {u"a"}, 200, 10, 100, 105);
  GetClientRect(free, &c);
  EXPECT_EQ(c.bottom, 105);
  // A new font gives the rows the font's height.
  HFONT font = CreateFontW(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  SendMessageW(free, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  HDC dc = GetDC(free);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(free, dc);
  EXPECT_EQ(SendMessageW(free, LB_GETITEMHEIGHT, 0, 0), tm.tmHeight);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(free, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(SendMessageW(free, LB_SETITEMHEIGHT, 0, 300), LB_ERR);
  DestroyWindow(free);
  DeleteObject(font);
}

TEST_F(ListTest, ListBoxPaintsSelectionAndParentBrush) {
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CTLCOLORLISTBOX) return false;
    *r = reinterpret_cast<LRESULT>(green);
    return true;
  };
  HWND lb = List(LBS_NOINTEGRALHEIGHT, {u"first", u"second"}, 10, 10, 120, 100);
  SendMessageW(lb, LB_SETCURSEL, 1, 0);
  UpdateWindow(lb);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CUserTestDriver::Pixel(lb, 100, 5), Argb(RGB(0, 128, 0)));   // row 0, right of its text
  EXPECT_EQ(CUserTestDriver::Pixel(lb, 100, 30), Argb(GetSysColor(COLOR_HIGHLIGHT)));  // the selected row
  EXPECT_EQ(CUserTestDriver::Pixel(lb, 100, 80), Argb(RGB(0, 128, 0)));  // below the items
  CurrentHandler() = nullptr;
  DestroyWindow(lb);
  DeleteObject(green);
}

TEST_F(ListTest, ListBoxKeyboardInputToOwner) {
  std::vector<WPARAM> vkeys;
  CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_VKEYTOITEM) return false;
    vkeys.push_back(w);
    *r = LOWORD(w) == VK_DOWN ? -2 : (LOWORD(w) == VK_END ? 1 : -1);  // done / go to item 1 / default
    return true;
  };
  HWND lb = List(LBS_WANTKEYBOARDINPUT, {u"a", u"b", u"c"});
  SetFocus(lb);
  SendMessageW(lb, LB_SETCURSEL, 0, 0);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 0);
  Key(VK_END);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 1);
  Key(VK_HOME);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 0);
  ASSERT_EQ(vkeys.size(), 3u);
  EXPECT_EQ(HIWORD(vkeys[1]), 0);  // the caret index rides along
}
