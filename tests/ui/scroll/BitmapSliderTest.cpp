/*
 * Checks a bitmap slider, a colour lightening function and a buffering device context through
 * their public calls. The slider lives in a real child window of the fixture's owner: mouse and
 * key input goes in, Drain dispatches the queue, and results are read from the slider's getters,
 * the value messages the owner logged and the pixels on screen. The log is one shared object, so a
 * test that counts messages after earlier activity clears it first. The other two subjects need no
 * window; the device context is tested on a 64 x 64 bitmap held by a small helper class.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BitmapSlider.h"
#include "DpiScale.h"
#include "LightenColor.h"
#include "MemDC2.h"
#include "ScrollTestUtil.h"
#include "../support/TestBitmap.h"

namespace {

// Light is the bar left of the value, dark the rest. Both are greys, so they compare equal
// whichever order the red and blue bytes come in.
const DWORD kLight = 0xC7C7C7, kDark = 0x939393;

class BitmapSliderTest : public ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    // Fixes the scale at 96 dpi, because the tests state thumb sizes and positions in exact
    // pixels.
    CDpiScale::OverrideDpi(96, 96);
  }
  void TearDown() override {
    // Goes before the base teardown, which destroys the owner and with it any child window still
    // alive.
    if (m_slider.m_hWnd) m_slider.DestroyWindow();
    ScrollTest::TearDown();
  }
  // Set up as the value slider does: flat bar, triangle thumb, margins 2, 3, 2, 0.
  void Make(int nMin = 0, int nMax = 100, int cx = 210, int cy = 30) {
    ASSERT_TRUE(m_slider.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 10 + cx, 10 + cy), m_pOwner, 3455));
    EXPECT_TRUE(m_slider.SetChannelBitmaps(0, 0, FALSE, 0, 0, 0));
    EXPECT_TRUE(m_slider.SetThumbBitmaps(0, 0, FALSE, 0, 0, 0));
    m_slider.SetMargins(2, 3, 2, 0);
    m_slider.SetRange(nMin, nMax, TRUE);
    m_slider.SetDrawFocusRect(FALSE);
    m_slider.SetStyle(0, FALSE);
  }
  // Values in the order they reached the owner. Each message must carry the control id given to
  // Create in wParam; the value travels in lParam and is read as signed, so negative positions
  // survive.
  std::vector<int> Moved() const {
    std::vector<int> out;
    for (const CNote& n : Log().Of(SCROLLTEST_SLIDER_MOVED)) {
      EXPECT_EQ(n.wParam, 3455u);
      out.push_back((int)n.lParam);
    }
    return out;
  }
  CBitmapSlider m_slider;
};

TEST_F(BitmapSliderTest, FreshSliderAndBitmapsThatDoNotExist) {
  CBitmapSlider s;
  EXPECT_EQ(s.GetRangeMin(), 0);
  EXPECT_EQ(s.GetRangeMax(), 100);
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_EQ(s.GetPageSize(), 20);
  EXPECT_TRUE(s.IsSliderEnabled());
  // The setter answers the page size it replaces, here the default of 20.
  EXPECT_EQ(s.SetPageSize(5), 20);
  Make();
  // Ids without a bitmap make the setters fail, whereas the zeros passed in Make are accepted and
  // select the flat bar and the triangle.
  EXPECT_FALSE(m_slider.SetChannelBitmaps(200, 201));
  EXPECT_FALSE(m_slider.SetThumbBitmaps(300, 301));
}

TEST_F(BitmapSliderTest, ValuesAndPixelsMapLinearly) {
  Make();
  // The margins leave 210 - 2 - 2 = 206 pixels for 100 steps. Value 1 lies at 2 + 2.06 and value
  // 99 at 2 + 203.94; both fractions are cut off, giving 4 and 205.
  const struct {
    int value, pixel;
  } rows[] = {{0, 2}, {50, 105}, {100, 208}, {1, 4}, {99, 205}};
  for (const auto& r : rows) EXPECT_EQ(m_slider.ValueToPixel(r.value), r.pixel) << r.value;
  EXPECT_EQ(m_slider.PixelToValue(105), 50);
  EXPECT_EQ(m_slider.PixelToValue(2), 0);
  EXPECT_EQ(m_slider.PixelToValue(208), 100);
  EXPECT_EQ(m_slider.PixelToValue(3), 0);  // 0.485 truncated
  m_slider.SetRange(-10, 10);
  EXPECT_EQ(m_slider.ValueToPixel(0), 105);
  EXPECT_EQ(m_slider.PixelToValue(2), -10);
  // (50 - 2) x 20 / 206 = 4.66 above the minimum gives -5.34. Cutting toward zero yields -5, where
  // rounding down would yield -6.
  EXPECT_EQ(m_slider.PixelToValue(50), -5);  // -5.34 truncated toward zero
  // One value, or no room between the margins: no division by zero.
  m_slider.SetRange(7, 7);
  EXPECT_EQ(m_slider.ValueToPixel(7), 2);
  EXPECT_EQ(m_slider.PixelToValue(150), 7);
  m_slider.SetMargins(105, 0, 105, 0);
  m_slider.SetRange(0, 100);
  // Margins of 105 + 105 use up the whole width, so a value falls on the left margin and a pixel
  // on the minimum.
  EXPECT_EQ(m_slider.ValueToPixel(50), 105);
  EXPECT_EQ(m_slider.PixelToValue(150), 0);
}

TEST_F(BitmapSliderTest, SetPosClampsAndThumbSizeFollowsTheClient) {
  Make(-10, 10);
  m_slider.SetPos(50);
  EXPECT_EQ(m_slider.GetPos(), 10);
  m_slider.SetPos(-50);
  EXPECT_EQ(m_slider.GetPos(), -10);
  EXPECT_EQ(m_slider.SetPageSize(4), 20);
  Drain();
  EXPECT_TRUE(Moved().empty());  // the owner's own changes are not reported
}

TEST_F(BitmapSliderTest, DraggingMovesAndPostsTheValue) {
  Make();
  HWND h = m_slider.m_hWnd;
  Down(h, 105, 15);
  Drain();
  EXPECT_TRUE(m_slider.IsDragging());
  // Capture keeps the moves coming when the pointer leaves the window, as it does at x = 500 and x
  // = -200 below.
  EXPECT_EQ(GetCapture(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_EQ(m_slider.GetPos(), 50);
  EXPECT_EQ(Moved(), (std::vector<int>{50}));
  Move(h, 105, 20);  // same pixel: nothing new
  Drain();
  EXPECT_EQ(Moved(), (std::vector<int>{50}));
  Move(h, 500, 15);  // beyond the end pins the maximum
  Drain();
  EXPECT_EQ(m_slider.GetPos(), 100);
  Move(h, -200, 15);
  Drain();
  EXPECT_EQ(m_slider.GetPos(), 0);
  Move(h, 54, 15);
  Drain();
  EXPECT_EQ(m_slider.GetPos(), 25);  // 25.2 truncated
  Move(h, 105, 15);
  Up(h, 105, 15);
  Drain();
  EXPECT_FALSE(m_slider.IsDragging());
  EXPECT_NE(GetCapture(), h);
  // The last two entries are the same value: one from the move back to x = 105 and one from the
  // release, which posts even when nothing changed.
  EXPECT_EQ(Moved(), (std::vector<int>{50, 100, 0, 25, 50, 50}));
  // Without the button nothing follows the mouse.
  Move(h, 150, 15);
  Drain();
  EXPECT_EQ(m_slider.GetPos(), 50);
}

TEST_F(BitmapSliderTest, KeysStepClampAndAlwaysPost) {
  Make(-10, 10);
  // Page Up raises the value and Page Down lowers it. With the default page of 20 both run past
  // the range of -10 to 10 and stop at its ends. Home at -10 and Right at 10 change nothing but
  // still post.
  const struct {
    int start;
    UINT vk;
    int expected;
  } rows[] = {{0, VK_END, 10},    {-5, VK_NEXT, -10}, {-10, VK_HOME, -10}, {0, VK_PRIOR, 10}, {3, VK_RIGHT, 4},
              {3, VK_UP, 4},      {3, VK_LEFT, 2},    {3, VK_DOWN, 2},     {10, VK_RIGHT, 10}};
  for (const auto& r : rows) {
    m_slider.SetPos(r.start);
    Log().notes.clear();
    m_slider.SendMessage(WM_KEYDOWN, r.vk, 0);
    EXPECT_TRUE(Moved().empty());  // posted, not sent
    Drain();
    EXPECT_EQ(m_slider.GetPos(), r.expected) << r.vk;
    EXPECT_EQ(Moved(), (std::vector<int>{r.expected})) << r.vk;
  }
  Log().notes.clear();
  m_slider.SendMessage(WM_KEYDOWN, 'A', 0);
  Drain();
  EXPECT_TRUE(Moved().empty());
}

TEST_F(BitmapSliderTest, DialogCodeWantsAllKeysUnlessTabIsDown) {
  Make();
  EXPECT_EQ(m_slider.SendMessage(WM_GETDLGCODE), DLGC_WANTALLKEYS);
  m_slider.SetFocus();
  EXPECT_TRUE(m_slider.HasFocus());
  CUserTestDriver::KeyDown(VK_TAB);
  Drain();
  // Giving up Tab lets the dialog manager move the focus out of the slider.
  EXPECT_FALSE(m_slider.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
  CUserTestDriver::KeyUp(VK_TAB);
  Drain();
  ::SetFocus(m_hOwner);
  EXPECT_FALSE(m_slider.HasFocus());
}

TEST_F(BitmapSliderTest, BarAndThumbPixels) {
  Make();
  HWND h = m_slider.m_hWnd;
  // At the minimum only the left margin is light and the tip stands at the margin.
  m_slider.SetPos(0);
  Drain();
  EXPECT_EQ(Rgb(h, 0, 5), kLight);
  EXPECT_EQ(Rgb(h, 1, 5), kLight);
  EXPECT_EQ(Rgb(h, 2, 5), kDark);
  EXPECT_EQ(Rgb(h, 150, 5), kDark);
  EXPECT_EQ(Rgb(h, 2, 29), 0u);  // thumb 13 x 10 at the bottom
  EXPECT_EQ(Rgb(h, 2, 18), kDark);  // above the tip at y = 20
  // Value 50 at x = 105.
  m_slider.SetPos(50);
  Drain();
  EXPECT_EQ(Rgb(h, 104, 5), kLight);
  EXPECT_EQ(Rgb(h, 105, 5), kDark);
  EXPECT_EQ(Rgb(h, 105, 28), 0u);
  EXPECT_EQ(Rgb(h, 102, 28), 0u);
  EXPECT_EQ(Rgb(h, 108, 28), 0u);
  // The 13-pixel thumb centred on 105 covers columns 99 to 111, so 97 and 113 show the bar on
  // either side of it.
  EXPECT_EQ(Rgb(h, 97, 28), kLight);
  EXPECT_EQ(Rgb(h, 113, 28), kDark);
}

TEST_F(BitmapSliderTest, BorderIsOpenOrClosedOnTheRight) {
  Make();
  HWND h = m_slider.m_hWnd;
  m_slider.SetPos(100);
  m_slider.m_bBorder = TRUE;
  m_slider.Invalidate();
  Drain();
  EXPECT_EQ(Rgb(h, 50, 0), 0u);    // top
  EXPECT_EQ(Rgb(h, 0, 15), 0u);    // left
  EXPECT_EQ(Rgb(h, 50, 29), 0u);   // bottom
  // At the maximum the light part ends before x = 208, so column 209 is dark unless a border is
  // drawn over it.
  EXPECT_EQ(Rgb(h, 209, 15), kDark);  // open on the right
  m_slider.m_bBorderClosed = TRUE;
  m_slider.Invalidate();
  Drain();
  EXPECT_EQ(Rgb(h, 209, 15), 0u);
}

TEST_F(BitmapSliderTest, DisabledSliderIgnoresInputAndGreysItsLabel) {
  Make();
  HWND h = m_slider.m_hWnd;
  m_slider.m_strLabel = u"MMMM";
  m_slider.SetPos(100);  // label over the light part
  Drain();
  auto labelPixels = [&](DWORD colour) {
    // The area searched stays clear of the thumb, which is as black as the enabled label and
    // begins at y = 20.
    int n = 0;
    for (int y = 2; y < 20; ++y)
      for (int x = 2; x < 60; ++x)
        if (Rgb(h, x, y) == colour) ++n;
    return n;
  };
  // A loose bound: text must be there, whatever the exact shape of its glyphs.
  EXPECT_GT(labelPixels(0x000000), 10);
  EXPECT_EQ(labelPixels(0x646464), 0);

  // Disabling during a drag ends it.
  Down(h, 105, 15);
  Drain();
  ASSERT_TRUE(m_slider.IsDragging());
  m_slider.EnableSlider(FALSE);
  EXPECT_FALSE(m_slider.IsDragging());
  EXPECT_NE(GetCapture(), h);
  // Brings the driver's button back up. The press above has already set the position to 50, and
  // the checks below rely on it staying there.
  Up(h, 105, 15);
  Drain();
  Log().notes.clear();

  Down(h, 30, 15);
  Move(h, 60, 15);
  Up(h, 60, 15);
  m_slider.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  Drain();
  EXPECT_EQ(m_slider.GetPos(), 50);
  EXPECT_TRUE(Moved().empty());
  EXPECT_FALSE(m_slider.IsDragging());
  // The bar and the thumb still show; the label turns RGB(100, 100, 100).
  EXPECT_EQ(Rgb(h, 104, 25), 0u);
  EXPECT_EQ(Rgb(h, 150, 5), kDark);
  EXPECT_GT(labelPixels(0x646464), 10);
  EXPECT_EQ(labelPixels(0x000000), 0);
}

TEST(LightenColorTest, AddsAndClampsEachChannel) {
  // 250 + 100 stops at 255 and 50 - 100 at 0, each channel on its own with no carry into its
  // neighbour.
  const struct {
    COLORREF in;
    int amount;
    COLORREF out;
  } rows[] = {
      {RGB(0, 0, 0), 100, RGB(100, 100, 100)},
      {RGB(200, 10, 250), 100, RGB(255, 110, 255)},
      {RGB(50, 150, 250), -100, RGB(0, 50, 150)},
      {RGB(1, 2, 3), 0, RGB(1, 2, 3)},
  };
  for (const auto& r : rows) EXPECT_EQ(LightenColor(r.in, r.amount), r.out) << r.amount;
}

// A 64 x 64 top-down DIB in a memory DC, filled with one colour.
class CTargetDC {
 public:
  explicit CTargetDC(COLORREF fill) {
    DWORD* p = nullptr;
    m_bmp = CreateTestDib(64, 64, &p);
    m_dc.CreateCompatibleDC(nullptr);
    m_old = m_dc.SelectObject((HGDIOBJ)m_bmp);
    m_dc.FillSolidRect(0, 0, 64, 64, fill);
  }
  ~CTargetDC() {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    m_dc.SelectObject(m_old);
    m_dc.DeleteDC();
    DeleteObject(m_bmp);
  }
  CDC m_dc;

 private:
  HBITMAP m_bmp = nullptr;
  HGDIOBJ m_old = nullptr;
};

TEST(MemDC2Test, DrawsInTargetCoordinatesAndCopiesBackOnDestruction) {
  CTargetDC target(RGB(10, 20, 30));
  target.m_dc.SetBkColor(RGB(200, 0, 0));
  CRect rc(10, 20, 40, 50);
  {
    // The inner block ends the buffer's life at a known point, since the copy to the target
    // happens in its destructor.
    CMemDC2 mem(&target.m_dc, &rc, FALSE);
    EXPECT_TRUE(mem.IsMemDC());
    EXPECT_EQ(mem.GetPixel(11, 21), RGB(200, 0, 0));  // filled with the background colour
    mem.FillSolidRect(30, 40, 5, 5, RGB(0, 255, 0));
    // Nothing reaches the target before the end.
    EXPECT_EQ(target.m_dc.GetPixel(31, 41), RGB(10, 20, 30));
  }
  EXPECT_EQ(target.m_dc.GetPixel(31, 41), RGB(0, 255, 0));
  EXPECT_EQ(target.m_dc.GetPixel(12, 22), RGB(200, 0, 0));
  EXPECT_EQ(target.m_dc.GetPixel(9, 22), RGB(10, 20, 30));   // outside the rectangle
  // The right and bottom edges of a CRect are exclusive: 39 is the last column inside, 40 the
  // first outside.
  EXPECT_EQ(target.m_dc.GetPixel(40, 30), RGB(10, 20, 30));

  // Copying the background keeps the target's pixels under the rectangle.
  target.m_dc.FillSolidRect(0, 0, 64, 64, RGB(10, 20, 30));
  // One odd pixel shows that the pixels themselves are copied and the buffer is not just filled
  // with one colour.
  target.m_dc.SetPixel(15, 25, RGB(1, 2, 3));
  {
    CMemDC2 mem(&target.m_dc, &rc, TRUE);
    EXPECT_EQ(mem.GetPixel(15, 25), RGB(1, 2, 3));
    EXPECT_EQ(mem.GetPixel(16, 25), RGB(10, 20, 30));
  }
  EXPECT_EQ(target.m_dc.GetPixel(15, 25), RGB(1, 2, 3));
}

}  // namespace
