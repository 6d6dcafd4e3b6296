// The Options dialog: its tree and pages, the layout, OK with free and with taken hot keys (the
// groups then stay as they were when the dialog is left with Cancel), and the conflict texts.
#include <filesystem>
#include <functional>
#include <vector>

#include "CaptureTestSupport.h"
#include "Utf.h"
#include "XTPTaskPanelGroup.h"
#include "capture/GeneralOptions.h"
#include "capture/GeneralSettingDlg.h"
#include "capture/HotkeyOptions.h"
#include "capture/OptionDlg.h"
#include "capture/Resource.h"
#include "capture/AnnotationOptions.h"
#include "capture/WatermarkDlg.h"
#include "capture/WebCamOptions.h"

using namespace Capture;

namespace {

// Drives the Options dialog and its pages as a user would and then reads the option groups of the
// application to see what was stored. Tests of the whole dialog go through RunModal, whose steps
// run while DoModal holds the calling code; tests of one page create it directly on m_owner.
// Values set in the registry reach the groups through a new MakeApp, followed by LoadSkin, so that
// pair comes after SetDword or SetString and before the dialog or page is built. GeneralPage adds
// two stored folders and a way to answer message boxes.
class OptionDialog : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    m_app->LoadHotkeys();
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                 nullptr));
  }
  void TearDown() override {
    m_owner.DestroyWindow();
    CaptureTest::TearDown();
  }
  INT_PTR RunModal(COptionDlg& dialog, std::vector<std::function<bool()>> steps) {
    // The timer has to exist before DoModal, which does not return until the dialog ends. If the
    // steps get stuck, the dialog is ended with -7, which is neither IDOK nor IDCANCEL and so
    // cannot pass for a button.
    CTimerSteps timer(std::move(steps), [&] { dialog.EndDialog(-7); });
    INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(timer.FellBack());
    return result;
  }
  static void ClickCentre(CWnd& wnd) {
    CRect rc;
    // GetWindowRect gives screen coordinates, and the click is made in those too, so nothing is
    // converted.
    wnd.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
  }
  CWnd m_owner;
};

}  // namespace

