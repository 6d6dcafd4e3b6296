// The themed controls over the system ones: push buttons and check boxes (states, clicks, the
// checked look), the progress bar's colour and clamping, the spin button with its buddy edit,
// and the edit's colours.
#include "ToolkitTestUtil.h"

namespace {

// Drives themed controls as children of the fixture's parent window and checks them through their
// getters, through pixels read back and through the messages the parent records in m_notify. Mouse
// input is given in screen coordinates, which ScreenCentre works out from a rectangle inside the
// control. PumpUntilIdle follows the input before its effect is checked, so the messages it causes
// have been handled by then. Expected colours mostly come from XTPGetThemeColors, not from
// literals, so a change to the theme table does not break those checks.
const UINT IDC_BUTTON = 1001;
const UINT IDC_CHECK = 1002;

class ControlsTest : public ToolkitTest {
 protected:
  // WM_COMMAND carries the control id in the low word of wParam and the notification code in the
  // high word. m_notify is not cleared in these tests, so the count covers everything since the
  // test began.
  int CountCommands(UINT id, UINT code) const {
    int n = 0;
    for (const auto& r : m_parent.m_notify)
      if (r.message == WM_COMMAND && LOWORD(r.wParam) == id && HIWORD(r.wParam) == code) ++n;
    return n;
  }
};

// Takes one button through normal, hot, pressed, released, checked and disabled in turn. Each step
// starts from the state the one before it left, so the order matters.
TEST_F(ControlsTest, PushButtonLooksFollowHoverPressAndChecked) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CXTPButton button;
  ASSERT_TRUE(button.Create(u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 43), &m_parent, IDC_BUTTON));
  EXPECT_TRUE(button.SetTheme(xtpControlThemeVisualStudio2015));
  button.SetPushButtonStyle(xtpButtonNormal);
  button.SetChecked(FALSE);
  // Comparing with the bare number also pins the numeric value of the enumerator set above.
  EXPECT_EQ(button.GetTheme(), (XTPControlTheme)16);
  CPoint inside(3, 3);  // on the face, away from the text
  EXPECT_EQ(PixelAt(button, CPoint(0, 0)), c.clrBorder);
  EXPECT_EQ(PixelAt(button, inside), c.clrFace);

  // The button spans 20..120 by 20..43, so its own area is 100 by 23.
  CPoint centre = ScreenCentre(button, CRect(0, 0, 100, 23));
  CUserTestDriver::MouseMove(centre.x, centre.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(button.IsHot());
  EXPECT_EQ(PixelAt(button, inside), c.clrFaceHot);
  CUserTestDriver::MouseDown(centre.x, centre.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(button.IsPushed());
  EXPECT_EQ(PixelAt(button, inside), c.clrFacePressed);
  CUserTestDriver::MouseUp(centre.x, centre.y);
  CUserTestDriver::PumpUntilIdle();
  // The release came while the mouse was still over the button, so it counts as a click. A count
  // of exactly 1 also shows that hovering and pressing sent no extra BN_CLICKED.
  EXPECT_EQ(CountCommands(IDC_BUTTON, BN_CLICKED), 1);
  CUserTestDriver::MouseMove(5, 5);  // outside the parent
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(button.IsHot());

  // The mouse has left and no button is down, so the pressed colour can come only from the checked
  // flag.
  button.SetChecked(TRUE);  // the pressed look without a press
  EXPECT_TRUE(button.GetChecked());
  EXPECT_EQ(PixelAt(button, inside), c.clrFacePressed);
  // The checked flag is still set here, so this shows that the disabled look wins over the checked
  // one.
  button.EnableWindow(FALSE);
  EXPECT_EQ(PixelAt(button, inside), c.clrFace);
}

// The control is created as a plain push button and turned into a check box afterwards, so the
// change of style on a living window is covered too.
TEST_F(ControlsTest, AutoCheckBoxTogglesAndReportsThroughSetChecked) {
  CXTPButton check;
  ASSERT_TRUE(check.Create(u"Enable Autosave", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 60, 220, 82),
                           &m_parent, IDC_CHECK));
  check.SetTheme(xtpControlThemeVisualStudio2015);
  check.SetButtonStyle(BS_AUTOCHECKBOX);
  ASSERT_TRUE(check.IsCheckBox());
  EXPECT_FALSE(check.GetChecked());
  // The box is 13 pixels square at the left edge, in rows 4 to 16 of a control 22 high.
  CPoint box = ScreenCentre(check, CRect(0, 4, 13, 17));
  CUserTestDriver::Click(box.x, box.y);
  CUserTestDriver::PumpUntilIdle();
  // Nothing in the test sets the check after the click, so the toggle is the control's own work.
  // GetCheck and GetChecked must agree on it.
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(check.GetChecked());
  EXPECT_EQ(CountCommands(IDC_CHECK, BN_CLICKED), 1);
  // SetChecked has to reach the button's real check state, which GetCheck reads, and not just a
  // flag for the look.
  check.SetChecked(FALSE);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  // The box is drawn on the window colour, with the accent mark once checked.
  check.SetCheck(BST_CHECKED);
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(CUserTestDriver::ReadPixels(check.m_hWnd, true, pixels, w, h));
  // Counts accent pixels in the 13 columns of the box only. Pixels are stored row by row, so with
  // w = 200 the point (3, 10) is at index 10 * 200 + 3 = 2003.
  int accent = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 13; ++x)
      if (ToColorRef(pixels[(size_t)(y * w + x)]) == XTPGetThemeColors().clrAccent) ++accent;
  // A low threshold proves that a mark is there without fixing its exact shape.
  EXPECT_GT(accent, 5);
  EXPECT_EQ(PixelAt(check, CPoint(w - 1, 0)), XTPGetThemeColors().clrWindow);
}

