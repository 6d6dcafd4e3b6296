// The skin statics: CMXStatic's background, colours, flag order and link focus; CMXGroupBox's
// frame, title gap, alignment and disabled title; CMXTimerStatic's centred text with ellipsis.
#include <cstdlib>

#include "MXGroupBox.h"
#include "MXStatic.h"
#include "MXTimerStatic.h"
#include "UiControlTestUtil.h"

namespace {

constexpr COLORREF kText = RGB(0xAA, 0xB0, 0xB5), kHoverText = RGB(255, 255, 255), kDialog = RGB(0x21, 0x2B, 0x32);

class SkinStaticTest : public UiControlTest {
 protected:
  // Columns that hold the colour, first and last (-1 when none).
  std::pair<int, int> Ink(CWnd& w, const RECT& r, COLORREF c) {
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (Px(w, x, y) == Argb(c)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  std::vector<DWORD> Picture(CWnd& w) {
    std::vector<DWORD> p;
    int width, height;
    CUserTestDriver::ReadPixels(w.m_hWnd, true, p, width, height);
    return p;
  }
};

TEST_F(SkinStaticTest, StaticIsOwnerDrawnWithItsColours) {
  CMXStatic s;
  // Created right-aligned: owner drawing replaces the kind, so the label still draws.
  ASSERT_TRUE(s.Create(u"", WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(10, 10, 210, 40), &m_parent, 10043));
  EXPECT_EQ(s.GetStyle() & SS_TYPEMASK, (DWORD)SS_OWNERDRAW);
  s.SetBkColor(kDialog);
  s.SetTextColors(kText, kHoverText);
  s.SetText(u"Duration (seconds):");
  Pump();
  const RECT all{0, 0, 200, 30};
  EXPECT_EQ(Px(s, 199, 29), Argb(kDialog));
  auto ink = Ink(s, all, kText);
  EXPECT_GE(ink.first, 0);
  EXPECT_LT(ink.first, 5);  // word-wrapped from the top-left
  // Hover is the owner's flag; a zero colour keeps the old one.
  s.m_bHover = TRUE;
  s.SetTextColors(0, RGB(255, 0, 0));
  Pump();
  EXPECT_EQ(CountColour(s, all, kText), 0);
  EXPECT_GT(CountColour(s, all, RGB(255, 0, 0)), 10);
  s.m_bHover = FALSE;
  s.SetRedrawFlag(TRUE);
  Pump();
  EXPECT_GT(CountColour(s, all, kText), 10);  // the normal colour was kept
}

TEST_F(SkinStaticTest, AlignmentModesWinOverEllipsis) {
  const CString longText = u"a rather long label that does not fit the control";
  auto make = [&](CMXStatic& s, int id, int y) {
    ASSERT_TRUE(s.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, y, 130, y + 20), &m_parent, id));
    s.SetBkColor(kDialog);
    s.SetTextColors(kText, kHoverText);
  };
  CMXStatic centred, both, ellipsis, right;
  make(centred, 1, 10);
  make(both, 2, 40);
  make(ellipsis, 3, 70);
  make(right, 4, 100);
  centred.SetCenterSingleLine(TRUE);
  both.SetCenterSingleLine(TRUE);
  both.SetEndEllipsis(TRUE);
  ellipsis.SetEndEllipsis(TRUE);
  centred.SetText(longText);
  both.SetText(longText);
  ellipsis.SetText(longText);
  right.SetRightSingleLine(TRUE);
  right.SetText(u"W");
  Pump();
  EXPECT_EQ(Picture(centred), Picture(both));  // centred, no ellipsis
  EXPECT_NE(Picture(ellipsis), Picture(both));
  EXPECT_GT(Ink(right, RECT{0, 0, 120, 20}, kText).first, 100);
}

TEST_F(SkinStaticTest, BackgroundComesFromTheBackgroundDC) {
  CDC source;
  CClientDC screen(&m_parent);
  source.CreateCompatibleDC(&screen);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&screen, 100, 100);
  CBitmap* old = source.SelectObject(&bmp);
  source.FillSolidRect(0, 0, 100, 100, RGB(0, 0, 255));
  source.FillSolidRect(50, 50, 50, 50, RGB(0, 255, 0));
  CMXStatic s;
  ASSERT_TRUE(s.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 30), &m_parent, 5));
  s.m_pBackgroundDC = &source;
  s.m_rcBackgroundSource.SetRect(50, 50, 80, 70);  // the item's size: copied as it is
  s.Invalidate();
  Pump();
  EXPECT_EQ(Px(s, 0, 0), Argb(RGB(0, 255, 0)));
  EXPECT_EQ(Px(s, 29, 19), Argb(RGB(0, 255, 0)));
  s.m_rcBackgroundSource.SetRect(0, 0, 100, 100);  // another size: stretched over the item
  s.Invalidate();
  Pump();
  EXPECT_EQ(Px(s, 2, 2), Argb(RGB(0, 0, 255)));
  EXPECT_EQ(Px(s, 28, 18), Argb(RGB(0, 255, 0)));
  s.m_pBackgroundDC = nullptr;
  s.DestroyWindow();
  source.SelectObject(old);
}