TEST_F(OptionDialog, TreePagesAndLayout) {
  COptionDlg dialog(&m_owner);
  dialog.SetCloseImage(m_app->GetDialogCloseImage());
  // The steps run with the dialog open, so its child windows exist and can be measured. The last
  // act has to close the dialog, here by Cancel, or DoModal would not return.
  INT_PTR result = RunModal(dialog, {[&] {
    EXPECT_EQ(TextOf(&dialog), CString(u"Options"));
    EXPECT_EQ(TextOf(&dialog.m_btnOK), CString(u"OK"));
    EXPECT_EQ(TextOf(&dialog.m_btnCancel), CString(u"Cancel"));
    EXPECT_FALSE(dialog.m_btnReset.IsWindowVisible());
    // The third button keeps 1178; the tree has an id of its own.
    EXPECT_EQ(dialog.GetDlgItem(IDC_OPTIONS_RESET)->m_hWnd, dialog.m_btnReset.m_hWnd);
    EXPECT_NE(dialog.m_wndTree.GetDlgCtrlID(), IDC_OPTIONS_RESET);
    CRect window, client;
    dialog.GetWindowRect(&window);
    dialog.GetClientRect(&client);
    EXPECT_EQ(window.Size(), CSize(546, 483));
    // Buttons 20 above the bottom, 75 x 23; the tree 160 wide; pages beside it.
    auto placeOf = [&](CWnd& w) {
      CRect r;
      w.GetWindowRect(&r);
      dialog.ScreenToClient(&r);
      return r;
    };
    // 43 is the gap of 20 below the buttons plus their height of 23.
    const int top = client.bottom - 43;
    // 92 - 17 gives the width of 75. OK ends at 104 from the right edge, which leaves 12 between
    // the two buttons.
    EXPECT_EQ(placeOf(dialog.m_btnCancel), CRect(client.right - 92, top, client.right - 17, top + 23));
    EXPECT_EQ(placeOf(dialog.m_btnOK), CRect(client.right - 179, top, client.right - 104, top + 23));
    EXPECT_EQ(placeOf(dialog.m_wndTree), CRect(17, 50, 177, top - 20));
    // The page starts 7 to the right of the tree, which ends at 177, and keeps the same 7 to the
    // right edge.
    EXPECT_EQ(placeOf(dialog.m_pageHotkey), CRect(184, 41, client.right - 7, top - 4));
    // The tree: five groups, seven items, the first marked; texts as the defaults.
    CTreeViewerExplorer& tree = dialog.m_wndTree.GetExplorer();
    EXPECT_EQ(tree.GetGroupCount(), 5);
    EXPECT_EQ(tree.GetAt(1)->GetCaption(), CString(u"Annotation"));
    EXPECT_EQ(tree.GetAt(1)->GetAt(2)->GetCaption(), CString(u"Watermark"));
    EXPECT_EQ(tree.GetAt(4)->GetAt(0)->GetCaption(), CString(u"Webcam Settings"));
    EXPECT_TRUE(tree.GetAt(0)->GetAt(0)->IsItemSelected());
    // Items show their pages; the page shown already changes nothing.
    dialog.m_wndTree.SendMessage(XTPWM_TASKPANEL_NOTIFY, XTP_TPN_CLICK, (LPARAM)tree.GetAt(4)->GetAt(0));
    EXPECT_EQ(dialog.GetVisiblePage(), COptionDlg::PageWebcam);
    dialog.ShowPage(COptionDlg::PageWebcam);
    EXPECT_EQ(dialog.GetVisiblePage(), COptionDlg::PageWebcam);
    dialog.m_wndTree.SendMessage(XTPWM_TASKPANEL_NOTIFY, XTP_TPN_CLICK, (LPARAM)tree.GetAt(3)->GetAt(0));
    EXPECT_EQ(dialog.GetVisiblePage(), COptionDlg::PageHotkey);
    EXPECT_FALSE(dialog.m_pageWebcam.IsWindowVisible());
    // 9 is no page number: the call must leave the page in front as it is.
    dialog.ShowPage(9);
    EXPECT_EQ(dialog.GetVisiblePage(), COptionDlg::PageHotkey);
    CUserTestDriver::PumpUntilIdle();
    SaveShot(dialog.m_hWnd, "options-hotkey");
    EXPECT_EQ(Pixel(dialog.m_hWnd, 300, 10), RGB(0x17, 0x20, 0x26));  // the title band
    ClickCentre(dialog.m_btnCancel);
    return true;
  }});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(OptionDialog, OkWithFreeHotkeysAppliesThePages) {
  COptionDlg dialog(&m_owner);
  INT_PTR result = RunModal(dialog, {[&] {
    // A new save hot key, Alt+F10, and a webcam position chosen on their pages.
    dialog.m_pageHotkey.m_chkSaveAlt.SetCheck(BST_CHECKED);
    // SetCheck alone sends no BN_CLICKED, so the notice is sent by hand, as a real click on the
    // box would.
    dialog.m_pageHotkey.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HOTKEY_SAVE_ALT, BN_CLICKED),
                                    (LPARAM)dialog.m_pageHotkey.m_chkSaveAlt.m_hWnd);
    ClickCentre(dialog.m_btnOK);
    return true;
  }});
  EXPECT_EQ(result, IDOK);
  CLockedOptionsRef ref = m_app->GetOptions()->GetHotkeyOptions();
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(ref)->GetSaveAlt(), 1);
  // The application's hot keys were read again.
  int vk = 0, hasKey = 0, modifiers = 0;
  // Index 1 is the save hot key and 0 the start hot key, the same numbers BuildConflictText takes.
  // F10 was not set by this test; it is the key the save hot key has by default.
  m_app->GetHotkey(1, &vk, &hasKey, &modifiers);
  EXPECT_EQ(vk, VK_F10);
  EXPECT_NE(modifiers, 0);
}

