// CFancySlider (track, buddy edit and spin in step, notifications, reset, wheel), the flat
// spin's painting and the splitter tracking bar.
#include "FancySlider.h"
#include "FancySpinButtonCtrl.h"
#include "SliderTestUtil.h"
#include "SliderTrackingWnd.h"

namespace {

// Opens the reported-value range, which panels map onto the track's range.
class CMappedSlider : public CFancySlider {
 public:
  void SetValueRange(float lo, float hi) {
    m_fValueMin = lo;
    m_fValueMax = hi;
  }
};

class FancySliderTest : public SliderTest {
 protected:
  void Make(CFancySlider& s, float lo, float hi, float def) {
    ASSERT_TRUE(s.Create(FANCYSLIDER_CLASSNAME, u"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 100, 40), &m_parent, 60));
    s.SetLabelAndRange(u"Brightness", lo, hi, def);
    ASSERT_TRUE(s.Initialize(36));
    CUserTestDriver::PumpUntilIdle();
    m_parent.m_got.clear();
  }
  static CString EditText(CFancySlider& s) {
    CString t;
    s.GetEdit()->GetWindowText(t);
    return t;
  }
  int Changed() const { return m_parent.Count(WM_MX_FANCYSLIDER_CHANGED); }
};

}  // namespace

TEST_F(FancySliderTest, InitializeSizesAndConnectsTheParts) {
  CFancySlider s;
  Make(s, -100, 100, 0);
  CRect wr;
  s.GetWindowRect(&wr);
  EXPECT_EQ(wr.Width(), 210 + 35 + GetSystemMetrics(SM_CXVSCROLL) + 1);
  EXPECT_EQ(wr.Height(), 24);
  EXPECT_EQ(s.GetFullSize(), CSize(wr.Width(), 24));
  EXPECT_EQ(s.GetTrack().GetPageSize(), 10);
  EXPECT_EQ(s.GetTrack().GetRangeMin(), -100);
  // The edit and the track answer to ids of their own.
  EXPECT_EQ(s.GetEdit()->GetDlgCtrlID(), 3455);
  EXPECT_NE(s.GetTrack().GetDlgCtrlID(), s.GetEdit()->GetDlgCtrlID());
  EXPECT_EQ(::GetDlgItem(s.GetSafeHwnd(), 3455), s.GetEdit()->GetSafeHwnd());
  EXPECT_EQ(s.GetSpin()->GetDlgCtrlID(), 3456);
  EXPECT_EQ(s.GetSpin()->GetBuddy()->GetSafeHwnd(), s.GetEdit()->GetSafeHwnd());
  EXPECT_EQ(EditText(s), CString(u"0"));
  EXPECT_EQ(s.GetValue(), 0);
  CRect er;
  s.GetEdit()->GetWindowRect(&er);
  s.ScreenToClient(&er);
  EXPECT_EQ(er, CRect(210, 5, 245, 23));
  EXPECT_TRUE(s.GetEdit()->GetStyle() & ES_RIGHT);
  EXPECT_FALSE(s.GetEdit()->GetFlags() & CAMSEdit::NumericBehavior::CannotBeNegative);  // negatives below 0
  EXPECT_EQ(s.GetEdit()->GetMinimum(), -100.0);
  EXPECT_EQ(s.GetEdit()->GetMaximum(), 100.0);
  EXPECT_EQ(s.GetEdit()->GetFlags() & 0xFF, 0xFFu);  // every focus-loss check
  EXPECT_EQ(s.GetEdit()->GetMaxWholeDigits(), 9);

  CFancySlider u;
  Make(u, 0, 255, 300);  // a default outside the range keeps 10
  EXPECT_EQ(u.GetTrack().GetPageSize(), 25);
  EXPECT_EQ(u.GetTrack().GetPos(), 10);
  EXPECT_TRUE(u.GetEdit()->GetFlags() & CAMSEdit::NumericBehavior::CannotBeNegative);
  u.SetEditMessageTitle(u"Orvane Montrix");
  EXPECT_EQ(u.GetEdit()->GetRangeMessageTitle(), CString(u"Orvane Montrix"));
}

TEST_F(FancySliderTest, ReportedValueMapsTheTrackRange) {
  CMappedSlider s;
  Make(s, 0, 100, 55);
  EXPECT_EQ(s.GetValue(), 55);  // equal ranges: the position itself
  s.SetValueRange(0.0f, 1.0f);
  EXPECT_EQ(s.GetValue(), 1);  // trunc(0.55 + 0.5)
  s.GetTrack().SetPos(40);
  EXPECT_EQ(s.GetValue(), 0);
  s.SetValueRange(-10.0f, 0.0f);
  EXPECT_EQ(s.GetValue(), -6);  // -6.0 - 0.5 truncated toward zero
}

TEST_F(FancySliderTest, TrackMovesUpdateSpinAndEditAndNotifyOnce) {
  CFancySlider s;
  Make(s, 0, 100, 20);
  s.GetTrack().SetPos(40);
  s.PostMessage(WM_BITMAPSLIDER_MOVED, 3455, 40);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetSpin()->GetPos32(), 40);
  EXPECT_EQ(EditText(s), CString(u"40"));
  EXPECT_EQ(Changed(), 1);
  EXPECT_EQ(m_parent.WParams(WM_MX_FANCYSLIDER_CHANGED)[0], reinterpret_cast<WPARAM>(s.m_hWnd));
  // The same value again tells nobody.
  s.PostMessage(WM_BITMAPSLIDER_MOVED, 3455, 40);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Changed(), 1);
}

