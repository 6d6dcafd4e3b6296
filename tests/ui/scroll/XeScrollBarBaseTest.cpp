/*
 * Checks a scroll bar whose drawing is left to derived classes: its range rules, part rectangles,
 * hit testing, input handling and the notifications its owner gets. A small subclass opens up the
 * geometry and draws nothing. A typical test sets the range, feeds input, calls Drain to dispatch
 * it and compares the logged codes. The bar leaves its stored position to the owner, so a test
 * that needs movement installs a callback that answers the codes. Line and page codes are sent at
 * once, the end code is posted. The standard bar is 140 pixels long, with 20-pixel arrows and a
 * 100-pixel track.
 */
#include <gtest/gtest.h>

#include "KernelExtras.h"
#include "ScrollTestUtil.h"
#include "XeScrollBarBase.h"
#include "support/TestClock.h"

namespace {

// The base with its geometry in reach and its paints counted.
class CTestScrollBar : public CXeScrollBarBase {
 public:
  int m_nPaints = 0;
  // Painting is left empty, as these tests judge rectangles, states and messages and no pixels.
  void DrawScrollBar(CDC*) override { ++m_nPaints; }
  // A null rectangle becomes (-1, -1, -1, -1), so a test gets a value to compare and never follows
  // a null pointer. That value also counts as empty.
  CRect Part(int nPart) const {
    int nState = 0;
    const CRect* p = GetPartRect(nPart, nState);
    return p ? *p : CRect(-1, -1, -1, -1);
  }
  int State(int nPart) const {
    int nState = 0;
    GetPartRect(nPart, nState);
    return nState;
  }
  // Takes the place of the right click, so the scroll-here command can be tested without opening a
  // menu. The point is in client coordinates.
  void SetContextPoint(CPoint pt) { m_ptContext = pt; }
};

SCROLLINFO Info(UINT mask, int nMin, int nMax, UINT nPage, int nPos) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = mask;
  si.nMin = nMin;
  si.nMax = nMax;
  si.nPage = nPage;
  si.nPos = nPos;
  return si;
}

class XeScrollBarTest : public ScrollTest {
 protected:
  void TearDown() override {
    if (m_bar.m_hWnd) m_bar.DestroyWindow();
    ScrollTest::TearDown();
  }
  // A horizontal bar 140 x 20 (arrows 20, track 100) or a vertical one 20 x 140.
  void Make(DWORD style = WS_CHILD | WS_VISIBLE, int cx = 140, int cy = 20, int x = 10, int y = 10) {
    // Callers give the size as for a horizontal bar; SBS_VERT turns it round, so the same numbers
    // hold along either axis.
    if (style & SBS_VERT) std::swap(cx, cy);
    ASSERT_TRUE(m_bar.Create(style, CRect(x, y, x + cx, y + cy), m_pOwner, 77));
  }
  void SetInfo(int nMin, int nMax, UINT nPage, int nPos, UINT extra = 0) {
    // The extra argument adds mask bits, in these tests SIF_DISABLENOSCROLL.
    SCROLLINFO si = Info(SIF_RANGE | SIF_PAGE | SIF_POS | extra, nMin, nMax, nPage, nPos);
    m_bar.SendMessage(SBM_SETSCROLLINFO, TRUE, (LPARAM)&si);
  }
  // An owner that moves the bar the way scrolled views do.
  void ActLikeOwner(int nLine = 1, int nPage = 10) {
    // Runs while the notification is being delivered. Positions beyond the range are left for the
    // bar to clamp. Codes such as SB_THUMBTRACK and SB_ENDSCROLL fall to the default and move
    // nothing.
    Log().onScroll = [this, nLine, nPage](const CNote& n) {
      int pos = m_bar.GetScrollPos();
      switch (n.code) {
        case SB_LINEUP: pos -= nLine; break;
        case SB_LINEDOWN: pos += nLine; break;
        case SB_PAGEUP: pos -= nPage; break;
        case SB_PAGEDOWN: pos += nPage; break;
        case SB_THUMBPOSITION: pos = (int)n.pos; break;
        default: return;
      }
      m_bar.SetScrollPos(pos, TRUE);
    };
  }
  CTestScrollBar m_bar;
};

TEST_F(XeScrollBarTest, RoundingHalvesGoTowardZero) {
  // Halves go to the neighbour nearer zero, so 2.5 gives 2 and -2.5 gives -2, while 2.51 gives 3.
  // A value too large for an int stops at INT_MAX, since converting it directly would be
  // undefined.
  const struct {
    double v;
    int expected;
  } rows[] = {{2.5, 2}, {2.51, 3}, {2.49, 2}, {-2.5, -2}, {-2.51, -3}, {0.5, 0}, {-0.5, 0}, {7.0, 7}, {1e300, INT_MAX}};
  for (const auto& r : rows) EXPECT_EQ(CXeScrollBarBase::RoundHalfTowardZero(r.v), r.expected) << r.v;
}

TEST_F(XeScrollBarTest, CreateTakesOrientationEnableAndClass) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT | WS_DISABLED);
  EXPECT_FALSE(m_bar.IsHorizontal());
  EXPECT_FALSE(m_bar.IsEnabled());
  WCHAR cls[64] = {};
  GetClassNameW(m_bar.m_hWnd, cls, 64);
  EXPECT_EQ(CString(cls), CString(u"XeScrollBarWndClass"));
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), u"XeScrollBarWndClass", &wc));
  // The two redraw styles repaint the whole bar after a size change. With no class brush the
  // system does not erase the background, so covering it is up to the paint code.
  EXPECT_EQ(wc.style, (UINT)(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.hbrBackground, nullptr);
  // Fresh state.
  EXPECT_EQ(m_bar.GetBlinkPhase(), 1);
  EXPECT_EQ(m_bar.GetMinThumbSize(), 8);
  SCROLLINFO si = Info(SIF_ALL, 0, 0, 0, 0);
  ASSERT_TRUE(m_bar.SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)&si));
  // A range of 0 to 0 still holds one position, and the page fills it.
  EXPECT_EQ(si.nPage, 1u);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);
}