TEST_F(OptionDialog, ATakenHotkeyIsNamedAndCancelKeepsTheStoredValues) {
  // With the default key F10 these two make the save hot key Ctrl+Shift+F10, the combination the
  // owner window takes below. The webcam size of 20 is there to be found unchanged at the end.
  SetDword(u"ScreenCaptureHotkeySaveCtrl", 1);
  SetDword(u"ScreenCaptureHotkeySaveShift", 1);
  SetDword(u"ScreenCaptureWebCamSize", 20);
  MakeApp();  // the groups as the registry now holds them
  LoadSkin();
  // Another window holds Ctrl+Shift+F10.
  ASSERT_TRUE(RegisterHotKey(m_owner.m_hWnd, 77, MOD_CONTROL | MOD_SHIFT, VK_F10));
  COptionDlg dialog(&m_owner);
  CString message;
  INT_PTR result = RunModal(dialog, {[&] {
                                       // This change and the next one are made on two different
                                       // pages. Both must be lost, since OK is refused and the
                                       // dialog is then cancelled.
                                       dialog.m_pageWebcam.m_slider.SetPos(30);
                                       dialog.m_pageHotkey.m_cmbStartKey.SetCurSel(44);  // F8
                                       // Choosing an entry with SetCurSel sends no CBN_SELCHANGE,
                                       // so the page is told of it here.
                                       dialog.m_pageHotkey.SendMessage(
                                           WM_COMMAND, MAKEWPARAM(IDC_HOTKEY_START_KEY, CBN_SELCHANGE),
                                           (LPARAM)dialog.m_pageHotkey.m_cmbStartKey.m_hWnd);
                                       ClickCentre(dialog.m_btnOK);
                                       return true;
                                     },
                                     [&] {
                                       HWND box = FindMessageBox();
                                       // The box comes up some time after the click on OK. False
                                       // means not yet, so the step is to be tried again.
                                       if (!box) return false;
                                       message = TextOf(CWnd::FromHandle(box)->GetDlgItem(IDC_MSG_TEXT));
                                       CUserTestDriver::PressDialogButton(box, IDOK);
                                       return true;
                                     },
                                     [&] {
                                       // Cancel is clicked only once the box is gone, since the
                                       // dialog cannot take the click while the box is up in front
                                       // of it.
                                       if (FindMessageBox()) return false;
                                       ClickCentre(dialog.m_btnCancel);
                                       return true;
                                     }});
  EXPECT_EQ(result, IDCANCEL);
  // Only the save hot key is named. The start hot key, just moved to F8, is free and gets no line.
  EXPECT_EQ(message, CString(u"Save hotkey (Ctrl +Shift +F10)\n"
                             u"The hotkeys are registered to another program, please change the default hotkeys."));
  CLockedOptionsRef hotkeys = m_app->GetOptions()->GetHotkeyOptions();
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(hotkeys)->GetStartKey(), CString(u"F9"));
  CLockedOptionsRef webcam = m_app->GetOptions()->GetWebCamOptions();
  // The slider stood at 30 when Cancel was clicked; the group still has the 20 from the registry.
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(webcam)->GetSize(), 20);
  // Gives the combination back while the window that holds it still exists; TearDown destroys it
  // next.
  UnregisterHotKey(m_owner.m_hWnd, 77);
}

// The modifiers come in the order Ctrl, Shift, Alt, each followed by " +", and then the key. With
// the key "None" nothing follows, so Ctrl alone reads "(Ctrl +)"; with no modifier only the key is
// left, as in "(F12)".
TEST_F(OptionDialog, ConflictTextsByKeyForm) {
  struct Case {
    int which;
    DWORD ctrl, shift, alt;
    const char16_t* key;
    const char16_t* first;
  };
  for (Case c : std::vector<Case>{{0, 1, 0, 0, u"None", u"Start/Resume/Pause hotkey (Ctrl +)"},
                                  {1, 1, 1, 0, u"F10", u"Save hotkey (Ctrl +Shift +F10)"},
                                  {0, 0, 1, 1, u"A", u"Start/Resume/Pause hotkey (Shift +Alt +A)"},
                                  {1, 0, 0, 0, u"F12", u"Save hotkey (F12)"}}) {
    SCOPED_TRACE(CStringA(CW2A(c.first, CP_UTF8)).GetString());
    CLockedOptionsRef ref = m_app->GetOptions()->GetHotkeyOptions();
    {
      // The access to the group ends with this block, before the text is built. BuildConflictText
      // is given only the index and takes the keys from the stored group.
      COptionsAccess<CHotkeyOptions> h(ref);
      if (c.which == 0) {
        h->SetStartCtrl(c.ctrl), h->SetStartShift(c.shift), h->SetStartAlt(c.alt), h->SetStartKey(c.key);
      } else {
        h->SetSaveCtrl(c.ctrl), h->SetSaveShift(c.shift), h->SetSaveAlt(c.alt), h->SetSaveKey(c.key);
      }
    }
    CString text = COptionDlg::BuildConflictText(c.which);
    // Only the line that names the hot key is compared; the advice after the line break is checked
    // in the test of the taken hot key.
    EXPECT_EQ(text.Left(text.Find(u'\n')), CString(c.first));
  }
}

