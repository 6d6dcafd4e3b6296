// The library pane's tab strip and page host: the overflow layout, clicks, the "More" popup, the
// pages shown in the container and the strip's width drag, driven by mouse input.
#include "LibraryFixture.h"
#include "SkinTables.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"
#include "MediaBinWnd.h"
#include "TabPage.h"
#include "TabPageItem.h"
#include "TabPageItemContainerWnd.h"
#include "TabPageTitle.h"
#include "TabPageTitlePopupWnd.h"

namespace {

class TabStrip : public LibraryFixture {
 protected:
  CTabPage* Host() { return m_library.GetTabPage(); }
  CTabPageTitle* Strip() { return Host()->GetTitle(); }
  CTabPageItem* Tab(int position) { return Host()->GetItems()[size_t(position)]; }
  std::vector<int> ShownInStrip() {
    std::vector<int> shown;
    for (CTabPageItem* item : Host()->GetItems())
      if (item->m_bShownInStrip) shown.push_back(item->m_nPosition);
    return shown;
  }
  CTabPageItem* ShownPageItem() { return Host()->GetContainer()->GetCurrentItem(); }
  CPoint TabCentre(int position) { return Tab(position)->m_rcItem.CenterPoint(); }
};

}  // namespace

TEST_F(TabStrip, SixTabsInOrderWithTheMediaBinShownFirst) {
  CreateLibrary(600);
  ASSERT_EQ(Host()->GetItems().size(), 6u);
  const int kinds[] = {1, 2, 3, 4, 5, 6};
  const int ids[] = {2049, 2050, 2052, 2051, 2053, 2089};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Tab(i)->m_nKind, kinds[i]);
    EXPECT_EQ(Tab(i)->m_nPosition, i);
    EXPECT_EQ(Tab(i)->m_pPage->GetDlgCtrlID(), ids[i]);
  }
  EXPECT_EQ(Tab(0)->m_strTitle, CString(u"Media"));
  EXPECT_TRUE(Tab(0)->m_pPage->IsKindOf(RUNTIME_CLASS(CMediaBinWnd)));
  EXPECT_EQ(m_library.GetPageWindow(1), Tab(0)->m_pPage);
  // The first tab is selected and its page fills the container.
  EXPECT_TRUE(Tab(0)->m_bSelected);
  ASSERT_EQ(ShownPageItem(), Tab(0));
  CRect container, page;
  Host()->GetContainer()->GetClientRect(&container);
  Tab(0)->m_pPage->GetWindowRect(&page);
  EXPECT_EQ(page.Width(), container.Width());
  EXPECT_EQ(page.Height(), container.Height());
  EXPECT_TRUE(Host()->GetContainer()->IsWindowVisible());
  // Strip and container side by side at the layout manager's widths.
  CRect strip;
  Strip()->GetWindowRect(&strip);
  EXPECT_EQ(strip.Width(), 160);
  EXPECT_EQ(container.Width(), 296);
}

TEST_F(TabStrip, OverflowLayoutKeepsTheSelectedTabAboveMore) {
  CreateLibrary(600);
  struct Case {
    int height;
    int selected;
    bool more;
    std::vector<int> shown;
    int selectedTop;  // -1: at its own row
  } cases[] = {
      {270, 0, false, {0, 1, 2, 3, 4, 5}, -1},  // exactly six rows
      {269, 0, true, {0, 1, 2, 3, 4}, -1},      // one pixel less: "More" and five rows
      {269, 5, true, {0, 1, 2, 3, 5}, 269 - 26 - 45},
      {100, 0, true, {0}, -1},
      {100, 3, true, {3}, 100 - 26 - 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " selected " << c.selected);
    for (CTabPageItem* item : Host()->GetItems()) item->m_bSelected = item->m_nPosition == c.selected;
    Strip()->LayoutItems(CRect(0, 0, 160, c.height));
    EXPECT_EQ(Strip()->GetMoreItem()->m_bVisible != 0, c.more);
    EXPECT_EQ(ShownInStrip(), c.shown);
    EXPECT_EQ(Tab(c.selected)->m_rcItem.top, c.selectedTop >= 0 ? c.selectedTop : c.selected * 45);
    for (CTabPageItem* item : Host()->GetItems()) {
      if (!item->m_bShownInStrip) {
        EXPECT_TRUE(item->m_rcItem.IsRectEmpty());
      }
    }
  }
}

