// The recorder's base dialog, message box, about box and the webcam and hot-key pages, as a person
// uses them: modal loops answered by timer steps, clicks and keys injected, pixels read back.
#include <fstream>
#include <vector>

#include "CaptureTestSupport.h"
#include "DpiScale.h"
#include "ShellExtras.h"
#include "Utf.h"
#include "capture/AboutDlg.h"
#include "capture/HotkeyDlg.h"
#include "capture/HotkeyOptions.h"
#include "capture/MyMessageBox.h"
#include "capture/Resource.h"
#include "capture/WebCamOptions.h"
#include "capture/WebcamDlg.h"

using namespace Capture;

namespace {

const COLORREF kBackground = kPanelBackground, kBorder = kDialogBorder, kBand = RGB(0x17, 0x20, 0x26);

// Adds a visible 800 x 600 owner window to an application at 96 DPI with its skin loaded. Modal
// dialogs go through RunModal; pages are created modeless and pumped by the test itself.
class Dialogs : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    // A fatal failure here keeps the test body from running without an owner.
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr));
  }
  void TearDown() override {
    // The owner goes while the application and skin still exist; the base class frees those.
    m_owner.DestroyWindow();
    CaptureTest::TearDown();
  }
  // Runs a modal dialog while the steps run; returns its result.
  template <class Dialog>
  INT_PTR RunModal(Dialog& dialog, std::vector<std::function<bool()>> steps) {
    // DoModal blocks this thread, so the steps must be armed before it. The fallback result -7
    // cannot be mistaken for IDOK or IDCANCEL, and FellBack reports a run that needed it.
    CTimerSteps timer(std::move(steps), [&] { dialog.EndDialog(-7); });
    INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(timer.FellBack());
    return result;
  }
  // The result is in screen coordinates, as the injected clicks expect: edges 100 and 130 give
  // 115.
  static POINT Centre(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  CWnd m_owner;
};

}  // namespace

TEST_F(Dialogs, MessageBoxButtonsTitleAndFrame) {
  struct Case {
    int buttons;
    bool cancelShown;
    int okX;
  };
  // Kind 1 shows OK and Cancel; kind 2 shows OK alone, 84 pixels further right (278 - 194).
  for (Case c : std::vector<Case>{{1, true, 194}, {2, false, 278}}) {
    SCOPED_TRACE(c.buttons);
    CMyMessageBox box(&m_owner);
    box.SetSkinImages();
    box.SetText(u"A message long enough to be wrapped inside the text area of the box, more than one line.");
    box.SetButtons(c.buttons, 1);
    INT_PTR result = RunModal(box, {[&] {
                                HWND hwnd = box.m_hWnd;
                                EXPECT_EQ(TextOf(&box), CString(u"Orvane Video Recorder 3"));
                                CRect rc;
                                box.GetClientRect(&rc);
                                EXPECT_EQ(rc.Size(), CSize(366, 154));
                                CWnd* ok = box.GetDlgItem(IDOK);
                                CWnd* cancel = box.GetDlgItem(IDCANCEL);
                                EXPECT_EQ(TextOf(ok), CString(u"OK"));
                                EXPECT_EQ(TextOf(cancel), CString(u"Cancel"));
                                // The hidden Cancel button still exists and has its text, so only
                                // its visibility tells the two kinds apart.
                                EXPECT_EQ(cancel->IsWindowVisible() != FALSE, c.cancelShown);
                                CRect okRect;
                                ok->GetWindowRect(&okRect);
                                // GetWindowRect answers in screen coordinates; the expected places
                                // are relative to the client area.
                                box.ScreenToClient(&okRect);
                                EXPECT_EQ(okRect, CRect(c.okX, 110, c.okX + 67, 132));
                                // Pending painting must be done before pixels are read.
                                CUserTestDriver::PumpUntilIdle();
                                EXPECT_EQ(Pixel(hwnd, 200, 80), kBackground);
                                EXPECT_EQ(Pixel(hwnd, 0, 80), kBorder);
                                // Column 365 is the last of the 366, so the border is checked at
                                // both outer edges.
                                EXPECT_EQ(Pixel(hwnd, 365, 80), kBorder);
                                EXPECT_EQ(Pixel(hwnd, 200, 15), kBand);
                                // The close button: 30 x 26 at the top right.
                                CRect close;
                                box.GetCloseButton().GetWindowRect(&close);
                                box.ScreenToClient(&close);
                                // Works out as 335 to 365, leaving the rightmost column to the
                                // border.
                                EXPECT_EQ(close, CRect(366 - 1 - 30, 2, 366 - 1, 28));
                                // The warning picture is in the icon rectangle.
                                EXPECT_NE(Pixel(hwnd, 42, 79), kBackground);
                                SaveShot(hwnd, c.buttons == 1 ? "messagebox-okcancel" : "messagebox-ok");
                                return true;
                              },
                              [&] {
                                // Return is pressed after the layout checks and must give IDOK for
                                // both kinds of box.
                                CUserTestDriver::KeyPress(VK_RETURN);
                                return true;
                              }});
    EXPECT_EQ(result, IDOK);
  }
  // Escape and the close button answer Cancel.
  for (int way = 0; way < 2; ++way) {
    // A new box for each way, since the first one has already been ended.
    CMyMessageBox box(&m_owner);
    box.SetSkinImages();
    box.SetText(u"Do you want to delete?");
    INT_PTR result = RunModal(box, {[&] {
      if (way == 0) {
        CUserTestDriver::KeyPress(VK_ESCAPE);
      } else {
        POINT p = Centre(box.GetCloseButton().m_hWnd);
        CUserTestDriver::Click(p.x, p.y);
      }
      return true;
    }});
    EXPECT_EQ(result, IDCANCEL) << way;
  }
}

