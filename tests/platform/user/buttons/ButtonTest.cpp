// The "Button" class: clicks by mouse and keyboard, check and radio logic, owner drawing,
// dialog codes and a few pixels.
#include "ControlTestUtil.h"

namespace {

using Driver = CUserTestDriver;
using Cmd = std::pair<int, int>;

// Drives "Button" controls with simulated input and direct messages, then checks the notifications
// their parent got, their state and their pixels. Simulated input and painting take effect while
// the driver pumps, so PumpUntilIdle comes before the checks; SendMessageW acts at once and needs
// no pump. Tests clear the shared log between steps so that a check counts only the step before
// it. Where the parent has to answer, as for owner drawing or colours, the test installs
// CurrentHandler before creating the button.
class ButtonTest : public ControlTest {};

TEST_F(ButtonTest, PushButtonClickFollowsTheMouseWhileCaptured) {
  HWND b = Make(u"Button", u"OK", BS_PUSHBUTTON, 10, 10, 80, 24, 101);
  Driver::PumpUntilIdle();
  Driver::MouseDown(20, 20);
  Driver::PumpUntilIdle();
  // Capture keeps mouse messages coming to the button after the pointer leaves it, which lets it
  // drop and regain the pushed look.
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Driver::MouseMove(200, 200);  // off the button: not pushed any more
  Driver::PumpUntilIdle();
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Driver::MouseMove(30, 20);  // back on it
  Driver::PumpUntilIdle();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Driver::MouseUp(30, 20);
  Driver::PumpUntilIdle();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Each pair is control id and notification code. Leaving the button and coming back while
  // pressed still makes one click, sent on release.
  EXPECT_EQ(Commands(b), (std::vector<Cmd>{{101, BN_CLICKED}}));

  // Released outside: no click.
  CMessageLog::Get().Clear();
  Driver::MouseDown(20, 20);
  Driver::MouseMove(200, 200);
  Driver::MouseUp(200, 200);
  Driver::PumpUntilIdle();
  EXPECT_TRUE(Commands(b).empty());
  EXPECT_EQ(GetCapture(), nullptr);

  // A double click on a plain push button is two clicks.
  CMessageLog::Get().Clear();
  Driver::DoubleClick(20, 20);
  Driver::PumpUntilIdle();
  // The second press counts as an ordinary click, and BN_DOUBLECLICKED is not sent for this style.
  EXPECT_EQ(CountCode(b, BN_CLICKED), 2);
  EXPECT_EQ(CountCode(b, BN_DOUBLECLICKED), 0);
}

TEST_F(ButtonTest, SpaceKeyAndBmClick) {
  HWND b = Make(u"Button", u"Go", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
  // The key goes to the focused window, so the button needs the focus first. The log is cleared
  // after that, leaving only what the key causes.
  SetFocus(b);
  Driver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  Driver::KeyDown(VK_SPACE);
  Driver::PumpUntilIdle();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(Commands(b).empty());  // the click comes with the release
  Driver::KeyUp(VK_SPACE);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Commands(b), (std::vector<Cmd>{{7, BN_CLICKED}}));

  CMessageLog::Get().Clear();
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Commands(b), (std::vector<Cmd>{{7, BN_CLICKED}}));
  // A disabled button does not click.
  CMessageLog::Get().Clear();
  EnableWindow(b, FALSE);
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_TRUE(Commands(b).empty());
}

