// CDurationSettingDlg on template 10041: the range from the selection, validity and snapping,
// the range tip on the application's tip window, the spin, the keys, and what OK returns.
#include "DurationSettingDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "UserTestDriver.h"
#include "XTPTipWindow.h"
#include "../../support/TestAppContext.h"
#include "../../support/TimerSteps.h"

namespace {

// The fallback fails the test and ends the dialog.
class CSteps : public CTimerSteps {
 public:
  // The callback captures this while the base is still being constructed, which works because it
  // is only stored then and uses the object when it fires later. The result -2 matches neither
  // IDOK nor IDCANCEL, so the check on DoModal fails too.
  CSteps(CDialog* pDlg, std::vector<std::function<bool()>> steps)
      : CTimerSteps(std::move(steps), [this, pDlg] {
          ADD_FAILURE() << "dialog left open at step " << Next();
          if (pDlg->m_hWnd != nullptr) pDlg->EndDialog(-2);
        }) {}
};

// Sets no next element, which the dialog takes as the last one on its track, with six hours of
// room.
SDurationElement Element(CTimeStamp begin, CTimeStamp duration, bool editable = true) {
  SDurationElement e;
  e.editable = editable;
  e.begin = begin;
  e.duration = duration;
  return e;
}

// The room is the distance from begin to nextBegin, whatever the duration. A begin of 4 s and a
// next begin of 6 s 15 frames at 30 leave 2.5 s.
SDurationElement ElementBefore(CTimeStamp begin, CTimeStamp duration, CTimeStamp nextBegin) {
  SDurationElement e = Element(begin, duration);
  e.hasNext = true;
  e.nextBegin = nextBegin;
  return e;
}

// Compares field by field, not by value: 12 frames at 30 and 10 frames at 25 both last 0.4 s but
// are not the same here. Tests use it where the rate must be kept as well.
bool Same(const CTimeStamp& a, const CTimeStamp& b) {
  return a.seconds == b.seconds && a.frame == b.frame && a.rate == b.rate;
}

class DurationSettingDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    CDpiScale::OverrideDpi(96, 96);
    InitSkinColors();
    CreateSkinFonts();
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600,
                                 nullptr, nullptr));
    ASSERT_TRUE(m_tip.Create(&m_owner));
    // The dialog finds the tip window through the context. It is only lent, so the fixture
    // destroys it itself.
    m_context.SetBorrowed(AppTipWindow, &m_tip);
  }
  void TearDown() override {
    // Withdrawn from the context before the window is destroyed, so the context no longer refers
    // to it.
    m_context.Clear(AppTipWindow);
    m_tip.DestroyWindow();
    m_owner.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CWnd::DeleteTempMap();
    DeleteSkinFonts();
    CUserTestDriver::ResetInput();
  }

  static CString EditText(CDurationSettingDlg& dlg) {
    CString text;
    dlg.GetEdit().GetWindowText(text);
    return text;
  }
  // Selects the edit's whole text and types over it.
  static void TypeOver(CDurationSettingDlg& dlg, const char16_t* text) {
    dlg.GetEdit().SetFocus();
    dlg.GetEdit().SetSel(0, -1);
    CUserTestDriver::TypeText(text);
  }
  // A quarter of the height from the top or bottom edge falls in the middle of the up or down
  // half. The queue is pumped before returning, so the caller can read the new text in the same
  // step.
  static void ClickSpin(CDurationSettingDlg& dlg, bool up) {
    CRect rc;
    dlg.GetSpin().GetWindowRect(&rc);
    int y = up ? rc.top + rc.Height() / 4 : rc.bottom - rc.Height() / 4;
    CUserTestDriver::Click(rc.CenterPoint().x, y);
    CUserTestDriver::PumpUntilIdle();
  }
  bool OkEnabled(CDurationSettingDlg& dlg) { return ::IsWindowEnabled(dlg.GetDlgItem(IDOK)->m_hWnd) != FALSE; }

  CTestAppContext m_context;
  CWnd m_owner;
  CXTPTipWindow m_tip;
};

