// The pane base: class registration, the sizing strip, the tracking bar's clamp and the report of
// a finished drag, driven by mouse input.
#include <gtest/gtest.h>

#include "CustomWnd.h"
#include "DpiScale.h"
#include "UserTestDriver.h"
#include "afxwin.h"

namespace {

// Drives real mouse input at a pane inside a popup host and checks how the pane answers. The test
// pane puts its own top and bottom on the drag limits when a drag begins and, when it ends, sends
// the host the distance the bar travelled; the host stores the reports for the test to count.
// Mouse points, limits and the tracking bar are in screen coordinates, the strip in the pane's
// client coordinates. Input has to be pumped before its effect can be checked.
const UINT kReport = WM_USER + 50;

class CTestPane : public CCustomWnd {
 public:
  int m_limitTop = 0, m_limitBottom = 0;
  void BeginEdgeDrag() override {
    CCustomWnd::BeginEdgeDrag();
    // Written after the base call, so these two limits stand whatever the base put there.
    m_rcDragLimits.top = m_limitTop;
    m_rcDragLimits.bottom = m_limitBottom;
  }
  void EndEdgeDrag() override {
    // The distance is worked out before the base call, since the tracking bar is empty once a drag
    // has ended. The strip is turned into screen coordinates to match the bar: bar top 180 less
    // strip top 200 gives dy -20.
    CRect strip = m_rcStrip;
    ClientToScreen(&strip);
    EDGE_DRAG_DELTA delta{m_rcTracking.left - strip.left, m_rcTracking.top - strip.top};
    CCustomWnd::EndEdgeDrag();
    // SendMessage returns only after the host has copied the report, so a pointer to the local
    // delta lives long enough.
    GetParent()->SendMessage(kReport, 0, (LPARAM)&delta);
  }
};

class CHost : public CWnd {
 public:
  std::vector<EDGE_DRAG_DELTA> m_reports;

 protected:
  afx_msg LRESULT OnReport(WPARAM, LPARAM lParam) {
    m_reports.push_back(*reinterpret_cast<EDGE_DRAG_DELTA*>(lParam));
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHost, CWnd)
ON_MESSAGE(kReport, OnReport)
END_MESSAGE_MAP()

class Pane : public testing::Test {
 protected:
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                nullptr, nullptr));
  }
  void TearDown() override {
    m_host.DestroyWindow();
    CUserTestDriver::ResetInput();
  }
  CHost m_host;
};

}  // namespace

TEST_F(Pane, ClassesAreRegisteredOnceWithTheFaceBrushAndThePaneBit) {
  CCustomWnd pane;
  ASSERT_TRUE(pane.Create(u"OrvaneMXTestPane", &m_host, CRect(0, 0, 50, 50), 2000, WS_CHILD | WS_VISIBLE));
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), u"OrvaneMXTestPane", &wc));
  EXPECT_EQ(wc.hbrBackground, (HBRUSH)(COLOR_BTNFACE + 1));
  EXPECT_EQ(wc.style & CS_DBLCLKS, (UINT)CS_DBLCLKS);
  EXPECT_EQ(pane.GetStyle() & 0x100, 0x100u);
  EXPECT_EQ(pane.GetDlgCtrlID(), 2000);
  CCustomWnd second;
  // The class name is already registered, so this creation has to cope with that. Without
  // WS_VISIBLE the second pane takes no mouse input from the first.
  EXPECT_TRUE(second.Create(u"OrvaneMXTestPane", &m_host, CRect(0, 0, 10, 10), 2001, WS_CHILD));
  // Without an edge a press is no drag and there is no strip.
  EXPECT_FALSE(pane.IsEdgeEnabled());
  CUserTestDriver::MouseDown(120, 101);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(pane.IsDragging());
  CUserTestDriver::MouseUp(120, 101);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(pane.GetStripRect().IsRectEmpty());
}

TEST_F(Pane, TheTrackingBarStaysWithinTheLimitsAndTheDragIsReported) {
  CTestPane pane;
  pane.SetEdgeSide(CCustomWnd::EdgeTop);
  ASSERT_TRUE(pane.Create(u"OrvaneMXTestEdge", &m_host, CRect(0, 100, 400, 300), 2002, WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(pane.GetStripRect(), CRect(0, 0, 400, 4));
  pane.m_limitTop = 150;     // screen: the pane's top is at 200
  pane.m_limitBottom = 260;

  CUserTestDriver::MouseMove(150, 201);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_SIZENS));
  CUserTestDriver::MouseDown(150, 201);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(pane.IsDragging());
  EXPECT_EQ(pane.GetTrackingRect(), CRect(100, 200, 500, 204));
  CUserTestDriver::MouseMove(150, 231);
  CUserTestDriver::PumpUntilIdle();  // the bar centres on the cursor
  // 231 less half the bar's height of 4.
  EXPECT_EQ(pane.GetTrackingRect().top, 229);
  CUserTestDriver::MouseMove(150, 20);
  CUserTestDriver::PumpUntilIdle();   // past the top limit: flush against it
  EXPECT_EQ(pane.GetTrackingRect().top, 150);
  CUserTestDriver::MouseMove(150, 600);
  CUserTestDriver::PumpUntilIdle();  // past the bottom: flush against that
  EXPECT_EQ(pane.GetTrackingRect().bottom, 260);
  CUserTestDriver::MouseMove(150, 182);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseUp(150, 182);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(pane.IsDragging());
  EXPECT_TRUE(pane.GetTrackingRect().IsRectEmpty());
  ASSERT_EQ(m_host.m_reports.size(), 1u);
  EXPECT_EQ(m_host.m_reports[0].dx, 0);
  EXPECT_EQ(m_host.m_reports[0].dy, -20);
  EXPECT_EQ(::GetCapture(), nullptr);

  // A release without a drag reports nothing.
  CUserTestDriver::MouseDown(150, 250);
  // y 250 is 50 pixels below the pane's top, outside the 4-pixel strip.
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseUp(150, 250);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_host.m_reports.size(), 1u);
}
