// The main frame's own title band: geometry at two scales, the hit-test codes, the title-bar
// buttons driven by injected input (press, move off, release; maximise and restore; double click;
// drag; menus opening and switching; the system menu), the minimum size, and its pixels.
#include <algorithm>

#include "AppFixture.h"
#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "DpiScale.h"
#include "SkinTables.h"
#include "support/TestPixels.h"

namespace {



// WM_INITMENUPOPUP reaching the frame, by the first item of the menu shown.
std::vector<UINT> g_popups;
// A WH_CALLWNDPROC hook sees messages sent on the thread before their window procedure does. For
// WM_INITMENUPOPUP the wParam is the menu about to open, and its first item's ID is enough to tell
// the menus apart.
LRESULT CALLBACK RecordPopups(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // The code is tested first because lParam is to be read as a CWPSTRUCT only for HC_ACTION.
  if (code == HC_ACTION && call->message == WM_INITMENUPOPUP)
    g_popups.push_back(::GetMenuItemID(reinterpret_cast<HMENU>(call->wParam), 0));
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The button manager gives rectangles relative to the window's top left corner, while mouse input
// and hit tests take screen points. The helpers convert between the two. The buttons are addressed
// by ID: 1 Close, 2 Maximize, 3 Restore, 4 Minimize, 5 to 8 File to Help, 11 Edit and 12 Pan.
class TitleBar : public AppFixture {
 protected:
  // The overridden scale is static and would outlive the test, so it goes back to 96 here, however
  // the test ended.
  void TearDown() override {
    AppFixture::TearDown();
    CDpiScale::OverrideDpi(96, 96);
  }
  // A restored window of 1280 x 860 at (100, 50), its band laid out and painted.
  CMontrixFrame* StartRestored() {
    // EXPECT and not ASSERT, because the fatal form returns without a value and so only compiles
    // in a void function.
    EXPECT_TRUE(Start());
    CMontrixFrame* frame = Frame();
    // The frame comes up maximised when no placement is stored. It has to be restored before it
    // gets its size, or it would still count as zoomed.
    frame->ShowWindow(SW_RESTORE);
    frame->SetWindowPos(nullptr, 100, 50, 1280, 860, SWP_NOZORDER);
    Paint();
    return frame;
  }
  void Paint() {
    // The band lies outside the client area, so RDW_FRAME is needed to have it repainted. Call
    // this after a change of size or state and before reading button rectangles or pixels.
    Frame()->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    CUserTestDriver::PumpUntilIdle();
  }
  CRect Window() {
    CRect r;
    Frame()->GetWindowRect(&r);
    return r;
  }
  // The screen point at the middle of a title-bar button.
  CPoint Centre(int id) {
    CRect r = CCaptionButtonManager::GetInstance()->GetButtonRect(id);
    return Window().TopLeft() + r.CenterPoint();
  }
  // A spot of the band's first row that no button covers: just right of the menu bar.
  CPoint FreeBandPoint() {
    // Button 8 is Help, the last in the menu bar. The title starts at least 6 pixels to its right,
    // so a point 3 pixels away touches neither.
    CRect help = CCaptionButtonManager::GetInstance()->GetButtonRect(8);
    return Window().TopLeft() + CPoint(help.right + 3, help.CenterPoint().y);
  }
  LRESULT Hit(CPoint screen) { return Frame()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)); }
  // Takes coordinates from the window's corner, frame included, and captures the window anew on
  // each call, so the result shows its present state. A failed capture or a point outside gives 0,
  // which cannot equal the expected colours written out with 0xFF in the top byte.
  DWORD WindowPixel(int x, int y) {
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    if (!CUserTestDriver::ReadPixels(Frame()->m_hWnd, false, pixels, w, h) || x < 0 || y < 0 || x >= w || y >= h)
      return 0;
    // The rows follow each other without gaps: in a window 1280 wide, point (300, 2) is element 2
    // * 1280 + 300 = 2860.
    return pixels[(size_t)y * w + x];
  }
  bool AnyPressed() {
    // IDs without a button give null and are skipped. Hover counts as well, so false means that no
    // button is left highlighted.
    for (int id = 0; id <= 17; ++id)
      if (CCaptionButton* b = CCaptionButtonManager::GetInstance()->FindButton(id); b && (b->IsPressed() || b->IsHover())) return true;
    return false;
  }
};

