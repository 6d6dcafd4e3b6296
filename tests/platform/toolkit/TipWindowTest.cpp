// CXTPTipWindow: immediate and delayed showing, the elapse timer, hiding (timers stopped,
// capture released), placement inside the monitor and the text layout.
#include "ToolkitTestUtil.h"
#include "support/TestClock.h"

namespace {

class TipWindowTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(m_tip.Create(&m_parent));
  }
  void TearDown() override {
    m_tip.DestroyWindow();
    ToolkitTest::TearDown();
  }
  CXTPTipWindow m_tip;
};

TEST_F(TipWindowTest, ShowsAtOnceAndHidesAfterItsElapseTime) {
  CTestClock clock;
  m_tip.SetTipText(u"", u"Please enter a number", FALSE);
  ASSERT_TRUE(m_tip.ShowTipWindow(CPoint(300, 200), 0, 0, 150, FALSE, FALSE));
  EXPECT_TRUE(m_tip.IsWindowVisible());
  CRect rc;
  m_tip.GetWindowRect(&rc);
  EXPECT_EQ(rc.TopLeft(), CPoint(300, 200));
  EXPECT_EQ(rc.Size(), m_tip.CalcTipSize());
  EXPECT_EQ(::GetActiveWindow(), m_parent.m_hWnd);  // never activated
  CUserTestDriver::PumpFor(60);
  EXPECT_TRUE(m_tip.IsWindowVisible());
  CUserTestDriver::PumpFor(250);
  EXPECT_FALSE(m_tip.IsWindowVisible());
  EXPECT_FALSE(m_tip.IsTipPending());
}

TEST_F(TipWindowTest, DelayedShowAndHideBeforeTheDelay) {
  CTestClock clock;
  m_tip.SetTipText(u"Title", u"Text", FALSE);
  m_tip.ShowTipWindow(CPoint(50, 50), 0, 100, 0, FALSE, TRUE);
  EXPECT_FALSE(m_tip.IsWindowVisible());
  EXPECT_TRUE(m_tip.IsTipPending());
  CUserTestDriver::PumpFor(250);
  EXPECT_TRUE(m_tip.IsWindowVisible());
  CUserTestDriver::PumpFor(200);  // elapse 0: stays up
  EXPECT_TRUE(m_tip.IsWindowVisible());
  m_tip.HideTipWindow();
  EXPECT_FALSE(m_tip.IsWindowVisible());

  // Hidden while waiting: the delay timer is gone, the tip never appears.
  m_tip.ShowTipWindow(CPoint(50, 50), 0, 50, 1000, FALSE, TRUE);
  m_tip.HideTipWindow();
  CUserTestDriver::PumpFor(200);
  EXPECT_FALSE(m_tip.IsWindowVisible());
}

TEST_F(TipWindowTest, HideReleasesTheCaptureItHolds) {
  m_tip.SetTipText(u"", u"x", FALSE);
  m_tip.ShowTipWindow(CPoint(10, 10), 0, 0, 0, FALSE, FALSE);
  m_tip.SetCapture();
  ASSERT_EQ(::GetCapture(), m_tip.m_hWnd);
  m_tip.HideTipWindow();
  EXPECT_EQ(::GetCapture(), nullptr);
  // Another window's capture is left alone.
  m_tip.ShowTipWindow(CPoint(10, 10), 0, 0, 0, FALSE, FALSE);
  m_parent.SetCapture();
  m_tip.HideTipWindow();
  EXPECT_EQ(::GetCapture(), m_parent.m_hWnd);
  ::ReleaseCapture();
}

TEST_F(TipWindowTest, ClickOnTheTipHidesIt) {
  m_tip.SetTipText(u"", u"click me", FALSE);
  m_tip.ShowTipWindow(CPoint(500, 500), 0, 0, 0, FALSE, FALSE);
  CRect rc;
  m_tip.GetWindowRect(&rc);
  CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(m_tip.IsWindowVisible());
}

TEST_F(TipWindowTest, PlacementStaysOnTheMonitor) {
  m_tip.SetTipText(u"", u"a rather long message for the corner", FALSE);
  int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  m_tip.ShowTipWindow(CPoint(cx - 3, cy - 3), 0, 0, 0, FALSE, FALSE);
  CRect rc;
  m_tip.GetWindowRect(&rc);
  EXPECT_EQ(rc.right, cx);
  EXPECT_EQ(rc.bottom, cy);
  // Centred on the point horizontally.
  m_tip.ShowTipWindow(CPoint(400, 100), 0, 0, 0, TRUE, FALSE);
  m_tip.GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 400 - rc.Width() / 2);
}

TEST_F(TipWindowTest, TextsAndTitleShapeTheSize) {
  m_tip.SetTipText(u"", u"one", FALSE);
  CSize one = m_tip.CalcTipSize();
  m_tip.SetTipText(u"", u"one\ntwo", FALSE);
  CSize two = m_tip.CalcTipSize();
  EXPECT_EQ(two.cx, one.cx);
  EXPECT_GT(two.cy, one.cy);
  m_tip.SetTipText(u"Title", u"one\ntwo", FALSE);
  m_tip.ShowTipWindow(CPoint(20, 20), 0, 0, 0, FALSE, TRUE);
  CRect withTitle;
  m_tip.GetWindowRect(&withTitle);
  EXPECT_GT(withTitle.Height(), two.cy);
  // The title is not counted when it is not shown.
  m_tip.ShowTipWindow(CPoint(20, 20), 0, 0, 0, FALSE, FALSE);
  CRect noTitle;
  m_tip.GetWindowRect(&noTitle);
  EXPECT_EQ(noTitle.Height(), two.cy);
  // Changing the text without redraw keeps the shown size until the next show.
  m_tip.SetTipText(u"", u"a much longer line than before", FALSE);
  CRect same;
  m_tip.GetWindowRect(&same);
  EXPECT_EQ(same, noTitle);
  EXPECT_EQ(m_tip.GetText(), CString(u"a much longer line than before"));
  // The tip is painted in its own colours.
  EXPECT_EQ(PixelAt(m_tip, CPoint(0, 0)), XTPGetThemeColors().clrTipBorder);
  EXPECT_EQ(PixelAt(m_tip, CPoint(2, 2)), XTPGetThemeColors().clrTipBack);
}

}  // namespace
