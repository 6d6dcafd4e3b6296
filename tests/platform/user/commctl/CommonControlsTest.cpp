// Trackbar, up-down and progress bar: messages, notifications, mouse and keyboard.
#include <algorithm>
#include <string>
#include <vector>

#include "../UserTestUtil.h"
#include "CommCtrl.h"
#include "support/TestClock.h"

namespace {

// One message as the parent saw it. For a scroll message code and pos are the low and high word of
// wParam and from is the control in lParam; for WM_NOTIFY they are the header's code, 0 and
// hwndFrom.
struct CNote {
  UINT msg;
  int code;
  int pos;
  HWND from;
};

// SetUp installs a handler that writes scroll messages and WM_NOTIFY into m_notes in order of
// arrival. The tests drive a control, pump, and compare that record. m_doubleDelta and m_cancel
// steer the answer to UDN_DELTAPOS, so a test sets them before the click they are meant for.
class CommonControlsTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    CurrentHandler() = [this](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
      if (m == WM_HSCROLL || m == WM_VSCROLL) {
        // The cast to SHORT keeps the sign of a 16-bit position: 0xFFFB is recorded as -5 and not
        // as 65531.
        m_notes.push_back({m, LOWORD(w), static_cast<SHORT>(HIWORD(w)), reinterpret_cast<HWND>(l)});
        return true;
      }
      if (m == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(l);
        // Notification codes are negative numbers kept in an unsigned field. As int they fit the
        // same field as the scroll codes, and the expected values are cast the same way.
        m_notes.push_back({m, static_cast<int>(nm->code), 0, nm->hwndFrom});
        if (nm->code == UDN_DELTAPOS) {
          auto* ud = reinterpret_cast<NMUPDOWN*>(l);
          // Recorded before the doubling below, so m_deltas holds what the control proposed and
          // not what the parent made of it.
          m_deltas.push_back({ud->iPos, ud->iDelta});
          // The control reads iDelta again after the notification, so writing it here changes the
          // step. A nonzero result cancels the step.
          if (m_doubleDelta) ud->iDelta *= 2;
          *r = m_cancel;
        }
        return true;
      }
      return false;
    };
    m_parent = Top(100, 100, 400, 300, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  }
  // Keeps the order of arrival but drops other messages. NM_RELEASEDCAPTURE comes as WM_NOTIFY,
  // for example, and so is missing from Codes(WM_HSCROLL).
  std::vector<int> Codes(UINT msg) const {
    std::vector<int> out;
    for (auto& n : m_notes)
      if (n.msg == msg) out.push_back(n.code);
    return out;
  }
  HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, int id = 5) {
    // For a child window the menu argument carries the control's id.
    return CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  // Reads at most 63 characters and the terminator. The buffer starts zeroed, so a window without
  // text gives an empty string.
  static std::u16string Text(HWND h) {
    char16_t buf[64] = {};
    GetWindowTextW(h, buf, 64);
    return buf;
  }
  HWND m_parent = nullptr;
  std::vector<CNote> m_notes;
  std::vector<std::pair<int, int>> m_deltas;
  LRESULT m_cancel = 0;
  bool m_doubleDelta = false;
};

// ---- Trackbar ----

TEST_F(CommonControlsTest, TrackbarRangePositionAndSizes) {
  HWND tb = Make(TRACKBAR_CLASSW, TBS_HORZ | TBS_AUTOTICKS, 10, 10, 216, 30);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 20);  // a fifth of the range
  // The low word is the minimum and the high word the maximum. The position was 0 and moves up to
  // 10; the page size, not yet set by hand, becomes (60 - 10) / 5 = 10.
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(10, 60));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 10);  // clamped into the new range
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 10);
  SendMessageW(tb, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 60);
  SendMessageW(tb, TBM_SETRANGEMAX, TRUE, 40);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 40);
  // This message takes the whole lParam as one signed number, so a negative minimum needs no
  // packing into words.
  SendMessageW(tb, TBM_SETRANGEMIN, TRUE, -20);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), -20);
  // The answer is the old page size. It was still following the range: -20 to 40 spans 60, and a
  // fifth of that is 12.
  EXPECT_EQ(SendMessageW(tb, TBM_SETPAGESIZE, 0, 7), 12);
  EXPECT_EQ(SendMessageW(tb, TBM_SETLINESIZE, 0, 3), 1);
  EXPECT_EQ(SendMessageW(tb, TBM_GETLINESIZE, 0, 0), 3);
  SendMessageW(tb, TBM_SETSEL, FALSE, MAKELPARAM(0, 30));
  EXPECT_EQ(SendMessageW(tb, TBM_GETSELSTART, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 30);
  SendMessageW(tb, TBM_CLEARSEL, TRUE, 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 0);
  SendMessageW(tb, TBM_SETTICFREQ, 10, 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 7);  // -20..40 every 10, ends included
  // The thumb sits over the channel at the position's pixel.
  RECT ch{}, th{};
  SendMessageW(tb, TBM_SETPOS, TRUE, 10);
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  EXPECT_EQ(ch.left, 8);
  EXPECT_EQ(ch.right, 208);
  // The channel leaves 8 pixels free at each end of the 216, so it is 200 long. Position 10 is 30
  // steps above the minimum of -20, out of 60, which puts the thumb's centre at 8 + 100 = 108.
  EXPECT_EQ((th.left + th.right) / 2, 8 + 200 * 30 / 60);
  SendMessageW(tb, TBM_SETTHUMBLENGTH, 30, 0);
  EXPECT_EQ(SendMessageW(tb, TBM_GETTHUMBLENGTH, 0, 0), 30);
  EXPECT_TRUE(m_notes.empty());  // setting values notifies nobody
  DestroyWindow(tb);
}

