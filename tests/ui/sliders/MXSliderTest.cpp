// CMXSlider, CMXVolumeSlider, CMXProgress: layout, positions from points, mouse, notifications,
// painting from the skin images.
#include "MXProgress.h"
#include "MXSlider.h"
#include "MXVolumeSlider.h"
#include "SliderTestUtil.h"
#include "support/TestClock.h"

namespace {

class MXSliderTest : public SliderTest {
 protected:
  void SetUp() override {
    SliderTest::SetUp();
    m_filled = SolidBitmap(200, 4, RGB(200, 0, 0));
    m_empty = SolidBitmap(200, 4, RGB(0, 0, 200));
    m_thumb = SolidBitmap(10, 10, RGB(0, 160, 0));
  }
  void TearDown() override {
    SliderTest::TearDown();
    DeleteObject(m_filled);
    DeleteObject(m_empty);
    DeleteObject(m_thumb);
  }
  // A 220 x 20 slider: the 200 x 4 channel sits at (10, 8).
  template <class T>
  void Make(T& s, BOOL horizontal = TRUE, CRect rc = CRect(20, 20, 240, 40)) {
    SIZE ch = horizontal ? SIZE{200, 4} : SIZE{4, 200};
    s.SetSkin(RGB(30, 30, 30), m_filled, m_empty, m_thumb, SIZE{10, 10}, ch, horizontal);
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE | TBS_VERT, rc, &m_parent, 50));
    s.SetRange(0, 100);
  }
  HBITMAP m_filled = nullptr, m_empty = nullptr, m_thumb = nullptr;
};

}  // namespace

TEST_F(MXSliderTest, LayoutAndAReleaseAtAPointSetsThePosition) {
  CMXSlider s;
  Make(s);
  EXPECT_FALSE(s.GetStyle() & TBS_VERT);  // horizontal wins over the creation style
  EXPECT_EQ(s.GetSkinChannelRect(), CRect(10, 8, 210, 12));
  POINT p = At(s, 50, 10);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(s.IsDragging());
  EXPECT_EQ(s.GetPos(), 0);  // the press does not move it
  p = At(s, 110, 10);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseUp(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(s.IsDragging());
  EXPECT_EQ(s.GetPos(), 50);
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 110);
  EXPECT_EQ(s.GetSkinThumbRect(), CRect(105, 5, 115, 15));
  // The move that changed it and the release (unchanged) both post the position.
  EXPECT_EQ(m_parent.WParams(WM_MX_SLIDER_CHANGED), (std::vector<WPARAM>{50, 50}));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(MXSliderTest, DraggingPastTheEndStopsAtTheMaximum) {
  CMXSlider s;
  Make(s);
  POINT p = At(s, 50, 10);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  p = At(s, 400, 10);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetPos(), 100);
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 210);  // the channel's end
  p = At(s, -300, 10);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::MouseUp(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 10);
}

TEST_F(MXSliderTest, PaintsFilledEmptyAndThumbImages) {
  CMXSlider s;
  Make(s);
  s.SetPos(50);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Rgb(s, 60, 10), 0xC80000u);   // filled up to the position
  EXPECT_EQ(Rgb(s, 160, 10), 0x0000C8u);  // empty after it
  EXPECT_EQ(Rgb(s, 110, 6), 0x00A000u);   // the thumb
  EXPECT_EQ(Rgb(s, 5, 2), 0x1E1E1Eu);     // the background colour
  s.SetPos(500);                          // clamped
  EXPECT_EQ(s.GetPos(), 100);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Rgb(s, 160, 10), 0xC80000u);
}

TEST_F(MXSliderTest, VerticalSliderMapsTheYAxis) {
  CMXSlider s;
  Make(s, FALSE, CRect(20, 20, 40, 240));
  EXPECT_TRUE(s.GetStyle() & TBS_VERT);
  EXPECT_EQ(s.GetSkinChannelRect(), CRect(8, 10, 12, 210));
  EXPECT_TRUE(s.SetPosFromPoint(CPoint(10, 160)));
  EXPECT_EQ(s.GetPos(), 75);
  EXPECT_EQ(s.GetSkinThumbRect(), CRect(5, 155, 15, 165));
  EXPECT_FALSE(s.SetPosFromPoint(CPoint(3, 160)));  // same value: no change
}

TEST_F(MXSliderTest, WheelNeverMovesTheSliders) {
  CMXSlider s;
  Make(s);
  s.SetPos(30);
  MSG msg{};
  msg.hwnd = s.m_hWnd;
  msg.message = WM_MOUSEWHEEL;
  msg.wParam = MAKEWPARAM(0, 120);
  EXPECT_TRUE(s.PreTranslateMessage(&msg));
  msg.message = WM_MOUSEMOVE;
  EXPECT_FALSE(s.PreTranslateMessage(&msg));
  POINT p = At(s, 100, 10);
  CUserTestDriver::Wheel(p.x, p.y, 240);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetPos(), 30);
}

TEST_F(MXSliderTest, VolumeSliderIgnoresTheMouse) {
  CMXVolumeSlider s;
  Make(s);
  POINT p = At(s, 150, 10);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_FALSE(s.IsDragging());
  EXPECT_EQ(m_parent.Count(WM_MX_SLIDER_CHANGED), 0);
  s.SetPos(40);
  EXPECT_EQ(s.GetPos(), 40);
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 90);
}

TEST_F(MXSliderTest, ProgressSendsOnlyRealChanges) {
  CTestClock clock;
  CMXProgress s;
  Make(s);
  s.SetPos(50);
  // Press and release on the current position: nothing.
  POINT p = At(s, 110, 10);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseUp(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_parent.Count(WM_MX_PROGRESS_CHANGED), 0);
  CUserTestDriver::PumpFor(600);  // the next press is no double click
  // A drag: the change is sent at once (not posted), the release that changes nothing sends nothing.
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  p = At(s, 160, 10);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_parent.WParams(WM_MX_PROGRESS_CHANGED), (std::vector<WPARAM>{75}));
  CUserTestDriver::MouseUp(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_parent.Count(WM_MX_PROGRESS_CHANGED), 1);
  EXPECT_EQ(m_parent.Count(WM_MX_SLIDER_CHANGED), 0);
  CUserTestDriver::PumpFor(600);
  // A release somewhere else sends the new position.
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  p = At(s, 30, 10);
  CUserTestDriver::MouseUp(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_parent.WParams(WM_MX_PROGRESS_CHANGED), (std::vector<WPARAM>{75, 10}));
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 30);
}

TEST_F(MXSliderTest, EmptyRangeDoesNotDivideByZero) {
  CMXSlider s;
  Make(s);
  s.SetRange(0, 0);
  s.SetPos(5);
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_EQ(s.GetSkinThumbRect().CenterPoint().x, 10);
  EXPECT_FALSE(s.SetPosFromPoint(CPoint(150, 10)));
  CUserTestDriver::PumpUntilIdle();  // paints with a maximum of 0
  EXPECT_EQ(Rgb(s, 60, 10), 0x0000C8u);
}
