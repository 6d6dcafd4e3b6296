/*
 * Drives the open and save dialogs through both the plain functions and the CFileDialog class. A
 * test fills the OPENFILENAMEW structure, installs an answerer that plays the user while the
 * dialog is up, calls the dialog function, and then checks the returned buffer, offsets, flags and
 * extended error. The fixture owns the buffers that the structure points into, so they must stay
 * in place during each call. An installed answerer stays in force for later calls until it is
 * replaced. Message boxes raised by a dialog, and a dialog without an answerer, are answered from
 * timers.
 */
#include <string>
#include <vector>

#include "AfxFileDialog.h"
#include "CommDlg.h"
#include "ShellDialogTestSupport.h"
#include "support/TestClock.h"

namespace {

// Pairs of a label and its patterns, each ended by a NUL, with an empty string closing the list.
// The filter index counts pairs from 1, so 1 is images and 2 is text.
const WCHAR kFilter[] = u"Images (*.png;*.jpg)\0*.png;*.jpg\0Text (*.txt)\0*.txt\0\0";

class FileDialog : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    // An all-zero buffer also means that no file name is proposed when the dialog opens.
    m_name.assign(5200, 0);
    m_ofn = {};
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFilter = kFilter;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_name.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_name.size());
    m_folder = Path();
    // This and lpstrFile are raw pointers into members, so neither member may be resized or
    // reassigned while the structure is in use.
    m_ofn.lpstrInitialDir = m_folder.c_str();
  }

  // The rows of the shown list.
  static std::vector<std::u16string> Rows(HWND dialog) {
    std::vector<std::u16string> rows;
    int count = static_cast<int>(SendDlgItemMessageW(dialog, SHELL_IDC_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) rows.push_back(Row(dialog, i));
    return rows;
  }

  // The answer up to the double NUL, NULs shown as '|'.
  std::u16string Answer() const {
    // Stops at a NUL that follows another NUL or stands first. Folder, x.png and y.png, each ended
    // by a NUL and followed by a closing one, become "folder|x.png|y.png|"; a single path ends in
    // one bar.
    std::u16string text;
    for (size_t i = 0; i + 1 < m_name.size() && !(m_name[i] == 0 && (i == 0 || m_name[i - 1] == 0)); ++i)
      text.push_back(m_name[i] == 0 ? u'|' : m_name[i]);
    return text;
  }

  // Counted in 16-bit units, as nMaxFile is. Some tests announce a smaller nMaxFile while the real
  // buffer stays this large.
  std::vector<WCHAR> m_name;
  std::u16string m_folder;
  OPENFILENAMEW m_ofn;
};

// With multiple selection, OFN_EXPLORER makes the answer NUL-separated, which Answer and the size
// checks rely on.
const DWORD kMediaFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                          OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS | OFN_EXPLORER;

}  // namespace

TEST_F(FileDialog, FiltersChooseTheListedFiles) {
  m_ofn.nFilterIndex = 2;
  m_ofn.lpstrTitle = u"Choose Watermark File";
  m_ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
    WCHAR caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_EQ(std::u16string(caption), u"Choose Watermark File");
    EXPECT_EQ(Text(dialog, SHELL_IDC_FOLDER), Path());
    // The parent entry and the folders are listed whatever the filter is; only files have to match
    // it.
    std::vector<std::u16string> text = {u"..", u"a/", u"b/", u"c d/", u"z.txt"};
    EXPECT_EQ(Rows(dialog), text);
    // The first filter, chosen in the combo box; patterns ignore case.
    std::ofstream(m_root + "/SHOUT.PNG") << "x";
    // Selecting in the combo box does not notify the dialog, so CBN_SELCHANGE is sent as well.
    // Handling it reads the folder again, which is how a file created after opening can appear.
    SendDlgItemMessageW(dialog, SHELL_IDC_FILTER, CB_SETCURSEL, 0, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_FILTER, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, SHELL_IDC_FILTER)));
    // SHOUT.PNG sorts between link.png and x.png, so the order ignores case just as the pattern
    // does.
    std::vector<std::u16string> images = {u"..", u"a/", u"b/", u"c d/", u"link.png", u"SHOUT.PNG", u"x.png", u"y.png"};
    EXPECT_EQ(Rows(dialog), images);
    // A click on a row names the file.
    SendDlgItemMessageW(dialog, SHELL_IDC_LIST, LB_SETCURSEL, FindRow(dialog, u"y.png"), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_LIST, LBN_SELCHANGE), 0);
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), u"y.png");
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("y.png"));
  // Both offsets count from 0. The name starts after the folder and its slash, and the extension
  // starts two units later, after "y.", pointing past the dot.
  EXPECT_EQ(m_ofn.nFileOffset, m_root.size() + 1);
  EXPECT_EQ(m_ofn.nFileExtension, m_root.size() + 3);
  // The filter chosen by the user comes back counted from 1, although the combo box row was 0.
  EXPECT_EQ(m_ofn.nFilterIndex, 1u);
}