TEST_F(XeScrollBarTest, RangePageAndPositionAreNormalised) {
  Make();
  SetInfo(0, 99, 10, 0);
  // The last reachable position shows the final page: 99 + 1 - 10 = 90.
  EXPECT_EQ(m_bar.GetMaxReportedPos(), 90);
  EXPECT_EQ(m_bar.SendMessage(SBM_SETPOS, 95, TRUE), 0);  // previous position
  EXPECT_EQ(m_bar.GetScrollPos(), 90);
  // The answer is the old position after clamping, so 90 and not the 95 that was asked for.
  EXPECT_EQ(m_bar.SendMessage(SBM_SETPOS, -5, FALSE), 90);
  EXPECT_EQ(m_bar.GetScrollPos(), 0);

  // A range change that leaves the position alone answers 0, one that moves it the old position.
  m_bar.SetScrollPos(40);
  EXPECT_EQ(m_bar.SendMessage(SBM_SETRANGE, 0, 200), 0);
  EXPECT_EQ(m_bar.GetScrollPos(), 40);
  EXPECT_EQ(m_bar.SendMessage(SBM_SETRANGEREDRAW, 0, 20), 40);
  EXPECT_EQ(m_bar.GetScrollPos(), 11);  // 20 + 1 - 10
  // A maximum below the minimum is raised to it; the page shrinks to the positions left.
  EXPECT_EQ(m_bar.SendMessage(SBM_SETRANGE, 50, 10), 11);
  int nMin = -1, nMax = -1;
  EXPECT_EQ(m_bar.SendMessage(SBM_GETRANGE, (WPARAM)&nMin, (LPARAM)&nMax), 0);
  EXPECT_EQ(nMin, 50);
  EXPECT_EQ(nMax, 50);
  SCROLLINFO si = Info(0, 0, 0, 0, 0);  // the mask does not matter for reading
  ASSERT_TRUE(m_bar.SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)&si));
  EXPECT_EQ(si.nPage, 1u);
  EXPECT_EQ(si.nPos, 50);

  // Page 0 lets the position reach the maximum.
  SetInfo(0, 99, 0, 99);
  // With a page of 10 the same request would have stopped at 90.
  EXPECT_EQ(m_bar.GetScrollPos(), 99);
  // SBM_SETSCROLLINFO answers the position.
  SCROLLINFO set = Info(SIF_POS, 0, 0, 0, 500);
  // 500 is clamped to 99 before it is answered.
  EXPECT_EQ(m_bar.SendMessage(SBM_SETSCROLLINFO, FALSE, (LPARAM)&set), 99);
}

TEST_F(XeScrollBarTest, RecordsOfTheWrongSizeAreIgnored) {
  Make();
  SetInfo(0, 99, 10, 30);
  SCROLLINFO si = Info(SIF_ALL, 0, 5, 1, 2);
  // A full SCROLLINFO is seven 4-byte fields, 28 bytes. One that claims 24 is neither read nor
  // written.
  si.cbSize = 24;
  EXPECT_EQ(m_bar.SendMessage(SBM_SETSCROLLINFO, TRUE, (LPARAM)&si), 0);
  EXPECT_EQ(m_bar.GetScrollPos(), 30);
  EXPECT_EQ(m_bar.SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)&si), 0);
  EXPECT_EQ(si.nMax, 5);  // untouched
  SCROLLBARINFO sbi{};
  // Four bytes short of the full 60.
  sbi.cbSize = 56;
  EXPECT_EQ(m_bar.SendMessage(SBM_GETSCROLLBARINFO, 0, (LPARAM)&sbi), 0);
  // A null record is answered with 0, like one of the wrong size.
  EXPECT_EQ(m_bar.SendMessage(SBM_SETSCROLLINFO, TRUE, 0), 0);
}

TEST_F(XeScrollBarTest, DisableNoScrollDisablesAndPositionChangesEnableAgain) {
  Make();
  // A page of 100 covers all 100 positions, so there is nothing to scroll, and the flag asks for a
  // disabled bar instead of a hidden one.
  SetInfo(0, 99, 100, 0, SIF_DISABLENOSCROLL);
  EXPECT_FALSE(m_bar.IsWindowEnabled());
  EXPECT_FALSE(m_bar.IsEnabled());
  EXPECT_TRUE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
  EXPECT_EQ(m_bar.State(XSB_PART_ARROW1), XSB_STATE_DISABLED);
  SetInfo(0, 99, 10, 0, SIF_DISABLENOSCROLL);
  EXPECT_TRUE(m_bar.IsWindowEnabled());
  EXPECT_FALSE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());

  SetInfo(0, 99, 100, 0, SIF_DISABLENOSCROLL);
  ASSERT_FALSE(m_bar.IsWindowEnabled());
  // The position is 0 before and after, yet the call enables the bar, because it was the scroll
  // info that had disabled it.
  m_bar.SetScrollPos(0);
  EXPECT_TRUE(m_bar.IsWindowEnabled());
  // An owner's own disable is not undone by a later position.
  m_bar.EnableWindow(FALSE);
  // This time the disable came through EnableWindow, and a position change has to respect that.
  m_bar.SetScrollPos(0);
  EXPECT_FALSE(m_bar.IsWindowEnabled());
}