TEST_F(SkinStaticTest, LinkShowsTheFocusRectangleOnlyWhileFocused) {
  CMXStatic link;
  ASSERT_TRUE(link.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 110, 40), &m_parent, 6));
  link.SetBkColor(kDialog);
  link.SetTextColors(kText, kHoverText);
  link.SetHyperlink(TRUE);
  link.SetText(u"x");
  Pump();
  const RECT edge{2, 2, 98, 3};  // the focus rectangle's top line
  EXPECT_EQ(CountColour(link, edge, kDialog), 96);
  link.SetFocus();
  Pump();
  EXPECT_LT(CountColour(link, edge, kDialog), 96);
  EXPECT_EQ(Px(link, 1, 1), Argb(kDialog));  // inset two pixels
  m_parent.SetFocus();
  Pump();
  EXPECT_EQ(CountColour(link, edge, kDialog), 96);
}

TEST_F(SkinStaticTest, GroupBoxFrameAndTitleGap) {
  constexpr COLORREF kFrame = RGB(0x12, 0x19, 0x1D), kTitle = RGB(0xCE, 0xD8, 0xDF);
  CMXGroupBox empty, titled, right;
  ASSERT_TRUE(empty.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 110, 70), &m_parent, 1));
  ASSERT_TRUE(titled.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(120, 10, 320, 70), &m_parent, 2));
  // As a dialog's control: the window exists (with its text) before it is subclassed.
  HWND hRight = CreateWindowExW(0, u"Button", u"Right", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_RIGHT, 10, 100, 200,
                                60, m_parent.m_hWnd, (HMENU)3, nullptr, nullptr);
  ASSERT_TRUE(right.SubclassWindow(hRight));
  EXPECT_EQ(right.GetAlignment(), BS_RIGHT);
  EXPECT_EQ(right.GetTitle(), CString(u"Right"));
  EXPECT_EQ(titled.GetAlignment(), BS_LEFT);
  empty.SetTitle(u"", kFrame, kTitle);
  titled.SetTitle(u"Audio", kFrame, kTitle);
  Pump();
  // Empty title: a closed rectangle.
  TEXTMETRICW tm{};
  {
    CClientDC dc(&empty);
    GetTextMetricsW(dc.GetSafeHdc(), &tm);
  }
  int y = tm.tmHeight / 2 - 1;
  EXPECT_EQ(Px(empty, 50, y), Argb(kFrame));
  EXPECT_EQ(Px(empty, 1, 40), Argb(kFrame));
  EXPECT_EQ(Px(empty, 99, 40), Argb(kFrame));
  EXPECT_EQ(Px(empty, 50, 59), Argb(kFrame));
  EXPECT_NE(Px(empty, 50, 30), Argb(kFrame));  // the inside is left alone
  // Titled, left: the line stops where the title starts, 8 pixels in, and takes up after it.
  EXPECT_EQ(Px(titled, 4, y), Argb(kFrame));
  EXPECT_EQ(Px(titled, 8, y), Argb(kFrame));
  EXPECT_NE(Px(titled, 12, y), Argb(kFrame));
  EXPECT_EQ(Px(titled, 195, y), Argb(kFrame));
  auto ink = Ink(titled, RECT{0, 0, 200, 20}, kTitle);
  EXPECT_GT(ink.first, 8);
  EXPECT_GT(ink.second, ink.first);
  right.SetTitle(u"Right", kFrame, kTitle);
  Pump();
  auto rightInk = Ink(right, RECT{0, 0, 200, 20}, kTitle);
  EXPECT_GT(rightInk.first, 100);  // right alignment: the title ends 8 pixels from the right edge
  EXPECT_LE(rightInk.second, 192);
  // Disabled: the title is drawn embossed, not in the title colour.
  titled.EnableWindow(FALSE);
  titled.Invalidate();
  Pump();
  EXPECT_EQ(CountColour(titled, RECT{0, 0, 200, 20}, kTitle), 0);
  EXPECT_GT(CountColour(titled, RECT{0, 0, 200, 20}, GetSysColor(COLOR_3DSHADOW)) +
                CountColour(titled, RECT{0, 0, 200, 20}, GetSysColor(COLOR_3DHILIGHT)),
            10);
  // The reflected colour message answers the null brush and a transparent background; it leaves the
  // parent alone (a repaint there would ask again, without end).
  Pump();
  ASSERT_FALSE(GetUpdateRect(m_parent.m_hWnd, nullptr, FALSE));
  HDC boxDC = GetDC(titled.m_hWnd);
  SetBkMode(boxDC, OPAQUE);
  LRESULT br = m_parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)boxDC, (LPARAM)titled.m_hWnd);
  EXPECT_EQ((HGDIOBJ)br, GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetBkMode(boxDC), TRANSPARENT);
  ReleaseDC(titled.m_hWnd, boxDC);
  EXPECT_FALSE(GetUpdateRect(m_parent.m_hWnd, nullptr, FALSE));
}

