// The tooltip control: tools and texts, show and pop timing, callbacks, tracking tips.
#include <string>
#include <vector>

#include "../UserTestUtil.h"
#include "CommCtrl.h"
#include "support/TestClock.h"

namespace {

// A COLORREF (0x00BBGGRR) as the driver's pixels give it (0xRRGGBB).
DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Puts one tooltip, m_tip, on a popup parent with a child window that serves as its hover tool.
// The handler set in SetUp plays the owner: it logs WM_NOTIFY codes in m_codes and answers text
// requests from m_callbackText. Tests add a tool, move the mouse or send tracking messages, pump
// for a while, then check visibility and the logged codes.
class ToolTipTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Installed before the windows are created, so m_codes covers notifications from creation
    // onwards.
    CurrentHandler() = [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
      if (m != WM_NOTIFY) return false;
      auto* nm = reinterpret_cast<NMHDR*>(l);
      m_codes.push_back(nm->code);
      if (nm->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
        // szText holds 80 characters, so at most 79 are copied and the terminator goes at
        // min(size, 79). The default text has 14 characters and ends at szText[14]; an empty one
        // puts the terminator at szText[0].
        for (size_t i = 0; i < m_callbackText.size() && i < 79; ++i) di->szText[i] = m_callbackText[i];
        di->szText[std::min<size_t>(m_callbackText.size(), 79)] = 0;
      }
      return true;
    };
    m_parent = Top(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
    m_child = Child(m_parent, 50, 50, 100, 40, WS_CHILD | WS_VISIBLE, 9);
    // Created with zero size because the control sizes itself to its text when it shows.
    // TTS_ALWAYSTIP lets the tip appear even when the parent is not the active window.
    m_tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_parent,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(m_tip, nullptr);
    m_windows.push_back(m_tip);
  }
  // The hwnd and uId pair identifies the tool in later messages. With TTF_IDISHWND in flags, uId
  // is read as a window handle and the whole child is the tool; without it, the caller must
  // replace uId with a number and set rect.
  TTTOOLINFOW Tool(UINT flags, LPWSTR text) const {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = flags;
    ti.hwnd = m_parent;
    ti.uId = reinterpret_cast<UINT_PTR>(m_child);
    ti.lpszText = text;
    return ti;
  }
  // Takes ti by value, so pointing lpszText at the local buffer leaves the caller's copy alone.
  // cch counts the terminator, and the '#' filling means the terminator has to come from the
  // control.
  std::u16string TipText(TTTOOLINFOW ti, WPARAM cch = 80) const {
    std::vector<char16_t> buf(cch + 4, u'#');
    ti.lpszText = buf.data();
    SendMessageW(m_tip, TTM_GETTEXTW, cch, reinterpret_cast<LPARAM>(&ti));
    return buf.data();
  }
  void MouseOverChild() {
    RECT r;
    GetWindowRect(m_child, &r);
    CUserTestDriver::MouseMove(r.left + 10, r.top + 10);
  }
  // Counts from the start of the test. The tests don't clear m_codes, so a second notification of
  // the same kind is expected as 2.
  int Count(UINT code) const { return static_cast<int>(std::count(m_codes.begin(), m_codes.end(), code)); }
  HWND m_parent = nullptr, m_child = nullptr, m_tip = nullptr;
  std::vector<UINT> m_codes;
  std::u16string m_callbackText = u"from the owner";
};

