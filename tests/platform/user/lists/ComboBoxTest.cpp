// The "ComboBox" control: its messages, the drop-down list's opening and closing by mouse and
// keys with the notifications in their order, the edit part, owner draw and GetComboBoxInfo.
#include "ListTestUtil.h"
#include "support/TestClock.h"

namespace {

class ComboTest : public ListTest {
 protected:
  HWND Combo(DWORD style, std::vector<const char16_t*> items, int x = 10, int y = 10, int w = 150, int h = 200,
             int id = 30) {
    HWND cb = Make(u"ComboBox", style, x, y, w, h, id);
    for (auto s : items) SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CUserTestDriver::PumpUntilIdle();
    CMessageLog::Get().Clear();
    return cb;
  }
  static COMBOBOXINFO Info(HWND cb) {
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof(ci);
    EXPECT_TRUE(GetComboBoxInfo(cb, &ci));
    return ci;
  }
  // Screen centre of the drop-down button.
  static POINT Button(HWND cb) {
    COMBOBOXINFO ci = Info(cb);
    POINT p{(ci.rcButton.left + ci.rcButton.right) / 2, (ci.rcButton.top + ci.rcButton.bottom) / 2};
    ClientToScreen(cb, &p);
    return p;
  }
  // Combo notifications other than focus changes, in order.
  std::vector<int> Events(HWND cb) {
    std::vector<int> out;
    for (int c : Codes(cb))
      if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS) out.push_back(c);
    return out;
  }
};

}  // namespace

TEST_F(ComboTest, ComboMessagesKeepTheSelection) {
  HWND cb = Combo(CBS_DROPDOWNLIST | CBS_SORT, {u"Medium", u"High", u"Low"});
  EXPECT_EQ(SendMessageW(cb, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 1, 0), 1);  // "Low"
  char16_t buf[32] = {};
  EXPECT_EQ(SendMessageW(cb, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf), u"Low");
  EXPECT_EQ(SendMessageW(cb, CB_GETLBTEXTLEN, 2, 0), 6);
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"Low");
  // Items added or removed before the selection move it along.
  EXPECT_EQ(SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Best")), 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(cb, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"Auto")), 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageW(cb, CB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(cb, CB_DELETESTRING, 2, 0), 3);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  // Finding, selecting by prefix or by window text, item data; out-of-range selection clears.
  EXPECT_EQ(SendMessageW(cb, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"me")), 2);
  EXPECT_EQ(SendMessageW(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"me")), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"hi")), 1);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(SetWindowTextW(cb, u"medium"));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"nothing")), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_SETITEMDATA, 2, 99), TRUE);
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMDATA, 2, 0), 99);
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(GetWindowTextLengthW(cb), 0);
  // A drop-down list has no edit.
  EXPECT_EQ(SendMessageW(cb, CB_LIMITTEXT, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_GETEDITSEL, 0, 0), CB_ERR);
  SendMessageW(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(Events(cb).empty());  // messages never notify
}