TEST_F(CommonControlsTest, TrackbarThumbDragAndChannelClicks) {
  HWND tb = Make(TRACKBAR_CLASSW, TBS_HORZ | WS_TABSTOP, 10, 10, 216, 30);
  RECT th{};
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  POINT origin{0, 0};
  ClientToScreen(tb, &origin);
  // The press lands on the thumb's centre, in screen coordinates as the driver needs them. The
  // thumb then moves by just the distance the mouse does.
  int y = origin.y + (th.top + th.bottom) / 2, x = origin.x + (th.left + th.right) / 2;
  // Pumped between steps: input off every window only reaches the window holding the capture.
  CUserTestDriver::MouseDown(x, y);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseMove(x + 100, y);  // half of the 200-pixel channel
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseMove(x + 400, y);  // past the end, off the parent
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseUp(x + 400, y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(GetFocus(), tb);
  // Two moves give two tracks, then the release gives the final position, the end, and last the
  // WM_NOTIFY about the capture. The loop below takes codes from both kinds of message, so their
  // order to each other is checked as well.
  std::vector<int> want{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK,
                        static_cast<int>(NM_RELEASEDCAPTURE)};
  std::vector<int> got;
  for (auto& n : m_notes) got.push_back(n.code);
  EXPECT_EQ(got, want);
  // Stops the test before the indexed reads if the count is wrong.
  ASSERT_EQ(m_notes.size(), want.size());
  EXPECT_EQ(m_notes[0].pos, 50);
  EXPECT_EQ(m_notes[1].pos, 100);
  EXPECT_EQ(m_notes[2].pos, 100);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(m_notes[0].from, tb);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(GetCapture(), nullptr);
  // A click in the channel left of the thumb pages once toward it.
  m_notes.clear();
  // The thumb is at the far right after the drag, so x = 20 is in the channel to its left. The
  // page size is 20 by default, which takes 100 to 80.
  CUserTestDriver::Click(origin.x + 20, y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(WM_HSCROLL), (std::vector<int>{TB_PAGEUP, TB_ENDTRACK}));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 80);
  // Keys change the position first, then notify; the release ends the action.
  m_notes.clear();
  // The keys reach the trackbar because the press on the thumb gave it the focus.
  CUserTestDriver::KeyPress(VK_RIGHT);
  CUserTestDriver::KeyPress(VK_HOME);
  CUserTestDriver::KeyPress(VK_NEXT);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Codes(WM_HSCROLL),
            (std::vector<int>{TB_LINEDOWN, TB_ENDTRACK, TB_TOP, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK}));
  // Right takes 80 to 81, Home goes to 0 and Page Down adds the page of 20. The final 20 therefore
  // also shows that Home was handled between the other two.
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 20);
  DestroyWindow(tb);
}

