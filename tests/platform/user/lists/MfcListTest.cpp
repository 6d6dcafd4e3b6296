// CListBox and CComboBox: creation through CWnd, the wrappers' messages, and the owner-draw
// messages reaching the overridables through the parent's reflection.
#include "../MfcParentTest.h"
#include "afxwin.h"
#include "ListTestUtil.h"

namespace {

class CDrawnList : public CListBox {
 public:
  // Stores the item index of each request in arrival order, so a test can compare the whole paint
  // sequence. Nothing is painted.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override { m_drawn.push_back(lpDrawItemStruct->itemID); }
  // A fixed-height owner-draw list asks for its row height once, while it is being created, so
  // this override has to be reachable before Create returns.
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override {
    ++m_measured;
    lpMeasureItemStruct->itemHeight = 17;
  }
  std::vector<UINT> m_drawn;
  int m_measured = 0;
};

class CSortedList : public CListBox {
 public:
  // Without LBS_HASSTRINGS the item data is the item itself, so the order comes from comparing the
  // two data values as unsigned numbers: 10 against 30 gives -1, equal values give 0.
  int CompareItem(LPCOMPAREITEMSTRUCT c) override {
    ++m_compares;
    return c->itemData1 < c->itemData2 ? -1 : (c->itemData1 > c->itemData2 ? 1 : 0);
  }
  // Keeps the item data rather than the index, which shows which value went away.
  void DeleteItem(LPDELETEITEMSTRUCT d) override { m_deleted.push_back(d->itemData); }
  // -2 tells the list box that the key has been dealt with and it must do nothing more; -1 asks
  // for its default handling of the key.
  int VKeyToItem(UINT nKey, UINT) override { return nKey == VK_END ? -2 : -1; }
  int m_compares = 0;
  std::vector<ULONG_PTR> m_deleted;
};

class CDrawnCombo : public CComboBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override { m_states.push_back(lpDrawItemStruct->itemState); }
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override {
    // An itemID of -1 asks about the selection field, any other value about the rows of the
    // drop-down list.
    lpMeasureItemStruct->itemHeight = lpMeasureItemStruct->itemID == static_cast<UINT>(-1) ? 26 : 21;
  }
  std::vector<UINT> m_states;
};

class MfcListTest : public CMfcParentTest<> {};

}  // namespace

TEST_F(MfcListTest, WrappersSendTheirMessages) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, CRect(10, 10, 150, 110),
                          &m_parent, 40));
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CListBox)));
  EXPECT_EQ(list.AddString(u"one"), 0);
  EXPECT_EQ(list.AddString(u"two"), 1);
  // Inserting at the front moves "two" from index 1 to index 2, where the next read looks for it.
  EXPECT_EQ(list.InsertString(0, u"zero"), 0);
  CString text;
  list.GetText(2, text);
  EXPECT_EQ(text, CString(u"two"));
  // Only indexes 0 to 2 exist. The string still holds "two" from the previous read, so a failed
  // read has to empty it.
  list.GetText(9, text);
  EXPECT_TRUE(text.IsEmpty());
  // Both ends of the range are included, so two items become selected. This needs a
  // multiple-selection style, here LBS_EXTENDEDSEL.
  EXPECT_EQ(list.SelItemRange(TRUE, 0, 1), 0);
  int sel[4] = {};
  EXPECT_EQ(list.GetSelCount(), 2);
  EXPECT_EQ(list.GetSelItems(4, sel), 2);
  EXPECT_EQ(sel[1], 1);
  list.SetItemHeight(0, 20);
  BOOL outside = FALSE;
  // Three 20-pixel rows cover y 0 to 59: 45 / 20 gives row 2, while y 95 lies below the last row.
  EXPECT_EQ(list.ItemFromPoint(CPoint(5, 45), outside), 2u);
  EXPECT_FALSE(outside);
  list.ItemFromPoint(CPoint(5, 95), outside);
  EXPECT_TRUE(outside);

  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(200, 10, 350, 200), &m_parent, 41));
  EXPECT_EQ(combo.AddString(u"alpha"), 0);
  EXPECT_EQ(combo.AddString(u"beta"), 1);
  EXPECT_EQ(combo.SetCurSel(1), 1);
  combo.GetLBText(0, text);
  EXPECT_EQ(text, CString(u"alpha"));
  COMBOBOXINFO ci{};
  ci.cbSize = sizeof(ci);
  ASSERT_TRUE(combo.GetComboBoxInfo(&ci));
  EXPECT_EQ(::GetDlgCtrlID(ci.hwndItem), 1001);
  combo.ShowDropDown();
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(combo.SetDroppedWidth(300), 300);
  EXPECT_EQ(combo.GetDroppedWidth(), 300);
}

TEST_F(MfcListTest, OwnerDrawReachesTheOverridables) {
  CDrawnList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(10, 10, 150, 110),
                          &m_parent, 42));
  EXPECT_EQ(list.m_measured, 1);
  EXPECT_EQ(list.GetItemHeight(0), 17);
  list.AddString(u"a");
  list.AddString(u"b");
  // Adding items may already have caused drawing, so the log is emptied first. RDW_UPDATENOW
  // paints before RedrawWindow returns, so no message pump is needed.
  list.m_drawn.clear();
  list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(list.m_drawn, (std::vector<UINT>{0, 1}));

  CDrawnCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(200, 10, 350, 200), &m_parent, 43));
  EXPECT_EQ(combo.GetItemHeight(-1), 26);
  EXPECT_EQ(combo.GetItemHeight(0), 21);
  combo.AddString(u"x");
  combo.SetCurSel(0);
  combo.m_states.clear();
  combo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // While closed, the combo draws just its selection field: one call, carrying the edit-field
  // flag.
  ASSERT_EQ(combo.m_states.size(), 1u);
  EXPECT_TRUE(combo.m_states[0] & ODS_COMBOBOXEDIT);
}

TEST_F(MfcListTest, CompareDeleteAndKeysReachTheList) {
  CSortedList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT | LBS_WANTKEYBOARDINPUT,
                          CRect(10, 10, 150, 110), &m_parent, 44));
  // The values are sent as item data in place of string pointers, and LBS_SORT places each through
  // CompareItem: 30, 10, 20 ends up as 10, 20, 30.
  for (LPARAM v : {30, 10, 20}) list.SendMessage(LB_ADDSTRING, 0, v);
  EXPECT_GT(list.m_compares, 0);
  EXPECT_EQ(list.GetItemData(0), 10u);
  EXPECT_EQ(list.GetItemData(2), 30u);
  list.DeleteString(1);
  EXPECT_EQ(list.m_deleted, (std::vector<ULONG_PTR>{20}));
  // Injected keys go to the window with the focus, so this must come before the key presses.
  list.SetFocus();
  list.SetCurSel(0);
  CUserTestDriver::KeyPress(VK_END);  // swallowed by VKeyToItem
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(list.GetCurSel(), 0);
  CUserTestDriver::KeyPress(VK_DOWN);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(list.GetCurSel(), 1);
}
