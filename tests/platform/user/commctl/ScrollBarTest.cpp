// Window scroll bars and the "ScrollBar" control: values, showing, tracking, notifications.
#include <vector>

#include "../UserTestUtil.h"
#include "CommCtrl.h"
#include "support/TestClock.h"

namespace {

// One scroll message. ctl is null when it comes from a window's own bar and holds the control's
// handle otherwise.
struct CScrollNote {
  UINT msg;
  int code;
  int pos;
  HWND ctl;
};

class ScrollBarTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The owner moves the bar as an application does, and every notification is recorded.
    CurrentHandler() = [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT*) {
      // Other messages are left to their usual handling; only the two scroll messages are recorded
      // and answered here.
      if (m != WM_VSCROLL && m != WM_HSCROLL) return false;
      int code = LOWORD(w);
      m_notes.push_back({m, code, static_cast<int>(HIWORD(w)), reinterpret_cast<HWND>(l)});
      if (!m_follow) return true;
      // A null lParam means the window's own bar, so the direction has to come from the message.
      // For a control the handle itself names the bar and SB_CTL is used.
      HWND bar = l ? reinterpret_cast<HWND>(l) : h;
      int which = l ? SB_CTL : (m == WM_VSCROLL ? SB_VERT : SB_HORZ);
      SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
      // The drag position is taken from nTrackPos because the message has room for only 16 bits of
      // it.
      GetScrollInfo(bar, which, &si);
      int pos = si.nPos;
      // The horizontal codes have the same values as the vertical ones, SB_LINERIGHT and
      // SB_LINEDOWN for example, so one switch serves both. SB_ENDSCROLL matches no case and
      // leaves the position as it is.
      switch (code) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = si.nMin; break;
        case SB_BOTTOM: pos = si.nMax; break;
      }
      // The position may be outside the range here, and SetScrollPos cuts it: SB_BOTTOM asks for
      // 99 in a range of 0 to 99 with a page of 10 and ends at 90.
      SetScrollPos(bar, which, pos, TRUE);
      return true;
    };
  }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (auto& n : m_notes) out.push_back(n.code);
    return out;
  }
  // Answers the bar's rectangle in screen coordinates, ready for the mouse driver. cbSize must be
  // set first or the call is refused.
  static RECT BarScreenRect(HWND h, LONG obj) {
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof(sbi);
    EXPECT_TRUE(GetScrollBarInfo(h, obj, &sbi));
    return sbi.rcScrollBar;
  }
  std::vector<CScrollNote> m_notes;
  // While this is set the handler moves the bar after recording the message, which the position
  // checks in the tests rely on.
  bool m_follow = true;
};

TEST_F(ScrollBarTest, SetScrollInfoClampsAndReturnsThePosition) {
  struct Case {
    int mn, mx;
    UINT page;
    int pos;
    int wantPos;
    UINT wantPage;
  };
  // In the fourth row the page of 50 is cut to the range's size, 20 - 10 + 1 = 11, and then 20 -
  // 11 + 1 = 10 is the only position left. A page of 1 takes nothing away from the maximum, just
  // like a page of 0.
  const Case cases[] = {
      {0, 99, 10, 200, 90, 10},  // pos at most max - page + 1
      {0, 99, 10, -5, 0, 10},
      {0, 99, 0, 99, 99, 0},     // no page: the maximum itself
      {10, 20, 50, 15, 10, 11},  // page at most the range
      {-50, 50, 1, -60, -50, 1},
  };
  HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, c.mn, c.mx, c.page, c.pos, 0};
    // SetScrollInfo answers the position after clamping, while SetScrollPos answers the one before
    // the call.
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, FALSE), c.wantPos) << c.mn << ".." << c.mx;
    SCROLLINFO got{sizeof(got), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nPos, c.wantPos);
    EXPECT_EQ(got.nPage, c.wantPage);
    EXPECT_EQ(got.nMin, c.mn);
    EXPECT_EQ(got.nMax, c.mx);
    EXPECT_EQ(got.nTrackPos, c.wantPos);  // not tracking: the position
  }
  // A reversed range is refused and the old one kept.
  SCROLLINFO bad{sizeof(bad), SIF_RANGE, 30, 10, 0, 0, 0};
  // The window still has the range of the table's last row, -50 to 50, and that is what must
  // survive.
  SetScrollInfo(h, SB_VERT, &bad, FALSE);
  int mn = 0, mx = 0;
  EXPECT_TRUE(GetScrollRange(h, SB_VERT, &mn, &mx));
  EXPECT_EQ(mn, -50);
  EXPECT_EQ(mx, 50);
  // Only the sizes of the structure with or without the track position are taken.
  SCROLLINFO wrong{40, SIF_POS, 0, 0, 0, 5, 0};
  // The structure is seven 4-byte fields, 28 bytes, or 24 without nTrackPos; 40 is neither. The
  // position stays at the last row's -50.
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &wrong, FALSE), 0);
  EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &wrong));
  EXPECT_EQ(GetScrollPos(h, SB_VERT), -50);
}