TEST_F(ToolTipTest, ToolsTextsAndSettings) {
  std::u16string text = u"Zoom in";
  TTTOOLINFOW ti = Tool(TTF_IDISHWND, text.data());
  EXPECT_TRUE(SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  TTTOOLINFOW bad = ti;
  // Smaller than a real TTTOOLINFOW, so the add is refused; the count of 2 further down confirms
  // that nothing was registered.
  bad.cbSize = 20;
  EXPECT_FALSE(SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));
  // Without TTF_IDISHWND the tool is an area in the client coordinates of m_parent, known by the
  // number 42.
  TTTOOLINFOW rect = Tool(0, const_cast<LPWSTR>(u"Area"));
  rect.uId = 42;
  rect.rect = RECT{0, 0, 50, 50};
  SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(TipText(ti), u"Zoom in");
  EXPECT_EQ(TipText(ti, 4), u"Zoo");  // never more than the buffer holds
  text = u"changed after adding";   // the control keeps its own copy
  EXPECT_EQ(TipText(ti), u"Zoom in");
  // The tool is found through hwnd and uId, which are unchanged; the message replaces just the
  // text.
  ti.lpszText = const_cast<LPWSTR>(u"Zoom out");
  SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(TipText(ti), u"Zoom out");
  // Hit testing finds the rectangle tool by client point.
  TTHITTESTINFOW ht{};
  ht.hwnd = m_parent;
  ht.pt = POINT{10, 10};
  ht.ti.cbSize = sizeof(TTTOOLINFOW);
  EXPECT_TRUE(SendMessageW(m_tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&ht)));
  EXPECT_EQ(ht.ti.uId, 42u);
  ht.pt = POINT{60, 60};
  // (60,60) lies outside the 50 by 50 rectangle, and the child's tool, still registered, does not
  // answer for m_parent either. Once the rectangle grows to 100 by 100 below, the same point hits.
  EXPECT_FALSE(SendMessageW(m_tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&ht)));
  rect.rect = RECT{0, 0, 100, 100};
  SendMessageW(m_tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(SendMessageW(m_tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&ht)));
  SendMessageW(m_tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  TTTOOLINFOW got{};
  got.cbSize = sizeof(got);
  got.hwnd = m_parent;
  got.uId = 42;
  EXPECT_FALSE(SendMessageW(m_tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&got)));
  // Delays: automatic sets all three; -1 goes back to the defaults.
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(200, 0));
  // The automatic value of 200 becomes the initial delay; auto-pop is ten times that (2000) and
  // reshow a fifth (40).
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 200);
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 40);
  // MAKELPARAM keeps the low word 0xFFFF, which the control has to read as a signed -1. The
  // default initial delay is the double-click time.
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(-1, 0));
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), static_cast<LRESULT>(GetDoubleClickTime()));
  // The return value is the previous width, and -1 stands for no limit.
  EXPECT_EQ(SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
  SendMessageW(m_tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
  EXPECT_EQ(SendMessageW(m_tip, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
  // A top-most tool popup, hidden until needed.
  EXPECT_TRUE(GetWindowLongW(m_tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // SetUp passes WS_EX_TOPMOST but not this style, so the control must add it itself.
  EXPECT_TRUE(GetWindowLongW(m_tip, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayAndPopsAfterAutoPop) {
  CTestClock clock;
  // TTF_SUBCLASS makes the control watch the child's mouse messages itself, so the test needs no
  // TTM_RELAYEVENT.
  TTTOOLINFOW ti = Tool(TTF_IDISHWND | TTF_SUBCLASS, const_cast<LPWSTR>(u"Split clip"));
  SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(150, 0));
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(1000, 0));
  MouseOverChild();
  // 60 ms is short of the 150 ms initial delay. The next 250 ms bring the total to 310 ms, past
  // the delay but well before the 1000 ms auto-pop.
  CUserTestDriver::PumpFor(60);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  CUserTestDriver::PumpFor(250);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  EXPECT_EQ(Count(TTN_SHOW), 1);
  RECT tr, cr;
  GetWindowRect(m_tip, &tr);
  GetWindowRect(m_child, &cr);
  // The window was created with no width, so this shows that it was sized for the text.
  EXPECT_GT(tr.right - tr.left, 20);
  EXPECT_GE(tr.top, cr.top + 10);  // below the cursor
  // The mask drops the top byte, and Rgb swaps red and blue to match the pixel layout.
  EXPECT_EQ(CUserTestDriver::Pixel(m_tip, 2, 2) & 0xFFFFFF, Rgb(GetSysColor(COLOR_INFOBK)));
  EXPECT_TRUE(SendMessageW(m_tip, TTM_GETCURRENTTOOLW, 0, 0));
  CUserTestDriver::PumpFor(1100);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  EXPECT_EQ(Count(TTN_POP), 1);
  // Auto-popped: staying on the tool does not bring it back.
  MouseOverChild();
  // Twice the initial delay, long enough for a tip to appear if hovering had restarted the timer.
  CUserTestDriver::PumpFor(300);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(ToolTipTest, LeavingTheToolOrClickingEndsTheTip) {
  CTestClock clock;
  TTTOOLINFOW ti = Tool(TTF_IDISHWND | TTF_SUBCLASS, const_cast<LPWSTR>(u"Trim"));
  SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(50, 0));
  // Must follow the automatic setting, which would put auto-pop at 500 ms. With 5000 ms the tip
  // cannot time out during the test, so the pops seen come from leaving and clicking.
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(5000, 0));
  MouseOverChild();
  CUserTestDriver::PumpFor(200);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  RECT pr;
  GetWindowRect(m_parent, &pr);
  CUserTestDriver::MouseMove(pr.left + 5, pr.top + 5);  // onto the parent, outside the tool
  CUserTestDriver::PumpFor(250);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  EXPECT_EQ(Count(TTN_POP), 1);
  MouseOverChild();
  CUserTestDriver::PumpFor(200);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  RECT cr;
  GetWindowRect(m_child, &cr);
  // The same point MouseOverChild uses, so the cursor stays on the tool and the click alone hides
  // the tip.
  CUserTestDriver::Click(cr.left + 10, cr.top + 10);
  CUserTestDriver::PumpFor(50);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  // Deactivated: no tips at all.
  SendMessageW(m_tip, TTM_ACTIVATE, FALSE, 0);
  // Leaving first makes the next move a fresh entry; otherwise the earlier click could be what
  // keeps the tip away.
  CUserTestDriver::MouseMove(pr.left + 5, pr.top + 5);
  MouseOverChild();
  CUserTestDriver::PumpFor(200);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(ToolTipTest, CallbackTextComesFromTheOwner) {
  CTestClock clock;
  TTTOOLINFOW ti = Tool(TTF_IDISHWND | TTF_SUBCLASS, LPSTR_TEXTCALLBACKW);
  SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(m_tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(20, 0));
  TTTOOLINFOW got{};
  got.cbSize = sizeof(got);
  got.hwnd = m_parent;
  got.uId = ti.uId;
  ASSERT_TRUE(SendMessageW(m_tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&got)));
  // The query returns the callback marker itself and does not ask the owner for text. That is why
  // the count after the hover is still 1.
  EXPECT_EQ(got.lpszText, LPSTR_TEXTCALLBACKW);
  MouseOverChild();
  CUserTestDriver::PumpFor(150);
  EXPECT_EQ(Count(TTN_GETDISPINFOW), 1);
  EXPECT_TRUE(IsWindowVisible(m_tip));
  RECT wide;
  GetWindowRect(m_tip, &wide);
  // An owner with nothing to say gets no tip.
  SendMessageW(m_tip, TTM_POP, 0, 0);
  m_callbackText.clear();
  RECT pr;
  GetWindowRect(m_parent, &pr);
  // Off the tool and back on again, so that the control starts a new show and has to ask again.
  CUserTestDriver::MouseMove(pr.left + 5, pr.top + 5);
  CUserTestDriver::PumpFor(120);
  MouseOverChild();
  CUserTestDriver::PumpFor(150);
  // The second request was made, so it is the empty answer that keeps the tip hidden.
  EXPECT_EQ(Count(TTN_GETDISPINFOW), 2);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(ToolTipTest, TrackingTipStaysWhereTheOwnerPutsIt) {
  CTestClock clock;
  // TTF_TRACK leaves showing and placing to messages instead of the mouse, and TTF_ABSOLUTE puts
  // the window's corner exactly at the given screen point.
  TTTOOLINFOW ti = Tool(TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE, const_cast<LPWSTR>(u"00:00:12"));
  SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // Sent before activation so that the tip first appears at its place.
  SendMessageW(m_tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 250));
  SendMessageW(m_tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  ASSERT_TRUE(IsWindowVisible(m_tip));
  RECT r;
  GetWindowRect(m_tip, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  SendMessageW(m_tip, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 260));
  GetWindowRect(m_tip, &r);
  EXPECT_EQ(r.left, 320);
  CUserTestDriver::PumpFor(200);  // no auto-pop, mouse elsewhere
  EXPECT_TRUE(IsWindowVisible(m_tip));
  SendMessageW(m_tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(ToolTipTest, BalloonIsARoundedBox) {
  // A second tooltip is needed because the balloon shape is a style of the whole control, not of a
  // tool.
  HWND balloon = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_BALLOON | TTS_ALWAYSTIP, 0, 0, 0, 0, m_parent,
                                 nullptr, nullptr, nullptr);
  m_windows.push_back(balloon);
  TTTOOLINFOW ti = Tool(TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE, const_cast<LPWSTR>(u"Drop media here"));
  SendMessageW(balloon, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(200, 200));
  SendMessageW(balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  // Lets the balloon paint before its pixels are read.
  CUserTestDriver::PumpUntilIdle();
  RECT r;
  GetClientRect(balloon, &r);
  // The corner pixel lies outside the rounded outline and has the button face colour; the one 3
  // pixels below the middle of the top edge is already balloon background.
  EXPECT_EQ(CUserTestDriver::Pixel(balloon, 0, 0) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(CUserTestDriver::Pixel(balloon, r.right / 2, 3) & 0xFFFFFF, Rgb(GetSysColor(COLOR_INFOBK)));
}

}  // namespace