TEST_F(FileDialog, MustExistRefusalsKeepTheDialogOpen) {
  m_ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    // Accepting a bad name does not end the dialog, so the same answerer can go on with further
    // attempts. The status text tells the two refusals apart.
    ShellDialogAnswer(dialog, u"missing.png", TRUE);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_NE(Text(dialog, SHELL_IDC_STATUS).find(u"File not found."), std::u16string::npos);
    ShellDialogAnswer(dialog, u"nowhere/x.png", TRUE);
    EXPECT_NE(Text(dialog, SHELL_IDC_STATUS).find(u"Path does not exist."), std::u16string::npos);
    // A typed folder is opened, a typed pattern filters.
    ShellDialogAnswer(dialog, u"b", TRUE);
    EXPECT_EQ(Text(dialog, SHELL_IDC_FOLDER), Path("b"));
    ShellDialogAnswer(dialog, u"..", TRUE);
    ShellDialogAnswer(dialog, u"*.txt", TRUE);
    // After "..", a/, b/ and c d/ the only matching file is the fifth row, index 4.
    EXPECT_EQ(FindRow(dialog, u"z.txt"), 5 - 1);
    EXPECT_EQ(FindRow(dialog, u"x.png"), -1);
    // The one answer that names an existing file, and so the one that closes the dialog.
    ShellDialogAnswer(dialog, u"z.txt", TRUE);
  });
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("z.txt"));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialog, MultipleSelectionFormat) {
  m_ofn.Flags = kMediaFlags;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    // Rows chosen in the list become quoted names.
    HWND list = GetDlgItem(dialog, SHELL_IDC_LIST);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LBS_EXTENDEDSEL, LBS_EXTENDEDSEL);
    // An extended-selection list is changed row by row with LB_SETSEL. One notification afterwards
    // lets the dialog rebuild the name edit from all selected rows.
    SendMessageW(list, LB_SETSEL, TRUE, FindRow(dialog, u"x.png"));
    SendMessageW(list, LB_SETSEL, TRUE, FindRow(dialog, u"y.png"));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_LIST, LBN_SELCHANGE), 0);
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), u"\"x.png\" \"y.png\"");
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(Answer(), Path() + u"|x.png|y.png|");
  // Points to the first name, just after the NUL that ends the folder. With several names no
  // single extension applies, so that offset is 0.
  EXPECT_EQ(m_ofn.nFileOffset, m_root.size() + 1);
  EXPECT_EQ(m_ofn.nFileExtension, 0);

  // One name in a multiple-selection dialog is the full path.
  std::fill(m_name.begin(), m_name.end(), u'#');
  // Empties the proposed name but leaves the rest full of '#'. If the dialog failed to write the
  // second NUL itself, Answer would run on into those characters.
  m_name[0] = 0;
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"\"z.txt\"", TRUE); });
  m_ofn.nFilterIndex = 2;
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(Answer(), Path("z.txt") + u"|");

  // Every name must exist.
  ShellSetDialogAnswerer([](HWND dialog, int) {
    // One missing name refuses the whole selection, even though x.png exists.
    ShellDialogAnswer(dialog, u"\"x.png\" \"gone.png\"", TRUE);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // The refused dialog is still open and has to be cancelled for the call to return. The
    // extended error then stays 0, as for any cancel.
    CUserTestDriver::PressDialogButton(dialog, IDCANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialog, SmallBufferAndBadStructures) {
  m_ofn.Flags = kMediaFlags;
  m_ofn.nMaxFile = 8;
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"x.png", TRUE); });
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // On this error the first unit of the buffer holds the size needed, here the full path and its
  // NUL, not a character.
  EXPECT_EQ(m_name[0], Path("x.png").size() + 1);

  // The multiple answer counts its separators and the closing NUL: folder + 1 + 6 + 6 + 1.
  m_ofn.nMaxFile = static_cast<DWORD>(m_root.size() + 13);
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"\"x.png\" \"y.png\"", TRUE); });
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // One unit short: folder and NUL, then "x.png" and "y.png" with a NUL each, then the closing
  // NUL, make the folder length plus 14.
  EXPECT_EQ(m_name[0], m_root.size() + 14);
  m_ofn.nMaxFile = static_cast<DWORD>(m_root.size() + 14);
  // The same answerer is still installed. Exactly the size that was reported is enough.
  EXPECT_TRUE(GetOpenFileNameW(&m_ofn));

  // No answerer is needed from here on, because the calls must fail on the structure itself.
  ShellSetDialogAnswerer(nullptr);
  m_ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // The older, shorter structure size is accepted, so the call gets past the size check and fails
  // on the missing buffer instead.
  m_ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  m_ofn.lpstrFile = nullptr;
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));
}