namespace {

// Starts each test with two folders that exist and differ, "a" stored for output and "b" for
// temporary files, and with encoder kind 3. The refusal tests look for exactly these values
// afterwards.
class GeneralPage : public OptionDialog {
 protected:
  void SetUp() override {
    // The base comes first, because the paths below are built from m_folder. The application it
    // makes is replaced at the end, when the registry holds the folders.
    OptionDialog::SetUp();
    m_a = Wide(m_folder + "/a");
    m_b = Wide(m_folder + "/b");
    CreateDirectoryW(m_a, nullptr);
    CreateDirectoryW(m_b, nullptr);
    SetString(u"ScreenCaptureOutputFolder", m_a);
    SetString(u"ScreenCaptureTempFolder", m_b);
    SetDword(u"ScreenCaptureGPUType", 3);
    MakeApp();
    LoadSkin();
  }
  // Sets an edit's text as typing would, answering every message box that comes.
  void SetText(CWnd& edit, const CString& text) {
    // The timer is set up before the text is changed: an edit reports a change from within
    // SetWindowText, so a box opened in answer would hold that call until something presses OK.
    // When no box comes, the empty fallback lets the function go on without a failure.
    CTimerSteps answer({[&] {
                         HWND box = FindMessageBox();
                         if (!box) return false;
                         m_messages.push_back(TextOf(CWnd::FromHandle(box)->GetDlgItem(IDC_MSG_TEXT)));
                         CUserTestDriver::PressDialogButton(box, IDOK);
                         return true;
                       }},
                       [] {});
    edit.SetWindowText(text);
    CUserTestDriver::PumpUntilIdle();
  }
  CString m_a, m_b;
  std::vector<CString> m_messages;
};

}  // namespace

TEST_F(GeneralPage, FolderConflictsAreRefusedOnceAndApplyWritesTheGroup) {
  CGeneralSettingDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_GENERAL_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 400);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(TextOf(&page.m_editOutput), m_a);
  EXPECT_EQ(TextOf(&page.m_editTemp), m_b);
  EXPECT_EQ(TextOf(&page.m_chkPrompt), CString(u"Prompt when saving file"));
  // Without an encoder the hardware choice is off.
  EXPECT_FALSE(page.m_chkUseGpu.IsWindowEnabled());
  EXPECT_EQ(TextOf(&page.m_cmbGpu), CString(u"No Hardware Device Detected."));
  // The drop-down list draws that text in its own field.
  page.m_cmbGpu.UpdateWindow();
  CRect field;
  page.m_cmbGpu.GetClientRect(&field);
  // Counts the points that differ from the field's background colour. The edges are left out so
  // that the frame does not count, and so is the right half, where a drop-down list has its arrow.
  // More than 40 means that text was drawn, not a few stray points.
  int textPixels = 0;
  for (int x = 4; x < field.Width() / 2; ++x)
    for (int y = 3; y < field.Height() - 3; ++y) textPixels += Pixel(page.m_cmbGpu.m_hWnd, x, y) != RGB(0x1A, 0x24, 0x29);
  EXPECT_GT(textPixels, 40);
  SaveShot(page.m_hWnd, "general-page");
  // The temporary folder in another case: refused, and the stored output folder comes back.
  CString upper = m_b;
  // Folder names are compared without regard to case, so the capitals must not get the path past
  // the check.
  upper.MakeUpper();
  SetText(page.m_editOutput, upper);
  // ASSERT, not EXPECT: the next line reads the first message and needs it to be there.
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], CString(u"Output directory cannot be the same as the temporary storage folder. Please "
                                   u"select another output directory."));
  EXPECT_EQ(TextOf(&page.m_editOutput), m_a);
  // The temporary edit set to the stored output folder while the output edit holds another one;
  // the output edit then set to it: the stored value put back equals the other edit, and the
  // message still comes only once.
  SetText(page.m_editOutput, Wide(m_folder + "/c"));
  SetText(page.m_editTemp, m_a);
  // Drops what was collected so far, so that the count below is for the last change alone.
  m_messages.clear();
  SetText(page.m_editOutput, m_a);
  EXPECT_EQ(m_messages.size(), 1u);
  // Apply: the edits and switches; with the hardware choice off the stored encoder kind stays.
  SetText(page.m_editTemp, m_b);
  page.m_chkScreensaver.SetCheck(BST_UNCHECKED);
  page.Apply();
  CLockedOptionsRef ref = m_app->GetOptions()->GetGeneralOptions();
  COptionsAccess<CGeneralOptions> general(ref);
  EXPECT_EQ(general->GetScreensaver(), 0);
  EXPECT_EQ(general->GetUseGpu(), 0);
  // The list shows only the text that no device was found, so it has no kind to offer. Apply must
  // leave the 3 from SetUp instead of storing something for that text.
  EXPECT_EQ(general->GetGpuType(), 3);
  page.DestroyWindow();
}

