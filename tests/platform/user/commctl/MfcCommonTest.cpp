// The MFC wrappers of the scroll bar and the common controls, and CWnd's scroll-bar helpers,
// including OnHScroll/OnVScroll reaching a parent's message map with the control object.
#include <gtest/gtest.h>

#include "../MfcParentTest.h"
#include "UserTestDriver.h"
#include "afxcmn.h"
#include "afxwin.h"

namespace {

// A parent that records code and position of each scroll message, apart for the two directions,
// and moves nothing. The tests can thus see what the message map delivered without the bar
// changing in answer.
class CScrollParent : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> m_v, m_h;
  // The control object passed with the latest message of either direction.
  CScrollBar* m_bar = nullptr;

 protected:
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    m_v.push_back({nSBCode, nPos});
    m_bar = pScrollBar;
  }
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    m_h.push_back({nSBCode, nPos});
    m_bar = pScrollBar;
  }
  DECLARE_MESSAGE_MAP()
};

// CWnd's scroll handlers are not virtual, so these entries are what makes the messages reach the
// two methods above.
BEGIN_MESSAGE_MAP(CScrollParent, CWnd)
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class MfcCommonTest : public CMfcParentTest<CScrollParent> {};

}  // namespace

TEST_F(MfcCommonTest, ScrollBarWrapperAndWindowBars) {
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 27, 210), &m_parent, 30));
  EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(CScrollBar)));
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 95;
  // cbSize is left at 0, so the wrapper has to fill it in.
  bar.SetScrollInfo(&si);
  // The last position that still shows a full page is 99 - 10 + 1 = 90, so 95 is cut to it.
  // GetScrollLimit answers the same number.
  EXPECT_EQ(bar.GetScrollPos(), 90);
  EXPECT_EQ(bar.GetScrollLimit(), 90);
  int mn = -1, mx = -1;
  bar.GetScrollRange(&mn, &mx);
  EXPECT_EQ(mx, 99);
  EXPECT_EQ(bar.SetScrollPos(5), 90);
  SCROLLBARINFO sbi{};
  EXPECT_TRUE(bar.GetScrollBarInfo(&sbi));
  EXPECT_EQ(sbi.dxyLineButton, 17);
  // The parent's map gets the control object with the code and position.
  RECT wr;
  bar.GetWindowRect(&wr);
  // The bar is 17 wide and its arrow button 17 high, so 8 across and 4 down is inside the up
  // arrow.
  CUserTestDriver::Click(wr.left + 8, wr.top + 4);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_parent.m_v.size(), 2u);
  EXPECT_EQ(m_parent.m_v[0].first, static_cast<UINT>(SB_LINEUP));
  EXPECT_EQ(m_parent.m_v[1].first, static_cast<UINT>(SB_ENDSCROLL));
  // The handler must get the very object created above, found through its window handle, and not a
  // temporary wrapper.
  EXPECT_EQ(m_parent.m_bar, &bar);
  // CWnd's own bars.
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_CHILD | WS_VISIBLE, CRect(50, 10, 350, 250), &m_parent, 31));
  SCROLLINFO vi{};
  vi.fMask = SIF_RANGE | SIF_PAGE;
  vi.nMax = 999;
  vi.nPage = 100;
  // The view was created without WS_HSCROLL; a range larger than the page is what brings the bar
  // up.
  view.SetScrollInfo(SB_HORZ, &vi);
  EXPECT_TRUE(view.GetStyle() & WS_HSCROLL);
  // 999 - 100 + 1 = 900, which is also where the 2000 set next ends up.
  EXPECT_EQ(view.GetScrollLimit(SB_HORZ), 900);
  view.SetScrollPos(SB_HORZ, 2000);
  EXPECT_EQ(view.GetScrollPos(SB_HORZ), 900);
  SCROLLINFO back{};
  EXPECT_TRUE(view.GetScrollInfo(SB_HORZ, &back));
  EXPECT_EQ(back.nPage, 100u);
  // In spite of its name this call shows or hides the bar, as the style checked next tells.
  view.EnableScrollBarCtrl(SB_HORZ, FALSE);
  EXPECT_FALSE(view.GetStyle() & WS_HSCROLL);
  view.DestroyWindow();
  bar.DestroyWindow();
}

TEST_F(MfcCommonTest, SliderSpinProgressAndToolTipWrappers) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 10, 226, 40), &m_parent, 40));
  slider.SetRange(0, 500);
  slider.SetPos(250);
  EXPECT_EQ(slider.GetPos(), 250);
  EXPECT_EQ(slider.GetRangeMax(), 500);
  slider.SetPageSize(50);
  EXPECT_EQ(slider.GetPageSize(), 50);
  CRect ch;
  slider.GetChannelRect(&ch);
  // 216 less 8 pixels at each end leaves 200.
  EXPECT_EQ(ch.Width(), 200);

  CWnd buddy;
  ASSERT_TRUE(buddy.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 82), &m_parent, 41));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(0, 0, 18, 10), &m_parent, 42));
  EXPECT_EQ(spin.SetBuddy(&buddy), nullptr);
  // The handles are compared because GetBuddy may answer another CWnd object for the same window.
  EXPECT_EQ(spin.GetBuddy()->GetSafeHwnd(), buddy.GetSafeHwnd());
  spin.SetRange32(1, 10);
  spin.SetPos32(7);
  CString text;
  buddy.GetWindowText(text);
  EXPECT_EQ(text, CString(u"7"));
  EXPECT_EQ(spin.GetPos32(), 7);
  int lo = 0, hi = 0;
  spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 10);

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 210, 120), &m_parent, 43));
  // SetPos answers the previous position, 0, and 140 is cut to the default maximum of 100.
  EXPECT_EQ(progress.SetPos(140), 0);
  EXPECT_EQ(progress.GetPos(), 100);
  progress.SetRange32(0, 1000);
  progress.SetStep(250);
  // Widening the range kept the position at 100. StepIt answers that old value and moves on by 250
  // to 350.
  EXPECT_EQ(progress.StepIt(), 100);
  EXPECT_EQ(progress.GetPos(), 350);

  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&m_parent, TTS_ALWAYSTIP));
  // The tool is known by its window, so the later calls must name the same slider to find it.
  EXPECT_TRUE(tip.AddTool(&slider, u"Zoom"));
  EXPECT_EQ(tip.GetToolCount(), 1);
  CString got;
  tip.GetText(got, &slider);
  EXPECT_EQ(got, CString(u"Zoom"));
  tip.UpdateTipText(u"Zoom level", &slider);
  tip.GetText(got, &slider);
  EXPECT_EQ(got, CString(u"Zoom level"));
  tip.SetDelayTime(TTDT_INITIAL, 100);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 100);
  tip.DelTool(&slider);
  EXPECT_EQ(tip.GetToolCount(), 0);
  // The tool tip goes before the windows it serves and the spin button before its buddy, while the
  // C++ objects still exist.
  tip.DestroyWindow();
  progress.DestroyWindow();
  spin.DestroyWindow();
  buddy.DestroyWindow();
  slider.DestroyWindow();
}
