// The zipped-project dialogs: the path rules of OK, the proposed path, the check boxes and the
// options they store, the browse buttons, and the message of a refused path.
#include <filesystem>

#include "AdvancedOptions.h"
#include "ExportToZipDlg.h"
#include "ImportFromZippedDlg.h"
#include "ProduceTestSupport.h"
#include "ShellDialogs.h"

namespace {

// Gives the dialogs a work folder that is both the export and the open folder, so proposed paths
// and bare file names have a known place to resolve to.
class ZipDialogsTest : public ProduceTest {
 protected:
  void SetUp() override {
    ProduceTest::SetUp();
    m_work = Folder("Work");
    CLockedOptionsRef ref = m_options->GetAdvancedOptions();
    // The lock lasts until SetUp returns, and the pointer taken from it is used only within that
    // time.
    COptionsLock lock(ref);
    auto* advanced = static_cast<CAdvancedOptions*>(lock.Get());
    advanced->SetExportFolder(U16(m_work));
    advanced->SetOpenFolder(U16(m_work));
  }
  void TearDown() override {
    // The answerers are lambdas that hold references to a test's local variables, so none may stay
    // installed once the test has ended.
    ShellSetDialogAnswerer(nullptr);
    ProduceTest::TearDown();
  }
  std::string m_work;
};

TEST_F(ZipDialogsTest, ExportCompletesThePathToAZipInAnExistingFolder) {
  struct Case {
    std::string typed;
    std::string accepted;  // empty: refused
  } cases[] = {
      {m_work + "/clip", m_work + "/clip.zip"},
      {m_work + "/clip.zip", m_work + "/clip.zip"},
      {m_work + "/clip.ZIP", m_work + "/clip.zip"},
      {m_work + "/clip.tar.gz", m_work + "/clip.tar.zip"},
      {m_work + "\\clip", m_work + "\\clip.zip"},
      {m_work + "/", ""},
      {m_work + "\\", ""},
      {"clip.zip", ""},
      {"", ""},
      {m_work + "/missing/clip.zip", ""},
      {"/clip.zip", "/clip.zip"},
      {m_work + ".d/clip", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CExportToZipDlg::CompleteZipPath(U16(c.typed)), U16(c.accepted)) << c.typed;
}

TEST_F(ZipDialogsTest, ImportNeedsAnExistingZipAndAnExistingDestination) {
  // The mixed case shows that the extension is compared without regard to case, and the two bytes
  // of content show that no complete archive is needed to pass.
  WriteFile(m_work + "/a.Zip", "PK");
  WriteFile(m_work + "/noext", "PK");
  WriteFile(m_work + "/b.rar", "x");
  const std::string dest = Folder("dest");
  // The target only has to exist: even the plain file b.rar is accepted there. In the last row the
  // only dot belongs to the folder name, so the file has no extension.
  struct Case {
    std::string zip, target;
    bool accepted;
  } cases[] = {{m_work + "/a.Zip", dest, true},   {m_work + "/noext", dest, false},
               {m_work + "/b.rar", dest, false},  {m_work + "/none.zip", dest, false},
               {m_work + "/a.Zip", dest + "/x", false}, {m_work + "/a.Zip", m_work + "/b.rar", true},
               {m_work + ".d/file", dest, false}};
  for (const Case& c : cases)
    EXPECT_EQ(CImportFromZippedDlg::IsAcceptable(U16(c.zip), U16(c.target)), c.accepted) << c.zip << " " << c.target;
  EXPECT_FALSE(Exists(dest + "/x")) << "nothing is created";
}

TEST_F(ZipDialogsTest, TheExportDialogProposesTheProjectsZipAndStoresItsCheckBox) {
  // The proposal swaps the project's extension for .zip and puts the name in the export folder:
  // "My Trip.mtxpx" gives "My Trip.zip" in Work.
  m_document->SetName(u"My Trip.mtxpx");
  // Starts from a known 0, so that the box must come up clear and the click below must turn the
  // option to 1.
  WithGeneric([](CGenericOptions& o) { o.SetExportIncludeMediaBin(0); });
  CExportToZipDlg dlg;
  CString refusal;
  INT_PTR result = RunModal(dlg, {[&] {
                                    EXPECT_EQ(TextOf(dlg), CString(u"Export Project as Zip"));
                                    EXPECT_EQ(TextOf(dlg.m_editZipPath), U16(m_work + "/My Trip.zip"));
                                    EXPECT_EQ(dlg.m_chkIncludeAll.GetCheck(), BST_UNCHECKED);
                                    EXPECT_EQ(TextOf(dlg.m_btnBrowse), CString(u"..."));
                                    // The controls sit below the title band.
                                    CRect label;
                                    dlg.m_stcPathLabel.GetWindowRect(&label);
                                    dlg.ScreenToClient(&label);
                                    EXPECT_GE(label.top, 30);
                                    ClickOn(dlg.m_chkIncludeAll);
                                    // A name without a folder, which OK has to refuse.
                                    dlg.m_editZipPath.SetWindowText(u"bare-name");
                                    return true;
                                  },
                                  ClickStep(dlg.m_btnOK),
                                  Answer(u"Orvane Montrix 3", IDOK, &refusal),
                                  [&] {
                                    EXPECT_TRUE(dlg.IsWindowVisible()) << "a refused path keeps the dialog";
                                    // The option is already stored although the path was refused,
                                    // so the tick does not depend on the dialog being accepted.
                                    WithGeneric([](CGenericOptions& o) { EXPECT_EQ(o.GetExportIncludeMediaBin(), 1u); });
                                    dlg.m_editZipPath.SetWindowText(U16(m_work + "/trip.ZIP"));
                                    // This time OK is pressed by keyboard, with the focus on the
                                    // button, so the Return key is covered as well as the click.
                                    dlg.m_btnOK.SetFocus();
                                    CUserTestDriver::KeyPress(VK_RETURN);
                                    return true;
                                  }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(refusal, CString(u"Invalid file path or zip file name."));
  // The dialog hands back the completed path, not the typed one: trip.ZIP has become trip.zip.
  EXPECT_EQ(dlg.GetZipPath(), U16(m_work + "/trip.zip"));
}

TEST_F(ZipDialogsTest, TheExportBrowseStartsAtTheTypedFolderWithTheZipName) {
  // A folder other than the export folder from SetUp, so the test can tell that the browse follows
  // the typed path.
  const std::string other = Folder("Other");
  CExportToZipDlg dlg;
  CString shownFolder, shownName;
  // Runs while the shell dialog is up: it notes the folder and name the dialog was opened with,
  // then answers with a name that has no extension.
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
    WCHAR text[MAX_PATH] = {};
    ::GetDlgItemTextW(dialog, SHELL_IDC_FOLDER, text, MAX_PATH);
    shownFolder = text;
    ::GetDlgItemTextW(dialog, SHELL_IDC_PATH, text, MAX_PATH);
    shownName = text;
    ShellDialogAnswer(dialog, u"picked", TRUE);
  });
  RunModal(dlg, {[&] {
             dlg.m_editZipPath.SetWindowText(U16(other + "/clip.mov"));
             ClickOn(dlg.m_btnBrowse);
             return true;
           },
                 [&] { return !shownName.IsEmpty(); },
                 [&] {
                   // The picked name came without an extension, so .zip has been added before the
                   // path reaches the edit.
                   EXPECT_EQ(TextOf(dlg.m_editZipPath), U16(other + "/picked.zip"));
                   dlg.EndDialog(IDCANCEL);
                   return true;
                 }});
  // Here .zip is added after the full typed name, clip.mov, whereas CompleteZipPath replaces an
  // extension.
  EXPECT_EQ(shownName, CString(u"clip.mov.zip"));
  // Looks for the folder within the shown text, so anything around it does not matter.
  EXPECT_NE(shownFolder.Find(U16(other)), -1) << U8(shownFolder) << " / " << U8(shownName);
}

TEST_F(ZipDialogsTest, TheImportDialogStartsClearedEachTimeAndStoresWhatWasTicked) {
  WriteFile(m_work + "/p.zip", "PK");
  const std::string dest = Folder("dest");
  // The second run uses a new dialog object, and its box and path must come up clear again.
  for (int run = 0; run < 2; ++run) {
    CImportFromZippedDlg dlg;
    CString refusal;
    INT_PTR result = RunModal(dlg, {[&] {
                                      EXPECT_EQ(TextOf(dlg), CString(u"Import Zipped Project File"));
                                      EXPECT_EQ(dlg.m_chkOpenAfterImport.GetCheck(), BST_UNCHECKED) << run;
                                      EXPECT_TRUE(TextOf(dlg.m_editZipPath).IsEmpty());
                                      ClickOn(dlg.m_chkOpenAfterImport);
                                      dlg.m_editZipPath.SetWindowText(U16(m_work + "/p.zip"));
                                      // The zip is valid and only the target is missing, so the
                                      // refusal that follows comes from the target folder.
                                      dlg.m_editTargetFolder.SetWindowText(U16(dest + "/missing"));
                                      return true;
                                    },
                                    ClickStep(dlg.m_btnOK),
                                    Answer(u"Orvane Montrix 3", IDOK, &refusal),
                                    [&] {
                                      // Only the target is corrected. The zip path typed before
                                      // the refusal must still be in its edit for OK to succeed.
                                      dlg.m_editTargetFolder.SetWindowText(U16(dest));
                                      ClickOn(dlg.m_btnOK);
                                      return true;
                                    }});
    EXPECT_EQ(result, IDOK);
    // The same text appears for a bad target folder, although it speaks only of the zip path.
    EXPECT_EQ(refusal, CString(u"Invalid Zip file path."));
    // Read after the modal loop has ended, so the dialog has to keep both paths itself.
    EXPECT_EQ(dlg.GetZipPath(), U16(m_work + "/p.zip"));
    EXPECT_EQ(dlg.GetTargetFolder(), U16(dest));
    WithGeneric([](CGenericOptions& o) { EXPECT_EQ(o.GetOpenProjectAfterImport(), 1u); });
    // Put back to 0 so that finding 1 after the second run proves that run stored it.
    WithGeneric([](CGenericOptions& o) { o.SetOpenProjectAfterImport(0); });
  }
}

TEST_F(ZipDialogsTest, TheImportBrowseButtonsFillTheirEdits) {
  WriteFile(m_work + "/p.zip", "PK");
  const std::string dest = Folder("Work/dest");
  CImportFromZippedDlg dlg;
  std::vector<int> kinds;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    kinds.push_back(kind);
    // The file dialog gets a bare name, which must resolve against the open folder set in SetUp.
    // The folder string is a temporary, but it lives until the end of this statement and so
    // through the call.
    ShellDialogAnswer(dialog, kind == SHELL_DIALOG_OPEN_FILE ? u"p.zip" : U16(dest).GetString(), TRUE);
  });
  // Each click is followed by a step that is false until the answerer has run, so the second
  // browse does not begin before the first is answered.
  RunModal(dlg, {ClickStep(dlg.m_btnBrowseZip),
                 [&] { return kinds.size() == 1; },
                 ClickStep(dlg.m_btnBrowseFolder),
                 [&] { return kinds.size() == 2; },
                 [&] {
                   EXPECT_EQ(TextOf(dlg.m_editZipPath), U16(m_work + "/p.zip"));
                   EXPECT_EQ(TextOf(dlg.m_editTargetFolder), U16(dest));
                   // Escape leaves the dialog without OK, so the path checks play no part here.
                   CUserTestDriver::KeyPress(VK_ESCAPE);
                   return true;
                 }});
  // Confirms the kind of dialog behind each button, in the order they were clicked.
  EXPECT_EQ(kinds, (std::vector<int>{SHELL_DIALOG_OPEN_FILE, SHELL_DIALOG_BROWSE_FOLDER}));
}

}  // namespace