TEST_F(ScrollBarTest, PositionAndRangeCallsAndWindowsWithoutBars) {
  HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &si));  // no bar ever
  // Read straight after the failed call, before another one can change the thread's last error.
  EXPECT_EQ(GetLastError(), 1447u);
  HWND v = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
  int mn = -1, mx = -1;
  GetScrollRange(v, SB_VERT, &mn, &mx);
  EXPECT_EQ(mn, 0);  // a window's bar starts at 0..100
  EXPECT_EQ(mx, 100);
  EXPECT_EQ(SetScrollPos(v, SB_VERT, 40, FALSE), 0);
  // The answer is the old 40, while 500 is cut to 100 as the next line shows.
  EXPECT_EQ(SetScrollPos(v, SB_VERT, 500, FALSE), 40);  // the previous position
  EXPECT_EQ(GetScrollPos(v, SB_VERT), 100);
  EXPECT_TRUE(SetScrollRange(v, SB_VERT, 0, 20, FALSE));
  // Shrinking the range pulls the position along from 100 to 20.
  EXPECT_EQ(GetScrollPos(v, SB_VERT), 20);
}

TEST_F(ScrollBarTest, RangesShowHideOrDisableTheWindowBar) {
  HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT before;
  GetClientRect(h, &before);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  // The window was created without WS_VSCROLL. A range of 100 values with a page of 10 needs a
  // bar, so this call adds the style and takes 17 pixels from the client width.
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  RECT with;
  GetClientRect(h, &with);
  EXPECT_EQ(with.right, before.right - 17);
  // Nothing to scroll: hidden, or kept but disabled with SIF_DISABLENOSCROLL.
  si.nPage = 100;
  // The range 0 to 99 holds 100 values, so a page of 100 shows them together and nothing is left
  // to scroll.
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(h, &with);
  EXPECT_EQ(with.right, before.right);
  // The flag stays in fMask for the calls that follow, so from here on the bar is kept in place.
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
  // Entry 0 of rgstate is the bar as a whole, 1 the upper arrow, 3 the thumb and 5 the lower
  // arrow.
  EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_TRUE(sbi.rgstate[3] & STATE_SYSTEM_INVISIBLE);  // no thumb
  // Scrollable again: enabled again.
  si.nPage = 10;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
  EXPECT_FALSE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_FALSE(sbi.rgstate[3] & STATE_SYSTEM_INVISIBLE);
  EXPECT_EQ(sbi.dxyLineButton, 17);
  EXPECT_EQ(sbi.rcScrollBar.right - sbi.rcScrollBar.left, 17);
  // ShowScrollBar changes the style and the frame; EnableScrollBar reports no change as FALSE.
  EXPECT_TRUE(ShowScrollBar(h, SB_HORZ, TRUE));
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_HSCROLL);
  GetClientRect(h, &with);
  EXPECT_EQ(with.bottom, before.bottom - 17);
  EXPECT_TRUE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_UP));
  // The same call again finds the arrow already disabled and so answers FALSE.
  EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_UP));
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
  EXPECT_TRUE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_FALSE(sbi.rgstate[5] & STATE_SYSTEM_UNAVAILABLE);
  // The structure has 60 bytes: 4 for the size, 16 for the rectangle, 16 for four numbers and 24
  // for six states. 56 is refused.
  sbi.cbSize = 56;
  EXPECT_FALSE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
}