TEST_F(TitleBar, BandAndButtonsAtOneHundredPercent) {
  CMontrixFrame* frame = StartRestored();
  CRect window = Window();
  CPoint origin(0, 0);
  frame->ClientToScreen(&origin);
  // The top border of 2 and two rows of 30 make 62. With the bottom border of 2, the client area
  // is 64 lower than the window: 860 - 64 = 796.
  EXPECT_EQ(origin.y - window.top, 62);
  EXPECT_EQ(origin.x - window.left, 2);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(client.Width(), window.Width() - 4);
  EXPECT_EQ(client.Height(), window.Height() - 64);
  // Close, Maximize and Minimize on the first row, Close 2 pixels from the right edge.
  CRect close = CCaptionButtonManager::GetInstance()->GetButtonRect(1), max = CCaptionButtonManager::GetInstance()->GetButtonRect(2), min = CCaptionButtonManager::GetInstance()->GetButtonRect(4);
  ASSERT_FALSE(close.IsRectEmpty());
  EXPECT_EQ(close.top, 2);
  EXPECT_EQ(close.right, window.Width() - 2);
  EXPECT_EQ(max.right, close.left);
  EXPECT_EQ(min.right, max.left);
  // Restore lies on the same spot as Maximize, and just one of the two is visible at a time.
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(3).TopLeft(), max.TopLeft());
  EXPECT_TRUE(CCaptionButtonManager::GetInstance()->FindButton(2)->IsVisible());
  EXPECT_FALSE(CCaptionButtonManager::GetInstance()->FindButton(3)->IsVisible());
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(0).TopLeft(), CPoint(6, 4));
  // File to Help follow the icon a pixel apart, one pixel below the area's top.
  int left = CCaptionButtonManager::GetInstance()->GetButtonRect(0).right + 1;
  // Each button's expected left edge comes from the right edge of the one before, so the text
  // widths need not be known.
  for (int id = 5; id <= 8; ++id) {
    CRect r = CCaptionButtonManager::GetInstance()->GetButtonRect(id);
    EXPECT_EQ(r.left, left) << id;
    EXPECT_EQ(r.top, 3) << id;
    left = r.right + 1;
  }
  // Second row: Record at the left, Properties at the right, the tools centred.
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(9).TopLeft(), CPoint(6, 32));
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(15).right, window.Width() - 2 - 4);
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(14).right, CCaptionButtonManager::GetInstance()->GetButtonRect(15).left - 6);
  CRect scale = CCaptionButtonManager::GetInstance()->GetButtonRect(10), edit = CCaptionButtonManager::GetInstance()->GetButtonRect(11), pan = CCaptionButtonManager::GetInstance()->GetButtonRect(12);
  EXPECT_EQ(edit.left, scale.right + 6);
  EXPECT_EQ(pan.left, edit.right);
  int total = scale.Width() + edit.Width() + pan.Width();
  // For a width of 1280 this is 2 + 1280 / 2 - total / 2 = 642 - total / 2. The total is the sum
  // of the three widths and leaves out the gap of 6 after the first tool.
  EXPECT_EQ(scale.left, 2 + (2 + window.Width() - 2) / 2 - total / 2);  // the area's left, plus its middle
  EXPECT_EQ(scale.top, 2 + 30 + 3);
  EXPECT_EQ(edit.top, 2 + 30 + 2);
  // The title lies between the menu bar and Minimize.
  CRect title = CCaptionButtonManager::GetInstance()->GetTitleRect();
  EXPECT_GE(title.left, CCaptionButtonManager::GetInstance()->GetButtonRect(8).right + 6);
  EXPECT_LE(title.right, min.left - 6);
  EXPECT_TRUE(static_cast<CCaptionCheckImageButton*>(CCaptionButtonManager::GetInstance()->FindButton(11))->IsChecked());
}