// The control is 202 pixels wide and its track 200, so each percent is two pixels of bar.
TEST_F(ControlsTest, ProgressBarDrawsItsColourOverTheClampedPosition) {
  CXTPProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 212, 120), &m_parent, 32775));
  progress.SetTheme(xtpControlThemeVisualStudio2015);
  // SetBarColor returns the colour it replaces, which is CLR_DEFAULT until one has been set.
  EXPECT_EQ(progress.SetBarColor(RGB(35, 113, 193)), (COLORREF)CLR_DEFAULT);
  EXPECT_EQ(progress.GetBarColor(), RGB(0x23, 0x71, 0xC1));
  progress.SetPos(0);
  EXPECT_TRUE(progress.GetBarRect().IsRectEmpty());
  progress.SetPos(50);
  CRect bar = progress.GetBarRect();
  EXPECT_EQ(bar.Width(), 100);  // half of the 200-pixel track
  // At position 50 the bar ends 100 pixels along, so x = 50 lies on the bar and x = 150 on the
  // empty track.
  EXPECT_EQ(PixelAt(progress, CPoint(50, 10)), RGB(35, 113, 193));
  EXPECT_EQ(PixelAt(progress, CPoint(150, 10)), XTPGetThemeColors().clrEditBack);
  // Positions outside 0..100 are clamped by the control.
  struct {
    // The last case must stay the one that ends at 0, because the width check after the loop
    // relies on it.
    int pos, expected;
  } cases[] = {{150, 100}, {100, 100}, {-20, 0}};
  // The message is sent directly, so the clamping is tested without the wrapper's SetPos. The
  // value -20 travels as an unsigned WPARAM and must still be read as negative.
  for (auto& t : cases) {
    ::SendMessageW(progress.m_hWnd, PBM_SETPOS, (WPARAM)t.pos, 0);
    EXPECT_EQ(progress.GetPos(), t.expected) << t.pos;
  }
  EXPECT_EQ(progress.GetBarRect().Width(), 0);
  progress.SetPos(100);
  EXPECT_EQ(progress.GetBarRect().Width(), 200);
}

