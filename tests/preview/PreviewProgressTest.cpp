// The preview seek bar's three-slice painting at the start, the middle and the end of its range,
// and with a range of 0 (background only), checked at pixels of the bar.
#include <gtest/gtest.h>

#include "PreviewProgress.h"
#include "UserTestDriver.h"
#include "afxwin.h"
#include "support/TestPixels.h"

namespace {

const COLORREF kBack = RGB(10, 20, 30), kPlayed = RGB(200, 0, 0), kRemaining = RGB(0, 200, 0), kThumb = RGB(0, 0, 250);

// The negative height makes the rows run from the top down, and 32-bit pixels need no row padding,
// so one flat loop fills the bitmap. The caller owns the result and must delete it.
HBITMAP Solid(int w, int h, COLORREF c) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<DWORD*>(bits);
  for (int i = 0; i < w * h; ++i) p[i] = Argb(c);
  return bitmap;
}

class PreviewProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 100,
                                 nullptr, nullptr));
    m_played = Solid(40, 6, kPlayed);
    m_remaining = Solid(40, 6, kRemaining);
    m_thumb = Solid(10, 16, kThumb);
    m_bar.SetSkin(kBack, m_played, m_remaining, m_thumb, SIZE{10, 16}, SIZE{40, 6}, TRUE);
    // A width of 310 less the 10-pixel thumb leaves a channel of 300, so each step of the 0 to 100
    // range moves the thumb 3 pixels.
    ASSERT_TRUE(m_bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 310, 30), &m_owner, 2099));
    m_bar.SetRange(0, 100, TRUE);
  }
  void TearDown() override {
    m_bar.DestroyWindow();
    m_owner.DestroyWindow();
    // The bitmaps stay the fixture's own, and they are deleted only after the bar that paints with
    // them is gone.
    for (HBITMAP b : {m_played, m_remaining, m_thumb}) ::DeleteObject(b);
  }
  // Forces a synchronous repaint first, so the pixel shows the latest position. Row 15 is the
  // middle of the 30-pixel bar and crosses both channel and thumb; the mask drops the alpha byte.
  DWORD At(int x) {
    m_bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return CUserTestDriver::Pixel(m_bar.m_hWnd, x, 15) & 0xFFFFFF;
  }
  static DWORD Rgb(COLORREF c) { return Argb(c) & 0xFFFFFF; }

  CWnd m_owner;
  CPreviewProgress m_bar;
  HBITMAP m_played = nullptr, m_remaining = nullptr, m_thumb = nullptr;
};

}  // namespace

TEST_F(PreviewProgressTest, PaintsPlayedRemainingAndThumbAtThePosition) {
  // Channel from x 5 to 305 (half a thumb in from each end), 6 pixels high in the middle.
  m_bar.SetPos(0);
  EXPECT_EQ(At(2), Rgb(kThumb)) << "thumb centred on the channel's left end";
  EXPECT_EQ(At(100), Rgb(kRemaining));
  EXPECT_EQ(At(303), Rgb(kRemaining));
  EXPECT_EQ(At(307), Rgb(kBack));
  m_bar.SetPos(50);  // d = 150
  EXPECT_EQ(At(20), Rgb(kPlayed));
  EXPECT_EQ(At(140), Rgb(kPlayed));
  // The thumb's centre is 5 + 150 = 155, so it covers about x 150 to 160, with played to its left
  // and remaining to its right.
  EXPECT_EQ(At(155), Rgb(kThumb));
  EXPECT_EQ(At(200), Rgb(kRemaining));
  m_bar.SetPos(100);
  EXPECT_EQ(At(200), Rgb(kPlayed));
  EXPECT_EQ(At(307), Rgb(kThumb)) << "thumb centred on the right end";
  EXPECT_EQ(CUserTestDriver::Pixel(m_bar.m_hWnd, 150, 2) & 0xFFFFFF, Rgb(kBack)) << "above the thumb";
}

TEST_F(PreviewProgressTest, ARangeOfZeroDrawsOnlyTheBackground) {
  m_bar.SetRange(0, 0, TRUE);
  m_bar.SetPos(0);
  // These points would hit the thumb, both channel ends and the middle if anything besides the
  // background were drawn.
  for (int x : {2, 5, 150, 305}) EXPECT_EQ(At(x), Rgb(kBack)) << x;
}
