/*
 * Checks the geometry, flags and painting of caption buttons by drawing them into a 64 x 64 bitmap
 * in memory and reading its pixels back. The fixture makes that target and a two-state image strip
 * whose states have different solid colours, so one sampled pixel tells which background or state
 * was used. A painting test sets the flags, clears the target, draws and samples.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DpiScale.h"
#include "MXCaptionButton.h"
#include "support/TestBitmap.h"

namespace {

// A 32-bit top-down DIB section of w x h, every pixel the given premultiplied BGRA.
HBITMAP MakeDib(int w, int h, BYTE** bits) {
  DWORD* p = nullptr;
  HBITMAP bmp = CreateTestDib(w, h, &p);
  *bits = reinterpret_cast<BYTE*>(p);
  return bmp;
}

// Fills columns x0 to x1 - 1 and rows y0 to y1 - 1. Rows of 32-bit pixels need no padding, so a
// pixel lies at (y * w + x) * 4; w must be the width of the whole bitmap, not of the filled part.
void FillDib(BYTE* bits, int w, int x0, int y0, int x1, int y1, COLORREF c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      BYTE* p = bits + ((size_t)y * w + x) * 4;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 255;
    }
}

// Leaves alpha out, so the result compares directly with RGB(), and an untouched pixel of a
// cleared target reads 0.
COLORREF At(const BYTE* bits, int w, int x, int y) {
  const BYTE* p = bits + ((size_t)y * w + x) * 4;
  return RGB(p[2], p[1], p[0]);
}

const COLORREF kNormal = RGB(0x20, 0x2B, 0x32), kHover = RGB(0x31, 0x3F, 0x49), kPressed = RGB(0x18, 0x20, 0x26);
const COLORREF kState0 = RGB(200, 0, 0), kState1 = RGB(0, 200, 0);

class MXCaptionButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Button sizes follow the DPI; the coordinates in the tests expect 32 x 32 at 96.
    CDpiScale::OverrideDpi(96, 96);
    // A two-state strip, 20 x 20 each, side by side.
    m_strip = MakeDib(40, 20, &m_stripBits);
    FillDib(m_stripBits, 40, 0, 0, 20, 20, kState0);
    FillDib(m_stripBits, 40, 20, 0, 40, 20, kState1);
    m_target = MakeDib(64, 64, &m_targetBits);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_target);
  }
  void TearDown() override {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_target);
    DeleteObject(m_strip);
    CDpiScale::OverrideDpi(96, 96);
  }
  // A 32 x 32 button at the origin whose 20 x 20 image covers 6 to 26 both ways. It uses the
  // fixture's strip, which TearDown deletes.
  CMXCaptionButton Make(BOOL visible = TRUE) {
    CMXCaptionButton b;
    b.Initialise(nullptr, 0, kNormal, kHover, kPressed, CString(u"Close"), visible);
    b.SetImage(m_strip, SIZE{40, 20}, 2, TRUE);
    return b;
  }
  void Clear() { std::memset(m_targetBits, 0, 64 * 64 * 4); }

  HBITMAP m_strip = nullptr, m_target = nullptr;
  // These point into the memory of the two bitmaps and are valid only until TearDown deletes them.
  BYTE *m_stripBits = nullptr, *m_targetBits = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
  const RECT m_clip = {0, 0, 64, 64};
};

TEST_F(MXCaptionButtonTest, FreshRecordIsEmpty) {
  CMXCaptionButton b;
  EXPECT_TRUE(b.GetRect().IsRectEmpty());
  EXPECT_FALSE(b.GetVisible());
  EXPECT_FALSE(b.GetActive());
  EXPECT_FALSE(b.GetLatched());
  EXPECT_TRUE(b.GetTooltip().IsEmpty());
}

TEST_F(MXCaptionButtonTest, ImageIsCentredInTheScaledButton) {
  struct Row {
    int dpi;
    SIZE strip;
    int states;
    BOOL horizontal;
    RECT button, image;
  };
  // The button grows with the DPI but the image does not: at 144 it is 48 wide, and (48 - 20) / 2
  // puts the image at 14. An odd remainder is cut: (64 - 25) / 2 gives 19. The third row's strip
  // is stacked, so one state is 42 / 3 = 14 high. The rectangles come from the size passed in, not
  // from the bitmap.
  const Row rows[] = {
      {144, {40, 20}, 2, TRUE, {0, 0, 48, 48}, {14, 14, 34, 34}},
      {96, {40, 20}, 2, TRUE, {0, 0, 32, 32}, {6, 6, 26, 26}},
      {96, {14, 42}, 3, FALSE, {0, 0, 32, 32}, {9, 9, 23, 23}},
      {192, {25, 25}, 1, TRUE, {0, 0, 64, 64}, {19, 19, 44, 44}},
  };
  for (const Row& r : rows) {
    CDpiScale::OverrideDpi(r.dpi, r.dpi);
    CMXCaptionButton b;
    b.SetImage(m_strip, r.strip, r.states, r.horizontal);
    EXPECT_EQ(b.GetRect(), CRect(r.button)) << r.dpi;
    EXPECT_EQ(b.GetImageRect(), CRect(r.image)) << r.dpi;
  }
}

TEST_F(MXCaptionButtonTest, NullImageKeepsTheRectangles) {
  CMXCaptionButton b;
  b.SetImage(nullptr, SIZE{40, 20}, 2, TRUE);
  EXPECT_TRUE(b.GetRect().IsRectEmpty());
}

TEST_F(MXCaptionButtonTest, MoveAndHitTest) {
  CMXCaptionButton b = Make();
  b.MoveTo(POINT{100, 5});
  EXPECT_EQ(b.GetRect(), CRect(100, 5, 132, 37));
  EXPECT_EQ(b.GetImageRect(), CRect(106, 11, 126, 31));
  // MoveTo sets the position and does not add to it: from (100, 5) this leads back to the origin.
  b.MoveTo(POINT{0, 0});
  EXPECT_EQ(b.GetRect(), CRect(0, 0, 32, 32));
  EXPECT_TRUE(b.HitTest(POINT{0, 0}));
  // The right and bottom edges are outside: 31 is the last column that hits, 32 misses.
  EXPECT_TRUE(b.HitTest(POINT{31, 31}));
  EXPECT_FALSE(b.HitTest(POINT{32, 10}));
  EXPECT_FALSE(b.HitTest(POINT{-1, 10}));
}

TEST_F(MXCaptionButtonTest, InvisibleButtonNeitherPaintsNorBecomesActive) {
  CMXCaptionButton b = Make(FALSE);
  b.SetActive(TRUE);
  EXPECT_FALSE(b.GetActive());
  Clear();
  b.Draw(m_dc, m_clip);
  EXPECT_EQ(At(m_targetBits, 64, 1, 1), 0u);
  b.SetVisible(TRUE);
  b.SetActive(TRUE);
  EXPECT_TRUE(b.GetActive());
}

TEST_F(MXCaptionButtonTest, BackgroundAndStateFollowTheFlags) {
  struct Row {
    BOOL hover, pressed, latched;
    COLORREF bk, image;
  };
  // Pressed wins over hover, and latched wins over both: it shows the normal background and
  // switches the image to the second state.
  const Row rows[] = {
      {FALSE, FALSE, FALSE, kNormal, kState0}, {TRUE, FALSE, FALSE, kHover, kState0},
      {FALSE, TRUE, FALSE, kPressed, kState0}, {TRUE, TRUE, FALSE, kPressed, kState0},
      {TRUE, TRUE, TRUE, kNormal, kState1},
  };
  for (const Row& r : rows) {
    CMXCaptionButton b = Make();
    b.SetHover(r.hover);
    b.SetPressed(r.pressed);
    b.SetLatched(r.latched);
    Clear();
    b.Draw(m_dc, m_clip);
    // (1, 1) lies in the margin around the image and shows the background; (16, 16) lies within
    // the image.
    EXPECT_EQ(At(m_targetBits, 64, 1, 1), r.bk) << r.hover << r.pressed << r.latched;
    EXPECT_EQ(At(m_targetBits, 64, 16, 16), r.image) << r.hover << r.pressed << r.latched;
    EXPECT_EQ(At(m_targetBits, 64, 40, 40), 0u);  // outside the button
  }
}

TEST_F(MXCaptionButtonTest, EmptyClipOrNoImagePaintsNothing) {
  CMXCaptionButton b = Make();
  Clear();
  // Left equals right, so the clip has no width although it has a height.
  b.Draw(m_dc, RECT{5, 5, 5, 20});
  EXPECT_EQ(At(m_targetBits, 64, 1, 1), 0u);
  CMXCaptionButton none;
  none.Initialise(nullptr, 3, kNormal, kHover, kPressed, CString(u"Minimize"), TRUE);
  none.Draw(m_dc, m_clip);
  EXPECT_EQ(At(m_targetBits, 64, 1, 1), 0u);
}

TEST_F(MXCaptionButtonTest, CopiesAreIndependent) {
  CMXCaptionButton a = Make();
  CMXCaptionButton b = a;
  b.MoveTo(POINT{50, 0});
  b.SetHover(TRUE);
  EXPECT_EQ(a.GetRect().left, 0);
  EXPECT_FALSE(a.GetHover());
  EXPECT_EQ(b.GetTooltip(), CString(u"Close"));
}

}  // namespace