TEST_F(Dialogs, MessageBoxTextsFromTheLanguageFile) {
  // SetUp has already made the application, so this also shows that the texts are found when the
  // file appears after that.
  WriteLanguageFile(
      "[MessageBox]\nIDS_STATIC_MESSAGE_TITLE=Rekorder\nIDS_STATIC_MESSAGE_OK=Gut\nIDS_STATIC_MESSAGE_CANCEL=Nein\n");
  CMyMessageBox box(&m_owner);
  RunModal(box, {[&] {
    EXPECT_EQ(TextOf(&box), CString(u"Rekorder"));
    EXPECT_EQ(TextOf(box.GetDlgItem(IDOK)), CString(u"Gut"));
    EXPECT_EQ(TextOf(box.GetDlgItem(IDCANCEL)), CString(u"Nein"));
    // Ended in code; only the texts matter here, so the result is not looked at.
    box.EndDialog(IDOK);
    return true;
  }});
}

TEST_F(Dialogs, BaseDialogBandDragsAndItsCloseButtonScales) {
  // At 200 % the close button is 60 x 52, 2 from the right and 4 below the top.
  MakeApp(192);
  // MakeApp has replaced the application, and the new one has neither a skin nor the old theme
  // folder.
  LoadSkin();
  CMyMessageBox box(&m_owner);
  box.SetSkinImages();
  RunModal(box, {[&] {
    CRect close, window;
    box.GetCloseButton().GetWindowRect(&close);
    box.GetWindowRect(&window);
    // Twice the 30 x 26 of the 96 DPI layout.
    EXPECT_EQ(close.Size(), CSize(60, 52));
    EXPECT_EQ(window.right - close.right, 2);
    EXPECT_EQ(close.top - window.top, 4);
    // The band (60 high) reports the caption; below it the dialog.
    EXPECT_EQ(box.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(window.left + 100, window.top + 59)), HTCAPTION);
    // WM_NCHITTEST takes screen coordinates, hence the window's corner is added. Rows 59 and 61
    // lie on either side of the band's edge at 60; a caption answer is what lets the system drag
    // the window.
    EXPECT_NE(box.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(window.left + 100, window.top + 61)), HTCAPTION);
    box.EndDialog(IDOK);
    return true;
  }});
  // No close button when it is suppressed before creation.
  CMyMessageBox bare(&m_owner);
  bare.SetShowCloseButton(0);
  RunModal(bare, {[&] {
    // A null handle means the button was not created at all, rather than created and hidden.
    EXPECT_EQ(bare.GetCloseButton().m_hWnd, nullptr);
    bare.EndDialog(IDOK);
    return true;
  }});
}

