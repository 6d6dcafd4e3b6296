// The advanced page's folder browser and the watermark page's Open dialog, answered through the
// shell's dialog answerer: caption, instruction and start folder of the browser, the chosen
// folder or picture in the page's edit, and a shortcut that changes nothing.
#include <filesystem>
#include <functional>
#include <fstream>

#include "OptionsDlgTestUtil.h"
#include "ShellDialogs.h"
#include "atlconv.h"

namespace {

class OptionShellDialogsTest : public OptionsDlgTest {
 protected:
  void TearDown() override {
    ShellSetDialogAnswerer(nullptr);
    OptionsDlgTest::TearDown();
  }
  static CString DialogText(HWND h, int id) {
    WCHAR text[512] = {};
    ::GetDlgItemTextW(h, id, text, 512);
    return text;
  }
  // Runs the options dialog on `page`, lets `before` set the edit up, clicks the page's browse
  // button, waits until the shell dialog was answered and closed, and hands back the edit's text;
  // the options dialog ends with Cancel.
  CString BrowseOnPage(int page, CWnd& (*button)(COptionDlg&), CWnd& (*edit)(COptionDlg&), const bool& answered,
                       const std::function<void(COptionDlg&)>& before) {
    COptionDlg dlg(&m_owner);
    CString after;
    int waited = 0;
    EXPECT_EQ(Run(dlg, {[&] {
                          dlg.ShowPage(page);
                          before(dlg);
                          POINT pt = CentreOf(button(dlg).m_hWnd);
                          CUserTestDriver::Click(pt.x, pt.y);
                          return true;
                        },
                        [&] {
                          ++waited;
                          return (answered && CUserTestDriver::FindDialog() == dlg.m_hWnd) || waited > 40;
                        },
                        [&] {
                          after = Text(edit(dlg));
                          dlg.EndDialog(IDCANCEL);
                          return true;
                        }}),
              IDCANCEL);
    return after;
  }
  static CWnd& AdvancedBrowse(COptionDlg& dlg) { return dlg.GetAdvancedPage().GetBrowseButton(); }
  static CWnd& AdvancedFolder(COptionDlg& dlg) { return dlg.GetAdvancedPage().GetFolderEdit(); }
  static CWnd& WatermarkBrowse(COptionDlg& dlg) { return dlg.GetWatermarkPage().GetBrowseButton(); }
  static CWnd& WatermarkPath(COptionDlg& dlg) { return dlg.GetWatermarkPage().GetPathEdit(); }
};

TEST_F(OptionShellDialogsTest, TheFolderBrowserStartsAtTheTypedFolderAndFillsTheEdit) {
  std::string start = m_folder + "/projects", chosen = m_folder + "/chosen";
  std::filesystem::create_directories(start);
  std::filesystem::create_directories(chosen);
  // A missing sub-folder of the typed path: the browser starts at its parent.
  CString typed = CString(CA2W(start.c_str())) + u"/not-there";
  CString caption, instruction, shown;
  int kind = 0;
  bool answered = false;
  ShellSetDialogAnswerer([&](HWND h, int k) {
    answered = true;
    kind = k;
    WCHAR text[256] = {};
    ::GetWindowTextW(h, text, 256);
    caption = text;
    instruction = DialogText(h, SHELL_IDC_INSTRUCTION);
    shown = DialogText(h, SHELL_IDC_PATH);
    ShellDialogAnswer(h, CString(CA2W(chosen.c_str())), TRUE);
  });
  CString after = BrowseOnPage(COptionDlg::PageAdvanced, AdvancedBrowse, AdvancedFolder, answered,
                               [&](COptionDlg& dlg) { AdvancedFolder(dlg).SetWindowText(typed); });
  ASSERT_TRUE(answered) << "the folder browser did not open";
  EXPECT_EQ(kind, SHELL_DIALOG_BROWSE_FOLDER);
  EXPECT_EQ(caption, CString(u"Browse For Folder"));
  EXPECT_EQ(instruction, CString(u"Select Folder"));
  EXPECT_EQ(shown, CString(CA2W(start.c_str())));
  EXPECT_EQ(after, CString(CA2W(chosen.c_str())));
}

TEST_F(OptionShellDialogsTest, AChosenPictureFillsThePathAndAShortcutChangesNothing) {
  Store(u"EnableWatermark", 1);
  ReopenStore();
  std::string png = m_folder + "/logo.png", lnk = m_folder + "/logo.lnk";
  std::ofstream(png) << "x";
  std::ofstream(lnk) << "x";
  struct {
    std::string file;
    bool taken;
  } cases[] = {{png, true}, {lnk, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    CString before, title;
    int kind = 0;
    bool answered = false;
    ShellSetDialogAnswerer([&](HWND h, int k) {
      answered = true;
      kind = k;
      WCHAR text[256] = {};
      ::GetWindowTextW(h, text, 256);
      title = text;
      ShellDialogAnswer(h, CString(CA2W(c.file.c_str())), TRUE);
    });
    CString after = BrowseOnPage(COptionDlg::PageWatermark, WatermarkBrowse, WatermarkPath, answered,
                                 [&](COptionDlg& dlg) { before = Text(WatermarkPath(dlg)); });
    ShellSetDialogAnswerer(nullptr);
    ASSERT_TRUE(answered) << "the Open dialog did not open";
    EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
    EXPECT_EQ(title, CString(u"Choose Watermark File"));
    EXPECT_EQ(after, c.taken ? CString(CA2W(c.file.c_str())) : before);
  }
}

}  // namespace