TEST_F(ScrollBarTest, ArrowPageAndThumbOfAWindowBar) {
  HWND h = Top(100, 100, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  RECT bar = BarScreenRect(h, OBJID_VSCROLL);
  int x = (bar.left + bar.right) / 2;
  // Bottom arrow.
  CUserTestDriver::Click(x, bar.bottom - 5);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 1);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(m_notes[0].ctl, nullptr);
  // Page area below the thumb.
  m_notes.clear();
  // 30 pixels from the bottom is above the 17-pixel arrow and, with the thumb near the top, below
  // the thumb. The page of 10 takes 1 to 11.
  CUserTestDriver::Click(x, bar.bottom - 30);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 11);
  // Thumb drag: tracks while moving, then the final position, then the end.
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  GetScrollBarInfo(h, OBJID_VSCROLL, &sbi);
  // The thumb's edges count from the start of the bar, so the bar's top is added to get a screen
  // position.
  int thumbY = bar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
  // This is how far the thumb can travel: the bar without its two arrows and without the thumb's
  // own length. A quarter of it is about a quarter of the 90 positions, so the first track lies
  // between 11 and 90.
  int track = (bar.bottom - bar.top) - 2 * sbi.dxyLineButton - (sbi.xyThumbBottom - sbi.xyThumbTop);
  m_notes.clear();
  CUserTestDriver::MouseDown(x, thumbY);
  CUserTestDriver::MouseMove(x, thumbY + track / 4);
  CUserTestDriver::MouseMove(x, thumbY + 10 * track);  // far past the end
  CUserTestDriver::MouseUp(x, thumbY + 10 * track);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_GE(m_notes.size(), 4u);
  EXPECT_EQ(m_notes[0].code, SB_THUMBTRACK);
  EXPECT_GT(m_notes[0].pos, 11);
  EXPECT_LT(m_notes[0].pos, 90);
  // Counted from the end, since the number of tracks during the drag is not fixed; the last one
  // must already be at the limit of 90.
  EXPECT_EQ(m_notes[m_notes.size() - 3].code, SB_THUMBTRACK);
  EXPECT_EQ(m_notes[m_notes.size() - 3].pos, 90);
  EXPECT_EQ(m_notes[m_notes.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(m_notes[m_notes.size() - 2].pos, 90);
  EXPECT_EQ(m_notes.back().code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsUntilReleased) {
  CTestClock clock;
  HWND h = Top(100, 100, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_HSCROLL);
  // The range is long enough that the repeats cannot reach its end, so each of them moves the bar
  // by one.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000, 10, 0, 0};
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
  RECT bar = BarScreenRect(h, OBJID_HSCROLL);
  // Statics, because the timer callback is a plain function pointer and cannot capture anything.
  static POINT s_at;
  static int s_ticks;
  s_at = POINT{bar.right - 5, (bar.top + bar.bottom) / 2};
  s_ticks = 0;
  // Released from a timer inside the tracking loop, after about 500 ms; a fallback ends it too.
  UINT_PTR t = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    // Tick 50 at 10 ms each is the release after 500 ms, and tick 400 is the fallback after 4
    // seconds.
    if (++s_ticks == 50 || s_ticks == 400) CUserTestDriver::MouseUp(s_at.x, s_at.y);
  });
  CUserTestDriver::MouseDown(s_at.x, s_at.y);
  CUserTestDriver::PumpUntilIdle(3000);
  KillTimer(nullptr, t);
  std::vector<int> codes = Codes();
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  for (size_t i = 0; i + 1 < codes.size(); ++i) EXPECT_EQ(codes[i], SB_LINERIGHT);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_HSCROLL));
  // The last code is SB_ENDSCROLL and moves nothing, so the position equals the number of the
  // others: four codes mean position 3.
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), static_cast<int>(codes.size()) - 1);
}