TEST_F(Dialogs, AboutBoxLayoutPixelsAndLinks) {
  std::vector<std::vector<std::u16string>> launches;
  // Collects the argument list of each launch, so the links can be judged by what they would open,
  // and reports success to the caller.
  ShellSetLaunchHook([&](const std::vector<std::u16string>& argv, const std::u16string&) {
    launches.push_back(argv);
    return TRUE;
  });
  // The licence link is later expected to hand over exactly this path in the temporary program
  // folder.
  std::ofstream(m_appFolder + "/Orvane Montrix 3.0 EULA.rtf") << "{\\rtf1 licence}";
  CAboutDlg about(&m_owner);
  about.SetCloseImage(m_app->GetDialogCloseImage());
  RunModal(about, {[&] {
                     HWND hwnd = about.m_hWnd;
                     EXPECT_EQ(TextOf(&about), CString(u"About Orvane Video Recorder 3"));
                     CRect rc;
                     about.GetClientRect(&rc);
                     EXPECT_EQ(rc.Size(), CSize(491, 332));
                     // Gives a control's place relative to the dialog's client area, so the
                     // expected numbers do not depend on where the dialog stands.
                     auto placeOf = [&](int id) {
                       CRect r;
                       about.GetDlgItem(id)->GetWindowRect(&r);
                       about.ScreenToClient(&r);
                       return r;
                     };
                     EXPECT_EQ(placeOf(IDC_ABOUT_PRODUCT), CRect(26, 130, 176, 145));
                     EXPECT_EQ(placeOf(IDC_ABOUT_VERSION), CRect(81, 149, 137, 164));
                     EXPECT_EQ(placeOf(IDC_ABOUT_OK), CRect(409, 297, 476, 318));
                     // The control exists in the dialog but must stay hidden.
                     EXPECT_FALSE(about.GetDlgItem(IDC_ABOUT_SPARE)->IsWindowVisible());
                     CUserTestDriver::PumpUntilIdle();
                     EXPECT_EQ(Pixel(hwnd, 0, 200), kBorder);
                     EXPECT_EQ(Pixel(hwnd, 300, 190), kBackground);
                     // The two separator lines, 117 and 45 above the bottom.
                     EXPECT_EQ(Pixel(hwnd, 100, 332 - 117 - 1), RGB(0x12, 0x19, 0x1D));
                     // The extra 1 turns a distance into a row: 332 - 45 - 1 = 286, with 331 as
                     // the bottom row.
                     EXPECT_EQ(Pixel(hwnd, 100, 332 - 45 - 1), RGB(0x12, 0x19, 0x1D));
                     SaveShot(hwnd, "about");
                     return true;
                   },
                   [&] {
                     POINT p = Centre(about.GetDlgItem(IDC_ABOUT_CODEC_LINK)->m_hWnd);
                     CUserTestDriver::Click(p.x, p.y);
                     p = Centre(about.GetDlgItem(IDC_ABOUT_LICENSE)->m_hWnd);
                     CUserTestDriver::Click(p.x, p.y);
                     return true;
                   },
                   [&] {
                     // A step of its own, because the dialog's loop still has to handle the clicks
                     // injected by the step before.
                     about.EndDialog(IDOK);
                     return true;
                   }});
  // Asserted rather than expected, since the next lines index both entries.
  ASSERT_EQ(launches.size(), 2u);
  // Only the last argument is compared, so the test does not depend on which program is asked to
  // open it.
  EXPECT_EQ(launches[0].back(), u"https://ffmpeg.org");
  EXPECT_EQ(launches[1].back(), Utf8ToUtf16(m_appFolder + "/Orvane Montrix 3.0 EULA.rtf"));

  // A language file's address that is not a web address is never handed to the shell.
  launches.clear();
  // Refused are another scheme, a bare path and an address with a space in it; the scheme's letter
  // case does not matter.
  EXPECT_FALSE(OpenWebAddress(u"file:///etc/passwd"));
  EXPECT_FALSE(OpenWebAddress(u"/usr/bin/xterm"));
  EXPECT_FALSE(OpenWebAddress(u"https://example.org/a b"));
  EXPECT_TRUE(OpenWebAddress(u"HTTPS://example.org/help"));
  // Exactly one launch: the accepted address got through and the three refused ones left no trace.
  EXPECT_EQ(launches.size(), 1u);
  ShellSetLaunchHook(nullptr);
}