// The arguments are seconds, frames and frame rate: exactly five seconds at 30 frames a second.
const CTimeStamp kFive(5, 0, 30);

}  // namespace

TEST_F(DurationSettingDlgTest, TypingAndEnterEndWithTheNewDuration) {
  CDurationSettingDlg dlg(kFive, {Element({10, 0, 30}, kFive)}, &m_owner);
  CSteps steps(&dlg, {
      [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
      [&] {
        CString title;
        dlg.GetWindowText(title);
        EXPECT_EQ(title, CString(u"Duration Setting"));
        EXPECT_EQ(dlg.GetLabel().GetText(), CString(u"Duration (seconds):"));
        EXPECT_EQ(EditText(dlg), CString(u"5.00"));
        EXPECT_EQ(::GetFocus(), dlg.GetEdit().m_hWnd);
        // EM_GETSEL returns the start in the low word and the end in the high word. 0 and 4 cover
        // all of "5.00", so the text typed in the next step replaces it without being selected
        // first.
        DWORD sel = static_cast<DWORD>(dlg.GetEdit().SendMessage(EM_GETSEL));
        EXPECT_EQ(LOWORD(sel), 0);
        EXPECT_EQ(HIWORD(sel), 4);
        int lower = -1, upper = -1;
        dlg.GetSpin().GetRange32(lower, upper);
        // The only element has no next one, so the upper bound is six hours: 6 * 3600 = 21600
        // seconds.
        EXPECT_EQ(upper, 21600);
        // Layout: label right of 27 and ending 8 left of the middle, edit and spin after it.
        CRect client, label, edit, spin, ok, cancel;
        dlg.GetClientRect(&client);
        // Maps each control to client coordinates so that it can be compared with the middle of
        // the dialog.
        auto place = [&](CWnd& w, CRect& r) {
          w.GetWindowRect(&r);
          dlg.ScreenToClient(&r);
        };
        place(dlg.GetLabel(), label);
        place(dlg.GetEdit(), edit);
        place(dlg.GetSpin(), spin);
        place(*dlg.GetDlgItem(IDOK), ok);
        place(*dlg.GetDlgItem(IDCANCEL), cancel);
        int m = client.Width() / 2;
        EXPECT_EQ(label.right, m - 8);
        EXPECT_GE(label.left, 27);
        EXPECT_EQ(edit.left, m + 8);
        EXPECT_EQ(edit.top, 46);
        EXPECT_EQ(spin.left, edit.right);
        EXPECT_LE(spin.right, client.right - 27);
        EXPECT_EQ(ok.right, m - 8);
        EXPECT_EQ(cancel.left, m + 8);
        EXPECT_EQ(ok.top, 46 + 24 + 16);
        EXPECT_EQ(ok.Width(), 75);
        return true;
      },
      [&] { return CUserTestDriver::TypeText(u"7.5"), true; },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"7.5"));
        CUserTestDriver::KeyPress(VK_RETURN);
        return true;
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(steps.Done());
  CTimeStamp duration;
  dlg.GetDuration(duration);
  // The half second becomes 0.5 * 30 = 15 frames. The duration can still be read after the
  // dialog's window has gone.
  EXPECT_TRUE(Same(duration, CTimeStamp(7, 15, 30)));
}

TEST_F(DurationSettingDlgTest, ValidityAndSnapping) {
  // Room 2.5 s before the next element.
  CDurationSettingDlg dlg(CTimeStamp(2, 0, 30), {ElementBefore({4, 0, 30}, {2, 0, 30}, {6, 15, 30})});
  // The text is rounded to whole frames before it is checked against the range. "2.51" is 75.3
  // frames, becomes 75 and is exactly the maximum of 2.5; "2.6" is 78 frames and too long. "0.01"
  // is 0.3 frames and rounds to none, while "0.02" is 0.6 and becomes one. A trailing point is
  // allowed: "3." fails only because 3 exceeds the maximum.
  struct {
    const char16_t* text;
    bool valid;
    double value;
  } cases[] = {
      {u".5", true, 0.5},      {u"3.", false, 3.0},    {u"2.", true, 2.0},      {u"1.2.3", false, 0},
      {u"", false, 0},         {u".", false, 0},       {u"0", false, 0},        {u"0.01", false, 0},
      {u"0.02", true, 1 / 30.0}, {u"2.5", true, 2.5},  {u"2.51", true, 2.5},    {u"2.6", false, 2.6},
      {u"1.99", true, 2.0},    {u"0.033", true, 1 / 30.0},
  };
  for (const auto& c : cases) {
    double value = -1;
    std::string name = static_cast<LPCSTR>(CW2A(c.text));
    // Called on a dialog that is never opened, so validity depends only on the text and the
    // selection.
    EXPECT_EQ(dlg.IsTextValid(c.text, &value) != FALSE, c.valid) << name;
    // A value of 0 in the table means that no result is compared. "3." and "2.6" are compared
    // although invalid, since they are numbers that are merely out of range.
    if (c.value != 0) {
      EXPECT_NEAR(value, c.value, 1e-9) << name;
    }
  }
  // The lower bound is one frame: 1 / 30 is shown as 0.03.
  EXPECT_EQ(dlg.GetRangeTipText(), CString(u"Please enter a number between 0.03 and 2.50"));

  // A 1.99 that rounds up to 30 frames is the next whole second.
  EXPECT_TRUE(Same(CDurationSettingDlg::SnapToFrames(1.99), CTimeStamp(2, 0, 30)));
  EXPECT_TRUE(Same(CDurationSettingDlg::SnapToFrames(7.5), CTimeStamp(7, 15, 30)));
  EXPECT_TRUE(Same(CDurationSettingDlg::SnapToFrames(0.02), CTimeStamp(0, 1, 30)));
}

TEST_F(DurationSettingDlgTest, TheElementWithTheLeastRoomSetsTheMaximum) {
  // Last on its track (six hours), 2.5 s of room, and a non-editable one with less room that
  // does not count.
  SDurationElement fixed = ElementBefore({0, 0, 30}, {3, 0, 30}, {0, 15, 30});
  // Its room is only 15 frames, or 0.5 s, so it would set the maximum if it counted.
  fixed.editable = false;
  CDurationSettingDlg dlg(kFive, {Element({40, 0, 30}, kFive), ElementBefore({10, 0, 30}, kFive, {12, 15, 30}), fixed});
  EXPECT_TRUE(Same(dlg.GetMaximum(), CTimeStamp(2, 15, 30)));
  // The two editable elements both last five seconds. The fixed one lasts three, and must not make
  // the selection mixed.
  EXPECT_FALSE(dlg.HasMixedDurations());
  EXPECT_FALSE(dlg.IsTextValid(u"3"));
  EXPECT_TRUE(dlg.IsTextValid(u"2.5"));

  // Rooms of other rates compare by value.
  CDurationSettingDlg rates(kFive, {ElementBefore({1, 0, 25}, kFive, {3, 10, 25}), ElementBefore({1, 0, 30}, kFive, {3, 13, 30})});
  // The first room is 2 s and 10 frames at 25, or 2.4 s; the second is 2 s and 13 frames at 30,
  // about 2.43 s. The first is therefore the smaller.
  EXPECT_NEAR(rates.GetMaximum().ToSeconds(), 2.4, 1e-9);

  CDurationSettingDlg last(kFive, {Element({0, 0, 30}, kFive), Element({9, 0, 30}, {4, 0, 30})});
  EXPECT_TRUE(Same(last.GetMaximum(), CTimeStamp(21600, 0, 30)));
  EXPECT_TRUE(last.HasMixedDurations());
  // At the six hour limit the tip shows a whole number, unlike the 2.50 of a shorter room.
  EXPECT_EQ(last.GetRangeTipText(), CString(u"Please enter a number between 0.03 and 21600"));

  CDurationSettingDlg none(kFive, {Element({0, 0, 30}, kFive, false)});
  // With nothing editable the maximum is zero, which is below the one frame minimum, so even "1"
  // is refused.
  EXPECT_TRUE(Same(none.GetMaximum(), CTimeStamp(0, 0, 30)));
  EXPECT_FALSE(none.IsTextValid(u"1"));
}

TEST_F(DurationSettingDlgTest, RangeTipAndOkFollowTheText) {
  CDurationSettingDlg dlg(CTimeStamp(2, 0, 30), {ElementBefore({4, 0, 30}, {2, 0, 30}, {6, 15, 30})}, &m_owner);
  // Takes the focus from the edit, which is what makes the dialog restore or snap its text. The
  // tests look at the outcome in the following step.
  auto leave = [&] { ::SetFocus(dlg.GetDlgItem(IDCANCEL)->m_hWnd); };
  // Typed keys go through the dialog's modal loop (and its key filter): each step types, the next
  // one looks.
  CSteps steps(&dlg, {
      [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
      [&] { return TypeOver(dlg, u"2.6"), true; },
      [&] {
        EXPECT_TRUE(m_tip.IsWindowVisible());
        EXPECT_EQ(m_tip.GetText(), CString(u"Please enter a number between 0.03 and 2.50"));
        EXPECT_TRUE(m_tip.GetTitle().IsEmpty());
        CRect edit, tip;
        dlg.GetEdit().GetWindowRect(&edit);
        m_tip.GetWindowRect(&tip);
        // The tip's top left corner touches the edit's top right corner.
        EXPECT_EQ(tip.TopLeft(), CPoint(edit.right, edit.top));
        EXPECT_FALSE(OkEnabled(dlg));
        // Backspace removes the 6 of "2.6" and the 4 makes it "2.4", back within the maximum of
        // 2.5.
        CUserTestDriver::KeyPress(VK_BACK);
        CUserTestDriver::TypeText(u"4");
        return true;
      },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"2.4"));
        EXPECT_FALSE(m_tip.IsWindowVisible());
        EXPECT_TRUE(OkEnabled(dlg));
        // Only digits, "." and Backspace reach the edit; Ctrl+V is refused too.
        HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(WCHAR));
        // Two digits and the closing zero fill the three characters allocated.
        auto* p = static_cast<WCHAR*>(::GlobalLock(text));
        p[0] = u'9', p[1] = u'9', p[2] = 0;
        ::GlobalUnlock(text);
        // Once SetClipboardData has taken the block it belongs to the clipboard, so the test does
        // not free it.
        EXPECT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ::SetClipboardData(CF_UNICODETEXT, text);
        ::CloseClipboard();
        // Of these seven characters only 1 and 2 may pass. The next step expects exactly "12", so
        // a paste that got through would show up as added nines.
        TypeOver(dlg, u"a1-b,2 ");
        CUserTestDriver::KeyDown(VK_CONTROL);
        CUserTestDriver::KeyPress('V');
        CUserTestDriver::KeyUp(VK_CONTROL);
        return true;
      },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"12"));
        EXPECT_TRUE(m_tip.IsWindowVisible());
        EXPECT_FALSE(OkEnabled(dlg));
        // Leaving an invalid text restores the initial duration and hides the tip.
        leave();
        return true;
      },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"2.00"));
        EXPECT_FALSE(m_tip.IsWindowVisible());
        EXPECT_TRUE(OkEnabled(dlg));
        // 1.99 * 30 is 59.7, which rounds to 60 frames and so must be shown as "2.00", not as one
        // second and 30 frames.
        TypeOver(dlg, u"1.99");
        return true;
      },
      [&] {
        // Leaving a valid one snaps it to frames, 30 frames carried into the seconds.
        leave();
        return true;
      },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"2.00"));
        // 1.51 * 30 is 45.3, rounded down to 45 frames, or 1.50 s.
        TypeOver(dlg, u"1.51");
        return true;
      },
      [&] {
        leave();
        return true;
      },
      [&] {
        EXPECT_EQ(EditText(dlg), CString(u"1.50"));
        // Enter on Cancel cancels, and the tip does not outlive the dialog.
        TypeOver(dlg, u"9");
        return true;
      },
      [&] {
        // 9 is above the maximum, so the tip is up at the moment the dialog is cancelled. That
        // gives the check after DoModal something to prove.
        EXPECT_TRUE(m_tip.IsWindowVisible());
        ::SetFocus(dlg.GetDlgItem(IDCANCEL)->m_hWnd);
        CUserTestDriver::KeyPress(VK_RETURN);
        return true;
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(steps.Done());
  EXPECT_FALSE(m_tip.IsWindowVisible());
  CTimeStamp result;
  dlg.GetDuration(result);
  EXPECT_TRUE(Same(result, CTimeStamp(2, 0, 30)));  // "9" was left for Cancel: the initial again
}