TEST_F(FileDialog, LinksFollowedUnlessAskedNotTo) {
  m_ofn.Flags = OFN_FILEMUSTEXIST;
  // Serves both calls below. The same typed name gives the link's target first and the link itself
  // once OFN_NODEREFERENCELINKS is added.
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"link.png", TRUE); });
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("x.png"));
  m_ofn.Flags |= OFN_NODEREFERENCELINKS;
  ASSERT_TRUE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("link.png"));
}

// Answers "Confirm Save As" with the next of these buttons.
std::vector<int> g_confirmAnswers;
// Gains one entry for each question answered, so its size is the number of times the user was
// asked.
std::vector<std::u16string> g_confirmTexts;

void CALLBACK AnswerConfirm(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = CUserTestDriver::FindDialog(u"Confirm Save As");
  // The timer keeps ticking until the box is up, so finding none is normal and the answer is kept
  // for a later tick.
  if (box == nullptr || g_confirmAnswers.empty()) return;
  g_confirmTexts.push_back(u"asked");
  int answer = g_confirmAnswers.front();
  // Taken off the list before the button is pressed, so the next question gets the next answer.
  // When none are left the timer ends itself.
  g_confirmAnswers.erase(g_confirmAnswers.begin());
  CUserTestDriver::PressDialogButton(box, answer);
  if (g_confirmAnswers.empty()) KillTimer(nullptr, id);
}

TEST_F(FileDialog, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  CTestClock clock;
  const WCHAR filter[] = u"Text (*.txt)\0*.txt\0\0";
  m_ofn.lpstrFilter = filter;
  // Given with its dot, and the result must still be z.txt with a single one.
  m_ofn.lpstrDefExt = u".txt";
  m_ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
  std::u16string initial = u"Recorder.txt";
  // No terminator is copied; the zeroed buffer provides it.
  std::copy(initial.begin(), initial.end(), m_name.begin());
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), u"Recorder.txt");
    // The first question is answered No and the second Yes, one for each time "z" is typed below.
    // The default extension makes it z.txt, which exists, so each attempt asks.
    g_confirmAnswers = {IDNO, IDYES};
    g_confirmTexts.clear();
    UINT_PTR timer = SetTimer(nullptr, 0, 10, AnswerConfirm);
    ShellDialogAnswer(dialog, u"z", TRUE);
    EXPECT_TRUE(IsWindowVisible(dialog));  // "No" keeps the dialog
    ShellDialogAnswer(dialog, u"z", TRUE);
    // Covers the case where fewer questions came than expected and the timer is still running.
    KillTimer(nullptr, timer);
  });
  ASSERT_TRUE(GetSaveFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("z.txt"));
  ASSERT_EQ(g_confirmTexts.size(), 2u);
  EXPECT_EQ(m_ofn.Flags & OFN_EXTENSIONDIFFERENT, 0u);

  // A new name is taken without a question (the create prompt belongs to opening).
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"new.TXT", TRUE); });
  // The typed extension is kept as written, and no second one is added.
  ASSERT_TRUE(GetSaveFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("new.TXT"));
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"notes.md", TRUE); });
  ASSERT_TRUE(GetSaveFileNameW(&m_ofn));
  EXPECT_EQ(std::u16string(m_name.data()), Path("notes.md"));
  // The flag reports an extension other than the default. It was clear after z.txt.
  EXPECT_EQ(m_ofn.Flags & OFN_EXTENSIONDIFFERENT, static_cast<DWORD>(OFN_EXTENSIONDIFFERENT));
  EXPECT_FALSE(std::filesystem::exists(m_root + "/notes.md"));  // the dialog only names the file
}