// UDS_SETBUDDYINT makes the spin button write its position into the buddy's text, so the number is
// checked in both controls.
TEST_F(ControlsTest, SpinButtonStepsItsBuddyEdit) {
  CXTPEdit edit;
  CXTPSpinButtonCtrl spin;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT, CRect(10, 140, 60, 162), &m_parent, 32802));
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(60, 140, 80, 162),
                          &m_parent, 32803));
  edit.SetTheme(xtpControlThemeVisualStudio2015);
  spin.SetTheme(xtpControlThemeVisualStudio2015);
  // The buddy is named explicitly because the style does not include UDS_AUTOBUDDY. The range
  // comes before the position, so that 4 is already a legal value when it is set.
  spin.SetBuddy(&edit);
  spin.SetRange32(0, 5);
  spin.SetPos32(4);
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"4"));
  CPoint up = ScreenCentre(spin, CRect(0, 0, 20, 11));
  // Starting from 4, the first click gives 5 and the next two change nothing. Without UDS_WRAP the
  // position does not jump back to 0.
  for (int i = 0; i < 3; ++i) {
    CUserTestDriver::Click(up.x, up.y);
    CUserTestDriver::PumpUntilIdle();
  }
  EXPECT_EQ(spin.GetPos32(), 5);  // stops at the upper bound
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"5"));
  EXPECT_EQ(spin.GetPressedButton(), 0);
  // The control is 20 by 22, so rows 0 to 10 step up and rows 11 to 21 step down.
  CPoint down = ScreenCentre(spin, CRect(0, 11, 20, 22));
  CUserTestDriver::Click(down.x, down.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(spin.GetPos32(), 4);
  // Hover marks the half under the mouse.
  CUserTestDriver::MouseMove(up.x, up.y);
  CUserTestDriver::PumpUntilIdle();
  // The upper half is reported as 1, while 0 above meant that neither half was pressed.
  EXPECT_EQ(spin.GetHotButton(), 1);
  EXPECT_EQ(PixelAt(spin, CPoint(3, 3)), XTPGetThemeColors().clrFaceHot);
}

// An edit asks its parent for colours, so the test sends the parent that same message and then
// looks at both the device context and the returned brush.
TEST_F(ControlsTest, EditAnswersItsColoursAndDrawsItsBorder) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CXTPEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 200, 110, 222), &m_parent, 10044));
  edit.SetTheme(xtpControlThemeVisualStudio2015);
  edit.SetWindowText(u"12.50");
  HDC hdc = ::GetDC(edit.m_hWnd);
  HBRUSH hbr = (HBRUSH)m_parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)edit.m_hWnd);
  // The text and its background take their colours from the device context, while the rest of the
  // edit is filled with the brush. Both must give the same back colour or the text would sit in a
  // visible box.
  EXPECT_EQ(::GetTextColor(hdc), c.clrText);
  EXPECT_EQ(::GetBkColor(hdc), c.clrEditBack);
  LOGBRUSH lb = {};
  // Reads the brush's description back, since a handle alone does not tell its colour.
  ASSERT_EQ(::GetObjectW(hbr, sizeof(lb), &lb), (int)sizeof(lb));
  EXPECT_EQ(lb.lbColor, c.clrEditBack);
  edit.EnableWindow(FALSE);
  // The answer depends on the enabled state at the time of the message, so it has to be asked for
  // again.
  m_parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)edit.m_hWnd);
  EXPECT_EQ(::GetTextColor(hdc), c.clrTextDisabled);
  ::ReleaseDC(edit.m_hWnd, hdc);
  // Enabled again before painting is checked, because the colours expected below are those of an
  // enabled edit.
  edit.EnableWindow(TRUE);

  CUserTestDriver::PumpUntilIdle();
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(edit.m_hWnd, false, pixels, w, h));
  // The first pixel is the top left corner, where the border is expected.
  EXPECT_EQ(ToColorRef(pixels[0]), c.clrBorder);
  // The system edit paints with the brush the reflection answers.
  EXPECT_EQ(ToColorRef(pixels[(size_t)(h / 2 * w + w - 4)]), c.clrEditBack);
  // Focus alone must change the border colour. The pixel buffer is a snapshot, so it is read again
  // after the repaint.
  edit.SetFocus();
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(CUserTestDriver::ReadPixels(edit.m_hWnd, false, pixels, w, h));
  EXPECT_EQ(ToColorRef(pixels[0]), c.clrBorderHot);
}

}  // namespace
