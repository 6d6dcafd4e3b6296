// CMXComboBox and its parts: the icon store, taking over the edit and list, layout of the arrow
// and the drop-down list, toggling by clicks, hover, right clicks in the list, and the look.
#include <gtest/gtest.h>

#include <vector>

#include "support/TestPixels.h"
#include "ComboboxDataManager.h"
#include "MXComboBox.h"
#include "SkinLoader.h"
#include "UserTestDriver.h"
#include "afxwin.h"
#include "../support/TestBitmap.h"
#include "support/TestClock.h"

namespace {

// A 16 x 16 icon of one colour.
HICON MakeIcon(COLORREF c) {
  DWORD* px = nullptr;
  // Both bitmaps serve only to build the icon: CreateIconIndirect copies them, so they are deleted
  // here, while the icon itself passes to the caller.
  HBITMAP colour = CreateTestDib(16, 16, &px);
  for (int i = 0; i < 256; ++i) px[i] = Argb(c);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// GetIconInfo fails for a destroyed icon, which makes it a test of life. When it succeeds it hands
// out new bitmaps that the caller must delete, or each call would leak them.
bool IconAlive(HICON icon) {
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return false;
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  return true;
}

// A horizontal three-state arrow strip, 48 x 16: state 0 red, 1 green, 2 blue, opaque.
HBITMAP MakeArrowStrip() {
  DWORD* px = nullptr;
  HBITMAP strip = CreateTestDib(48, 16, &px);
  const DWORD colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  // x / 16 picks the state's colour: column 20 belongs to state 1 and is green, column 40 to state
  // 2 and is blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) px[y * 48 + x] = colours[x / 16];
  return strip;
}

// Stands in for the page that holds the box, and logs the notification codes and the right-button
// messages in the order they arrive.
class CLogParent : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> m_rbuttonUps;
  std::vector<int> m_codes;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // A control's notification has the control's window in lParam and its code in the high word of
    // wParam; menu and accelerator commands have lParam 0 and are left out.
    if (lParam != 0) m_codes.push_back(HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  afx_msg LRESULT OnItemRButtonUp(WPARAM wParam, LPARAM lParam) {
    m_rbuttonUps.emplace_back(wParam, lParam);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogParent, CWnd)
  ON_MESSAGE(WM_MX_COMBO_ITEM_RBUTTONUP, OnItemRButtonUp)
END_MESSAGE_MAP()

class MXComboBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fonts are shared by the suites, so they are made only if nobody has made them yet.
    if (SkinFontTahoma14 == nullptr) CreateSkinFonts();
  }
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    m_strip = MakeArrowStrip();
  }
  void TearDown() override {
    // Destroying the parent takes any remaining child windows with it; the strip that was given to
    // the boxes is deleted only after that.
    m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
    DeleteObject(m_strip);
  }
  // Made as the program's pages make their boxes.
  void Make(CMXComboBox& box, std::vector<const char16_t*> items, bool readOnly = true, int x = 20, int y = 20,
            int w = 160, DWORD kind = CBS_DROPDOWN) {
    // The arrow strip is set before the window exists, so the first layout can already use the
    // width of one state.
    box.SetArrowImage(m_strip, SIZE{48, 16}, 3, TRUE);
    // The height of 200 given to a combo box covers its drop-down list as well; the closed box
    // gets its height from the selection field.
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(x, y, x + w, y + 200), &m_parent, 700));
    if (readOnly) box.SetReadOnly();
    box.SetBkColor(RGB(0x20, 0x2B, 0x32));
    // Index -1 means the selection field and not a list row, so this sets the height of the closed
    // box's text area.
    box.SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 22);
    for (auto s : items) box.AddString(s);
    CUserTestDriver::PumpUntilIdle();
    // Drops the notifications caused by the setup, so that a test sees only its own.
    m_parent.m_codes.clear();
  }
  static POINT Screen(CWnd& w, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(w.m_hWnd, &p);
    return p;
  }
  static void Click(POINT p) {
    CUserTestDriver::Click(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // GetItemRect answers in the list's client coordinates, while Click needs screen coordinates.
  static POINT ItemCentre(CListBox& list, int i) {
    CRect r;
    list.GetItemRect(i, &r);
    return Screen(list, r.CenterPoint().x, r.CenterPoint().y);
  }
  CLogParent m_parent;
  HBITMAP m_strip = nullptr;
};

}  // namespace