// BrowseStartFolder is static and works on the string alone, so no fixture is needed. The root "/"
// is kept, since without its separator nothing would be left.
TEST(GeneralPageBrowse, StartFolderDropsOneTrailingSeparator) {
  EXPECT_EQ(CGeneralSettingDlg::BrowseStartFolder(u"/tmp/video/"), CString(u"/tmp/video"));
  EXPECT_EQ(CGeneralSettingDlg::BrowseStartFolder(u"/tmp/video"), CString(u"/tmp/video"));
  EXPECT_EQ(CGeneralSettingDlg::BrowseStartFolder(u"/"), CString(u"/"));
}

TEST_F(OptionDialog, WatermarkPageOpacityPositionsAndFiles) {
  struct Case {
    DWORD stored;
    int shown;
  };
  // 150 is over the limit and comes out as 100; 40 is in range and stays. The second pass also
  // leaves the application with 40, which the part after the loop builds on.
  for (Case c : std::vector<Case>{{150, 100}, {40, 40}}) {
    SCOPED_TRACE(c.stored);
    SetDword(u"ScreenCaptureWatermarkOpacity", c.stored);
    SetDword(u"ScreenCaptureWatermarkPosition", 10);
    MakeApp();
    LoadSkin();
    CWatermarkDlg page(&m_owner);
    ASSERT_TRUE(page.Create(IDD_WATERMARK_PAGE, &m_owner));
    page.MoveWindow(0, 0, 480, 400);
    page.ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(page.m_slider.GetPos(), c.shown);
    CString percent;
    percent.Format(u"%d%%", c.shown);
    EXPECT_EQ(TextOf(&page.m_stcOpacity), percent);
    // A stored position outside 1-9 shows the centre; the group keeps it until a click.
    EXPECT_TRUE(page.m_btnPosition[4].GetChecked());
    EXPECT_EQ(page.m_wndPosition.GetPosition(), 5);
    {
      CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
      COptionsAccess<CAnnotationOptions> annotation(ref);
      // The limit holds in the group as well as on the page: a stored 150 reads as 100 before
      // anything is applied.
      EXPECT_EQ(annotation->GetWatermarkOpacity(), c.shown);
      EXPECT_EQ(annotation->GetWatermarkPosition(), 10);
    }
    EXPECT_EQ(Pixel(page.m_hWnd, 470, 390), kPanelBackground);
    page.DestroyWindow();
  }
  // A new page on the application of the last pass, so the opacity begins at 40 and the stored
  // position is still 10.
  CWatermarkDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_WATERMARK_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 400);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  SaveShot(page.m_hWnd, "watermark-page");
  // A position click reaches the group at once.
  ClickCentre(page.m_btnPosition[6]);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(page.m_btnPosition[6].GetChecked());
  {
    CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
    EXPECT_EQ(COptionsAccess<CAnnotationOptions>(ref)->GetWatermarkPosition(), 7);
  }
  // A shortcut is ignored; any other file is taken whatever the case of its extension.
  const CString before = TextOf(&page.m_editPath);
  EXPECT_FALSE(page.TakeFile(u"/pictures/logo.lnk"));
  EXPECT_EQ(TextOf(&page.m_editPath), before);
  // The test makes no such file, so the name alone decides here.
  EXPECT_TRUE(page.TakeFile(u"/pictures/logo.PNG"));
  EXPECT_EQ(TextOf(&page.m_editPath), CString(u"/pictures/logo.PNG"));
  // The slider's report changes the text; the group only on Apply.
  page.m_slider.SetPos(25);
  // The report carries the new position in its first parameter, and the page makes the text "25%"
  // from it.
  page.SendMessage(WM_MX_SLIDER_CHANGED, 25, 0);
  EXPECT_EQ(TextOf(&page.m_stcOpacity), CString(u"25%"));
  {
    CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
    // Still the 40 of the last pass through the loop; 25 arrives only with the Apply below.
    EXPECT_EQ(COptionsAccess<CAnnotationOptions>(ref)->GetWatermarkOpacity(), 40);
  }
  page.Apply();
  CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
  COptionsAccess<CAnnotationOptions> annotation(ref);
  EXPECT_EQ(annotation->GetWatermarkOpacity(), 25);
  EXPECT_EQ(annotation->GetWatermarkPath(), CString(u"/pictures/logo.PNG"));
  page.DestroyWindow();
}