TEST_F(FancySliderTest, SpinClicksMoveTheTrack) {
  CFancySlider s;
  Make(s, 0, 100, 20);
  CRect sr;
  s.GetSpin()->GetWindowRect(&sr);
  CUserTestDriver::Click(sr.CenterPoint().x, sr.top + 3);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetTrack().GetPos(), 21);
  EXPECT_EQ(EditText(s), CString(u"21"));
  EXPECT_EQ(Changed(), 1);
  CUserTestDriver::Click(sr.CenterPoint().x, sr.bottom - 3);
  CUserTestDriver::Click(sr.CenterPoint().x, sr.bottom - 3);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetTrack().GetPos(), 19);
  EXPECT_EQ(Changed(), 3);
}

TEST_F(FancySliderTest, TypedValuesMoveTheTrack) {
  CFancySlider s;
  Make(s, 10, 2000, 20);
  s.GetEdit()->SetWindowText(u"1,500.9");  // cut at the decimal point, separators dropped
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetTrack().GetPos(), 1500);
  EXPECT_EQ(s.GetSpin()->GetPos32(), 1500);
  EXPECT_EQ(Changed(), 1);
  s.GetEdit()->SetWindowText(u"5");  // below the minimum: ignored
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetTrack().GetPos(), 1500);
  EXPECT_EQ(Changed(), 1);
  s.m_bAcceptBelowMinimum = 1;
  s.GetEdit()->SetWindowText(u"5");  // taken, and the track clamps it
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetTrack().GetPos(), 10);
  EXPECT_EQ(Changed(), 2);
  s.GetEdit()->SetWindowText(u"9999999");
  EXPECT_EQ(s.GetTrack().GetPos(), 2000);
}

TEST_F(FancySliderTest, RightClickRestoresTheDefaultOnPressAndRelease) {
  CFancySlider s;
  Make(s, 0, 100, 30);
  s.SetValue(70);
  m_parent.m_got.clear();
  MSG msg{};
  msg.hwnd = s.GetEdit()->m_hWnd;
  msg.message = WM_RBUTTONDOWN;
  EXPECT_TRUE(s.PreTranslateMessage(&msg));
  EXPECT_EQ(s.GetTrack().GetPos(), 30);
  EXPECT_EQ(EditText(s), CString(u"30"));
  int afterPress = Changed();
  EXPECT_GE(afterPress, 1);
  // The release resets again and tells the parent again, though nothing moved.
  msg.message = WM_RBUTTONUP;
  EXPECT_TRUE(s.PreTranslateMessage(&msg));
  EXPECT_EQ(s.GetTrack().GetPos(), 30);
  EXPECT_EQ(Changed(), afterPress + 1);
  EXPECT_TRUE(s.HasFocus());
  // Escape is reported and passed on; the Alt key only when asked for.
  MSG esc{};
  esc.hwnd = s.GetEdit()->m_hWnd;
  esc.message = WM_KEYDOWN;
  esc.wParam = VK_ESCAPE;
  EXPECT_FALSE(s.PreTranslateMessage(&esc));
  EXPECT_EQ(m_parent.Count(WM_MX_FANCYSLIDER_ESCAPE), 1);
  MSG alt{};
  alt.hwnd = s.m_hWnd;
  alt.message = WM_SYSKEYDOWN;
  alt.wParam = VK_MENU;
  EXPECT_FALSE(s.PreTranslateMessage(&alt));
  s.m_bAltKeyNotify = 1;
  EXPECT_TRUE(s.PreTranslateMessage(&alt));
  alt.lParam = 0x40000000;  // an auto-repeat
  EXPECT_FALSE(s.PreTranslateMessage(&alt));
  EXPECT_EQ(m_parent.Count(WM_MX_FANCYSLIDER_ALTKEY), 1);
  // Messages of other windows are none of its business.
  MSG other = esc;
  other.hwnd = m_parent.m_hWnd;
  s.PreTranslateMessage(&other);
  EXPECT_EQ(m_parent.Count(WM_MX_FANCYSLIDER_ESCAPE), 1);
}