TEST(ComboboxDataManagerTest, IconsAreOwnedAndReplaced) {
  CComboboxDataManager store;
  EXPECT_EQ(store.m_bShowIcons, 0);
  EXPECT_EQ(store.m_map.GetHashTableSize(), 17u);
  HICON a = MakeIcon(RGB(255, 0, 0)), b = MakeIcon(RGB(0, 255, 0)), c = MakeIcon(RGB(0, 0, 255));
  // Index 1 is left out on purpose, so that the lookup below has a missing key between two present
  // ones.
  store.SetItemData(0, a);
  store.SetItemData(2, c);
  ITEMDATA_MX data{};
  ASSERT_TRUE(store.Lookup(0, data));
  EXPECT_EQ(data.icon, a);
  EXPECT_EQ(data.reserved, 0);
  EXPECT_FALSE(store.Lookup(1, data));
  // Replacing destroys the old icon; setting the same icon again keeps it alive.
  store.SetItemData(0, b);
  EXPECT_FALSE(IconAlive(a));
  // If the store destroyed the old icon without comparing it with the new one, b would be dead
  // here while still stored.
  store.SetItemData(0, b);
  EXPECT_TRUE(IconAlive(b));
  ASSERT_TRUE(store.Lookup(0, data));
  EXPECT_EQ(data.icon, b);
  // An entry may hold a null icon, and Clear has to cope with it beside the real ones.
  store.SetItemData(1, nullptr);
  store.Clear();
  EXPECT_FALSE(IconAlive(b));
  EXPECT_FALSE(IconAlive(c));
  EXPECT_EQ(store.m_map.GetCount(), 0);
  // The destructor clears too.
  HICON d = MakeIcon(RGB(9, 9, 9));
  {
    CComboboxDataManager scoped;
    scoped.SetItemData(5, d);
  }
  EXPECT_FALSE(IconAlive(d));
}

TEST_F(MXComboBoxTest, TakesOverItsPartsAndLaysOutTheArrow) {
  CMXComboBox box;
  Make(box, {u"Low", u"High"});
  COMBOBOXINFO ci{};
  ci.cbSize = sizeof(ci);
  // The system's own handles for the edit and the list are the reference for what the box has
  // taken over.
  ASSERT_TRUE(box.GetComboBoxInfo(&ci));
  EXPECT_EQ(box.GetEditPart().m_hWnd, ci.hwndItem);
  EXPECT_EQ(box.GetEditPart().m_hComboWnd, box.m_hWnd);
  EXPECT_FALSE(::IsWindowVisible(ci.hwndItem));
  EXPECT_TRUE(box.GetEditPart().GetStyle() & ES_READONLY);
  EXPECT_EQ(box.GetListPart().m_hWnd, ci.hwndList);
  // The list uses the box's own icon store and not a copy, so icons set on the box show up in the
  // list.
  EXPECT_EQ(box.GetListPart().m_pItemData, box.GetItemDataManager());
  // The arrow area of a 3-state 48 x 16 strip at 96 dpi: right - 24 to right - 4.
  CRect rc;
  box.GetClientRect(&rc);
  EXPECT_EQ(rc.Height(), 28);
  // The area is 20 pixels wide, 4 more than one state of the strip (48 / 3 = 16), and ends 4
  // pixels before the right edge.
  EXPECT_EQ(box.GetArrowRect().left, rc.right - 24);
  EXPECT_EQ(box.GetArrowRect().right, rc.right - 4);
  // Seven rows of 22 for the list, however few items there are.
  CRect lr;
  box.GetListPart().GetWindowRect(&lr);
  EXPECT_EQ(lr.Height(), 7 * 22);
  box.ShowDropDown();
  box.GetListPart().GetWindowRect(&lr);
  EXPECT_EQ(lr.Height(), 7 * 22);
  box.ShowDropDown(FALSE);
  // The arrow test: inside the arrow strip, but not on the top or bottom line.
  EXPECT_TRUE(box.HitArrowArea(CPoint(rc.right - 10, 10)));
  // The clickable part is narrower than the arrow rectangle: it begins at right - 21, 3 pixels
  // inside the rectangle's left edge, so right - 22 already misses.
  EXPECT_TRUE(box.HitArrowArea(CPoint(rc.right - 21, 10)));
  EXPECT_FALSE(box.HitArrowArea(CPoint(rc.right - 22, 10)));
  EXPECT_FALSE(box.HitArrowArea(CPoint(rc.right - 10, 0)));
  EXPECT_FALSE(box.HitArrowArea(CPoint(10, 10)));
}