TEST_F(ScrollBarTest, DisabledBarIgnoresTheMouse) {
  HWND h = Top(100, 100, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
  EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH);
  RECT bar = BarScreenRect(h, OBJID_VSCROLL);
  CUserTestDriver::Click((bar.left + bar.right) / 2, bar.bottom - 5);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(m_notes.empty());
  // This replaces the earlier setting, so the upper arrow works again while the lower one stays
  // disabled. Of the two clicks only the second is reported, even though the bar is already at 0.
  EnableScrollBar(h, SB_VERT, ESB_DISABLE_DOWN);
  CUserTestDriver::Click((bar.left + bar.right) / 2, bar.bottom - 5);
  CUserTestDriver::Click((bar.left + bar.right) / 2, bar.top + 5);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, WindowBarIsPaintedInTheFrame) {
  HWND h = Top(100, 100, 300, 300, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 50, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  CUserTestDriver::PumpUntilIdle();
  std::vector<DWORD> px;
  int w = 0, ht = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(h, false, px, w, ht));
  // A popup without a border has its bar in the last 17 columns, 283 to 299, so x = 291 is the
  // middle of it. Pixels are addressed as y * w + x.
  ASSERT_EQ(w, 300);
  // Thumb at the top half of the track, track below it, arrow glyph grey.
  EXPECT_EQ(px[60 * w + 291] & 0xFFFFFF, 0xCDCDCDu);
  EXPECT_EQ(px[250 * w + 291] & 0xFFFFFF, 0xF0F0F0u);
  EXPECT_EQ(px[5 * w + 283] & 0xFFFFFF, 0xF0F0F0u);
  SetScrollPos(h, SB_VERT, 50, TRUE);
  // Read without pumping, as TRUE asks SetScrollPos to redraw at once. Position 50 is the last
  // one, 99 - 50 + 1, so the thumb now fills the lower half and the two colours change places.
  ASSERT_TRUE(CUserTestDriver::ReadPixels(h, false, px, w, ht));
  EXPECT_EQ(px[60 * w + 291] & 0xFFFFFF, 0xF0F0F0u);
  EXPECT_EQ(px[250 * w + 291] & 0xFFFFFF, 0xCDCDCDu);
}

// ---- The control ----

HBRUSH g_ctlBrush;

