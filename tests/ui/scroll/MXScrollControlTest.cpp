/*
 * Checks how a skinned scroll bar cuts its source images into parts and assembles itself from
 * them. The fixture paints two source pictures whose pixels encode their own state and offsets,
 * enters their sizes in the global skin table and hands both to the bar. A test then reads a line
 * of pixels back from the window and works out, position by position, which source pixel belongs
 * there, so a wrong slice, tile start or state shows up as a wrong colour. Because the skin table
 * is global, it is filled before the bar is made and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DpiScale.h"
#include "MXScrollControl.h"
#include "ScrollTestUtil.h"
#include "SkinTables.h"
#include "../support/TestBitmap.h"

namespace {

// Every source pixel tells where it came from: red = state image (40 + 50 k), green = 3 x the
// offset along the bar, blue = 100 + 8 x the offset across it.
COLORREF Code(int state, int along, int across) { return RGB(40 + 50 * state, 3 * along, 100 + 8 * across); }

// A 32-bit top-down DIB section in a memory DC.
class CSourceDC {
 public:
  CSourceDC(int w, int h) : m_w(w) {
    DWORD* p = nullptr;
    m_bmp = CreateTestDib(w, h, &p);
    m_bits = reinterpret_cast<BYTE*>(p);
    m_dc.CreateCompatibleDC(nullptr);
    m_old = m_dc.SelectObject((HGDIOBJ)m_bmp);
  }
  ~CSourceDC() {
    m_dc.SelectObject(m_old);
    m_dc.DeleteDC();
    DeleteObject(m_bmp);
  }
  void Set(int x, int y, COLORREF c) {
    // Rows run top-down without padding at 32 bits a pixel, so pixel (x, y) starts at byte (y x
    // width + x) x 4. The bytes are stored blue first.
    BYTE* p = m_bits + ((size_t)y * m_w + x) * 4;
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 255;
  }
  CDC m_dc;

 private:
  int m_w;
  HBITMAP m_bmp = nullptr;
  BYTE* m_bits = nullptr;
  HGDIOBJ m_old = nullptr;
};

// Source offset along the bar for a thumb pixel t of a thumb with the given layout.
int ThumbSource(const CMXScrollControl::ThumbLayout& l, int t) {
  // The 80 source pixels are split as first arrow 0-16, first page tile 17-25, thumb 26-53, second
  // page tile 54-62 and second arrow 63-79. Within the thumb the caps and the grip are copied once
  // and the two middles repeat tiles of 4. Each subtraction makes t relative to the next slice:
  // with a layout of 4, 40, 12, 40, 4, pixel 60 becomes 56, then 16, then 4, lies in the second
  // middle and comes from 46 + 4 % 4 = 46.
  if (t < l.nFirstCap) return 26 + t;
  t -= l.nFirstCap;
  if (t < l.nMiddle1) return 30 + t % 4;
  t -= l.nMiddle1;
  if (t < l.nGrip) return 34 + t;
  t -= l.nGrip;
  if (t < l.nMiddle2) return 46 + t % 4;
  t -= l.nMiddle2;
  return 50 + t;
}

class MXScrollControlTest : public ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    CDpiScale::OverrideDpi(96, 96);
    // The theme's entries: vertical states side by side (17 x 80 each), horizontal stacked.
    SKINIMAGE* v = GetSkinImageVerticalScroll();
    v->SetSize(68, 80);
    v->stateCount = 4;
    v->horizontal = 1;
    SKINIMAGE* h = GetSkinImageHorizontalScroll();
    h->SetSize(80, 68);
    h->stateCount = 4;
    h->horizontal = 0;
    // The largest codes are red 190, green 3 x 79 = 237 and blue 100 + 8 x 16 = 228, so no channel
    // overflows its byte and every source pixel has a colour of its own.
    for (int k = 0; k < 4; ++k)
      for (int a = 0; a < 80; ++a)
        for (int c = 0; c < 17; ++c) {
          m_vertical.Set(17 * k + c, a, Code(k, a, c));
          m_horizontal.Set(a, 17 * k + c, Code(k, a, c));
        }
  }
  void TearDown() override {
    if (m_bar.m_hWnd) m_bar.DestroyWindow();
    GetSkinImageVerticalScroll()->Clear();
    GetSkinImageHorizontalScroll()->Clear();
    ScrollTest::TearDown();
  }
  void Make(DWORD style, int cx, int cy, int nMax, UINT nPage, int nPos) {
    ASSERT_TRUE(m_bar.Create(style, CRect(10, 10, 10 + cx, 10 + cy), m_pOwner, 5));
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    si.nMax = nMax;
    si.nPage = nPage;
    si.nPos = nPos;
    m_bar.SendMessage(SBM_SETSCROLLINFO, FALSE, (LPARAM)&si);
    // Comes after Create, since the bar picks one of the two sources by its orientation.
    m_bar.PrepareImages(&m_horizontal.m_dc, &m_vertical.m_dc);
    m_bar.Invalidate();
    Drain();
  }
  // The bar's pixels along one line across the bar (x for vertical bars, y for horizontal ones).
  std::vector<COLORREF> Line(int across) {
    std::vector<DWORD> px;
    int w = 0, h = 0;
    EXPECT_TRUE(CUserTestDriver::ReadPixels(m_bar.m_hWnd, true, px, w, h));
    std::vector<COLORREF> out;
    bool vert = !m_bar.IsHorizontal();
    int n = vert ? h : w;
    for (int a = 0; a < n; ++a) {
      // Pixels are stored row by row, so a vertical bar steps a whole row per position and a
      // horizontal one a single pixel. Red sits in bits 16 to 23 here but in the low byte of a
      // COLORREF, hence the reordering below.
      DWORD p = vert ? px[(size_t)a * w + across] : px[(size_t)across * w + a];
      out.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    return out;
  }

  CSourceDC m_vertical{68, 80};
  CSourceDC m_horizontal{80, 68};
  CMXScrollControl m_bar;
};

TEST_F(MXScrollControlTest, ThumbSplitsIntoCapsTilesAndGrip) {
  // At 96 dpi the caps take 4 each and the grip 12; the rest is halved, with an odd pixel going to
  // the second middle: 101 - 8 - 12 = 81 gives 40 and 41. The grip is dropped in phase 0 or when
  // fewer than 12 pixels remain, as with 15 - 8 = 7, and the first middle takes everything. Below
  // 8 pixels the caps alone share the length, so 7 becomes 3 + 4. At 144 dpi caps and grip grow to
  // 6 and 18.
  const struct {
    int dpi, length, phase;
    CMXScrollControl::ThumbLayout expected;
  } rows[] = {
      {96, 100, 1, {4, 40, 12, 40, 4}},
      {96, 100, 0, {4, 92, 0, 0, 4}},
      {96, 101, 1, {4, 40, 12, 41, 4}},
      {96, 15, 1, {4, 7, 0, 0, 4}},
      {96, 20, 1, {4, 0, 12, 0, 4}},
      {96, 6, 1, {3, 0, 0, 0, 3}},
      {96, 7, 1, {3, 0, 0, 0, 4}},
      {144, 100, 1, {6, 35, 18, 35, 6}},
  };
  for (const auto& r : rows) {
    CDpiScale::OverrideDpi(r.dpi, r.dpi);
    CMXScrollControl::ThumbLayout t = CMXScrollControl::CalcThumbLayout(r.length, r.phase);
    EXPECT_EQ(t.nFirstCap, r.expected.nFirstCap) << r.length << " " << r.phase;
    EXPECT_EQ(t.nMiddle1, r.expected.nMiddle1) << r.length << " " << r.phase;
    EXPECT_EQ(t.nGrip, r.expected.nGrip) << r.length << " " << r.phase;
    EXPECT_EQ(t.nMiddle2, r.expected.nMiddle2) << r.length << " " << r.phase;
    EXPECT_EQ(t.nSecondCap, r.expected.nSecondCap) << r.length << " " << r.phase;
  }
}

TEST_F(MXScrollControlTest, DrawStatesMapToStateImages) {
  // In the source, image 0 is disabled, 1 pressed, 2 hot and 3 normal, which the red channel shows
  // as 40, 90, 140 and 190.
  EXPECT_EQ(CMXScrollControl::StateImageOfDrawState(XSB_STATE_DISABLED), 0);
  EXPECT_EQ(CMXScrollControl::StateImageOfDrawState(XSB_STATE_NORMAL), 3);
  EXPECT_EQ(CMXScrollControl::StateImageOfDrawState(XSB_STATE_PRESSED), 1);
  EXPECT_EQ(CMXScrollControl::StateImageOfDrawState(XSB_STATE_HOT), 2);
}

TEST_F(MXScrollControlTest, PrepareImagesCutsFourStatesForTheOrientation) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT, 17, 200, 165, 100, 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m_bar.GetStateImageSize(k).cx, 17);
    EXPECT_EQ(m_bar.GetStateImageSize(k).cy, 80);
    ASSERT_NE(m_bar.GetStateImage(k), nullptr);
    EXPECT_EQ(m_bar.GetStateImage(k)->GetPixel(3, 10), Code(k, 10, 3)) << k;
  }
  // The same object can be created again once its window is gone.
  m_bar.DestroyWindow();
  Make(WS_CHILD | WS_VISIBLE, 200, 17, 165, 100, 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m_bar.GetStateImageSize(k).cx, 80);
    EXPECT_EQ(m_bar.GetStateImageSize(k).cy, 17);
    EXPECT_EQ(m_bar.GetStateImage(k)->GetPixel(70, 16), Code(k, 70, 16)) << k;
  }
  // Without a source nothing is kept from before.
  m_bar.PrepareImages(&m_horizontal.m_dc, nullptr);
  // A horizontal bar reads just the first source, so a null second one changes nothing.
  EXPECT_NE(m_bar.GetStateImage(0), nullptr);
  m_bar.PrepareImages(nullptr, &m_vertical.m_dc);
  EXPECT_EQ(m_bar.GetStateImage(0), nullptr);
  EXPECT_EQ(m_bar.GetStateImageSize(0).cx, 0);
}

TEST_F(MXScrollControlTest, VerticalBarIsAssembledFromTheSlices) {
  // Arrows 17, track 166 at one pixel per position: thumb 17..117, page area 2 117..183.
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT, 17, 200, 165, 100, 0);
  std::vector<COLORREF> line = Line(8);
  ASSERT_EQ(line.size(), 200u);
  CMXScrollControl::ThumbLayout layout = CMXScrollControl::CalcThumbLayout(100, 1);
  for (int y = 0; y < 200; ++y) {
    int along;
    if (y < 17)
      along = y;
    else if (y < 117)
      along = ThumbSource(layout, y - 17);
    else if (y < 183)
      along = 54 + (y - 117) % 9;  // tiles of 9, the last one cut
    else
      along = 63 + (y - 183);
    EXPECT_EQ(line[y], Code(3, along, 8)) << y;
  }
}

TEST_F(MXScrollControlTest, HorizontalBarStretchesArrowsAndTheCrossDirection) {
  // Twice the image's thickness: arrows 34 from the 17-pixel slices, thumb 34..134.
  Make(WS_CHILD | WS_VISIBLE, 200, 34, 131, 100, 0);
  // The bar is 34 thick and the image 17, so row 9 comes from source row 9 / 2 = 4. Along the bar
  // only the arrows are stretched; the thumb and the page areas keep their scale and repeat tiles.
  std::vector<COLORREF> line = Line(9);
  ASSERT_EQ(line.size(), 200u);
  CMXScrollControl::ThumbLayout layout = CMXScrollControl::CalcThumbLayout(100, 1);
  for (int x = 0; x < 200; ++x) {
    int along;
    if (x < 34)
      along = x / 2;
    else if (x < 134)
      along = ThumbSource(layout, x - 34);
    else if (x < 166)
      along = 54 + (x - 134) % 9;
    else
      along = 63 + (x - 166) / 2;
    EXPECT_EQ(line[x], Code(3, along, 4)) << x;
  }
}

TEST_F(MXScrollControlTest, StatesPickTheirImages) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT, 17, 200, 165, 100, 0);
  HWND h = m_bar.m_hWnd;
  // The red channel alone is enough to name the state image.
  auto red = [&](int y) { return (int)GetRValue(Line(8)[y]); };
  // Hot thumb.
  Move(h, 8, 60);
  Drain();
  EXPECT_EQ(red(60), 140);
  EXPECT_EQ(red(5), 190);
  EXPECT_EQ(red(150), 190);
  // Pressed arrow; the thumb is no longer hot.
  Down(h, 8, 5);
  Drain();
  EXPECT_TRUE(m_bar.IsLeftButtonDown());
  EXPECT_EQ(red(5), 90);
  EXPECT_EQ(red(60), 190);
  Up(h, 8, 5);
  Drain();
  EXPECT_FALSE(m_bar.IsLeftButtonDown());
  EXPECT_EQ(red(5), 140);  // hot now
  // Disabled: no thumb, every part from image 0, page area 1 tiled over the whole track.
  m_bar.EnableWindow(FALSE);
  Drain();
  std::vector<COLORREF> line = Line(8);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(GetRValue(line[y]), 40) << y;
  // Position 37 is 20 pixels into the track, so the 9-pixel tile that begins at source offset 17
  // gives 17 + 20 % 9 = 19.
  EXPECT_EQ(line[17 + 20], Code(0, 17 + 20 % 9, 8));
}

TEST_F(MXScrollControlTest, FocusedBarDrawsTheThumbWithoutGripWhileThePhaseIsZero) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT, 17, 200, 165, 100, 0);
  m_bar.SetFocus();
  ASSERT_EQ(m_bar.GetBlinkPhase(), 0);
  Drain();
  std::vector<COLORREF> line = Line(8);
  // In phase 0 the grip's pixels go to the first middle, making 4 + 92 + 4, so tiles from source
  // offset 30 run right through the centre.
  CMXScrollControl::ThumbLayout layout = CMXScrollControl::CalcThumbLayout(100, 0);
  for (int t = 0; t < 100; ++t) EXPECT_EQ(line[17 + t], Code(3, ThumbSource(layout, t), 8)) << t;
}

TEST_F(MXScrollControlTest, PaintingWithoutImagesShowsTheBackground) {
  // Create is called directly, because Make would hand the images over.
  ASSERT_TRUE(m_bar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 27), m_pOwner, 5));
  m_bar.Invalidate();
  Drain();
  EXPECT_EQ(Rgb(m_bar.m_hWnd, 70, 8), GetSysColor(COLOR_SCROLLBAR) & 0xFFFFFFu);
}

}  // namespace