TEST_F(CommonControlsTest, VerticalTrackbarHeldInTheChannelRepeatsUntilTheThumb) {
  CTestClock clock;
  HWND tb = Make(TRACKBAR_CLASSW, TBS_VERT, 10, 10, 30, 216);
  SendMessageW(tb, TBM_SETPAGESIZE, 0, 10);
  POINT origin{0, 0};
  ClientToScreen(tb, &origin);
  RECT th{};
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  // The timer callback is a lambda without captures, as SetTimer needs a plain function pointer,
  // so it shares its data through statics. They keep their values between runs and are set again
  // each time.
  static POINT s_at;
  static ULONGLONG s_start;
  static bool s_up;
  // The vertical channel also starts 8 pixels in and is 200 long, so 100 pixels further is its
  // middle.
  s_at = POINT{origin.x + (th.left + th.right) / 2, origin.y + 8 + 100};  // the middle: position 50
  s_start = GetTickCount64();
  s_up = false;
  // Released from a timer after 1.5 s (first delay 500 ms, then every 100 ms).
  UINT_PTR t = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    // The timer goes on firing until KillTimer, so s_up makes sure that the button is released
    // only once.
    if (!s_up && GetTickCount64() - s_start >= 1500) {
      s_up = true;
      CUserTestDriver::MouseUp(s_at.x, s_at.y);
    }
  });
  CUserTestDriver::MouseDown(s_at.x, s_at.y);
  // Longer than the 1500 ms until the release, so that the end of the action is handled before the
  // codes are read.
  CUserTestDriver::PumpFor(1800);
  KillTimer(nullptr, t);
  // With a page of 10 the press itself goes to 10, the first repeat at 500 ms to 20, and those at
  // 600, 700 and 800 ms to 30, 40 and 50. The button stays down until 1500 ms, and that time must
  // add no further page.
  std::vector<int> codes = Codes(WM_VSCROLL);
  // Five pages bring the thumb under the mouse; then it stops.
  EXPECT_EQ(codes, (std::vector<int>{TB_PAGEDOWN, TB_PAGEDOWN, TB_PAGEDOWN, TB_PAGEDOWN, TB_PAGEDOWN, TB_ENDTRACK}));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 50);
  DestroyWindow(tb);
}

TEST_F(CommonControlsTest, TrackbarPaintsChannelAndThumb) {
  HWND tb = Make(TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, 10, 10, 216, 30);
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  CUserTestDriver::PumpUntilIdle();
  RECT th{};
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
  // The mask drops the alpha byte, so only the colour is compared. Position 50 puts the thumb in
  // the middle, well away from x = 30 where the channel is read.
  EXPECT_EQ(CUserTestDriver::Pixel(tb, (th.left + th.right) / 2, (th.top + th.bottom) / 2) & 0xFFFFFF, 0x007AD9u);
  EXPECT_EQ(CUserTestDriver::Pixel(tb, 30, 15) & 0xFFFFFF, 0xE7EAEAu);  // inside the channel
  EXPECT_EQ(CUserTestDriver::Pixel(tb, 30, 2) & 0xFFFFFF, 0xF0F0F0u);   // the dialog colour around it
}

// ---- Up-down ----

TEST_F(CommonControlsTest, UpDownRangePositionAndBuddyText) {
  HWND edit = Make(TestClass(), 0, 10, 10, 100, 22, 6);  // any window with text can be the buddy
  HWND ud = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 18, 10, 7);
  ASSERT_NE(ud, nullptr);
  // The low word is the upper limit, 0, and the high word the lower limit, 100.
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // 100 down to 0 by default
  EXPECT_EQ(SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);
  // Aligned inside the buddy's right edge; the buddy gives up that width.
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  // 100 less the control's own 18 leaves 82. The control also takes the buddy's height of 22 in
  // place of the 10 it was created with.
  EXPECT_EQ(er.right - er.left, 82);
  EXPECT_EQ(ur.left, er.right);
  EXPECT_EQ(ur.bottom - ur.top, 22);
  SendMessageW(ud, UDM_SETRANGE32, 0, 5000);
  // UDM_SETPOS32 answers the previous position, here the 0 it started with, and writes the new one
  // into the buddy with a thousands separator.
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 1234), 0);
  EXPECT_EQ(Text(edit), u"1,234");
  // 99999 is cut to the upper limit of 5000, while the answer is still the old 1234.
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 99999), 1234);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 5000);
  int lo = -1, hi = -1;
  SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 5000);
  // The buddy's text is read back; text that is no number in range is an error.
  SetWindowTextW(edit, u"2,500");
  // Starts as TRUE so that the FALSE below must have been written by the call. The text with its
  // separator has to be read back as 2500.
  BOOL err = TRUE;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&err)), 2500);
  EXPECT_FALSE(err);
  SetWindowTextW(edit, u"abc");
  // The text gives no number, so the last good position is answered and err tells that it was not
  // read from the buddy.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&err)), 2500);
  EXPECT_TRUE(err);
  // The 16-bit message has no pointer for the error and reports it in the high word; the buddy
  // still says "abc".
  EXPECT_NE(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 0);
  EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 16, 0), 10);
  SendMessageW(ud, UDM_SETPOS32, 0, 255);
  // In base 16 the buddy gets a prefix and four digits, and the next line shows that the control
  // can read this form back.
  EXPECT_EQ(Text(edit), u"0x00FF");
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 255);
  DestroyWindow(ud);
}