TEST_F(ComboTest, ComboGeometryHeightsAndWidths) {
  HWND cb = Combo(CBS_DROPDOWNLIST, {u"a", u"b", u"c"}, 10, 10, 150, 300);
  // The window is as high as its selection field; the height it was made with is not kept.
  int field = static_cast<int>(SendMessageW(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  RECT w{};
  GetWindowRect(cb, &w);
  EXPECT_EQ(w.bottom - w.top, field + 6);
  EXPECT_EQ(SendMessageW(cb, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 22), 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 22);
  GetWindowRect(cb, &w);
  EXPECT_EQ(w.bottom - w.top, 28);
  EXPECT_EQ(SendMessageW(cb, CB_SETITEMHEIGHT, 0, 18), 0);
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMHEIGHT, 0, 0), 18);
  EXPECT_EQ(SendMessageW(cb, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 256), CB_ERR);
  // Dropped width: at least the box's width; a smaller request leaves the box's width.
  EXPECT_EQ(SendMessageW(cb, CB_GETDROPPEDWIDTH, 0, 0), 150);
  EXPECT_EQ(SendMessageW(cb, CB_SETDROPPEDWIDTH, 220, 0), 220);
  EXPECT_EQ(SendMessageW(cb, CB_SETDROPPEDWIDTH, 100, 0), 150);
  SendMessageW(cb, CB_SETDROPPEDWIDTH, 220, 0);
  // The list opens below the box, wide as asked, one row per item (up to the minimum visible).
  RECT dr{};
  SendMessageW(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dr));
  EXPECT_EQ(dr.left, 10);
  EXPECT_EQ(dr.top, 10);
  EXPECT_EQ(dr.right, 10 + 220);
  EXPECT_EQ(dr.bottom, 10 + 28 + 3 * 18 + 2);
  EXPECT_TRUE(SendMessageW(cb, CB_SETMINVISIBLE, 2, 0));
  EXPECT_FALSE(SendMessageW(cb, CB_SETMINVISIBLE, 0, 0));
  EXPECT_EQ(SendMessageW(cb, CB_GETMINVISIBLE, 0, 0), 2);
  SendMessageW(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dr));
  EXPECT_EQ(dr.bottom, 10 + 28 + 2 * 18 + 2);
  // GetComboBoxInfo: the field, the button at the right, the parts' windows.
  COMBOBOXINFO ci = Info(cb);
  EXPECT_EQ(ci.hwndCombo, cb);
  EXPECT_EQ(ci.hwndItem, cb);
  ASSERT_NE(ci.hwndList, nullptr);
  EXPECT_EQ(ci.stateButton, 0u);
  EXPECT_EQ(ci.rcButton.right, 150 - 2);
  EXPECT_EQ(ci.rcButton.right - ci.rcButton.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_LE(ci.rcItem.right, ci.rcButton.left);
  char16_t cls[32] = {};
  GetClassNameW(ci.hwndList, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"ComboLBox");
  EXPECT_FALSE(IsWindowVisible(ci.hwndList));
  // A scroll-bar style belongs to the list: the box keeps its whole width for the field and button.
  HWND scrolled = Combo(CBS_DROPDOWNLIST | WS_VSCROLL | WS_HSCROLL, {u"a"}, 10, 60, 150, 300);
  EXPECT_FALSE(GetWindowLongW(scrolled, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  RECT client{};
  GetClientRect(scrolled, &client);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(Info(scrolled).rcButton.right, 150 - 2);
  COMBOBOXINFO bad{};
  bad.cbSize = 12;
  EXPECT_FALSE(GetComboBoxInfo(cb, &bad));
  EXPECT_FALSE(GetComboBoxInfo(m_parent, &ci));
}

TEST_F(ComboTest, ComboMouseOpensAndChoosesWithNotificationOrder) {
  CTestClock clock;
  HWND cb = Combo(CBS_DROPDOWNLIST, {u"one", u"two", u"three"});
  SendMessageW(cb, CB_SETCURSEL, 0, 0);
  HWND active = GetActiveWindow();
  COMBOBOXINFO ci = Info(cb);
  ClickAt(Button(cb));
  // Opened by the press; the release over the button leaves it open. The popup takes no activation.
  EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(ci.hwndList));
  EXPECT_EQ(Info(cb).stateButton, static_cast<DWORD>(STATE_SYSTEM_PRESSED));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(GetFocus(), cb);
  EXPECT_EQ(GetCapture(), ci.hwndList);
  EXPECT_EQ(Codes(cb), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  RECT lr{}, w{};
  GetWindowRect(ci.hwndList, &lr);
  GetWindowRect(cb, &w);
  EXPECT_EQ(lr.top, w.bottom);
  EXPECT_EQ(lr.left, w.left);
  // Hovering highlights without changing the box's selection; a click on an item chooses it.
  POINT p2 = ItemCentre(ci.hwndList, 2);
  CUserTestDriver::MouseMove(p2.x, p2.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(ci.hwndList, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 0);
  CMessageLog::Get().Clear();
  ClickAt(p2);
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(ci.hwndList));
  EXPECT_EQ(GetCapture(), nullptr);

  // Press on the button, drag down the list, release on an item: chosen in one gesture.
  CUserTestDriver::PumpFor(600);
  POINT b = Button(cb);
  CMessageLog::Get().Clear();
  CUserTestDriver::MouseDown(b.x, b.y);
  CUserTestDriver::PumpUntilIdle();
  POINT p1 = ItemCentre(ci.hwndList, 1);
  CUserTestDriver::MouseMove(p1.x, p1.y);
  CUserTestDriver::MouseUp(p1.x, p1.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);

  // A press outside the list cancels; the selection stays and the highlight goes back to it.
  CUserTestDriver::PumpFor(600);
  ClickAt(Button(cb));
  CUserTestDriver::MouseMove(p2.x, p2.y);
  CMessageLog::Get().Clear();
  ClickAt(POINT{400, 300});
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(ci.hwndList, LB_GETCURSEL, 0, 0), 1);
  // A press on the button of an open list closes it the same way.
  CUserTestDriver::PumpFor(600);
  ClickAt(Button(cb));
  CMessageLog::Get().Clear();
  CUserTestDriver::PumpFor(600);
  ClickAt(Button(cb));
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboTest, ComboKeyboard) {
  HWND cb = Combo(CBS_DROPDOWNLIST, {u"apple", u"banana", u"cherry", u"date"});
  SetFocus(cb);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // Closed: arrows and letters change the selection at once.
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 0);
  Key(VK_END);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 3);
  Key(VK_UP);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  CUserTestDriver::TypeText(u"b");
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}));
  // F4 opens, arrows move within the open list, Enter accepts.
  CMessageLog::Get().Clear();
  Key(VK_F4);
  EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  // Alt+Down opens, Escape cancels.
  CMessageLog::Get().Clear();
  ChordKey(VK_MENU, VK_DOWN);
  EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_ESCAPE);
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  // While open the box asks the dialog manager for Enter and Escape.
  MSG m{};
  m.hwnd = cb;
  m.message = WM_KEYDOWN;
  m.wParam = VK_RETURN;
  EXPECT_FALSE(SendMessageW(cb, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTMESSAGE);
  SendMessageW(cb, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageW(cb, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTMESSAGE);
  // Losing the focus closes an open list.
  CMessageLog::Get().Clear();
  SetFocus(m_parent);
  EXPECT_EQ(Codes(cb), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
}

TEST_F(ComboTest, ComboDropDownEditPart) {
  HWND cb = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, {u"red", u"green", u"blue"});
  COMBOBOXINFO ci = Info(cb);
  ASSERT_NE(ci.hwndItem, cb);
  EXPECT_EQ(GetDlgCtrlID(ci.hwndItem), 1001);
  char16_t cls[32] = {};
  GetClassNameW(ci.hwndItem, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"Edit");
  EXPECT_EQ(GetParent(ci.hwndItem), cb);
  EXPECT_TRUE(GetWindowLongW(ci.hwndItem, GWL_STYLE) & ES_AUTOHSCROLL);
  // The selection shows in the edit; the box's text is the edit's.
  SendMessageW(cb, CB_SETCURSEL, 1, 0);
  char16_t buf[32] = {};
  GetWindowTextW(ci.hwndItem, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"green");
  SetWindowTextW(cb, u"violet");
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"violet");
  EXPECT_TRUE(Events(cb).empty());
  // The focus goes on to the edit, with one CBN_SETFOCUS.
  SetFocus(cb);
  EXPECT_EQ(GetFocus(), ci.hwndItem);
  EXPECT_EQ(Codes(cb), (std::vector<int>{CBN_SETFOCUS}));
  // Keys reach the box through its edit; a click on the edit part does not open the list.
  CMessageLog::Get().Clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  GetWindowTextW(ci.hwndItem, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"blue");
  RECT er{};
  GetWindowRect(ci.hwndItem, &er);
  ClickAt(POINT{er.left + 3, (er.top + er.bottom) / 2});
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  ClickAt(Button(cb));
  EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetFocus(), ci.hwndItem);
  Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Edit selection through the box.
  EXPECT_TRUE(SendMessageW(cb, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)));
  EXPECT_TRUE(SendMessageW(cb, CB_LIMITTEXT, 10, 0));
  // Focus leaving the edit for another window is the box's focus loss.
  CMessageLog::Get().Clear();
  SetFocus(m_parent);
  EXPECT_EQ(Codes(cb), (std::vector<int>{CBN_KILLFOCUS}));
}