TEST_F(XeScrollBarTest, ThumbGeometry) {
  // The scale is the track length over the number of positions: 100 / 200 = 0.5 pixels, so
  // position 150 starts at 75 and a page of 50 is 25 long. With 1000 positions a page of 1 would
  // be 0.1 pixels and is raised to 8. The start is then pulled back in proportion to how far along
  // it lies: 50 - 4 = 46 at position 500, and 100 - 8 = 92 at 999, which keeps the longer thumb
  // inside the track.
  const struct {
    int nMin, nMax;
    UINT nPage;
    int nPos;
    int nStart, nLength;  // along the track, which starts at 20
  } rows[] = {
      {0, 99, 10, 0, 0, 10},
      {0, 99, 10, 90, 90, 10},
      {0, 99, 10, 45, 45, 10},
      {0, 199, 50, 150, 75, 25},     // half a pixel per position
      {0, 199, 25, 75, 37, 12},      // 37.5 and 12.5 round toward zero
      {0, 999, 1, 0, 0, 8},          // minimum size
      {0, 999, 1, 500, 46, 8},       // start 50 pulled back by round(8 / 100 x 50) = 4
      {0, 999, 1, 999, 92, 8},       // ends at the track's end
      {-50, 49, 20, -50, 0, 20},
      {0, 4, 1, 3, 60, 20},
  };
  for (DWORD vert : {0u, (DWORD)SBS_VERT}) {
    Make(WS_CHILD | WS_VISIBLE | vert);
    for (const auto& r : rows) {
      SetInfo(r.nMin, r.nMax, r.nPage, r.nPos);
      CRect thumb = m_bar.Part(XSB_PART_THUMB);
      int lead = vert ? thumb.top : thumb.left;
      int len = vert ? thumb.Height() : thumb.Width();
      EXPECT_EQ(lead, 20 + r.nStart) << vert << " " << r.nMax << " " << r.nPos;
      EXPECT_EQ(len, r.nLength) << vert << " " << r.nMax << " " << r.nPos;
      CRect page1 = m_bar.Part(XSB_PART_PAGE1), page2 = m_bar.Part(XSB_PART_PAGE2);
      // The page areas fill what the thumb leaves: the first ends where the thumb starts, the
      // second runs from its end to the second arrow at 120.
      EXPECT_EQ(vert ? page1.bottom : page1.right, lead);
      EXPECT_EQ(vert ? page2.top : page2.left, lead + len);
      EXPECT_EQ(vert ? page2.bottom : page2.right, 120);
    }
    // Frees the object for the next pass, which creates a vertical window.
    m_bar.DestroyWindow();
  }
}

TEST_F(XeScrollBarTest, ShortBarsLoseTrackAndThumb) {
  // Shorter than twice its thickness: two half-length arrows and no track.
  Make(WS_CHILD | WS_VISIBLE, 30, 20);
  SetInfo(0, 99, 10, 0);
  // 30 is less than 2 x 20, so the arrows share the length as 15 + 15.
  EXPECT_EQ(m_bar.Part(XSB_PART_ARROW1), CRect(0, 0, 15, 20));
  EXPECT_EQ(m_bar.Part(XSB_PART_ARROW2), CRect(15, 0, 30, 20));
  EXPECT_TRUE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
  EXPECT_TRUE(m_bar.Part(XSB_PART_PAGE2).IsRectEmpty());
  // Without a track there is no scale, and 0 stands for that. Code that divides by this value has
  // to check it first.
  EXPECT_EQ(m_bar.GetPixelsPerUnit(), 0.0);
  m_bar.DestroyWindow();

  // A track of 8 pixels shows no thumb; one page area spans it.
  Make(WS_CHILD | WS_VISIBLE, 48, 20);
  SetInfo(0, 99, 10, 0);
  // 48 - 20 - 20 leaves 8 pixels, no more than the minimum thumb, which would have nowhere to
  // move.
  EXPECT_TRUE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
  EXPECT_EQ(m_bar.Part(XSB_PART_PAGE1), CRect(20, 0, 28, 20));
  // A fixed arrow size leaves room for a thumb again.
  m_bar.SetArrowSize(10);
  EXPECT_EQ(m_bar.Part(XSB_PART_ARROW2), CRect(38, 0, 48, 20));
  EXPECT_FALSE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
  // Resizing lays out again.
  m_bar.SetArrowSize(0);
  m_bar.MoveWindow(10, 10, 140, 20);
  EXPECT_EQ(m_bar.Part(XSB_PART_ARROW2), CRect(120, 0, 140, 20));
}