TEST_F(ScrollBarTest, ControlMessagesAndNotificationsToItsParent) {
  HWND parent = Top(100, 100, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND sb = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT | WS_TABSTOP, 10, 10, 17, 200,
                            parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(sb, nullptr);
  int mn = -1, mx = -1;
  SendMessageW(sb, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mn), reinterpret_cast<LPARAM>(&mx));
  EXPECT_EQ(mn, 0);  // a control starts empty
  EXPECT_EQ(mx, 0);
  SendMessageW(sb, SBM_SETRANGE, 0, 50);
  EXPECT_EQ(SendMessageW(sb, SBM_SETPOS, 30, TRUE), 0);
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 30);
  // The new range of 0 to 20 cuts the position from 30 to 20, and the message answers the old
  // value because of that.
  EXPECT_EQ(SendMessageW(sb, SBM_SETRANGEREDRAW, 0, 20), 30);  // moved the position: the old one
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 20);
  // SIF_POS is not in the mask, so the position of 20 must stay as it is.
  SCROLLINFO si{sizeof(si), SIF_PAGE | SIF_RANGE, 0, 99, 10, 0, 0};
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  SCROLLINFO got{sizeof(got), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(SendMessageW(sb, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(got.nMax, 99);
  EXPECT_EQ(got.nPos, 20);
  // Mouse on the down arrow: the parent hears WM_VSCROLL with the control as lParam.
  RECT wr;
  GetWindowRect(sb, &wr);
  CUserTestDriver::Click(wr.left + 8, wr.bottom - 5);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  ASSERT_FALSE(m_notes.empty());
  EXPECT_EQ(m_notes[0].ctl, sb);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 21);
  EXPECT_EQ(GetFocus(), sb);  // WS_TABSTOP takes the focus
  // Keys: the code on the press, SB_ENDSCROLL on the release.
  m_notes.clear();
  CUserTestDriver::KeyPress(VK_NEXT);
  CUserTestDriver::KeyPress(VK_HOME);
  // F5 means nothing to a scroll bar, so neither its press nor its release may add a code to the
  // list.
  CUserTestDriver::KeyPress(VK_F5);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL}));
  // Page Down goes from 21 to 31 and Home then to 0.
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
  EXPECT_EQ(SendMessageW(sb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  // Arrows and the bar info.
  EXPECT_TRUE(SendMessageW(sb, SBM_ENABLE_ARROWS, ESB_DISABLE_DOWN, 0));
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  // For a control the bar is its client area, hence OBJID_CLIENT, and the rectangle is the whole
  // window.
  ASSERT_TRUE(GetScrollBarInfo(sb, OBJID_CLIENT, &sbi));
  EXPECT_TRUE(EqualRect(&sbi.rcScrollBar, &wr));
  EXPECT_TRUE(sbi.rgstate[5] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_FALSE(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  DestroyWindow(sb);
}

TEST_F(ScrollBarTest, ControlThumbDragAndColourFromItsParent) {
  HWND parent = Top(100, 100, 300, 300, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  g_ctlBrush = CreateSolidBrush(RGB(10, 200, 30));
  // Copied before the assignment below replaces it, so that scroll messages still get recorded and
  // followed.
  auto follow = CurrentHandler();
  CurrentHandler() = [follow](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (m == WM_CTLCOLORSCROLLBAR) {
      *r = reinterpret_cast<LRESULT>(g_ctlBrush);
      return true;
    }
    return follow(h, m, w, l, r);
  };
  HWND sb = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 217, 17, parent,
                            reinterpret_cast<HMENU>(8), nullptr, nullptr);
  SCROLLINFO si{sizeof(si), SIF_PAGE | SIF_RANGE | SIF_POS, 0, 109, 10, 0, 0};
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_GT(CMessageLog::Get().Count(parent, WM_CTLCOLORSCROLLBAR), 0);
  // RGB(10, 200, 30) in hexadecimal, red first. x = 150 is in the track, as the thumb at position
  // 0 covers only the 16 pixels after the left arrow.
  EXPECT_EQ(CUserTestDriver::Pixel(sb, 150, 8) & 0xFFFFFF, 0x0AC81Eu);  // track in the parent's brush
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  GetScrollBarInfo(sb, OBJID_CLIENT, &sbi);
  // Track of 183 px, thumb 16: dragging 167 px reaches the last position, 100.
  int x0 = sbi.rcScrollBar.left + sbi.xyThumbTop + 4, y = sbi.rcScrollBar.top + 8;
  // The bar is 217 long and its arrows take 34, which leaves 183. A page of 10 out of 110 gives a
  // thumb of 16, so 167 pixels of travel lead to 109 - 10 + 1 = 100.
  CUserTestDriver::MouseDown(x0, y);
  CUserTestDriver::MouseMove(x0 + 167, y);
  CUserTestDriver::MouseUp(x0 + 167, y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<int>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  ASSERT_EQ(m_notes.size(), 3u);
  EXPECT_EQ(m_notes[0].pos, 100);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(m_notes[1].ctl, sb);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 100);
  // The control goes before the brush, because painting it would ask the handler for that brush
  // again.
  DestroyWindow(sb);
  DeleteObject(g_ctlBrush);
}

}  // namespace