TEST_F(OptionDialog, EachTreeItemClickedShowsItsPage) {
  COptionDlg dialog(&m_owner);
  dialog.SetCloseImage(m_app->GetDialogCloseImage());
  struct Item {
    int group, item, page;
    const char* shot;
  };
  // The general page comes last for two reasons: it is in front when the dialog opens, so a click
  // on it first would prove nothing, and items.back() is used below as the item marked at the
  // start.
  const std::vector<Item> items{{1, 0, COptionDlg::PageTimeStamp, "options-timestamp"},
                                {1, 1, COptionDlg::PageCaption, "options-caption"},
                                {1, 2, COptionDlg::PageWatermark, "options-watermark"},
                                {2, 0, COptionDlg::PageInput, "options-input"},
                                {3, 0, COptionDlg::PageHotkey, "options-hotkey"},
                                {4, 0, COptionDlg::PageWebcam, "options-webcam"},
                                {0, 0, COptionDlg::PageGeneral, "options-general"}};
  INT_PTR result = RunModal(dialog, {[&] {
    CUserTestDriver::PumpUntilIdle();
    CTreeViewerExplorer& tree = dialog.m_wndTree.GetExplorer();
    // The item's rectangle is in the tree's coordinates. It goes through the screen to those of
    // the dialog, because the colours are read from the dialog's window.
    auto centreOf = [&](const Item& i) {
      CRect rc = tree.GetAt(i.group)->GetAt(i.item)->GetItemRect();
      tree.ClientToScreen(&rc);
      dialog.ScreenToClient(&rc);
      return rc.CenterPoint();
    };
    // The marked item's colour, as the first item shows it when the dialog opens; a page's
    // background at its bottom right.
    const CPoint general = centreOf(items.back());
    // Read before the first click, while the first item is still the marked one. The same offset
    // of 60 to the left is used for every item, so the colours can be compared.
    const COLORREF marked = Pixel(dialog.m_hWnd, general.x - 60, general.y);
    for (const Item& i : items) {
      SCOPED_TRACE(i.shot);
      const CPoint at = centreOf(i);
      CPoint screen = at;
      dialog.ClientToScreen(&screen);
      CUserTestDriver::Click(screen.x, screen.y);
      CUserTestDriver::PumpUntilIdle();
      EXPECT_EQ(dialog.GetVisiblePage(), i.page);
      EXPECT_TRUE(tree.GetAt(i.group)->GetAt(i.item)->IsItemSelected());
      SaveShot(dialog.m_hWnd, i.shot);
      EXPECT_EQ(Pixel(dialog.m_hWnd, at.x - 60, at.y), marked);
      // Any other page must also have taken the mark off the first item. For the general page
      // itself that item is the marked one, so the check is left out.
      if (i.page != COptionDlg::PageGeneral) {
        EXPECT_NE(Pixel(dialog.m_hWnd, general.x - 60, general.y), marked);
      }
      CRect page;
      dialog.GetPage(i.page)->GetWindowRect(&page);
      dialog.ScreenToClient(&page);
      EXPECT_EQ(Pixel(dialog.m_hWnd, page.right - 3, page.bottom - 3), kPanelBackground);
    }
    ClickCentre(dialog.m_btnCancel);
    return true;
  }});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(GeneralPage, OkRefusesAFolderThatTakesNoFileSayingWhyAndAMissingOneIsMade) {
  // A folder that takes no file is named with its reason on OK; the dialog stays with the
  // general page in front and the keyboard in the folder's edit, and nothing is applied. A
  // missing folder is made and taken.
  CUnwritable shut(m_folder + "/shut");
  // Stops here if the folder can be written after all, since the refusals below would then have no
  // cause.
  ASSERT_TRUE(shut.Holds());
  const CString shutFolder = Wide(shut.Path());
  // This folder does not exist, and its parent takes no new entries. That gives the message that
  // it cannot be made, not the one that it cannot be written.
  const CString notMade = Wide(shut.Path() + "/inner");
  // Two levels are missing, so the parent "new" has to be made along with the folder itself.
  const CString made = Wide(m_folder + "/new/deeper");
  struct Case {
    const char* name;
    bool output;  // which edit
    CString folder;
    CString message;  // empty: taken
  } cases[] = {
      {"an output folder that cannot be written", true, shutFolder, u"The folder cannot be written:\n" + shutFolder},
      {"a temporary folder that cannot be made", false, notMade, u"The folder cannot be made:\n" + notMade},
      {"a missing output folder", true, made, CString()},
  };
  // The order matters: the refused cases expect the stored folders and the save hot key untouched,
  // while the taken case changes both in the same application. It therefore comes last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COptionDlg dialog(&m_owner);
    std::vector<CString> messages;
    // Set by the first step and read by the last one to compare the focus. It lives outside the
    // steps because they are separate calls.
    CXTPEdit* edit = nullptr;
    std::vector<std::function<bool()>> steps{[&] {
      edit = c.output ? &dialog.m_pageGeneral.m_editOutput : &dialog.m_pageGeneral.m_editTemp;
      // Puts the hot key page in front and marks it in the tree, so that the return to the general
      // page after the refusal can be seen in both.
      dialog.ShowPage(COptionDlg::PageHotkey);
      dialog.m_wndTree.MarkPage(COptionDlg::PageHotkey);
      edit->SetWindowText(c.folder);
      // A change on another page as a witness: it is stored when OK goes through and must not be
      // stored when a folder is refused.
      dialog.m_pageHotkey.m_chkSaveAlt.SetCheck(BST_CHECKED);
      ClickCentre(dialog.m_btnOK);
      return true;
    }};
    // Only a refused folder brings a box and leaves the dialog open, so only then are there steps
    // to answer the box and to cancel. A folder that is taken lets OK close the dialog.
    if (!c.message.IsEmpty()) {
      steps.push_back([&] {
        HWND box = FindMessageBox();
        if (!box) return false;
        messages.push_back(TextOf(CWnd::FromHandle(box)->GetDlgItem(IDC_MSG_TEXT)));
        CUserTestDriver::PressDialogButton(box, IDOK);
        return true;
      });
      steps.push_back([&] {
        if (FindMessageBox()) return false;
        CUserTestDriver::PumpUntilIdle();
        EXPECT_EQ(dialog.GetVisiblePage(), COptionDlg::PageGeneral);
        CTreeViewerExplorer& tree = dialog.m_wndTree.GetExplorer();
        EXPECT_TRUE(tree.GetAt(0)->GetAt(0)->IsItemSelected());
        EXPECT_FALSE(tree.GetAt(3)->GetAt(0)->IsItemSelected());
        EXPECT_EQ(::GetFocus(), edit->m_hWnd);
        ClickCentre(dialog.m_btnCancel);
        return true;
      });
    }
    const INT_PTR result = RunModal(dialog, std::move(steps));
    CLockedOptionsRef general = m_app->GetOptions()->GetGeneralOptions();
    CLockedOptionsRef hotkeys = m_app->GetOptions()->GetHotkeyOptions();
    if (c.message.IsEmpty()) {
      EXPECT_EQ(result, IDOK);
      // Looks on the disk itself, so a path that was stored but not made would fail.
      EXPECT_TRUE(std::filesystem::is_directory(Utf16ToUtf8(c.folder.GetString())));
      EXPECT_EQ(COptionsAccess<CGeneralOptions>(general)->GetOutputFolder(), c.folder);
      EXPECT_EQ(COptionsAccess<CHotkeyOptions>(hotkeys)->GetSaveAlt(), 1);
      continue;
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(messages, std::vector<CString>{c.message});
    EXPECT_EQ(COptionsAccess<CGeneralOptions>(general)->GetOutputFolder(), m_a);
    EXPECT_EQ(COptionsAccess<CGeneralOptions>(general)->GetTempFolder(), m_b);
    EXPECT_EQ(COptionsAccess<CHotkeyOptions>(hotkeys)->GetSaveAlt(), 0);
  }
}