TEST_F(SkinStaticTest, GroupBoxToolWindowHasNoTitle) {
  CMXGroupBox box;
  HWND h = CreateWindowExW(WS_EX_TOOLWINDOW, u"Button", u"Hidden", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_CENTER,
                           10, 10, 200, 60, m_parent.m_hWnd, (HMENU)1, nullptr, nullptr);
  ASSERT_TRUE(box.SubclassWindow(h));
  EXPECT_EQ(box.GetTitle(), CString(u"Hidden"));
  EXPECT_TRUE(box.GetNoTitle());
  EXPECT_EQ(box.GetAlignment(), BS_CENTER);
  box.SetTitle(u"Hidden", RGB(1, 1, 1), RGB(255, 0, 0));
  Pump();
  EXPECT_EQ(CountColour(box, RECT{0, 0, 200, 60}, RGB(255, 0, 0)), 0);
}

TEST_F(SkinStaticTest, TimerStaticCentresAndEndsLongTextWithAnEllipsis) {
  CFont font;
  font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  CMXTimerStatic t;
  ASSERT_TRUE(t.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &m_parent, 7));
  t.SetBkColor(kDialog);
  t.m_clrText = kHoverText;
  t.SetTextFont(&font);
  t.SetText(u"00:01:02");
  Pump();  // taken on the next paint
  const RECT all{0, 0, 100, 30};
  EXPECT_EQ(Px(t, 0, 0), Argb(kDialog));
  EXPECT_EQ(CountColour(t, all, RGB(255, 255, 255)) > 0, true);
  auto ink = Ink(t, all, kHoverText);
  EXPECT_LE(std::abs(ink.first - (99 - ink.second)), 2);  // centred
  int background = CountColour(t, all, kDialog) + CountColour(t, all, kHoverText);
  EXPECT_GT(background, 2900);  // no other cell colour behind the text
  t.SetText(u"00:00:00 and a lot more text than fits");
  t.Invalidate();
  Pump();
  ink = Ink(t, all, kHoverText);
  EXPECT_GT(ink.second, 90);  // filled to the end, where the ellipsis is
  // Three dots at the end: the last text columns are separated by background columns.
  int dots = 0;
  bool inDot = false;
  for (int x = ink.second; x > ink.second - 14; --x) {
    bool any = CountColour(t, RECT{x, 0, x + 1, 30}, kHoverText) > 0;
    if (any && !inDot) ++dots;
    inDot = any;
  }
  EXPECT_GE(dots, 3);
  // The reflected static colour message sets the text colour and answers the null brush.
  HDC dc = GetDC(t.m_hWnd);
  LRESULT br = m_parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)t.m_hWnd);
  EXPECT_EQ((HGDIOBJ)br, GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetTextColor(dc), kHoverText);
  ReleaseDC(t.m_hWnd, dc);
  t.DestroyWindow();
}

}  // namespace