TEST_F(XeScrollBarTest, HitTestStatesAndBarInfo) {
  Make();
  SetInfo(0, 99, 10, 50);  // thumb 70..80
  const struct {
    int x;
    int part;
  } hits[] = {{0, XSB_PART_ARROW1},  {19, XSB_PART_ARROW1}, {20, XSB_PART_PAGE1}, {69, XSB_PART_PAGE1},
              {70, XSB_PART_THUMB},  {79, XSB_PART_THUMB},  {80, XSB_PART_PAGE2}, {119, XSB_PART_PAGE2},
              {120, XSB_PART_ARROW2}, {139, XSB_PART_ARROW2}, {140, XSB_PART_NONE}, {-1, XSB_PART_NONE}};
  // Each part includes its first pixel and excludes its end: 69 is still the page area, 70 the
  // thumb and 80 the next area. Points outside the 140 x 20 client area hit nothing, and that
  // includes y = 20.
  for (const auto& h : hits) EXPECT_EQ(m_bar.HitTest(CPoint(h.x, 10)), h.part) << h.x;
  EXPECT_EQ(m_bar.HitTest(CPoint(50, 20)), XSB_PART_NONE);

  int nState = 0;
  // An unknown part number gives null, the case that Part turns into a rectangle.
  EXPECT_EQ(m_bar.GetPartRect(9, nState), nullptr);

  // Pressed beats hot.
  Move(m_bar.m_hWnd, 75, 10);
  Drain();
  EXPECT_EQ(m_bar.GetHotPart(), XSB_PART_THUMB);
  EXPECT_EQ(m_bar.State(XSB_PART_THUMB), XSB_STATE_HOT);
  EXPECT_EQ(m_bar.State(XSB_PART_ARROW1), XSB_STATE_NORMAL);
  Down(m_bar.m_hWnd, 75, 10);
  Drain();
  EXPECT_EQ(m_bar.State(XSB_PART_THUMB), XSB_STATE_PRESSED);

  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  ASSERT_TRUE(m_bar.SendMessage(SBM_GETSCROLLBARINFO, 0, (LPARAM)&sbi));
  // The bar's rectangle is in screen coordinates, while the thumb's edges are measured from the
  // start of the bar.
  EXPECT_EQ(CRect(sbi.rcScrollBar), CRect(kOwnerX + 10, kOwnerY + 10, kOwnerX + 150, kOwnerY + 30));
  EXPECT_EQ(sbi.dxyLineButton, 20);
  EXPECT_EQ(sbi.xyThumbTop, 70);
  EXPECT_EQ(sbi.xyThumbBottom, 80);
  // Entry 0 of rgstate is the bar as a whole; 1 to 5 are the first arrow, first page area, thumb,
  // second page area and second arrow, in the order they lie along the bar.
  EXPECT_EQ(sbi.rgstate[0], 0u);
  EXPECT_EQ(sbi.rgstate[3], (DWORD)STATE_SYSTEM_PRESSED);
  EXPECT_EQ(sbi.rgstate[1], 0u);
  // The press ends before the bar is disabled, so the states checked next come from the disabling
  // alone.
  Up(m_bar.m_hWnd, 75, 10);
  Drain();

  // Disabled: everything unavailable, the thumb and the empty page area also invisible.
  m_bar.EnableWindow(FALSE);
  ASSERT_TRUE(m_bar.SendMessage(SBM_GETSCROLLBARINFO, 0, (LPARAM)&sbi));
  EXPECT_EQ(sbi.rgstate[0], (DWORD)STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(sbi.rgstate[1], (DWORD)STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(sbi.rgstate[2], (DWORD)STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(sbi.rgstate[3], (DWORD)(STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE));
  // Without a thumb the first page area spans the whole track. The second one is empty and is
  // reported invisible together with the thumb.
  EXPECT_EQ(sbi.rgstate[4], (DWORD)(STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE));
  EXPECT_EQ(sbi.rgstate[5], (DWORD)STATE_SYSTEM_UNAVAILABLE);
  for (int part = XSB_PART_ARROW1; part <= XSB_PART_THUMB; ++part) EXPECT_EQ(m_bar.State(part), XSB_STATE_DISABLED);
}

TEST_F(XeScrollBarTest, EnableArrowsEnablesOrDisablesTheWholeBar) {
  Make();
  SetInfo(0, 99, 10, 0);
  // The bar has one enabled state: a request to disable a single arrow disables the window as a
  // whole, and the thumb goes with it.
  EXPECT_TRUE(m_bar.SendMessage(SBM_ENABLE_ARROWS, ESB_DISABLE_RIGHT, 0));
  EXPECT_FALSE(m_bar.IsWindowEnabled());
  EXPECT_TRUE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
  EXPECT_TRUE(m_bar.SendMessage(SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0));
  EXPECT_TRUE(m_bar.IsWindowEnabled());
  EXPECT_FALSE(m_bar.Part(XSB_PART_THUMB).IsRectEmpty());
}

TEST_F(XeScrollBarTest, LineAndPageCodesAreSentEndScrollPosted) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT);
  SetInfo(0, 99, 10, 50);  // thumb 70..80 along y
  const struct {
    int y;
    UINT code;
  } rows[] = {{5, SB_LINEUP}, {130, SB_LINEDOWN}, {40, SB_PAGEUP}, {100, SB_PAGEDOWN}};
  for (const auto& r : rows) {
    Log().notes.clear();
    m_bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, r.y));
    // Sent: already there before anything is pumped.
    ASSERT_EQ(Log().notes.size(), 1u) << r.y;
    EXPECT_EQ(Log().notes[0].msg, (UINT)WM_VSCROLL);
    EXPECT_EQ(Log().notes[0].code, r.code);
    EXPECT_EQ(Log().notes[0].lParam, (LPARAM)m_bar.m_hWnd);
    // An end code is now owed to the owner, and the capture makes sure that the release that
    // triggers it reaches the bar.
    EXPECT_TRUE(m_bar.IsEndScrollPending());
    EXPECT_EQ(GetCapture(), m_bar.m_hWnd);
    m_bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, r.y));
    // Posted: only after the queue is pumped.
    EXPECT_EQ(Log().notes.size(), 1u);
    EXPECT_NE(GetCapture(), m_bar.m_hWnd);
    Drain();
    EXPECT_EQ(Log().Codes(), (std::vector<UINT>{r.code, SB_ENDSCROLL}));
  }
}

TEST_F(XeScrollBarTest, NothingIsSentWithoutAnOwnerWindow) {
  // A pop-up bar has no owner.
  ASSERT_TRUE(m_bar.Create(WS_POPUP | WS_VISIBLE, CRect(0, 0, 140, 20), nullptr, 0));
  SetInfo(0, 99, 10, 0);
  // x = 130 is on the second arrow, which would send SB_LINEDOWN to an owner. Without one, the
  // press, the release and the keys must all pass quietly.
  m_bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(130, 10));
  m_bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(130, 10));
  m_bar.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  m_bar.SendMessage(WM_KEYUP, VK_HOME, 0);
  Drain();
  EXPECT_TRUE(Log().notes.empty());
}

