// CXTPTaskPanel: groups and link items, selection, click notifications through real mouse and
// key input, scrolling, and the dark look.
#include "ToolkitTestUtil.h"

namespace {

// Builds a panel with two groups and four link items, then drives it with mouse, keys and direct
// calls. Results are read from two sides: the panel's own selection, focus and scroll state, and
// the notifications its parent recorded. Items are found by id with FindItem or by position with
// GetAt, and the two differ on purpose: from top to bottom the ids run 0, 1, 3, 2. Input has to be
// pumped before either side is checked.
class TaskPanelTest : public ToolkitTest {
 protected:
  // Reposition runs once all items are in, so that they have rectangles to click. Each test then
  // starts with item 0 selected and the panel at the top.
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(m_panel.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 290), &m_parent, 0));
    m_panel.SetTheme(xtpTaskPanelThemeVisualStudio2015);
    CXTPTaskPanelGroup* general = m_panel.AddGroup(0);
    general->SetCaption(u"General");
    general->AddLinkItem(0)->SetCaption(u"Duration");
    general->AddLinkItem(1)->SetCaption(u"Advanced");
    general->AddLinkItem(3)->SetCaption(u"Watermark");
    CXTPTaskPanelGroup* display = m_panel.AddGroup(0);
    display->SetCaption(u"Display");
    display->AddLinkItem(2)->SetCaption(u"Default Display Area Settings");
    m_panel.Reposition();
    m_panel.GetAt(0)->GetAt(0)->SetItemSelected(TRUE);
    m_panel.ScrollToTop();
  }
  // The panel goes first, while its parent window still exists.
  void TearDown() override {
    m_panel.DestroyWindow();
    ToolkitTest::TearDown();
  }
  // Goes from id to item to the centre of its rectangle on the screen. It does not scroll, so the
  // item must already be visible. A failed ASSERT here leaves only this helper, and the calling
  // test carries on.
  void ClickItem(UINT id) {
    CXTPTaskPanelGroupItem* item = m_panel.FindItem(id);
    ASSERT_NE(item, nullptr);
    CPoint pt = ScreenCentre(m_panel, item->GetItemRect());
    CUserTestDriver::Click(pt.x, pt.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // Returns the ids in the order the clicks were reported, from everything recorded since m_notify
  // was last cleared. It follows the stored item pointers when called, so the items must still
  // exist then.
  std::vector<UINT> ClickedIds() const {
    std::vector<UINT> ids;
    for (const auto& n : m_parent.m_notify)
      if (n.message == XTPWM_TASKPANEL_NOTIFY && n.wParam == XTP_TPN_CLICK)
        ids.push_back(reinterpret_cast<CXTPTaskPanelItem*>(n.lParam)->GetID());
    return ids;
  }
  CXTPTaskPanel m_panel;
};

TEST_F(TaskPanelTest, ItemsAreLaidOutInGroupOrder) {
  ASSERT_EQ(m_panel.GetGroupCount(), 2);
  EXPECT_EQ(m_panel.GetAt(0)->GetItemCount(), 3);
  // An index equal to the count gives null, both for groups and for items.
  EXPECT_EQ(m_panel.GetAt(2), nullptr);
  EXPECT_EQ(m_panel.GetAt(0)->GetAt(3), nullptr);
  int lastBottom = 0;
  // Walks the items from top to bottom. Each must start at or below the bottom of the one before,
  // so they may touch but not overlap.
  for (UINT id : {0u, 1u, 3u, 2u}) {
    CRect rc = m_panel.FindItem(id)->GetItemRect();
    EXPECT_FALSE(rc.IsRectEmpty());
    EXPECT_GE(rc.top, lastBottom) << id;
    lastBottom = rc.bottom;
  }
  // The second heading lies between the first group's items and its own.
  CRect heading = m_panel.GetAt(1)->GetItemRect();
  EXPECT_GE(heading.top, m_panel.FindItem(3)->GetItemRect().bottom);
  EXPECT_LE(heading.bottom, m_panel.FindItem(2)->GetItemRect().top);
  EXPECT_EQ(m_panel.GetSelectedItem(), m_panel.FindItem(0));
}

TEST_F(TaskPanelTest, ClickSelectsTheItemAndNotifiesItsId) {
  ClickItem(2);
  EXPECT_EQ(ClickedIds(), std::vector<UINT>{2});
  EXPECT_TRUE(m_panel.FindItem(2)->IsItemSelected());
  EXPECT_FALSE(m_panel.FindItem(0)->IsItemSelected());  // exactly one marked item
  ClickItem(3);
  ClickItem(0);
  // The list still holds the first click, so it reads 2, 3, 0 and not just the last two.
  EXPECT_EQ(ClickedIds(), (std::vector<UINT>{2, 3, 0}));
  EXPECT_EQ(m_panel.GetSelectedItem()->GetID(), 0u);
}

// A click needs press and release on the same item. Here the press is on item 1 and the release on
// item 3, so neither may be reported or selected.
TEST_F(TaskPanelTest, PressReleasedElsewhereOrOnHeadingSendsNothing) {
  CPoint a = ScreenCentre(m_panel, m_panel.FindItem(1)->GetItemRect());
  CPoint b = ScreenCentre(m_panel, m_panel.FindItem(3)->GetItemRect());
  CUserTestDriver::MouseDown(a.x, a.y);
  CUserTestDriver::MouseMove(b.x, b.y);
  CUserTestDriver::MouseUp(b.x, b.y);
  CPoint heading = ScreenCentre(m_panel, m_panel.GetAt(1)->GetItemRect());
  CUserTestDriver::Click(heading.x, heading.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(ClickedIds().empty());
  EXPECT_EQ(m_panel.GetSelectedItem()->GetID(), 0u);
  // The mouse capture must be given up even when the press ends without a click.
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TaskPanelTest, GroupSelectionMarksWithoutNotifying) {
  m_panel.SetSingleSelection(TRUE);
  // Selecting from code moves the mark like a click does, but the parent must not be told.
  m_panel.GetAt(1)->SetSelectedItem(m_panel.FindItem(2));
  EXPECT_EQ(m_panel.GetSelectedItem(), m_panel.FindItem(2));
  EXPECT_FALSE(m_panel.FindItem(0)->IsItemSelected());  // single selection spans the groups
  m_panel.GetAt(0)->SetSelectedItem(m_panel.FindItem(2));  // not one of its items: ignored
  // Null for two reasons: item 0 lost its mark to item 2, and the foreign item was not taken over.
  EXPECT_EQ(m_panel.GetAt(0)->GetSelectedItem(), nullptr);
  // Passing null clears the group's selection, which leaves the whole panel without one.
  m_panel.GetAt(1)->SetSelectedItem(nullptr);
  EXPECT_EQ(m_panel.GetSelectedItem(), nullptr);
  EXPECT_TRUE(ClickedIds().empty());
}

// The click lands on the item's rectangle as usual, so it is the disabled state that stops both
// the notification and the selection.
TEST_F(TaskPanelTest, DisabledItemTakesNoClick) {
  m_panel.FindItem(1)->SetEnabled(FALSE);
  ClickItem(1);
  EXPECT_TRUE(ClickedIds().empty());
  EXPECT_FALSE(m_panel.FindItem(1)->IsItemSelected());
}

TEST_F(TaskPanelTest, KeysMoveTheSelectionWhenSelectOnFocusIsSet) {
  m_panel.SetSelectItemOnFocus(TRUE);
  m_panel.SetFocus();
  CUserTestDriver::PumpUntilIdle();
  // The three keys give two notifications: Down reports 1, End reports 2, and the last Down has
  // nowhere to go and reports nothing.
  CUserTestDriver::KeyPress(VK_DOWN);  // from Duration to Advanced
  CUserTestDriver::KeyPress(VK_END);   // the last item, in the second group
  CUserTestDriver::KeyPress(VK_DOWN);  // stays there
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(ClickedIds(), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(m_panel.GetSelectedItem()->GetID(), 2u);

  // Clears the record so that the two earlier clicks do not show up in the checks below.
  m_parent.m_notify.clear();
  m_panel.SetSelectItemOnFocus(FALSE);
  CUserTestDriver::KeyPress(VK_HOME);  // focus only
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(ClickedIds().empty());
  EXPECT_EQ(m_panel.GetFocusedItem(), m_panel.FindItem(0));
  // With selection on focus switched off, moving and choosing are separate steps: Home only moved
  // the focus, and Enter now clicks the focused item.
  CUserTestDriver::KeyPress(VK_RETURN);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(ClickedIds(), std::vector<UINT>{0});
}

TEST_F(TaskPanelTest, SelectionAndHotItemArePainted) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CRect sel = m_panel.FindItem(0)->GetItemRect();
  // Samples three pixels in from the right edge, to read the item's background and not its
  // caption.
  EXPECT_EQ(PixelAt(m_panel, CPoint(sel.right - 3, sel.CenterPoint().y)), c.clrItemSelBack);
  CRect other = m_panel.FindItem(1)->GetItemRect();
  EXPECT_EQ(PixelAt(m_panel, CPoint(other.right - 3, other.CenterPoint().y)), c.clrWindow);
  CPoint pt = ScreenCentre(m_panel, other);
  CUserTestDriver::MouseMove(pt.x, pt.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_panel.GetHotItem(), m_panel.FindItem(1));
  // The same point was the plain window colour before, so the change comes from the hover alone.
  EXPECT_EQ(PixelAt(m_panel, CPoint(other.right - 3, other.CenterPoint().y)), c.clrItemHotBack);
}

TEST_F(TaskPanelTest, ScrollOffsetStaysInsideTheContent) {
  m_panel.MoveWindow(10, 10, 180, 40);  // far shorter than the content
  // The panel is 40 pixels high, so the furthest offset is the content height less 40, with the
  // end of the content at the panel's bottom edge.
  int maxOffset = m_panel.GetContentHeight() - 40;
  ASSERT_GT(maxOffset, 0);
  m_panel.SetScrollOffset(10000);
  EXPECT_EQ(m_panel.GetScrollOffset(), maxOffset);
  m_panel.SetScrollOffset(-5);
  EXPECT_EQ(m_panel.GetScrollOffset(), 0);
  CPoint centre = ScreenCentre(m_panel, CRect(0, 0, 180, 40));
  // A negative wheel delta means turning towards the user, which scrolls down and so raises the
  // offset.
  CUserTestDriver::Wheel(centre.x, centre.y, -WHEEL_DELTA);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_GT(m_panel.GetScrollOffset(), 0);
  // Item rectangles follow the offset; hit testing uses them.
  CXTPTaskPanelGroupItem* last = m_panel.FindItem(2);
  m_panel.EnsureVisible(last);
  // The rectangle is fetched after EnsureVisible, because one taken earlier would belong to the
  // old offset.
  CRect rc = last->GetItemRect();
  EXPECT_LE(rc.bottom, 40);
  EXPECT_EQ(m_panel.HitTest(rc.CenterPoint()), last);
  m_panel.ScrollToTop();
  EXPECT_EQ(m_panel.GetScrollOffset(), 0);
  // Growing the panel again pulls the offset back.
  m_panel.SetScrollOffset(maxOffset);
  // At 280 pixels all the content fits, so the largest allowed offset is 0 and the old one has to
  // be reduced.
  m_panel.MoveWindow(10, 10, 180, 280);
  EXPECT_EQ(m_panel.GetScrollOffset(), 0);
}

// Calls OnClick directly, so exactly one message is expected, and a count of 1 also shows that the
// setup sent none.
TEST_F(TaskPanelTest, NotificationGoesToTheParentWithTheItem) {
  CXTPTaskPanelGroupItem* item = m_panel.FindItem(3);
  m_panel.OnClick(item);
  ASSERT_EQ(m_parent.m_notify.size(), 1u);
  // The literal numbers are deliberate in effect: they pin the values behind the message, the
  // click code and the theme, which tests using the names would not notice changing.
  EXPECT_EQ(m_parent.m_notify[0].message, (UINT)10220);
  EXPECT_EQ(m_parent.m_notify[0].wParam, (WPARAM)1);
  EXPECT_EQ(m_parent.m_notify[0].lParam, (LPARAM)item);
  EXPECT_EQ(m_panel.GetCurrentTheme(), (XTPTaskPanelPaintTheme)18);
}

}  // namespace