TEST_F(ComboTest, ComboFocusHandedBackByItsEditStaysOnTheBox) {
  // An edit part that refuses the focus (as a hidden read-only part does) hands it back to the
  // box; the box then keeps it instead of passing it on again without end.
  HWND cb = Combo(CBS_DROPDOWN, {u"x"});
  HWND edit = Info(cb).hwndItem;
  static WNDPROC s_next = nullptr;
  s_next = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SETFOCUS && w) {
          SetFocus(reinterpret_cast<HWND>(w));
          return 0;
        }
        return CallWindowProcW(s_next, h, m, w, l);
      })));
  SetFocus(cb);
  EXPECT_EQ(GetFocus(), cb);
  EXPECT_EQ(Codes(cb), (std::vector<int>{CBN_SETFOCUS}));
  ClickAt(Button(cb));
  EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageW(cb, CB_SHOWDROPDOWN, FALSE, 0);
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_next));
}

TEST_F(ComboTest, ComboOwnerDrawSpeaksForTheBox) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(*mi);
      mi->itemHeight = mi->itemID == static_cast<UINT>(-1) ? 24 : 19;
      *r = TRUE;
      return true;
    }
    if (m == WM_DRAWITEM) {
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    return false;
  };
  HWND cb = Combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, {u"a", u"b"}, 10, 10, 150, 200, 31);
  ASSERT_EQ(measured.size(), 2u);  // the field, then the list's rows
  EXPECT_EQ(measured[0].itemID, static_cast<UINT>(-1));
  EXPECT_EQ(measured[1].itemID, 0u);
  for (auto& mi : measured) {
    EXPECT_EQ(mi.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(mi.CtlID, 31u);
  }
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
  EXPECT_EQ(SendMessageW(cb, CB_GETITEMHEIGHT, 0, 0), 19);
  SendMessageW(cb, CB_SETCURSEL, 1, 0);
  SendMessageW(cb, CB_SETITEMDATA, 1, 0x55);
  drawn.clear();
  RedrawWindow(cb, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(drawn[0].itemState & ODS_COMBOBOXEDIT);
  EXPECT_EQ(drawn[0].itemID, 1u);
  EXPECT_EQ(drawn[0].itemData, 0x55u);
  EXPECT_EQ(drawn[0].hwndItem, cb);
  EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
  // Rows of the open list are drawn for the box too, without ODS_COMBOBOXEDIT.
  SendMessageW(cb, CB_SHOWDROPDOWN, TRUE, 0);
  drawn.clear();
  RedrawWindow(Info(cb).hwndList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].itemState & ODS_COMBOBOXEDIT);
  EXPECT_TRUE(drawn[1].itemState & ODS_SELECTED);
  EXPECT_EQ(drawn[1].hwndItem, cb);
  EXPECT_EQ(drawn[1].CtlID, 31u);
  EXPECT_EQ(drawn[1].rcItem.bottom - drawn[1].rcItem.top, 19);
  SendMessageW(cb, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboTest, ComboSimpleShowsItsList) {
  HWND cb = Combo(CBS_SIMPLE, {u"north", u"south"}, 10, 10, 150, 120);
  COMBOBOXINFO ci = Info(cb);
  EXPECT_EQ(ci.stateButton, static_cast<DWORD>(STATE_SYSTEM_INVISIBLE));
  EXPECT_TRUE(IsWindowVisible(ci.hwndList));
  EXPECT_EQ(GetParent(ci.hwndList), cb);
  RECT w{};
  GetWindowRect(cb, &w);
  EXPECT_EQ(w.bottom - w.top, 120);  // keeps its height
  ClickAt(ItemCentre(ci.hwndList, 1));
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 1);
  char16_t buf[32] = {};
  GetWindowTextW(ci.hwndItem, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"south");
  EXPECT_EQ(Events(cb), (std::vector<int>{CBN_SELCHANGE}));
  EXPECT_EQ(GetFocus(), ci.hwndItem);
  EXPECT_TRUE(SendMessageW(cb, CB_SHOWDROPDOWN, TRUE, 0));
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboTest, ComboTypingInTheEdit) {
  HWND cb = Combo(CBS_DROPDOWN, {u"one", u"two", u"three"});
  HWND edit = Info(cb).hwndItem;
  SendMessageW(cb, CB_SETCURSEL, 1, 0);
  SetFocus(cb);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // Typing with the list closed: the box reports the edit and no longer has a selection.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  CUserTestDriver::TypeText(u"th");
  CUserTestDriver::PumpUntilIdle();
  std::vector<int> ev = Events(cb);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front(), CBN_EDITUPDATE);
  EXPECT_EQ(ev.back(), CBN_EDITCHANGE);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  // With the list open, the first item the text begins with is picked; Enter keeps it.
  Key(VK_F4);
  CUserTestDriver::TypeText(u"r");
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 2);
  Key(VK_RETURN);
  EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
  char16_t buf[32] = {};
  GetWindowTextW(cb, buf, 32);
  EXPECT_EQ(std::u16string(buf), u"thr");
  // The box's own text changes are not reported as typing.
  CMessageLog::Get().Clear();
  SendMessageW(cb, CB_SETCURSEL, 0, 0);
  SetWindowTextW(cb, u"x");
  EXPECT_TRUE(Events(cb).empty());
}