TEST_F(XeScrollBarTest, ThumbDragTracksAndEndsWithThumbPosition) {
  Make();
  SetInfo(0, 99, 10, 0);  // thumb 20..30, one pixel per position
  HWND h = m_bar.m_hWnd;
  // The press grips the thumb 5 pixels from its start, and the drag keeps that distance: with the
  // mouse at 55 the thumb starts at 50, which is 30 pixels into the track and so position 30.
  Down(h, 25, 10);
  Drain();
  EXPECT_EQ(m_bar.GetPressedPart(), XSB_PART_THUMB);
  EXPECT_TRUE(Log().notes.empty());  // pressing the thumb says nothing yet
  Move(h, 26, 10);
  Drain();
  EXPECT_TRUE(m_bar.IsDragging());
  EXPECT_EQ(Log().Codes(), (std::vector<UINT>{SB_THUMBTRACK}));
  EXPECT_EQ(Log().notes[0].pos, 1u);
  Move(h, 55, 10);
  Drain();
  EXPECT_EQ(Log().notes.back().code, (UINT)SB_THUMBTRACK);
  EXPECT_EQ(Log().notes.back().pos, 30u);
  EXPECT_EQ(m_bar.Part(XSB_PART_THUMB), CRect(50, 0, 60, 20));
  EXPECT_EQ(m_bar.Part(XSB_PART_PAGE1).right, 50);
  EXPECT_EQ(m_bar.Part(XSB_PART_PAGE2).left, 60);
  // Same position: no new notification.
  size_t n = Log().notes.size();
  // Only y changes, which does not move a horizontal thumb.
  Move(h, 55, 11);
  Drain();
  EXPECT_EQ(Log().notes.size(), n);
  // Far beyond the end: the position stops at the maximum, the thumb at the track's end.
  Move(h, 400, 10);
  Drain();
  EXPECT_EQ(Log().notes.back().pos, 90u);
  EXPECT_EQ(m_bar.Part(XSB_PART_THUMB), CRect(110, 0, 120, 20));
  Move(h, -300, 10);
  Drain();
  EXPECT_EQ(Log().notes.back().pos, 0u);
  Move(h, 65, 10);
  Drain();
  // The owner does not follow: after the release the thumb returns to the stored position.
  Log().notes.clear();
  Up(h, 65, 10);
  Drain();
  EXPECT_EQ(Log().Codes(), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(Log().notes[0].pos, 40u);
  EXPECT_FALSE(m_bar.IsDragging());
  // No owner callback is installed, so nobody stored 40 as the position. The dragged thumb was a
  // preview only, while the track position keeps the last value it reached.
  EXPECT_EQ(m_bar.GetTrackPos(), 40);
  EXPECT_EQ(m_bar.Part(XSB_PART_THUMB), CRect(20, 0, 30, 20));
}

TEST_F(XeScrollBarTest, LargeRangesCarryTheFullTrackPositionInScrollInfo) {
  Make();
  SetInfo(0, 999999, 100000, 0);  // 0.0001 pixels per position, thumb 20..30
  HWND h = m_bar.m_hWnd;
  Down(h, 22, 10);
  Move(h, 72, 10);
  Drain();
  SCROLLINFO si = Info(SIF_TRACKPOS, 0, 0, 0, 0);
  ASSERT_TRUE(m_bar.SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)&si));
  // The mouse moved 50 pixels, and 50 / 0.0001 is 500000 positions.
  EXPECT_EQ(si.nTrackPos, 500000);
  // The message carries just 500000 - 7 x 65536 = 41248, so an owner with a large range has to ask
  // for nTrackPos instead.
  EXPECT_EQ(Log().notes.back().pos, (UINT)(500000 & 0xFFFF));  // the 16-bit field wraps
  Up(h, 72, 10);
  Drain();
}

TEST_F(XeScrollBarTest, HoldingOnAPageAreaRepeatsUntilTheThumbArrives) {
  CTestClock clock;
  Make();
  SetInfo(0, 99, 10, 0);  // thumb 20..30
  ActLikeOwner(1, 10);
  HWND h = m_bar.m_hWnd;
  Down(h, 95, 10);  // the thumb covers x = 95 at position 70
  Drain();
  // The press itself sends the first page code; the later ones come from a timer.
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_PAGEDOWN), 1);
  // 120 ms still lies within the delay before the first repeat.
  CUserTestDriver::PumpFor(120);  // timers never come early
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_PAGEDOWN), 1);
  CUserTestDriver::PumpFor(1500);
  // Seven pages of 10 bring the thumb's start to 20 + 70 = 90, so it covers 90 to 99 and with them
  // the mouse at 95. The part under the mouse is then no longer the pressed page area, and the
  // codes stop although the button is still down.
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_PAGEDOWN), 7);
  EXPECT_EQ(m_bar.GetScrollPos(), 70);
  EXPECT_EQ(m_bar.GetHotPart(), XSB_PART_THUMB);
  CUserTestDriver::PumpFor(200);
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_PAGEDOWN), 7);
  // The end code waits for the release, not for the repeat to run dry.
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_ENDSCROLL), 0);
  Up(h, 95, 10);
  Drain();
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_ENDSCROLL), 1);
  // The repeat stopped with the button.
  CUserTestDriver::PumpFor(150);
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_PAGEDOWN), 7);
}