TEST_F(MXComboBoxTest, ReadOnlyBoxTogglesOnAnyClickAndShowsTheChoice) {
  CTestClock clock;
  CMXComboBox box;
  Make(box, {u"Alpha", u"Beta", u"Gamma"});
  // The point is far from the arrow: on a read-only box the whole surface opens the list.
  Click(Screen(box, 10, 14));
  EXPECT_TRUE(box.GetDroppedState());
  EXPECT_EQ(::GetFocus(), box.m_hWnd);  // the hidden edit handed the focus back
  EXPECT_TRUE(box.GetFocused());
  CUserTestDriver::PumpFor(600);
  Click(Screen(box, 10, 14));
  EXPECT_FALSE(box.GetDroppedState());
  // Choosing in the list: the parent hears the ordinary notifications.
  CUserTestDriver::PumpFor(600);
  Click(Screen(box, 10, 14));
  // Forgets what opening the list reported, so the log compared below holds only the choice, in
  // its exact order.
  m_parent.m_codes.clear();
  Click(ItemCentre(box.GetListPart(), 1));
  EXPECT_EQ(box.GetCurSel(), 1);
  EXPECT_EQ(m_parent.m_codes, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_FALSE(box.GetHover());  // the closed list cleared it
}

TEST_F(MXComboBoxTest, ADropDownListShowsItsChoiceAndOpensOnAnyClick) {
  CTestClock clock;
  CMXComboBox box;
  Make(box, {u"Encoder one", u"Encoder two"}, true, 20, 20, 160, CBS_DROPDOWNLIST);
  ASSERT_EQ(box.GetEditPart().m_hWnd, nullptr);  // nothing to take over but the list
  EXPECT_TRUE(box.IsSelector());
  box.SetCurSel(1);
  box.UpdateWindow();
  CRect rc;
  box.GetClientRect(&rc);
  EXPECT_EQ(box.GetArrowRect().left, rc.right - 24);
  // 8 pixels from the right edge lies inside the arrow area (24 to 4), so this reads the arrow's
  // normal state 2, opaque blue.
  EXPECT_EQ(CUserTestDriver::Pixel(box.m_hWnd, rc.right - 8, rc.Height() / 2), 0xFF0000FFu);
  const DWORD bk = Argb(RGB(0x20, 0x2B, 0x32));
  // Text is detected by counting pixels that differ from the background. The scan stays 4 pixels
  // off the border and stops at column 80, well before the arrow, so neither is counted.
  int textPixels = 0;
  for (int x = 4; x < 80; ++x)
    for (int y = 4; y < rc.bottom - 4; ++y)
      if (CUserTestDriver::Pixel(box.m_hWnd, x, y) != bk) ++textPixels;
  EXPECT_GT(textPixels, 20);  // the chosen item's text
  Click(Screen(box, 10, 14));
  EXPECT_TRUE(box.GetDroppedState());
  CUserTestDriver::PumpFor(600);
  Click(Screen(box, 10, 14));
  EXPECT_FALSE(box.GetDroppedState());
}

TEST_F(MXComboBoxTest, EditableBoxOpensOnlyFromTheArrow) {
  CMXComboBox box;
  Make(box, {u"a"}, false);
  CRect rc;
  box.GetClientRect(&rc);
  // The same point opens a read-only box; here the click belongs to the edit, which is visible and
  // takes typing.
  Click(Screen(box, 10, 14));
  EXPECT_FALSE(box.GetDroppedState());
  Click(Screen(box, rc.right - 10, 14));
  EXPECT_TRUE(box.GetDroppedState());
  box.ShowDropDown(FALSE);
}

TEST_F(MXComboBoxTest, RightReleaseInTheListTellsTheParent) {
  CMXComboBox box;
  Make(box, {u"one", u"two", u"three"});
  box.ShowDropDown();
  CUserTestDriver::PumpUntilIdle();
  CMXComboBox_ListBox& list = box.GetListPart();
  POINT third = ItemCentre(list, 2);
  // The last argument selects the right button.
  CUserTestDriver::Click(third.x, third.y, 1);
  CUserTestDriver::PumpUntilIdle();
  CRect lc;
  list.GetClientRect(&lc);
  // Three rows of 22 fill 66 of the list's 7 * 22 = 154 pixels, so 5 above the bottom is free of
  // items.
  POINT empty = Screen(list, 10, lc.bottom - 5);  // below the three rows
  CUserTestDriver::Click(empty.x, empty.y, 1);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_parent.m_rbuttonUps.size(), 2u);
  EXPECT_EQ(static_cast<int>(m_parent.m_rbuttonUps[0].first), 2);
  EXPECT_EQ(m_parent.m_rbuttonUps[0].second, 0);
  // A release on no item is reported too, with index -1; wParam is unsigned, hence the cast back
  // to int.
  EXPECT_EQ(static_cast<int>(m_parent.m_rbuttonUps[1].first), -1);
  box.ShowDropDown(FALSE);
}