TEST_F(ButtonTest, CheckBoxesToggleAndClampTheirStates) {
  HWND check = Make(u"Button", u"a", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
  HWND tri = Make(u"Button", u"b", BS_AUTO3STATE, 10, 40, 100, 20, 2);
  HWND manual = Make(u"Button", u"c", BS_CHECKBOX, 10, 70, 100, 20, 3);
  HWND push = Make(u"Button", u"d", BS_PUSHBUTTON, 10, 100, 100, 20, 4);
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Starting unchecked, three clicks pass through checked and indeterminate and return to
  // unchecked.
  std::vector<LRESULT> cycle;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(tri, BM_CLICK, 0, 0);
    cycle.push_back(SendMessageW(tri, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(cycle, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  // A plain check box reports the click and leaves the state to its owner.
  CMessageLog::Get().Clear();
  SendMessageW(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Commands(manual), (std::vector<Cmd>{{3, BN_CLICKED}}));
  // Two-state boxes take "indeterminate" as checked; push buttons have no check.
  SendMessageW(manual, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(tri, BM_SETCHECK, BST_INDETERMINATE, 0);
  // The mask keeps the check value and drops the pushed and focus bits that BM_GETSTATE also
  // reports.
  EXPECT_EQ(SendMessageW(tri, BM_GETSTATE, 0, 0) & 3, BST_INDETERMINATE);
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0);
}

// A group starts at a control with WS_GROUP and ends before the next one that has it: r1, r2 and
// r3 form one group, and other starts the next.
TEST_F(ButtonTest, AutoRadioButtonsUncheckTheirGroupOnly) {
  HWND r1 = Make(u"Button", u"1", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 11);
  HWND r2 = Make(u"Button", u"2", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 12);
  HWND r3 = Make(u"Button", u"3", BS_RADIOBUTTON, 10, 50, 80, 20, 13);
  HWND other = Make(u"Button", u"4", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 80, 20, 14);
  // Groups follow the sibling order, which a dialog makes its template order.
  for (HWND h : {r1, r2, r3, other})
    SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Checks are set directly on r1 and r3 so that the click on r2 has both to clear, r3 being a
  // plain radio button. The check on other must survive, as it is in another group.
  SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(r3, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(GetWindowLongW(r1, GWL_STYLE) & WS_TABSTOP);  // the checked radio is the tab stop
  Driver::Click(20, 40);  // r2
  Driver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The tab stop moves with the check, from r1 to r2, so tabbing into the group lands on the
  // checked button.
  EXPECT_FALSE(GetWindowLongW(r1, GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongW(r2, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(CountCode(r2, BN_CLICKED), 1);
  // BM_CLICK on a radio button without the focus: one click, not a second one from the focus.
  CMessageLog::Get().Clear();
  // Takes the focus away so that BM_CLICK has to bring it to r1, the case in which a second click
  // could arise.
  SetFocus(m_parent);
  SendMessageW(r1, BM_CLICK, 0, 0);
  EXPECT_EQ(CountCode(r1, BN_CLICKED), 1);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Focus from the keyboard checks an unchecked radio button (the dialog's arrow keys rely on it).
  CMessageLog::Get().Clear();
  SetFocus(r2);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SetFocus(m_parent);
  // BM_SETDONTCLICK turns off checking by focus for r1. The focus goes to the parent first, so
  // that the SetFocus after it is a real change.
  SendMessageW(r1, BM_SETDONTCLICK, TRUE, 0);
  SetFocus(r1);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Radio buttons report double clicks.
  CMessageLog::Get().Clear();
  Driver::DoubleClick(20, 40);
  Driver::PumpUntilIdle();
  // r2 has no BS_NOTIFY, so radio buttons report double clicks without it, unlike the plain push
  // button above.
  EXPECT_EQ(CountCode(r2, BN_DOUBLECLICKED), 1);
}

TEST_F(ButtonTest, DialogCodesByKind) {
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},  {BS_AUTO3STATE, DLGC_BUTTON},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, DLGC_STATIC},  {BS_OWNERDRAW, DLGC_BUTTON},
  };
  for (auto& c : cases) {
    HWND b = Make(u"Button", u"x", c.style, 0, 0, 50, 20, 1);
    EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(b);
  }
  // BM_SETSTYLE changes the kind.
  HWND b = Make(u"Button", u"x", BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 50, 20, 1);
  // The new style is passed without BS_NOTIFY, yet the bit is still set afterwards: only the
  // button kind is replaced.
  SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & BS_NOTIFY);
}

TEST_F(ButtonTest, FocusNotificationsOnlyWithBsNotify) {
  HWND quiet = Make(u"Button", u"q", BS_PUSHBUTTON, 10, 10, 50, 20, 1);
  HWND loud = Make(u"Button", u"l", BS_PUSHBUTTON | BS_NOTIFY, 10, 40, 50, 20, 2);
  SetFocus(quiet);
  EXPECT_TRUE(SendMessageW(quiet, BM_GETSTATE, 0, 0) & BST_FOCUS);
  // Moving the focus to loud and back gives it one BN_SETFOCUS and one BN_KILLFOCUS. The quiet
  // button gains and loses the focus too, but sends nothing.
  SetFocus(loud);
  SetFocus(quiet);
  EXPECT_TRUE(Commands(quiet).empty());
  EXPECT_EQ(Commands(loud), (std::vector<Cmd>{{2, BN_SETFOCUS}, {2, BN_KILLFOCUS}}));
  EXPECT_FALSE(SendMessageW(loud, BM_GETSTATE, 0, 0) & BST_FOCUS);
}

TEST_F(ButtonTest, GroupBoxIsTransparentToTheMouse) {
  HWND g = Make(u"Button", u"Group", BS_GROUPBOX, 10, 10, 200, 100, 5);
  // HTTRANSPARENT hands the mouse on to the window below, so the click at (60, 60), inside the
  // box, reaches the parent as WM_LBUTTONDOWN.
  EXPECT_EQ(SendMessageW(g, WM_NCHITTEST, 0, MAKELPARAM(50, 50)), HTTRANSPARENT);
  Driver::Click(60, 60);
  Driver::PumpUntilIdle();
  EXPECT_TRUE(Commands(g).empty());
  EXPECT_GT(CMessageLog::Get().Count(m_parent, WM_LBUTTONDOWN), 0);
}

TEST_F(ButtonTest, OwnerDrawButtonsAskTheirParent) {
  std::vector<DRAWITEMSTRUCT> draws;
  // Installed before the button exists, so the first paint is caught as well.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (h != m_parent || m != WM_DRAWITEM) return false;
    // Stores a copy, because the structure behind lParam is only valid while the message is being
    // handled.
    draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
    *r = TRUE;
    return true;
  };
  HWND b = Make(u"Button", u"o", BS_OWNERDRAW, 10, 10, 60, 30, 42);
  Driver::PumpUntilIdle();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].CtlType, (UINT)ODT_BUTTON);
  EXPECT_EQ(draws[0].CtlID, 42u);
  EXPECT_EQ(draws[0].hwndItem, b);
  EXPECT_EQ(draws[0].itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(draws[0].rcItem.right, 60);
  EXPECT_EQ(draws[0].rcItem.bottom, 30);
  draws.clear();
  Driver::MouseDown(20, 20);
  Driver::PumpUntilIdle();
  bool selected = false;
  // Pressing may cause several draws, for example for the focus, so any selected one among them is
  // enough.
  for (auto& d : draws)
    if (d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED)) selected = true;
  EXPECT_TRUE(selected);
  Driver::MouseUp(20, 20);
  Driver::PumpUntilIdle();
  EXPECT_EQ(CountCode(b, BN_CLICKED), 1);
  draws.clear();
  EnableWindow(b, FALSE);
  Driver::PumpUntilIdle();
  ASSERT_FALSE(draws.empty());
  // Looks at the last draw, which shows the state the button ends up in.
  EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
}

TEST_F(ButtonTest, FontAndImageMessages) {
  HWND b = Make(u"Button", u"x", BS_PUSHBUTTON | BS_BITMAP, 0, 0, 50, 20, 1);
  EXPECT_EQ(SendMessageW(b, WM_GETFONT, 0, 0), 0);
  HFONT f = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)), f);
  HBITMAP one = CreateBitmap(8, 8, 1, 32, nullptr), two = CreateBitmap(8, 8, 1, 32, nullptr);
  // BM_SETIMAGE returns the image it replaces: none the first time, then one.
  EXPECT_EQ(SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(one)), 0);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(two))), one);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(b, BM_GETIMAGE, IMAGE_BITMAP, 0)), two);
  // The image is stored as a bitmap, so asking for an icon finds nothing.
  EXPECT_EQ(SendMessageW(b, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  DestroyWindow(b);
  // The button does not take over the bitmaps or the font, so the test deletes them, after the
  // window that uses them is gone.
  DeleteObject(one);
  DeleteObject(two);
  DeleteObject(f);
}

TEST_F(ButtonTest, PixelsOfFaceCheckAndControlColour) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (h != m_parent || m != WM_CTLCOLORSTATIC) return false;
    *r = reinterpret_cast<LRESULT>(red);
    return true;
  };
  HWND push = Make(u"Button", u"", BS_PUSHBUTTON, 10, 10, 60, 24, 1);
  HWND check = Make(u"Button", u"", BS_CHECKBOX, 10, 50, 100, 20, 2);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  Driver::PumpUntilIdle();
  // (30, 12) is the middle of the 60 by 24 face, (0, 0) its light top-left corner and (59, 23) its
  // last pixel, in the dark edge.
  EXPECT_EQ(Driver::Pixel(push, 30, 12), SysArgb(COLOR_BTNFACE));
  EXPECT_EQ(Driver::Pixel(push, 0, 0), SysArgb(COLOR_3DHILIGHT));
  EXPECT_EQ(Driver::Pixel(push, 59, 23), SysArgb(COLOR_3DDKSHADOW));
  // The check box's background is the parent's WM_CTLCOLORSTATIC brush; the box is white with a mark.
  EXPECT_EQ(Driver::Pixel(check, 80, 10), 0xFFFF0000u);
  int marked = 0, white = 0;
  // Scans 13 by 13 pixels, rows 3 to 15 of the 20-pixel-high control, where the box is centred.
  for (int y = 3; y < 16; ++y)
    for (int x = 0; x < 13; ++x) {
      DWORD p = Driver::Pixel(check, x, y);
      if (p == SysArgb(COLOR_WINDOWTEXT)) ++marked;
      if (p == SysArgb(COLOR_WINDOW)) ++white;
    }
  // Loose lower limits out of 169 pixels, so the mark's exact shape may change without breaking
  // the test.
  EXPECT_GT(marked, 10);
  EXPECT_GT(white, 20);
  // Pushed: the face is sunken (dark top-left edge).
  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  Driver::PumpUntilIdle();
  // The corner that was light before now has the dark colour; the pump above lets the button
  // repaint first.
  EXPECT_EQ(Driver::Pixel(push, 0, 0), SysArgb(COLOR_3DDKSHADOW));
  DestroyWindow(check);
  DeleteObject(red);
}

}  // namespace
