// CLoadProgressDlg on template 32774, run modally while a reader thread sends its progress into
// the modal loop and closes it: keys and a close asked on the UI thread do not end it early, the
// bar clamps, the texts and the frame are shown.
#include "LoadProgressDlg.h"

#include <atomic>
#include <thread>

#include "DialogTestUtil.h"
#include "SkinTables.h"
#include "support/TestFlag.h"

namespace {

class LoadProgressDlgTest : public DialogTest {};

TEST_F(LoadProgressDlgTest, ReaderThreadDrivesTheDialogAndAloneEndsIt) {
  UseLanguageFile("[LoadProgressDlg]\nIDS_LOAD_PROGRESS_TITLE=Chargement du projet\n");
  CLoadProgressDlg dlg(&m_owner);
  std::atomic<HWND> hDialog{nullptr};
  std::atomic<bool> first{false}, second{false}, closeSent{false};
  CTestFlag shown, keysTried, checked;  // what the reader waits for
  std::atomic<bool> abandoned{false};
  const CString longText =
      u"Loading /home/user/Videos/a/very/long/folder/name/that/does/not/fit/into/the/dialog/clip.mp4";

  std::thread reader([&] {
    shown.Wait();
    dlg.SetProgress(u"Reading media", 30);
    first = true;
    keysTried.Wait();
    if (!abandoned) {
      dlg.SetProgress(longText, 150);
      second = true;
      checked.Wait();
    }
    closeSent = true;
    ::SendMessageW(hDialog, WM_CLOSE, 0, 0);
  });

  CDialogSteps steps(
      {[&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
       [&] {
         hDialog = dlg.m_hWnd;
         shown.Set();
         CString title;
         dlg.GetWindowText(title);
         EXPECT_EQ(title, CString(u"Chargement du projet"));
         EXPECT_EQ(dlg.GetStatusControl().GetText(), CString(u"Loading..."));
         EXPECT_EQ(dlg.GetProgressControl().GetPos(), 0);
         EXPECT_EQ(dlg.GetCloseButton().m_hWnd, nullptr);
         return true;
       },
       [&] { return first.load(); },
       [&] {
         EXPECT_EQ(dlg.GetStatusControl().GetText(), CString(u"Reading media"));
         EXPECT_EQ(dlg.GetProgressControl().GetPos(), 30);
         // None of these may end the dialog while the reader runs.
         CUserTestDriver::KeyPress(VK_ESCAPE);
         CUserTestDriver::KeyPress(VK_RETURN);
         dlg.SendMessage(WM_CLOSE);
         dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
         return true;
       },
       [&] {
         EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
         EXPECT_TRUE(dlg.ContinueModal());
         keysTried.Set();
         return true;
       },
       [&] { return second.load(); },
       [&] {
         EXPECT_EQ(dlg.GetStatusControl().GetText(), longText);
         EXPECT_EQ(dlg.GetProgressControl().GetPos(), 100);  // clamped by the bar
         EXPECT_TRUE(dlg.GetStatusControl().m_bPathEllipsis);
         checked.Set();
         return true;
       }},
      [&] {
        abandoned = true;  // lets the reader leave wherever it waits
        shown.Set();
        keysTried.Set();
        checked.Set();
        if (dlg.m_hWnd != nullptr) dlg.EndDialog(99);
      });
  INT_PTR result = dlg.DoModal();
  bool closedByReader = closeSent;
  abandoned = !closedByReader;
  shown.Set();  // release the reader whatever happened
  keysTried.Set();
  checked.Set();
  reader.join();
  EXPECT_FALSE(steps.FellBack());
  EXPECT_TRUE(closedByReader);  // DoModal returned only after the reader's WM_CLOSE
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // Progress after the window has gone does nothing.
  dlg.SetProgress(u"late", 50);
}

TEST_F(LoadProgressDlgTest, FramePaintedWithoutCloseButton) {
  CLoadProgressDlg dlg(&m_owner);
  std::atomic<HWND> hDialog{nullptr};
  CTestFlag painted;
  std::thread reader([&] {
    painted.Wait();
    if (hDialog != nullptr) ::SendMessageW(hDialog, WM_CLOSE, 0, 0);
  });
  CDialogSteps steps({[&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); },
                      [&] {
                       HWND h = dlg.m_hWnd;
                       CRect client;
                       dlg.GetClientRect(&client);
                       EXPECT_EQ(PixelAt(h, 0, 0), GetSkinColor90());
                       EXPECT_EQ(PixelAt(h, client.right - 3, 5), GetSkinColor91());  // no close button there
                       EXPECT_EQ(PixelAt(h, 3, client.bottom - 3), GetSkinColorDialogBk());
                       CRect bar;
                       dlg.GetProgressControl().GetWindowRect(&bar);
                       dlg.ScreenToClient(&bar);
                       EXPECT_GE(bar.top, CCustomBaseDlg::GetTitleBandHeight());
                       EXPECT_LE(bar.bottom, client.bottom);
                       EXPECT_EQ(dlg.GetProgressControl().GetBarColor(), RGB(35, 113, 193));
                       hDialog = h;
                       painted.Set();
                       return true;
                     }},
                     [&] {
                       if (dlg.m_hWnd != nullptr) dlg.EndDialog(99);
                     });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  painted.Set();
  reader.join();
}

TEST_F(LoadProgressDlgTest, ReaderDoneBeforeTheWindowExistsEndsItAtOnce) {
  CLoadProgressDlg dlg(&m_owner);
  std::thread reader([&] {
    dlg.SetProgress(u"too early", 10);  // no window yet: dropped
    dlg.Close();
  });
  reader.join();
  CDialogSteps steps({}, [&] {
    if (dlg.m_hWnd != nullptr) dlg.EndDialog(99);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(steps.FellBack());
}

}  // namespace