TEST_F(TitleBar, BandAndBordersAtOneHundredFiftyPercent) {
  // Set before the start, so that the frame is created and laid out at this scale. The sizes are
  // those of 96 dpi times 1.5: 62 becomes 93, 2 becomes 3 and 64 becomes 96.
  CDpiScale::OverrideDpi(144, 144);
  CMontrixFrame* frame = StartRestored();
  CRect window = Window();
  CPoint origin(0, 0);
  frame->ClientToScreen(&origin);
  EXPECT_EQ(origin.y - window.top, 93);
  EXPECT_EQ(origin.x - window.left, 3);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(client.Height(), window.Height() - 96);
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(1).top, 3);
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetButtonRect(1).right, window.Width() - 3);
  // The lines: outer at row 0, the inner one at row 2 (u - t), background between.
  int x = window.Width() / 2 + 200;
  EXPECT_EQ(WindowPixel(x, 0), Argb(GetSkinColor1()));
  EXPECT_EQ(WindowPixel(x, 1), Argb(GetSkinColorCaptionButtonBk()));
  EXPECT_EQ(WindowPixel(x, 2), Argb(GetSkinColorFrameBorder()));
  EXPECT_EQ(WindowPixel(0, 400), Argb(GetSkinColor1()));
  EXPECT_EQ(WindowPixel(2, 400), Argb(GetSkinColorFrameBorder()));
  EXPECT_EQ(WindowPixel(window.Width() - 3, 400), Argb(GetSkinColorFrameBorder()));
  CUserTestDriver::SavePng(frame->m_hWnd, Path("band150.png"));
}