TEST_F(CommonControlsTest, UpDownClicksAskTheParentThenReport) {
  HWND edit = Make(TestClass(), 0, 10, 10, 100, 22, 6);
  // UDS_NOTHOUSANDS makes the text "1001" below and not "1,001".
  HWND ud = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS, 0, 0, 18, 10, 7);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 2000);
  SendMessageW(ud, UDM_SETPOS32, 0, 1000);
  RECT ur;
  GetWindowRect(ud, &ur);
  int x = (ur.left + ur.right) / 2;
  // The buddy's height of 22 is split between the two arrows, so 3 pixels from the top is the up
  // arrow and 3 from the bottom the down arrow.
  CUserTestDriver::Click(x, ur.top + 3);  // up
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_notes.size(), 3u);
  EXPECT_EQ(m_notes[0].msg, static_cast<UINT>(WM_NOTIFY));
  EXPECT_EQ(m_notes[0].code, static_cast<int>(UDN_DELTAPOS));
  // The parent is asked before anything moves: the pair holds the old position 1000 and the
  // proposed step of 1.
  EXPECT_EQ(m_deltas[0], (std::pair<int, int>{1000, 1}));
  EXPECT_EQ(m_notes[1].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(m_notes[1].code, SB_THUMBPOSITION);
  EXPECT_EQ(m_notes[1].pos, 1001);
  EXPECT_EQ(m_notes[1].from, ud);
  EXPECT_EQ(m_notes[2].code, SB_ENDSCROLL);
  EXPECT_EQ(Text(edit), u"1001");
  // The parent may change the step, or cancel it.
  m_notes.clear();
  m_doubleDelta = true;
  CUserTestDriver::Click(x, ur.bottom - 3);  // down
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_deltas.back(), (std::pair<int, int>{1001, -1}));
  // The proposed -1 was doubled to -2 by the handler, so 1001 becomes 999.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 999);
  m_doubleDelta = false;
  m_cancel = 1;
  m_notes.clear();
  CUserTestDriver::Click(x, ur.top + 3);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 999);
  EXPECT_EQ(Text(edit), u"999");
  ASSERT_EQ(m_notes.size(), 3u);
  EXPECT_EQ(m_notes[1].pos, 999);  // still reported, unchanged
  DestroyWindow(ud);
}

TEST_F(CommonControlsTest, UpDownHeldRepeatsWrapsAndArrowKeys) {
  CTestClock clock;
  HWND edit = Make(TestClass(), 0, 10, 10, 100, 22, 6);
  HWND ud = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_WRAP | UDS_ARROWKEYS, 0, 0, 18, 10, 7);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  // The position starts at the upper limit of 3, so that the very first step up has to wrap.
  SendMessageW(ud, UDM_SETRANGE32, 0, 3);
  SendMessageW(ud, UDM_SETPOS32, 0, 3);
  RECT ur;
  GetWindowRect(ud, &ur);
  static POINT s_at;
  static ULONGLONG s_start;
  static bool s_up;
  s_at = POINT{(ur.left + ur.right) / 2, ur.top + 3};
  s_start = GetTickCount64();
  s_up = false;
  UINT_PTR t = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!s_up && GetTickCount64() - s_start >= 700) {
      s_up = true;
      CUserTestDriver::MouseUp(s_at.x, s_at.y);
    }
  });
  CUserTestDriver::MouseDown(s_at.x, s_at.y);
  CUserTestDriver::PumpFor(1200);
  KillTimer(nullptr, t);
  std::vector<int> v = Codes(WM_VSCROLL);
  // The number of repeats is left open; only the press, one repeat and the end are required.
  ASSERT_GE(v.size(), 3u);  // the press, at least one repeat, the end
  EXPECT_EQ(v.back(), SB_ENDSCROLL);
  ASSERT_GE(m_notes.size(), 2u);
  // m_notes[0] is the UDN_DELTAPOS that comes before the step, so the first position is in
  // m_notes[1].
  EXPECT_EQ(m_notes[1].pos, 0);  // 3 + 1 wraps to the bottom
  // Arrow keys in the buddy step the control.
  SendMessageW(ud, UDM_SETPOS32, 0, 1);
  // The keys go to the window with the focus, which is the buddy and not the up-down control.
  SetFocus(edit);
  m_notes.clear();
  CUserTestDriver::KeyPress(VK_UP);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 2);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  // Destroying the control gives the buddy its own procedure back.
  DestroyWindow(ud);
  m_notes.clear();
  // The buddy still has the focus, so a hook left behind would turn this key into a notification.
  CUserTestDriver::KeyPress(VK_UP);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(m_notes.empty());
  EXPECT_EQ(GetPropW(edit, u"OrvaneUpDownBuddyProc"), nullptr);
}