TEST_F(Dialogs, WebcamPagePositionsSizeAndApply) {
  // Both values are out of range on purpose (positions run from 1 to 9, sizes from 10 to 50) and
  // must be stored before the page is created.
  SetDword(u"ScreenCaptureWebCamPosition", 0);
  SetDword(u"ScreenCaptureWebCamSize", 60);
  CWebcamDlg page(&m_owner);
  // Modeless, so control returns at once and no timer steps are needed; the test pumps the
  // messages and destroys the page itself.
  ASSERT_TRUE(page.Create(IDD_WEBCAM_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 400);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  // Kept for the whole test, while each COptionsAccess below is a temporary that ends with its
  // statement, so none is alive while the page handles a click.
  CLockedOptionsRef ref = m_app->GetOptions()->GetWebCamOptions();
  // A size outside 10-50 starts at 10; an unknown position shows 5 and stays stored as it was.
  EXPECT_EQ(page.m_slider.GetPos(), 0);
  // The slider counts from the smallest size: position 0 stands for 10 percent and 25 for 35.
  EXPECT_EQ(page.m_stcSize.GetText(), CString(u"10%"));
  // The array starts at 0, so index 4 is the button of position 5.
  EXPECT_TRUE(page.m_btnPosition[4].GetChecked());
  EXPECT_EQ(page.m_preview.GetPosition(), 5);
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(ref)->GetPosition(), 0);
  // The buttons: 1 2 3 on top, 4 5 6 in the middle row left to right, 7 8 9 below.
  CRect b1, b4, b6, b9;
  page.m_btnPosition[0].GetWindowRect(&b1);
  page.m_btnPosition[3].GetWindowRect(&b4);
  page.m_btnPosition[5].GetWindowRect(&b6);
  page.m_btnPosition[8].GetWindowRect(&b9);
  // Compares edges instead of fixed places: 4 lies under 1, 6 to the right of 4, and 9 under 6 one
  // row of 27 pixels lower.
  EXPECT_EQ(b4.left, b1.left);
  EXPECT_GT(b6.left, b4.left);
  EXPECT_EQ(b9.left, b6.left);
  EXPECT_EQ(b9.top - b6.top, 27);
  // A position click is stored at once.
  POINT p = Centre(page.m_btnPosition[8].m_hWnd);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(ref)->GetPosition(), 9);
  EXPECT_TRUE(page.m_btnPosition[8].GetChecked());
  EXPECT_FALSE(page.m_btnPosition[4].GetChecked());
  // The slider's position message changes the text and the preview, not the option.
  page.m_slider.SetPos(25);
  // The test sends the change message itself after moving the slider in code.
  page.SendMessage(WM_MX_SLIDER_CHANGED, 25, 0);
  EXPECT_EQ(page.m_stcSize.GetText(), CString(u"35%"));
  // Still 10 and not the stored 60: the size has been brought into range, whereas the position
  // above kept its 0.
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(ref)->GetSize(), 10);
  page.Apply();
  // Only Apply carries the slider's value into the option, unlike the position, which a click
  // stores at once.
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(ref)->GetSize(), 35);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(page.m_hWnd, 470, 390), kBackground);
  SaveShot(page.m_hWnd, "webcam-page");
  page.DestroyWindow();
}