TEST_F(XeScrollBarTest, ArrowRepeatPausesWhileTheMouseIsOffTheArrow) {
  CTestClock clock;
  Make();
  SetInfo(0, 99, 10, 50);
  HWND h = m_bar.m_hWnd;
  Down(h, 130, 10);
  Move(h, 130, 100);  // off the bar, the button still down (captured)
  Drain();
  CUserTestDriver::PumpFor(400);
  // The one code is from the press; the timer adds none while the pointer is away.
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_LINEDOWN), 1);
  Move(h, 130, 10);
  // Back on the arrow the repeat goes on without a new press.
  CUserTestDriver::PumpFor(400);
  EXPECT_GT(Log().Count(WM_HSCROLL, SB_LINEDOWN), 1);
  // Cancel mode ends the press like a release.
  m_bar.SendMessage(WM_CANCELMODE);
  Drain();
  EXPECT_EQ(m_bar.GetPressedPart(), XSB_PART_NONE);
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_ENDSCROLL), 1);
  // The number of repeats so far is not fixed by the test, so it is noted here and compared after
  // more time has passed.
  int n = Log().Count(WM_HSCROLL, SB_LINEDOWN);
  CUserTestDriver::PumpFor(150);
  EXPECT_EQ(Log().Count(WM_HSCROLL, SB_LINEDOWN), n);
  // Cancel mode ended the press for the bar but not for the input driver, whose button is still
  // down.
  Up(h, 130, 10);
  Drain();
}

TEST_F(XeScrollBarTest, MouseLeaveClearsTheHotPart) {
  Make();
  SetInfo(0, 99, 10, 0);
  Move(m_bar.m_hWnd, 5, 10);
  Drain();
  EXPECT_EQ(m_bar.GetHotPart(), XSB_PART_ARROW1);
  // y = 150 is below the 20-pixel bar. No button is down, so nothing is captured and no further
  // moves reach the bar; the hot part has to be cleared by the notice that the mouse has left.
  Move(m_bar.m_hWnd, 5, 150);
  Drain();
  EXPECT_EQ(m_bar.GetHotPart(), XSB_PART_NONE);
}

TEST_F(XeScrollBarTest, KeysGiveScrollCodesAndKeyUpEnds) {
  Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  SetInfo(0, 99, 10, 50);
  m_bar.SetFocus();
  // Both pairs of arrow keys work whatever the direction of the bar: this one is horizontal and
  // still takes Up and Down. A code of -1 marks keys that send nothing, neither when pressed nor
  // when released.
  const struct {
    UINT vk;
    int code;
  } rows[] = {{VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_END, SB_BOTTOM}, {VK_HOME, SB_TOP},
              {VK_LEFT, SB_LINEUP},  {VK_UP, SB_LINEUP},     {VK_RIGHT, SB_LINEDOWN}, {VK_DOWN, SB_LINEDOWN},
              {'A', -1},             {VK_RETURN, -1}};
  for (const auto& r : rows) {
    Log().notes.clear();
    CUserTestDriver::KeyDown(r.vk);
    Drain();
    if (r.code < 0) {
      EXPECT_TRUE(Log().notes.empty()) << r.vk;
      CUserTestDriver::KeyUp(r.vk);
      Drain();
      EXPECT_TRUE(Log().notes.empty()) << r.vk;
      continue;
    }
    EXPECT_EQ(Log().Codes(), (std::vector<UINT>{(UINT)r.code})) << r.vk;
    CUserTestDriver::KeyUp(r.vk);
    Drain();
    // The end code comes with the key's release, and only after a key that scrolled.
    EXPECT_EQ(Log().Codes(), (std::vector<UINT>{(UINT)r.code, SB_ENDSCROLL})) << r.vk;
  }
}

TEST_F(XeScrollBarTest, WheelOnAVerticalBar) {
  // One wheel notch is 120. So 240 gives two line codes and -370 gives three, the remaining 10
  // adding none, and a single end code closes the batch. 100 is less than a notch, so not even the
  // end code is sent. A horizontal bar, style 0, does not react to the wheel.
  const struct {
    DWORD style;
    int delta;
    std::vector<UINT> codes;
  } rows[] = {
      {SBS_VERT, 240, {SB_LINEUP, SB_LINEUP, SB_ENDSCROLL}},
      {SBS_VERT, -120, {SB_LINEDOWN, SB_ENDSCROLL}},
      {SBS_VERT, -370, {SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}},
      {SBS_VERT, 100, {}},
      {0, 240, {}},
  };
  for (const auto& r : rows) {
    Make(WS_CHILD | WS_VISIBLE | r.style);
    SetInfo(0, 99, 10, 50);
    Log().notes.clear();
    POINT p = Screen(m_bar.m_hWnd, 10, 10);
    CUserTestDriver::Wheel(p.x, p.y, r.delta);
    Drain();
    EXPECT_EQ(Log().Codes(), r.codes) << r.delta;
    m_bar.DestroyWindow();
  }
}

TEST_F(XeScrollBarTest, DialogCodes) {
  for (DWORD tab : {0u, (DWORD)WS_TABSTOP}) {
    for (DWORD vert : {0u, (DWORD)SBS_VERT}) {
      Make(WS_CHILD | WS_VISIBLE | tab | vert);
      // With no key message attached, the answer depends on the style alone.
      LRESULT none = m_bar.SendMessage(WM_GETDLGCODE, 0, 0);
      EXPECT_EQ(none, tab ? DLGC_WANTTAB : DLGC_STATIC);
      const struct {
        UINT msg;
        UINT vk;
      } keys[] = {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_RIGHT}, {WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_DOWN},
                  {WM_KEYDOWN, VK_TAB},  {WM_KEYDOWN, 'A'},    {WM_CHAR, VK_LEFT}};
      for (const auto& k : keys) {
        MSG msg{};
        msg.hwnd = m_bar.m_hWnd;
        msg.message = k.msg;
        msg.wParam = k.vk;
        LRESULT code = m_bar.SendMessage(WM_GETDLGCODE, k.vk, (LPARAM)&msg);
        // A bar that is a tab stop wants key presses and releases other than Tab. One that is not
        // wants just the arrows along its own axis, so the other pair stays with the dialog.
        // WM_CHAR is refused even though its wParam equals VK_LEFT, because there the number means
        // a character and not a key.
        bool along = vert ? (k.vk == VK_UP || k.vk == VK_DOWN) : (k.vk == VK_LEFT || k.vk == VK_RIGHT);
        bool want = k.msg != WM_CHAR && k.vk != VK_TAB && (tab || along);
        EXPECT_EQ((code & DLGC_WANTMESSAGE) != 0, want) << tab << vert << k.msg << " " << k.vk;
      }
      m_bar.DestroyWindow();
    }
  }
}