TEST_F(CommonControlsTest, UpDownDestroyedByItsParentInTheNotification) {
  HWND ud = Make(UPDOWN_CLASSW, 0, 10, 10, 18, 40, 7);
  SendMessageW(ud, UDM_SETRANGE32, 0, 10);
  auto log = CurrentHandler();
  // Wraps a copy of the handler from SetUp, which must be taken before the assignment replaces it.
  // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY.
  CurrentHandler() = [log, ud](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    // The window dies while its own procedure is waiting for the answer. The wrapped handler then
    // returns 0, which allows the step, so the control has to notice by itself that it is gone.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) DestroyWindow(ud);
    return log(h, m, w, l, r);
  };
  RECT ur;
  GetWindowRect(ud, &ur);
  CUserTestDriver::Click((ur.left + ur.right) / 2, ur.top + 3);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(ud));
  std::vector<int> codes = Codes(WM_VSCROLL);  // no step is reported for a control that is gone
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_THUMBPOSITION), 0);
}

// ---- Progress ----

TEST_F(CommonControlsTest, ProgressClampsStepsAndPaints) {
  HWND pb = Make(PROGRESS_CLASSW, PBS_SMOOTH, 10, 10, 202, 20);
  ASSERT_NE(pb, nullptr);
  // One row of the table: the message and its wParam, the expected answer, which is the position
  // before the call, and the position after it.
  struct Case {
    UINT msg;
    WPARAM w;
    LRESULT ret;
    int pos;
  };
  // Each row goes on from the position the one before it left, so the order matters. The step is
  // 10 by default: 30 becomes 40, and 95 + 10 = 105 is 5 past the maximum of 100, which starts
  // over at 5.
  const Case cases[] = {
      {PBM_SETPOS, 40, 0, 40},     {PBM_SETPOS, 150, 40, 100}, {PBM_SETPOS, static_cast<WPARAM>(-5), 100, 0},
      {PBM_DELTAPOS, 30, 0, 30},   {PBM_STEPIT, 0, 30, 40},    {PBM_SETPOS, 95, 40, 95},
      {PBM_STEPIT, 0, 95, 5},  // past the end: starts over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(pb, c.msg, c.w, 0), c.ret) << c.msg << " " << c.w;
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), c.pos);
  }
  // The answer packs the old limits, 0 and 100. The position was 5 and is raised to the new
  // minimum of 10.
  EXPECT_EQ(SendMessageW(pb, PBM_SETRANGE32, 10, 20), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 10);
  PBRANGE r{};
  // With TRUE the low limit is answered; the structure gets both.
  EXPECT_EQ(SendMessageW(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
  EXPECT_EQ(r.iHigh, 20);
  EXPECT_EQ(SendMessageW(pb, PBM_SETSTEP, 3, 0), 10);
  EXPECT_EQ(SendMessageW(pb, PBM_SETSTATE, PBST_ERROR, 0), PBST_NORMAL);
  // A COLORREF keeps red in its lowest byte, while the pixels read below have it in the highest of
  // the three, so this colour appears there as 0x2371C1.
  EXPECT_EQ(SendMessageW(pb, PBM_SETBARCOLOR, 0, RGB(0x23, 0x71, 0xC1)), static_cast<LRESULT>(CLR_DEFAULT));
  SendMessageW(pb, PBM_SETPOS, 15, 0);
  CUserTestDriver::PumpUntilIdle();
  // 15 is halfway from 10 to 20, so about 101 of the 202 pixels are filled; x = 50 and x = 150 lie
  // clearly on either side. The bar colour is used although the state is PBST_ERROR.
  EXPECT_EQ(CUserTestDriver::Pixel(pb, 50, 10) & 0xFFFFFF, 0x2371C1u);   // filled half
  EXPECT_EQ(CUserTestDriver::Pixel(pb, 150, 10) & 0xFFFFFF, 0xE6E6E6u);  // empty half
  DestroyWindow(pb);
}

}  // namespace