TEST_F(Dialogs, HotkeyPageRefusesEqualCombinations) {
  // Start becomes Ctrl+F9 and save plain F9. They differ in Ctrl alone, so one tick is enough to
  // make them collide.
  SetDword(u"ScreenCaptureHotkeyStartCtrl", 1);
  SetString(u"ScreenCaptureHotkeyStartKey", u"F9");
  SetString(u"ScreenCaptureHotkeySaveKey", u"F9");
  CHotkeyDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_HOTKEY_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 340);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(page.m_cmbStartKey.GetCount(), 49);
  // Index 0 is the none item, which is chosen further down.
  EXPECT_EQ(page.m_nStartKeyIndex, 45);  // F9
  EXPECT_EQ(page.m_chkStartCtrl.GetCheck(), BST_CHECKED);

  // Ticking save Ctrl makes both Ctrl+F9: the save message comes and the box is unticked again.
  CString message;
  // Must be armed before the click: the message box runs its own loop while the click is handled,
  // so pumping returns only once the box is answered. The returned object has to stay alive until
  // then.
  auto answer = AnswerMessageBox(&message);
  POINT p = Centre(page.m_chkSaveCtrl.m_hWnd);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(message, CString(u"Save hotkey is in conflict with Start/Resume/Pause hotkey."));
  EXPECT_EQ(page.m_chkSaveCtrl.GetCheck(), BST_UNCHECKED);
  // The page's own variable must fall back together with the check box, or the two would disagree.
  EXPECT_EQ(page.m_bSaveCtrl, 0);

  // The none item and Enter on a focused box; Apply stores the key texts.
  page.m_cmbSaveKey.SetCurSel(0);
  // Selecting an item in code sends no notification, so the one a person's choice would cause is
  // sent by hand.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HOTKEY_SAVE_KEY, CBN_SELCHANGE), (LPARAM)page.m_cmbSaveKey.m_hWnd);
  // Enter as the options dialog's loop hands it over: it ticks the focused box, and elsewhere it
  // only goes unanswered.
  page.m_chkSaveAlt.SetFocus();
  // Built by hand and passed straight to the page, because no dialog loop runs in this test.
  MSG enter{page.m_chkSaveAlt.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}, 0};
  // TRUE says the page has consumed the key, so it goes no further.
  EXPECT_TRUE(page.PreTranslateMessage(&enter));
  EXPECT_EQ(page.m_chkSaveAlt.GetCheck(), BST_CHECKED);
  page.m_cmbStartKey.SetFocus();
  enter.hwnd = page.m_cmbStartKey.m_hWnd;
  EXPECT_TRUE(page.PreTranslateMessage(&enter));
  // Still ticked: with the focus on the list, Enter must not toggle the box a second time.
  EXPECT_EQ(page.m_chkSaveAlt.GetCheck(), BST_CHECKED);
  page.Apply();
  CLockedOptionsRef ref = m_app->GetOptions()->GetHotkeyOptions();
  // The option holds the item's text and not its index, so item 0 is stored as "None".
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(ref)->GetSaveKey(), CString(u"None"));
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(ref)->GetSaveAlt(), 1);
  // The start key was never touched and must come through Apply unchanged.
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(ref)->GetStartKey(), CString(u"F9"));
  page.DestroyWindow();
}