TEST_F(XeScrollBarTest, FocusBlinksTheGripPhaseAndActionsHoldIt) {
  CTestClock clock;
  Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  SetInfo(0, 99, 10, 50);
  m_bar.SetFocus();
  EXPECT_TRUE(m_bar.HasFocus());
  // Taking the focus sets the phase to 0 at once, without waiting for the first timer tick.
  EXPECT_EQ(m_bar.GetBlinkPhase(), 0);
  CUserTestDriver::PumpFor(650);
  EXPECT_EQ(m_bar.GetBlinkPhase(), 1);
  CUserTestDriver::PumpFor(500);
  EXPECT_EQ(m_bar.GetBlinkPhase(), 0);
  // A key held down keeps the phase at 1.
  CUserTestDriver::KeyDown(VK_DOWN);
  CUserTestDriver::PumpFor(1100);
  EXPECT_EQ(m_bar.GetBlinkPhase(), 1);
  CUserTestDriver::KeyUp(VK_DOWN);
  Drain();
  // Losing the focus stops the blinking at 1.
  ::SetFocus(m_hOwner);
  EXPECT_FALSE(m_bar.HasFocus());
  EXPECT_EQ(m_bar.GetBlinkPhase(), 1);
  CUserTestDriver::PumpFor(600);
  EXPECT_EQ(m_bar.GetBlinkPhase(), 1);
  // A press takes the focus only with WS_TABSTOP.
  Down(m_bar.m_hWnd, 5, 5);
  Up(m_bar.m_hWnd, 5, 5);
  Drain();
  // The owner had the focus before the click, so the bar can only have got it from the press.
  EXPECT_EQ(GetFocus(), m_bar.m_hWnd);
  m_bar.DestroyWindow();
  ::SetFocus(m_hOwner);
  Make();
  Down(m_bar.m_hWnd, 5, 5);
  Up(m_bar.m_hWnd, 5, 5);
  Drain();
  EXPECT_NE(GetFocus(), m_bar.m_hWnd);
}

TEST_F(XeScrollBarTest, MenuCommandsSendTheirCodeThenEnd) {
  Make(WS_CHILD | WS_VISIBLE | SBS_VERT);
  SetInfo(0, 99, 10, 50);
  // The ids are those of the bar's own menu, and sending them directly tests the commands without
  // opening it. 4100 is left out because it also needs a point; it has a test of its own.
  const struct {
    UINT id;
    UINT code;
  } rows[] = {{4096, SB_LINEUP}, {4097, SB_LINEDOWN}, {4098, SB_PAGEUP},
              {4099, SB_PAGEDOWN}, {4102, SB_TOP},     {4103, SB_BOTTOM}};
  for (const auto& r : rows) {
    Log().notes.clear();
    m_bar.SendMessage(WM_COMMAND, r.id, 0);
    Drain();
    EXPECT_EQ(Log().Codes(), (std::vector<UINT>{r.code, SB_ENDSCROLL})) << r.id;
  }
  Log().notes.clear();
  // An id in the middle of the known ones that stands for no command must do nothing.
  m_bar.SendMessage(WM_COMMAND, 4101, 0);
  Drain();
  EXPECT_TRUE(Log().notes.empty());
}

TEST_F(XeScrollBarTest, ScrollHereConvertsTheMenuPoint) {
  Make();
  SetInfo(0, 199, 20, 0);  // half a pixel per position
  // The position is the distance into the track divided by 0.5: x = 21 gives 2 and x = 70 gives
  // 100. At 119 it would be 198, past the last position of 199 + 1 - 20 = 180, so it is clamped,
  // and so is the second arrow at 139. A point on the first arrow gives 0.
  const struct {
    int x;
    UINT pos;
  } rows[] = {{5, 0}, {20, 0}, {21, 2}, {70, 100}, {119, 180}, {139, 180}};
  for (const auto& r : rows) {
    Log().notes.clear();
    m_bar.SetContextPoint(CPoint(r.x, 10));
    m_bar.SendMessage(WM_COMMAND, 4100, 0);
    Drain();
    ASSERT_EQ(Log().Codes(), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL})) << r.x;
    EXPECT_EQ(Log().notes[0].pos, r.pos) << r.x;
  }
  // Without a thumb there is nowhere to scroll to.
  SetInfo(0, 99, 10, 0);
  m_bar.MoveWindow(10, 10, 48, 20);
  Log().notes.clear();
  m_bar.SetContextPoint(CPoint(24, 10));
  m_bar.SendMessage(WM_COMMAND, 4100, 0);
  Drain();
  // The command ends before it sends anything, so no lone end code reaches the owner.
  EXPECT_TRUE(Log().notes.empty());
}

}  // namespace

namespace {

// Drives a context menu from inside its modal loop: a thread timer types the keys, a later one
// closes the menu whatever happens.
std::vector<UINT> g_menuKeys;
// These are globals because the timer and hook callbacks get no user pointer through which they
// could reach the test object.
std::vector<CString> g_menuTexts;
std::vector<UINT> g_menuIds;
HHOOK g_menuHook = nullptr;

void CALLBACK TypeMenuKeys(HWND, UINT, UINT_PTR id, DWORD) {
  // Thread timers repeat until they are killed, so this makes the callback run once and the keys
  // be typed once.
  KillTimer(nullptr, id);
  for (UINT vk : g_menuKeys) CUserTestDriver::KeyPress(vk);
}

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // A menu left open would keep its modal loop running, and the test would not return.
  EndMenu();
}

