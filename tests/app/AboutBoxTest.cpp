// The About box from the Help command: its size, layout and texts, its pixels, and its links
// (the web link reaches the shell, seen through the shell's launch hook).
#include "AppFixture.h"
#include "DpiScale.h"
#include "HelpAboutDlg.h"
#include "ShellExtras.h"
#include "SkinTables.h"
#include "support/TestPixels.h"

// Gives the About box its own suite name; start, stop and private folders come from AppFixture.
class AboutBox : public AppFixture {};

TEST_F(AboutBox, LayoutTextsPixelsAndTheWebLink) {
  ASSERT_TRUE(Start());
  std::vector<std::u16string> started;
  // The hook records the arguments in a local vector held by reference, so it has to be taken off
  // before the test returns.
  ShellSetLaunchHook([&](const std::vector<std::u16string>& argv, const std::u16string&) {
    started.insert(started.end(), argv.begin(), argv.end());
    return TRUE;
  });
  // Filled while the box is open and compared after it has closed, so a failed check cannot leave
  // the modal box waiting.
  CRect window, ok, license;
  CString version, title;
  DWORD background = 0, separator = 0;
  {
    CTimerSteps steps({[&] {
                         HWND box = CUserTestDriver::FindDialog();
                         auto* about = box ? dynamic_cast<CHelpAboutDlg*>(CWnd::FromHandlePermanent(box)) : nullptr;
                         if (!about) return false;
                         about->GetWindowRect(&window);
                         about->GetWindowText(title);
                         about->GetOkButton().GetWindowRect(&ok);
                         // Window rectangles come in screen coordinates; the expected layout is
                         // relative to the box's client area.
                         about->ScreenToClient(&ok);
                         about->GetStatic(IDC_ABOUT_LICENSE).GetWindowRect(&license);
                         about->ScreenToClient(&license);
                         version = about->GetStatic(IDC_ABOUT_VERSION).GetText();
                         // Paints at once, children included, so that the pixels read next are not
                         // from a pending repaint.
                         about->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                         background = CUserTestDriver::Pixel(box, 10, 300);
                         separator = CUserTestDriver::Pixel(box, 100, CDpiScale::ScaleYStep(194));
                         CUserTestDriver::SavePng(box, Path("about.png"));
                         CRect link;
                         about->GetStatic(IDC_ABOUT_CODEC_LINK).GetWindowRect(&link);
                         CUserTestDriver::Click(link.left + 5, link.CenterPoint().y);
                         return true;
                       },
                       [&] {
                         HWND box = CUserTestDriver::FindDialog();
                         // No box left means that it has already closed, which is as good as
                         // pressing OK.
                         if (!box) return true;
                         CRect r;
                         CWnd::FromHandle(box)->GetDlgItem(IDC_ABOUT_OK)->GetWindowRect(&r);
                         CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
                         return true;
                       }},
                      [] {
                        // Closes the box if the steps get stuck, as the SendMessage below would
                        // otherwise not return; FellBack then fails the test.
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    // The box is modal, so this returns only after the steps have closed it.
    Frame()->SendMessage(WM_COMMAND, ID_HELP_ABOUT, 0);
    EXPECT_FALSE(steps.FellBack());
  }
  ShellSetLaunchHook(nullptr);
  EXPECT_EQ(title, CString(u"About Orvane Montrix 3"));
  EXPECT_EQ(window.Size(), CSize(491, 428));
  EXPECT_EQ(ok, CRect(409, 383, 476, 404));
  // The licence text and the OK button share a top edge, whatever the button's exact place.
  EXPECT_EQ(license.top, ok.top);
  EXPECT_EQ(version, CString(u"3.0.0.236"));
  EXPECT_EQ(background, Argb(GetSkinColorDialogBk()));
  EXPECT_EQ(separator, Argb(GetSkinColorGroupBoxBk()));
  // Stops here if nothing was launched, since back() on an empty vector is undefined.
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back(), u"https://ffmpeg.org");
}