TEST_F(DurationSettingDlgTest, SpinStopsAtTheBounds) {
  CDurationSettingDlg dlg(CTimeStamp(2, 0, 30), {ElementBefore({4, 0, 30}, {2, 0, 30}, {6, 15, 30})}, &m_owner);
  CTimeStamp result;
  CSteps steps(&dlg, {
      [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
      [&] {
        // A click moves the value by one second and stops at the bounds. From 2.00 up would be
        // 3.00 and is held at 2.50; from 0.50 down would be negative and is held at one frame,
        // 0.03. The last click up starts from that frame, giving 1.03.
        ClickSpin(dlg, true);
        EXPECT_EQ(EditText(dlg), CString(u"2.50"));
        ClickSpin(dlg, true);
        EXPECT_EQ(EditText(dlg), CString(u"2.50"));
        ClickSpin(dlg, false);
        EXPECT_EQ(EditText(dlg), CString(u"1.50"));
        ClickSpin(dlg, false);
        EXPECT_EQ(EditText(dlg), CString(u"0.50"));
        ClickSpin(dlg, false);
        EXPECT_EQ(EditText(dlg), CString(u"0.03"));
        ClickSpin(dlg, true);
        EXPECT_EQ(EditText(dlg), CString(u"1.03"));
        CUserTestDriver::PressDialogButton(dlg.m_hWnd, IDOK);
        return true;
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  dlg.GetDuration(result);
  // One second above the single frame minimum is one second and one frame.
  EXPECT_TRUE(Same(result, CTimeStamp(1, 1, 30)));
}

// Enter is pressed without touching the text. With one duration in the selection nothing would
// change, so the result is IDCANCEL; with mixed ones it is IDOK although the shown value is still
// the initial one.
TEST_F(DurationSettingDlgTest, OkWithoutAChangeIsCancel) {
  struct {
    std::vector<SDurationElement> selection;
    INT_PTR expected;
  } cases[] = {
      {{Element({0, 0, 30}, kFive)}, IDCANCEL},
      // Different durations in the selection: OK sets them all to the shown one.
      {{Element({0, 0, 30}, kFive), Element({9, 0, 30}, {3, 0, 30})}, IDOK},
  };
  for (const auto& c : cases) {
    CDurationSettingDlg dlg(kFive, c.selection, &m_owner);
    // Made anew for each dialog, because the steps hold a reference to it.
    CSteps steps(&dlg, {
        [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
        [&] {
          CUserTestDriver::KeyPress(VK_RETURN);
          return true;
        },
    });
    EXPECT_EQ(dlg.DoModal(), c.expected);
    CTimeStamp result;
    dlg.GetDuration(result);
    EXPECT_TRUE(Same(result, kFive));
  }

  // A duration of another rate stays as it is when its text is not touched.
  CTimeStamp odd(5, 12, 25);
  CDurationSettingDlg dlg(odd, {Element({0, 0, 25}, odd)}, &m_owner);
  CSteps steps(&dlg, {
      [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
      [&] {
        // 12 frames at 25 are 0.48 s. The IDCANCEL below shows that the untouched text was not
        // taken as a new duration at another rate.
        EXPECT_EQ(EditText(dlg), CString(u"5.48"));
        CUserTestDriver::KeyPress(VK_RETURN);
        return true;
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