TEST_F(TabStrip, ClicksSelectTogglePressAndLeave) {
  CreateLibrary(600);
  // Another tab: selected, its page shown, the frame told to show the container.
  Click(Strip(), TabCentre(3));
  EXPECT_TRUE(Tab(3)->m_bSelected);
  EXPECT_FALSE(Tab(0)->m_bSelected);
  EXPECT_EQ(ShownPageItem(), Tab(3));
  EXPECT_FALSE(Tab(0)->m_pPage->IsWindowVisible());
  ASSERT_EQ(m_frame.Count(WM_MX_TOGGLE_LIBRARY), 1);
  EXPECT_EQ(m_frame.m_log.back().wParam, 1u);
  // The selected tab again: deselected, the frame told to hide the container; the page stays.
  Click(Strip(), TabCentre(3));
  EXPECT_FALSE(Tab(3)->m_bSelected);
  EXPECT_EQ(m_frame.m_log.back().wParam, 0u);
  EXPECT_EQ(ShownPageItem(), Tab(3));
  // Press, leave the tab, release elsewhere: nothing.
  CPoint a = Screen(Strip(), TabCentre(1)), b = Screen(Strip(), TabCentre(2));
  CTestClock::Advance(1000);
  CUserTestDriver::MouseDown(a.x, a.y);
  CUserTestDriver::MouseMove(b.x, b.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(Tab(1)->m_bPressed);
  CUserTestDriver::MouseUp(b.x, b.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(Tab(1)->m_bSelected);
  EXPECT_FALSE(Tab(2)->m_bSelected);
  EXPECT_EQ(m_frame.Count(WM_MX_TOGGLE_LIBRARY), 2);
  // Press, leave, come back, release: selected.
  CTestClock::Advance(1000);
  CUserTestDriver::MouseDown(a.x, a.y);
  CUserTestDriver::MouseMove(b.x, b.y);
  CUserTestDriver::MouseMove(a.x, a.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(Tab(1)->m_bPressed);
  CUserTestDriver::MouseUp(a.x, a.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(Tab(1)->m_bSelected);
  EXPECT_EQ(ShownPageItem(), Tab(1));
  // SelectTab of the selected tab posts the selection again: the page is shown once more.
  m_library.SelectTab(1);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(Tab(1)->m_pPage->IsWindowVisible());
  m_library.SelectTab(6);  // out of range: ignored
  EXPECT_TRUE(Tab(1)->m_bSelected);
}

TEST_F(TabStrip, WithoutTheContainerNoTabIsSelected) {
  SetShowContainer(0);
  CreateLibrary(600);
  for (CTabPageItem* item : Host()->GetItems()) EXPECT_FALSE(item->m_bSelected);
  EXPECT_EQ(ShownPageItem(), nullptr);
  EXPECT_FALSE(Host()->GetContainer()->IsWindowVisible());
  EXPECT_EQ(m_library.ApplySelectedCaption(), 0);
}

// Also checked as an X server shows the windows (MediaBinOnDisplay).
TEST_F(TabStrip, MorePopupListsTheHiddenTabsAndSelectsWithoutToggling) {
  CreateLibrary(160);  // three tab rows' worth: "More" and two rows
  ASSERT_TRUE(Strip()->GetMoreItem()->m_bVisible);
  EXPECT_EQ(ShownInStrip(), (std::vector<int>{0, 1}));
  const CRect more = Strip()->GetMoreItem()->m_rect;
  Click(Strip(), more.CenterPoint());
  CTabPageTitlePopupWnd* popup = Strip()->GetPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->IsWindowVisible());
  ASSERT_EQ(popup->GetItems().size(), 4u);
  CRect window, moreScreen = more;
  popup->GetWindowRect(&window);
  Strip()->ClientToScreen(&moreScreen);
  EXPECT_EQ(window.Height(), 4 * 45);
  EXPECT_EQ(window.top, moreScreen.top - 10);
  EXPECT_EQ(window.left, moreScreen.right);
  // The pointer's tip at 2 x 10 below the top; the body starts 10 to the right.
  CRgn region;
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(popup->m_hWnd, (HRGN)region.m_hObject), ERROR);
  EXPECT_TRUE(region.PtInRegion(1, 20));
  EXPECT_FALSE(region.PtInRegion(1, 5));
  EXPECT_TRUE(region.PtInRegion(12, 5));
  // Its look: the pointer in the popup's colour, the hidden tabs' rows in theirs; "More" under
  // the mouse, with its separator along the top.
  popup->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(DisplayedPixel(popup->m_hWnd, 4, 20), Argb(SkinColorAt(26)));
  EXPECT_EQ(DisplayedPixel(popup->m_hWnd, 14, 3), Argb(SkinColorAt(27)));
  EXPECT_EQ(DisplayedPixel(popup->m_hWnd, 14, 45 + 3), Argb(SkinColorAt(27)));
  EXPECT_EQ(DisplayedPixel(Strip()->m_hWnd, 3, more.top), Argb(GetSkinColorSeparator()));
  EXPECT_EQ(DisplayedPixel(Strip()->m_hWnd, 3, more.top + 3), Argb(SkinColorAt(28)));
  const std::string shots = TestProgramFolder() + "/library-shots";
  std::filesystem::create_directories(shots);
  CUserTestDriver::SavePng(popup->m_hWnd, shots + "/more-popup.png");
  // Choose the audio-effects tab (position 4, the third in the popup).
  CTabPageItem* chosen = popup->GetItems()[2];
  ASSERT_EQ(chosen->m_nPosition, 4);
  Click(popup, chosen->m_rcItem.CenterPoint());
  EXPECT_EQ(Strip()->GetPopup(), nullptr);
  EXPECT_TRUE(Tab(4)->m_bSelected);
  EXPECT_EQ(ShownPageItem(), Tab(4));
  EXPECT_EQ(m_frame.Count(WM_MX_TOGGLE_LIBRARY), 0);
  // The chosen tab now holds the row above "More".
  EXPECT_EQ(ShownInStrip(), (std::vector<int>{0, 4}));
  EXPECT_EQ(Tab(4)->m_rcItem.top, 160 - 26 - 45);
  // A second open, then a press elsewhere closes it.
  Click(Strip(), more.CenterPoint());
  ASSERT_NE(Strip()->GetPopup(), nullptr);
  Click(&m_frame, CPoint(800, 600));
  EXPECT_EQ(Strip()->GetPopup(), nullptr);
}

TEST_F(TabStrip, StripWidthDragStaysBetween45And160AndWidensThePane) {
  CreateLibrary(600);
  struct Case {
    int dragTo;  // strip client x of the release
    int width;   // the strip's width afterwards
  } cases[] = {{60, 62}, {5, 45}, {400, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dragTo);
    CRect client;
    Strip()->GetClientRect(&client);
    const int before = client.Width();
    const CRect edge = Strip()->GetStripRect();
    CPoint from = Screen(Strip(), edge.CenterPoint());
    CPoint to = Screen(Strip(), CPoint(c.dragTo, edge.CenterPoint().y));
    m_frame.m_log.clear();
    CTestClock::Advance(1000);
    CUserTestDriver::MouseDown(from.x, from.y);
    CUserTestDriver::MouseMove(to.x, to.y);
    CUserTestDriver::MouseUp(to.x, to.y);
    CUserTestDriver::PumpUntilIdle();
    const int width = CWndLayoutManager::GetInstance()->GetTabPageTitleWidth();
    EXPECT_EQ(width, c.width);
    Strip()->GetClientRect(&client);
    EXPECT_EQ(client.Width(), c.width);
    ASSERT_EQ(m_frame.Count(WM_MX_LIBRARY_SPLITTER_MOVED), 1);
    EXPECT_EQ((int)m_frame.m_log.back().lParam, c.width - before);
  }
}

TEST_F(TabStrip, ADoubleClickActsAsOneClick) {
  CreateLibrary(600);
  // The second press of a double click is swallowed on its way in, so tab 2 is selected, not
  // selected and deselected.
  CPoint at = Screen(Strip(), TabCentre(2));
  CTestClock::Advance(1000);
  CUserTestDriver::Click(at.x, at.y);
  CUserTestDriver::Click(at.x, at.y);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(Tab(2)->m_bSelected);
  EXPECT_EQ(m_frame.Count(WM_MX_TOGGLE_LIBRARY), 1);
}

TEST_F(TabStrip, RestingOnATabShowsItsTipBesideTheStrip) {
  CreateLibrary(600);
  CPoint at = Screen(Strip(), TabCentre(3));
  CUserTestDriver::MouseMove(at.x, at.y);
  CUserTestDriver::PumpUntilIdle();
  CTestClock::Advance(2);  // the 1 ms hover time
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(Tab(3)->m_bHovered);
  EXPECT_FALSE(m_tip.IsWindowVisible());
  CTestClock::Advance(1500);  // the tip's delay
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(m_tip.IsWindowVisible());
  EXPECT_EQ(m_tip.GetTitle(), CString(u"Transitions"));
  EXPECT_EQ(m_tip.GetText(),
            CString(u"Add transitions to your project to indicate beginning, ending, or changing scenes."));
  CRect strip, tip;
  Strip()->GetWindowRect(&strip);
  m_tip.GetWindowRect(&tip);
  EXPECT_EQ(tip.TopLeft(), CPoint(strip.right, strip.top + Tab(3)->m_rcItem.top));
  // Leaving the strip hides it and clears the hover.
  CUserTestDriver::MouseMove(strip.right + 300, strip.top + 20);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(m_tip.IsWindowVisible());
  EXPECT_FALSE(Tab(3)->m_bHovered);
}