TEST_F(FileDialog, CancelWithoutAnswererFallsBack) {
  CTestClock clock;
  // Cancel from a timer, as the program's tests do.
  ShellSetDialogAnswerer(nullptr);
  // Set before the call, which does not return until the dialog closes. The timer repeats, so a
  // tick that comes too early does no harm. Without a title the dialog is found under "Open".
  UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = CUserTestDriver::FindDialog(u"Open");
    if (dialog != nullptr) CUserTestDriver::PressDialogButton(dialog, IDCANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameW(&m_ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  KillTimer(nullptr, timer);
}

TEST_F(FileDialog, CFileDialogIteratesTheChosenFiles) {
  CFileDialog dlg(TRUE, nullptr, nullptr, kMediaFlags, u"Media (*.png)|*.png|All (*.*)|*.*||");
  // Replaces the object's own buffer with the fixture's large one, so m_name must outlive every
  // DoModal of dlg.
  dlg.m_ofn.lpstrFile = m_name.data();
  dlg.m_ofn.nMaxFile = static_cast<DWORD>(m_name.size());
  dlg.m_ofn.lpstrInitialDir = m_folder.c_str();
  ShellSetDialogAnswerer([](HWND dialog, int) {
    ShellDialogAnswer(dialog, u"\"x.png\" \"y.png\"", TRUE);
    // A refusal would leave the dialog open, so the reason shown in its status line is put into
    // the test output.
    if (IsWindowVisible(dialog)) ADD_FAILURE() << Utf16ToUtf8(Text(dialog, SHELL_IDC_STATUS));
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::u16string> paths;
  // GetNextPathName moves pos forward and sets it to null after the last file. Each result is the
  // folder joined with one name.
  for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) paths.push_back(dlg.GetNextPathName(pos).GetString());
  std::vector<std::u16string> expected = {Path("x.png"), Path("y.png")};
  EXPECT_EQ(paths, expected);
  // With several files the path name is their folder.
  EXPECT_EQ(std::u16string(dlg.GetPathName().GetString()), Path());
  EXPECT_EQ(std::u16string(dlg.GetFolderPath().GetString()), Path());

  // The same object is shown again. The new answer has to replace the earlier two files, so the
  // loop now yields one path.
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, u"x.png", TRUE); });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  paths.clear();
  for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) paths.push_back(dlg.GetNextPathName(pos).GetString());
  EXPECT_EQ(paths, std::vector<std::u16string>{Path("x.png")});
  EXPECT_EQ(std::u16string(dlg.GetFileName().GetString()), u"x.png");
  EXPECT_EQ(std::u16string(dlg.GetFileExt().GetString()), u"png");
  // The title is the name without its extension.
  EXPECT_EQ(std::u16string(dlg.GetFileTitle().GetString()), u"x");
  EXPECT_EQ(std::u16string(dlg.GetFolderPath().GetString()), Path());

  // A save dialog with the default buffer and extension.
  CFileDialog save(FALSE, u"wav", u"Recording", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, u"Audio Files (*.wav)|*.wav|");
  // This object keeps its own file buffer, which already holds the name given to the constructor,
  // as the answerer checks.
  save.m_ofn.lpstrInitialDir = m_folder.c_str();
  ShellSetDialogAnswerer([](HWND dialog, int) {
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), u"Recording");
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  ASSERT_EQ(save.DoModal(), IDOK);
  // OK was pressed on "Recording" unchanged, and the default extension "wav" was added with a dot.
  EXPECT_EQ(std::u16string(save.GetPathName().GetString()), Path("Recording.wav"));
  ShellSetDialogAnswerer([](HWND dialog, int) { CUserTestDriver::PressDialogButton(dialog, IDCANCEL); });
  EXPECT_EQ(save.DoModal(), IDCANCEL);
}