TEST_F(MXComboBoxTest, PaintsBackgroundArrowTextAndBorder) {
  CMXComboBox box;
  Make(box, {u"Wide entry"});
  box.UpdateWindow();
  CRect rc;
  box.GetClientRect(&rc);
  const DWORD bk = Argb(RGB(0x20, 0x2B, 0x32));
  // Nothing selected: background, the normal arrow state (2, blue) and the border only.
  EXPECT_EQ(CUserTestDriver::Pixel(box.m_hWnd, rc.right - 8, rc.Height() / 2), 0xFF0000FFu);
  EXPECT_EQ(CUserTestDriver::Pixel(box.m_hWnd, 0, rc.Height() / 2), Argb(RGB(0x2C, 0x36, 0x3D)));
  int textPixels = 0;
  for (int x = 4; x < 60; ++x)
    for (int y = 4; y < rc.bottom - 4; ++y)
      if (CUserTestDriver::Pixel(box.m_hWnd, x, y) != bk) ++textPixels;
  EXPECT_EQ(textPixels, 0);
  // A selection shows its text; hovering switches the arrow to state 1, disabling to state 0.
  box.SetCurSel(0);
  // Sending the hover message directly puts the box into its hover state without moving the mouse.
  // The text count goes on from the 0 checked above, so it needs no reset.
  box.SendMessage(WM_MX_COMBO_EDIT_HOVER);
  for (int x = 4; x < 60; ++x)
    for (int y = 4; y < rc.bottom - 4; ++y)
      if (CUserTestDriver::Pixel(box.m_hWnd, x, y) != bk) ++textPixels;
  EXPECT_GT(textPixels, 0);
  EXPECT_EQ(CUserTestDriver::Pixel(box.m_hWnd, rc.right - 8, rc.Height() / 2), 0xFF00FF00u);
  box.SetDisabled(1);
  box.UpdateWindow();
  EXPECT_FALSE(box.IsWindowEnabled());
  EXPECT_EQ(CUserTestDriver::Pixel(box.m_hWnd, rc.right - 8, rc.Height() / 2), 0xFFFF0000u);
  box.SetDisabled(0);
  EXPECT_TRUE(box.IsWindowEnabled());
}

TEST_F(MXComboBoxTest, ListPaintsItemsIconsAndFrame) {
  CMXComboBox box;
  Make(box, {u"one", u"two"});
  box.SetShowIcons(1);
  // The icon now belongs to the box's store, which destroys it in ClearItemData, so the test does
  // not delete it.
  box.SetItemData(1, MakeIcon(RGB(255, 255, 0)));
  box.SetCurSel(0);
  box.ShowDropDown();
  CMXComboBox_ListBox& list = box.GetListPart();
  // RDW_FRAME includes the non-client area; without it the frame colour checked further down might
  // not be painted yet.
  list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  CRect r0, r1;
  list.GetItemRect(0, &r0);
  list.GetItemRect(1, &r1);
  // Selected row in #333C43, the other in #202B32; the icon at the left of its row.
  EXPECT_EQ(CUserTestDriver::Pixel(list.m_hWnd, r0.right - 3, r0.top + 2), Argb(RGB(0x33, 0x3C, 0x43)));
  EXPECT_EQ(CUserTestDriver::Pixel(list.m_hWnd, r1.right - 3, r1.top + 2), Argb(RGB(0x20, 0x2B, 0x32)));
  EXPECT_EQ(CUserTestDriver::Pixel(list.m_hWnd, 4, r1.CenterPoint().y), Argb(RGB(255, 255, 0)));
  // The frame in #2F5981.
  std::vector<DWORD> px;
  int w = 0, h = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(list.m_hWnd, false, px, w, h));
  EXPECT_EQ(px[0], Argb(RGB(0x2F, 0x59, 0x81)));
  box.ShowDropDown(FALSE);
  // Clearing the store destroys the icons.
  ITEMDATA_MX data{};
  // The handle must be fetched before the store is cleared, since the entry cannot be looked up
  // afterwards; it is then used only to see whether the icon still lives.
  ASSERT_TRUE(box.GetItemDataManager()->Lookup(1, data));
  box.ClearItemData();
  EXPECT_FALSE(IconAlive(data.icon));
}

TEST_F(MXComboBoxTest, DroppedWidthFitsTheWidestItem) {
  CMXComboBox box;
  Make(box, {u"short", u"a much much longer entry than the box is wide"}, true, 20, 20, 80);
  box.ShowDropDown();
  EXPECT_GT(box.GetDroppedWidth(), 80);
  CRect lr;
  box.GetListPart().GetWindowRect(&lr);
  // Compares the real window with the reported width, so a width that is stored but never applied
  // to the list would fail.
  EXPECT_EQ(lr.Width(), box.GetDroppedWidth());
  box.ShowDropDown(FALSE);
  // A box wider than its items keeps its own width.
  CMXComboBox wide;
  Make(wide, {u"x"}, true, 20, 80, 300);
  wide.ShowDropDown();
  // The widest item sets the width only when it needs more room than the box has; the single "x"
  // does not, so the list gets the box's 300.
  EXPECT_EQ(wide.GetDroppedWidth(), 300);
  wide.ShowDropDown(FALSE);
}