// Reads the popup's items when it opens.
LRESULT CALLBACK MenuHook(int code, WPARAM w, LPARAM l) {
  // For this kind of hook lParam points at the message about to be delivered. A negative code has
  // to be passed on unprocessed, so it is tested before the record is read.
  const CWPSTRUCT* cwp = (const CWPSTRUCT*)l;
  if (code >= 0 && cwp->message == WM_INITMENUPOPUP) {
    HMENU menu = (HMENU)cwp->wParam;
    // Each popup starts the lists afresh, so they describe the one opened last.
    g_menuTexts.clear();
    g_menuIds.clear();
    for (int k = 0; k < GetMenuItemCount(menu); ++k) {
      WCHAR text[64] = {};
      GetMenuStringW(menu, k, text, 64, MF_BYPOSITION);
      g_menuTexts.push_back(CString(text));
      // A separator reports id 0 and no text, which is how it appears in the expected lists.
      g_menuIds.push_back(GetMenuItemID(menu, k));
    }
  }
  // Other hooks in the chain still have to see the message.
  return CallNextHookEx(g_menuHook, code, w, l);
}

// Answers each lookup with null, so the module registered with it can be found but offers no
// functions.
FARPROC NoExports(LPCSTR) { return nullptr; }

}  // namespace

class XeScrollBarMenuTest : public XeScrollBarTest {
 protected:
  void SetUp() override {
    XeScrollBarTest::SetUp();
    // The hook is for the current thread and its procedure is in this process, so no module handle
    // is needed.
    g_menuHook = SetWindowsHookExW(WH_CALLWNDPROC, MenuHook, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    // Removed first, so that the messages of the teardown no longer pass through it.
    UnhookWindowsHookEx(g_menuHook);
    XeScrollBarTest::TearDown();
  }
  // Right-clicks the bar at a client point and picks the menu item the keys lead to.
  void RightClickAndChoose(int x, int y, std::vector<UINT> keys) {
    CTestClock clock;
    g_menuKeys = keys;
    g_menuTexts.clear();
    // Both timers are set before the click, because dispatching the click enters the menu's modal
    // loop and control comes back only when the menu has closed. That loop dispatches timer
    // messages too, which is how the keys get typed while the menu is up.
    UINT_PTR keysTimer = SetTimer(nullptr, 0, 50, TypeMenuKeys);
    UINT_PTR closeTimer = SetTimer(nullptr, 0, 3000, CloseMenu);
    POINT p = Screen(m_bar.m_hWnd, x, y);
    CUserTestDriver::Click(p.x, p.y, 1);
    Drain();
    KillTimer(nullptr, keysTimer);
    // If the menu closed early, this timer is still waiting and could otherwise close the menu of
    // a later call.
    KillTimer(nullptr, closeTimer);
  }
};

TEST_F(XeScrollBarMenuTest, ContextMenuOffersTheScrollCommands) {
  // Both orientations share these ids and their order and differ only in the texts.
  const std::vector<UINT> ids = {4100, 0, 4102, 4103, 0, 4098, 4099, 0, 4096, 4097};
  const std::vector<CString> vertical = {u"Scroll Here", u"", u"Top",       u"Bottom", u"",
                                         u"Page Up",     u"Page Down", u"", u"Scroll Up", u"Scroll Down"};
  const std::vector<CString> horizontal = {u"Scroll Here", u"",           u"Left Edge",   u"Right Edge",
                                           u"",            u"Page Left",  u"Page Right",  u"",
                                           u"Scroll Left", u"Scroll Right"};
  // First the menu the bar builds itself (no system library), then the system's own menus.
  bool builtOwn = LoadLibraryW(u"user32.dll") == nullptr;
  // Round 0 runs only if user32.dll cannot be loaded at the start, and the bar then builds its own
  // menu. Round 1 makes sure that a module of that name can be found, registering one if
  // necessary. The order matters, because nothing here takes the registered module away again.
  for (int round = builtOwn ? 0 : 1; round < 2; ++round) {
    if (round == 1 && !LoadLibraryW(u"user32.dll")) {
      ASSERT_NE(KernelRegisterBuiltinModule(u"User32.dll", NoExports), nullptr);
    }
    Make(WS_CHILD | WS_VISIBLE | SBS_VERT);
    SetInfo(0, 199, 20, 0);  // half a pixel per position
    // The first Down selects the first item. y = 70 is 50 pixels into the track, and at half a
    // pixel per position that is 100.
    RightClickAndChoose(10, 70, {VK_DOWN, VK_RETURN});  // "Scroll Here"
    EXPECT_EQ(g_menuTexts, vertical) << round;
    EXPECT_EQ(g_menuIds, ids) << round;
    ASSERT_EQ(Log().Codes(), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL})) << round;
    EXPECT_EQ(Log().notes[0].pos, 100u);
    m_bar.DestroyWindow();

    // The codes of the vertical bar are still logged and would otherwise be compared with those of
    // the horizontal one.
    Log().notes.clear();
    Make();
    SetInfo(0, 99, 10, 0);
    // Down skips separators, so five presses pass Scroll Here, Left Edge, Right Edge and Page Left
    // and stop on Page Right, the seventh entry of the list.
    RightClickAndChoose(60, 10, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // "Page Right"
    EXPECT_EQ(g_menuTexts, horizontal) << round;
    // The menu's wording follows the orientation but the codes do not: Page Right sends
    // SB_PAGEDOWN.
    EXPECT_EQ(Log().Codes(), (std::vector<UINT>{SB_PAGEDOWN, SB_ENDSCROLL})) << round;

    // Escape chooses nothing.
    Log().notes.clear();
    RightClickAndChoose(60, 10, {VK_ESCAPE});
    // Leaving the menu without a choice sends no end code either.
    EXPECT_TRUE(Log().notes.empty());
    m_bar.DestroyWindow();
    Log().notes.clear();
  }
}