TEST_F(FancySliderTest, WheelOnlyWhenEnabled) {
  CFancySlider s;
  Make(s, 0, 100, 50);
  s.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(s.GetTrack().GetPos(), 50);
  EXPECT_EQ(Changed(), 0);
  s.m_bWheelEnabled = 1;
  s.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(s.GetTrack().GetPos(), 52);
  EXPECT_EQ(EditText(s), CString(u"52"));
  s.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(s.GetTrack().GetPos(), 42);  // one page of 10 down
  EXPECT_EQ(Changed(), 2);
}

TEST_F(FancySliderTest, DisablingReachesEveryPartAndPaintsTheFrame) {
  CFancySlider s;
  Make(s, 0, 100, 50);
  CUserTestDriver::PumpUntilIdle();
  CRect rc;
  s.GetClientRect(&rc);
  EXPECT_EQ(Rgb(s, rc.right - 1, 12), 0x000000u);  // the frame, right of the spin
  EXPECT_EQ(Rgb(s, 220, 0), 0x000000u);            // the frame is drawn last, over the top line
  EXPECT_EQ(Rgb(s, 220, 2), 0xF6F6F6u);            // the strip above the edit
  EXPECT_EQ(Rgb(*s.GetEdit(), 3, 3), 0xF6F6F6u);   // the edit's own light background
  s.EnableWindow(FALSE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(s.GetEdit()->IsWindowEnabled());
  EXPECT_FALSE(s.GetSpin()->IsWindowEnabled());
  EXPECT_FALSE(s.GetTrack().IsSliderEnabled());
  EXPECT_EQ(Rgb(s, 220, 2), 0xF0F0F0u);  // button face while the edit is disabled
}

TEST_F(FancySliderTest, FlatSpinPaintsChevronsOnALightFace) {
  CFancySpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 27, 34), &m_parent, 70));
  CUserTestDriver::PumpUntilIdle();
  int cx = 17 / 2, cy = 24 / 2;
  EXPECT_EQ(Rgb(spin, 1, 1), 0xF6F6F6u);
  EXPECT_EQ(Rgb(spin, cx, cy - 5), 0x000000u);  // top of the upward chevron
  EXPECT_EQ(Rgb(spin, cx, cy + 4), 0x000000u);  // bottom of the downward chevron
  EXPECT_EQ(Rgb(spin, cx, cy), 0xF6F6F6u);
  spin.DestroyWindow();
}

TEST_F(FancySliderTest, TrackingBarIsATopMostPopupThatDoesNotActivate) {
  HWND active = ::GetActiveWindow();
  CSliderTrackingWnd bar;
  ASSERT_TRUE(bar.Create(CRect(150, 120, 154, 320), &m_parent));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_EQ(::GetActiveWindow(), active);
  EXPECT_TRUE(bar.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_TRUE(bar.GetExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_EQ(bar.GetStyle() & (WS_POPUP | 0x100), static_cast<DWORD>(WS_POPUP | 0x100));
  EXPECT_EQ(bar.GetOwner()->GetSafeHwnd(), m_parent.m_hWnd);
  CRect wr;
  bar.GetWindowRect(&wr);
  EXPECT_EQ(wr, CRect(150, 120, 154, 320));
  EXPECT_EQ(Rgb(bar, 2, 100), 0x575E66u);
  bar.DestroyWindow();
}