TEST_F(TitleBar, PixelsOfTheBandAndTheBorder) {
  CMontrixFrame* frame = StartRestored();
  CRect window = Window();
  const int W = window.Width(), H = window.Height();
  // The colours are written out as numbers, so a change in the skin tables shows up here. Checks
  // that call the skin functions would follow such a change.
  struct {
    int x, y;
    DWORD colour;
  } cases[] = {
      {W / 2 + 300, 0, 0xFF1883D7},       // top outer line
      {W / 2 + 300, 1, 0xFF393939},       // top inner line
      {0, H / 2, 0xFF1883D7},             // left outer
      {1, H / 2, 0xFF393939},             // left inner
      {W - 1, H / 2, 0xFF1883D7},         // right outer
      {W - 2, H / 2, 0xFF393939},         // right inner
      {W / 2, H - 1, 0xFF1883D7},         // bottom outer
      {W - 3, H - 2, 0xFF393939},         // the bottom inner line reaches the right inner one
  };
  for (const auto& c : cases) EXPECT_EQ(WindowPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  // Back from screen to window coordinates, which WindowPixel expects.
  CPoint free = FreeBandPoint() - window.TopLeft();
  EXPECT_EQ(WindowPixel(free.x, free.y), 0xFF202B32);
  // The Close button: plain, then the close style's hover colour under the mouse.
  CRect close = CCaptionButtonManager::GetInstance()->GetButtonRect(1);
  // One pixel inside the corner is button background, clear of the symbol in the middle.
  EXPECT_EQ(WindowPixel(close.left + 1, close.top + 1), Argb(GetSkinColorCaptionButtonBk()));
  CUserTestDriver::MouseMove(Centre(1).x, Centre(1).y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(WindowPixel(close.left + 1, close.top + 1), Argb(GetSkinColorCloseHoverBk()));
  // One move checks two things: Close loses its highlight, and Minimize gets a hover colour from a
  // different skin entry than Close.
  CUserTestDriver::MouseMove(Centre(4).x, Centre(4).y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(WindowPixel(close.left + 1, close.top + 1), Argb(GetSkinColorCaptionButtonBk()));
  CRect min = CCaptionButtonManager::GetInstance()->GetButtonRect(4);
  EXPECT_EQ(WindowPixel(min.left + 1, min.top + 1), Argb(GetSkinColor5()));
  // The checked Edit tool is drawn in its checked colour.
  CRect edit = CCaptionButtonManager::GetInstance()->GetButtonRect(11);
  EXPECT_EQ(WindowPixel(edit.left + 2, edit.top + 2), Argb(GetSkinColor14()));
  CUserTestDriver::SavePng(frame->m_hWnd, Path("band100.png"));
}

TEST_F(TitleBar, HitTestCodes) {
  CMontrixFrame* frame = StartRestored();
  CRect window = Window();
  CPoint clientPoint(0, 0);
  frame->ClientToScreen(&clientPoint);
  // The right and bottom edges of a rectangle are exclusive, so the last point inside the window
  // is (right - 1, bottom - 1). The point 5 pixels left of the window belongs to no part of it.
  struct {
    CPoint at;
    LRESULT code;
  } cases[] = {
      {Centre(1), HTCLOSE},
      {Centre(2), HTMAXBUTTON},
      {Centre(4), HTMINBUTTON},
      {Centre(5), HTCAPTION},          // a menu button: the default answer
      {FreeBandPoint(), HTCAPTION},
      {clientPoint + CPoint(10, 10), HTCLIENT},
      {CPoint(window.left, window.top + 400), HTLEFT},
      {CPoint(window.right - 1, window.bottom - 1), HTBOTTOMRIGHT},
      {CPoint(window.left - 5, window.top + 5), HTNOWHERE},
  };
  for (const auto& c : cases) EXPECT_EQ(Hit(c.at), c.code) << c.at.x << "," << c.at.y;
  // Maximised, the restore button takes the maximise button's place and code.
  frame->ShowWindow(SW_MAXIMIZE);
  // The button places change with the window's size, so the band is laid out again before
  // Centre(3) is asked for.
  Paint();
  EXPECT_FALSE(CCaptionButtonManager::GetInstance()->FindButton(2)->IsVisible());
  EXPECT_TRUE(CCaptionButtonManager::GetInstance()->FindButton(3)->IsVisible());
  EXPECT_EQ(Hit(Centre(3)), HTMAXBUTTON);
}

TEST_F(TitleBar, PressMoveOffAndReleaseRunsNothing) {
  CMontrixFrame* frame = StartRestored();
  CPoint min = Centre(4);
  CUserTestDriver::MouseMove(min.x, min.y);
  CUserTestDriver::MouseDown(min.x, min.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(CCaptionButtonManager::GetInstance()->FindButton(4)->IsPressed());
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetHotId(), 4);
  // The pressed colour is an entry of its own, apart from the hover colour GetSkinColor5 that the
  // pixel test finds on this button.
  EXPECT_EQ(Argb(GetSkinColor6()), WindowPixel(CCaptionButtonManager::GetInstance()->GetButtonRect(4).left + 1, CCaptionButtonManager::GetInstance()->GetButtonRect(4).top + 1));
  CPoint client(300, 300);
  frame->ClientToScreen(&client);
  // The button is released over the client area, well away from the band. The press must be
  // dropped completely: no command, no highlight, no hot button and no mouse capture, which would
  // otherwise keep taking the input that follows.
  CUserTestDriver::MouseMove(client.x, client.y);
  CUserTestDriver::MouseUp(client.x, client.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_FALSE(AnyPressed());
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetHotId(), -1);
  EXPECT_EQ(::GetCapture(), nullptr);
  // Released over another button: nothing either.
  CUserTestDriver::PumpFor(1000);  // no double click
  CUserTestDriver::MouseMove(min.x, min.y);
  CUserTestDriver::MouseDown(min.x, min.y);
  CPoint max = Centre(2);
  CUserTestDriver::MouseMove(max.x, max.y);
  // Neither button's command may run: a command needs the press and the release on the same
  // button.
  CUserTestDriver::MouseUp(max.x, max.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_FALSE(frame->IsZoomed());
}

TEST_F(TitleBar, MaximiseRestoreAndDoubleClicks) {
  CMontrixFrame* frame = StartRestored();
  CPoint max = Centre(2);
  CUserTestDriver::MouseMove(max.x, max.y);
  CUserTestDriver::Click(max.x, max.y);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(frame->IsZoomed());
  Paint();
  // The client area reaches the work area's edges; the frame lines lie off the monitor.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(frame->m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
  CRect client;
  frame->GetClientRect(&client);
  frame->ClientToScreen(&client);
  // Restored, the client area starts 2 pixels inside the window. Maximised, it meets the work area
  // itself on the left, right and bottom, so no border strip is visible there, and the band keeps
  // its 62 pixels at the top.
  EXPECT_EQ(client.left, info.rcWork.left);
  EXPECT_EQ(client.right, info.rcWork.right);
  EXPECT_EQ(client.bottom, info.rcWork.bottom);
  EXPECT_EQ(client.top, info.rcWork.top + 62);
  EXPECT_TRUE(CCaptionButtonManager::GetInstance()->FindButton(3)->IsVisible());
  CPoint restore = Centre(3);
  CUserTestDriver::MouseMove(restore.x, restore.y);
  CUserTestDriver::Click(restore.x, restore.y);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_FALSE(frame->IsZoomed());
  Paint();
  // A double click on the band toggles; on a button it does not.
  CPoint band = FreeBandPoint();
  CUserTestDriver::DoubleClick(band.x, band.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(frame->IsZoomed());
  Paint();
  // The window has moved and changed size, so the old screen point no longer fits the band.
  band = FreeBandPoint();
  CUserTestDriver::DoubleClick(band.x, band.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(frame->IsZoomed());
  Paint();
  CPoint pan = Centre(12);
  // The window must keep its state, as the double click belongs to the button. Pan is still
  // checked afterwards, so the second click does not switch it off again.
  CUserTestDriver::DoubleClick(pan.x, pan.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(frame->IsZoomed());
  // The click on the Pan tool checked it and unchecked Edit.
  EXPECT_TRUE(static_cast<CCaptionCheckImageButton*>(CCaptionButtonManager::GetInstance()->FindButton(12))->IsChecked());
  EXPECT_FALSE(static_cast<CCaptionCheckImageButton*>(CCaptionButtonManager::GetInstance()->FindButton(11))->IsChecked());
}

TEST_F(TitleBar, DragMovesAndTheEdgeSizesNoSmallerThanTheMinimum) {
  CMontrixFrame* frame = StartRestored();
  CPoint band = FreeBandPoint();
  CUserTestDriver::MouseMove(band.x, band.y);
  CUserTestDriver::MouseDown(band.x, band.y);
  CUserTestDriver::MouseMove(band.x + 40, band.y + 30);
  CUserTestDriver::MouseUp(band.x + 40, band.y + 30);
  CUserTestDriver::PumpUntilIdle();
  // The window started at (100, 50) and was dragged by (40, 30). The size must stay as it was.
  EXPECT_EQ(Window().TopLeft(), CPoint(140, 80));
  EXPECT_EQ(Window().Size(), CSize(1280, 860));
  MINMAXINFO mm{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  EXPECT_EQ(mm.ptMinTrackSize.x, 1024);
  EXPECT_EQ(mm.ptMinTrackSize.y, 768);
  // Read again after the drag: the window now spans (140, 80) to (1420, 940), so the corner to
  // grab is (1419, 939).
  CRect w = Window();
  CPoint corner(w.right - 1, w.bottom - 1);
  CUserTestDriver::MouseMove(corner.x, corner.y);
  CUserTestDriver::MouseDown(corner.x, corner.y);
  // Pulling by 600 both ways would leave 680 x 260. Both are below the minimum, so the window has
  // to stop at 1024 x 768.
  CUserTestDriver::MouseMove(corner.x - 600, corner.y - 600);
  CUserTestDriver::MouseUp(corner.x - 600, corner.y - 600);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Window().Size(), CSize(1024, 768));
}

TEST_F(TitleBar, MenuButtonsOpenTheirPopupsAndSwitchOnTheMove) {
  CMontrixFrame* frame = StartRestored();
  g_popups.clear();
  // Limited to this thread, with no module, as the procedure is in the same process. It has to be
  // in place before the click, or the first popup would go unrecorded.
  HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordPopups, nullptr, ::GetCurrentThreadId());
  CPoint file = Centre(5), edit = Centre(6);
  DWORD fileBackground = 0;
  bool fileOpen = false;
  {
    // An open menu runs its own message loop, so the code after the click waits until the menu
    // closes. The steps are therefore set up first and do their work from inside that loop.
    // EndMenu is the way out should they get stuck.
    CTimerSteps steps(
        {[&] {
           // #32768 is the system's window class for popup menus. Until such a window exists the
           // step has nothing to look at and returns false.
           if (!::FindWindowW(u"#32768", nullptr)) return false;
           fileOpen = CCaptionButtonManager::GetInstance()->GetOpenMenuButton() == CCaptionButtonManager::GetInstance()->FindButton(5);
           CRect r = CCaptionButtonManager::GetInstance()->GetButtonRect(5);
           // The colour can only be read while the menu is open, so it is kept here and compared
           // after the menu has closed.
           fileBackground = WindowPixel(r.left + 3, r.top + 3);
           CUserTestDriver::MouseMove(edit.x, edit.y);
           return true;
         },
         [&] {
           // Waits for the second popup to be recorded, so that Escape closes the Edit menu and
           // not the File menu before the switch.
           if (g_popups.size() < 2 || !::FindWindowW(u"#32768", nullptr)) return false;
           CUserTestDriver::KeyPress(VK_ESCAPE);
           return true;
         }},
        [] { ::EndMenu(); });
    CUserTestDriver::MouseMove(file.x, file.y);
    CUserTestDriver::Click(file.x, file.y);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(steps.FellBack());
  }
  ::UnhookWindowsHookEx(hook);
  EXPECT_TRUE(fileOpen);
  EXPECT_EQ(fileBackground, Argb(GetSkinColor10()));
  ASSERT_EQ(g_popups.size(), 2u);
  EXPECT_EQ(g_popups[0], (UINT)ID_FILE_NEW_PROJECT);
  EXPECT_EQ(g_popups[1], 162u);  // Undo, the Edit menu's first item
  // Escape ends the tracking but leaves Edit marked as the open button. The press below depends on
  // that mark.
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetOpenMenuButton(), CCaptionButtonManager::GetInstance()->FindButton(6));
  EXPECT_FALSE(CCaptionButtonManager::GetInstance()->IsMenuTracking());
  // A press on the open menu's button only clears the open mark.
  g_popups.clear();
  hook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordPopups, nullptr, ::GetCurrentThreadId());
  // Since the list was emptied and the hook set again, an empty list afterwards shows that this
  // press opened no popup.
  CCaptionButtonManager::GetInstance()->PressButton(6);
  CUserTestDriver::PumpUntilIdle();
  ::UnhookWindowsHookEx(hook);
  EXPECT_TRUE(g_popups.empty());
  EXPECT_EQ(CCaptionButtonManager::GetInstance()->GetOpenMenuButton(), nullptr);
  (void)frame;
}

TEST_F(TitleBar, SystemMenuOfTheMaximisedWindow) {
  CMontrixFrame* frame = StartRestored();
  frame->ShowWindow(SW_MAXIMIZE);
  Paint();
  UINT restore = 0, maximize = 0, move = 0, size = 0;
  bool shown = false;
  {
    CTimerSteps steps({[&] {
                         if (!::FindWindowW(u"#32768", nullptr)) return false;
                         shown = true;
                         CMenu* menu = frame->GetSystemMenu(FALSE);
                         // The states are read while the menu is up and checked after it has
                         // closed. For a maximised window Restore is available, while Maximize,
                         // Move and Size are grayed.
                         restore = menu->GetMenuState(SC_RESTORE, MF_BYCOMMAND);
                         maximize = menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND);
                         move = menu->GetMenuState(SC_MOVE, MF_BYCOMMAND);
                         size = menu->GetMenuState(SC_SIZE, MF_BYCOMMAND);
                         CUserTestDriver::KeyPress(VK_ESCAPE);
                         return true;
                       }},
                      [] { ::EndMenu(); });
    CPoint band = FreeBandPoint();
    CUserTestDriver::MouseMove(band.x, band.y);
    CUserTestDriver::Click(band.x, band.y, 1);
    CUserTestDriver::PumpUntilIdle();
  }
  // Fatal, because without a menu the states would still be 0 and the check on Restore would pass
  // without having tested anything.
  ASSERT_TRUE(shown);
  EXPECT_EQ(restore & MF_GRAYED, 0u);
  EXPECT_NE(maximize & MF_GRAYED, 0u);
  EXPECT_NE(move & MF_GRAYED, 0u);
  EXPECT_NE(size & MF_GRAYED, 0u);
  // Escape left the menu without choosing an item, so the window is still maximised.
  EXPECT_TRUE(frame->IsZoomed());
}
