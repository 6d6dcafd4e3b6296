/*
 * Drives SHBrowseForFolderW, and MFC's picker on top of it, by playing the user from inside the
 * open dialog. A test first installs an answerer with ShellSetDialogAnswerer, then starts the
 * browser, which does not return until the answerer, or the fixture's fallback timer, has closed
 * it. Meanwhile Callback writes what the browser tells it into the SCallbackLog that Browse passes
 * through lParam. The test then compares the returned path and the order of the logged events.
 * Item ID lists are also tested on their own, without a dialog.
 */
#include <string>
#include <vector>

#include "ShellDialogTestSupport.h"
#include "AfxFileDialog.h"
#include "ShlObj.h"

namespace {

// What the browser's callback saw, and what it does in answer.
struct SCallbackLog {
  std::vector<std::string> events;  // "init", "sel:<path or ->", "validate:<text>"
  // Empty means that Callback sets no selection and the browser chooses its own first one.
  std::u16string startFolder;
  // Returned for a failed validation: nonzero keeps the browser open, zero closes it without a
  // folder.
  int validateAnswer = 0;
};

// Gives "-" for an item without a file-system path. No absolute path looks like that, so Callback
// can use it both as a log entry and as the sign to disable OK.
std::u16string PathOf(PCIDLIST_ABSOLUTE pidl) {
  WCHAR path[MAX_PATH] = {};
  return SHGetPathFromIDListW(pidl, path) ? std::u16string(path) : std::u16string(u"-");
}

// The callback of the program's pages: caption, start folder, OK only for file-system folders.
int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  // data is the lParam of BROWSEINFOW, which Browse points at the test's log.
  auto* log = reinterpret_cast<SCallbackLog*>(data);
  if (msg == BFFM_INITIALIZED) {
    // Logged before the start folder is set, since that selection sends its own BFFM_SELCHANGED,
    // which has to come second in the log.
    log->events.push_back("init");
    SetWindowTextW(hwnd, u"Browse For Folder");
    // TRUE says that lParam is a path string; with FALSE it would be an item ID list, as
    // VirtualItemCannotBeConfirmed sends it.
    if (!log->startFolder.empty())
      SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(log->startFolder.c_str()));
  } else if (msg == BFFM_SELCHANGED) {
    std::u16string path = PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
    log->events.push_back("sel:" + Utf16ToUtf8(path));
    // The new state of the button travels in lParam, not in wParam.
    SendMessageW(hwnd, BFFM_ENABLEOK, 0, path != u"-");
  } else if (msg == BFFM_VALIDATEFAILEDW) {
    log->events.push_back("validate:" + Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam)));
    return log->validateAnswer;
  }
  return 0;
}

class FolderBrowser : public ShellDialogTest {
 protected:
  // Runs the browser; returns the chosen path, "" for NULL.
  std::u16string Browse(UINT flags, SCallbackLog& log, WCHAR* displayName = nullptr) {
    BROWSEINFOW bi = {};
    bi.lpszTitle = u"Select Folder";
    bi.ulFlags = flags;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    // When given, the buffer must hold MAX_PATH characters; it receives the folder's name alone,
    // not its path.
    bi.pszDisplayName = displayName;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    if (pidl == nullptr) return u"";
    std::u16string path = PathOf(pidl);
    // The returned list belongs to the caller, so it is freed here once its path has been copied
    // out.
    CoTaskMemFree(pidl);
    return path;
  }
  // BIF_EDITBOX makes the path field writable and BIF_NEWDIALOGSTYLE brings the new folder button;
  // StatusAndOkTexts leaves both out and checks the difference.
  static const UINT kPageFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
};

}  // namespace

TEST_F(FolderBrowser, StartFolderThenOkGivesTheSelection) {
  SCallbackLog log;
  log.startFolder = Path("b");
  int answered = 0;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    ++answered;
    EXPECT_EQ(kind, SHELL_DIALOG_BROWSE_FOLDER);
    WCHAR caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_EQ(std::u16string(caption), u"Browse For Folder");
    EXPECT_EQ(Text(dialog, SHELL_IDC_INSTRUCTION), u"Select Folder");
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), Path("b"));
    // The shown folder's subfolders, below the row that goes up.
    EXPECT_EQ(Row(dialog, 0), u"..");
    EXPECT_EQ(Row(dialog, 1), u"inner");
    EXPECT_NE(GetDlgItem(dialog, SHELL_IDC_NEWFOLDER), nullptr);
    EXPECT_TRUE(CUserTestDriver::PressDialogButton(dialog, IDOK));
  });
  WCHAR name[MAX_PATH] = {};
  EXPECT_EQ(Browse(kPageFlags, log, name), Path("b"));
  // Guards against an answerer that never ran, in which case none of the checks inside it would
  // have counted.
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(std::u16string(name), u"b");
  // Initialisation comes first; the start folder is the one announced selection.
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], "init");
  EXPECT_EQ(log.events[1], "sel:" + m_root + "/b");
}

TEST_F(FolderBrowser, FirstSelectionIsAnnouncedAfterInitialisation) {
  SCallbackLog log;
  ShellSetDialogAnswerer([](HWND dialog, int) { CUserTestDriver::PressDialogButton(dialog, IDCANCEL); });
  EXPECT_EQ(Browse(kPageFlags, log), u"");
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], "init");
  // Without a start folder the first selection is up to the browser, so just the prefix is
  // compared.
  EXPECT_EQ(log.events[1].substr(0, 4), "sel:");
}

TEST_F(FolderBrowser, ListClicksSelectAndDoubleClicksEnter) {
  SCallbackLog log;
  log.startFolder = Path();
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    HWND list = GetDlgItem(dialog, SHELL_IDC_LIST);
    // Hidden folders are left out; files are not listed.
    EXPECT_EQ(FindRow(dialog, u".hidden"), -1);
    EXPECT_EQ(FindRow(dialog, u"x.png"), -1);
    int row = FindRow(dialog, u"b");
    // A failed ASSERT leaves only the lambda, not the test; the dialog then stays open until the
    // fixture's timer cancels it.
    ASSERT_GE(row, 0);
    RECT r = {};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    // The middle of the row, in the list's client coordinates: a row from (0, 20) to (200, 40)
    // gives (100, 30). The driver clicks at screen coordinates, hence the conversion.
    POINT pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &pt);
    CUserTestDriver::Click(pt.x, pt.y);
    // The click must be handled before the path field is read.
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), Path("b"));
    CUserTestDriver::DoubleClick(pt.x, pt.y);
    CUserTestDriver::PumpUntilIdle();
    // Row 1, because the list now shows the inside of b and ".." takes row 0.
    EXPECT_EQ(FindRow(dialog, u"inner"), 1);
    // "Make New Folder" makes one in the selection and selects it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_NEWFOLDER, BN_CLICKED), 0);
    EXPECT_EQ(Text(dialog, SHELL_IDC_PATH), Path("b/New folder"));
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  EXPECT_EQ(Browse(kPageFlags, log), Path("b/New folder"));
  EXPECT_TRUE(std::filesystem::is_directory(m_root + "/b/New folder"));
  // b is there twice: once for the single click and once for the double click that enters it,
  // although the selected path does not change.
  std::vector<std::string> expected = {"init", "sel:" + m_root, "sel:" + m_root + "/b", "sel:" + m_root + "/b",
                                       "sel:" + m_root + "/b/New folder"};
  EXPECT_EQ(log.events, expected);
}

TEST_F(FolderBrowser, VirtualItemCannotBeConfirmed) {
  SCallbackLog log;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    PIDLIST_ABSOLUTE computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    // Callback finds no path for this item, logs "sel:-" and answers with BFFM_ENABLEOK and 0,
    // which is what disables the button.
    SendMessageW(dialog, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(computer));
    ILFree(computer);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    // The driver reports FALSE because it does not press a disabled button.
    EXPECT_FALSE(CUserTestDriver::PressDialogButton(dialog, IDOK));
    // Even a forced OK keeps the browser open.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // BFFM_ENABLEOK is obeyed both ways.
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(Path("a").c_str()));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    SendMessageW(dialog, BFFM_ENABLEOK, 0, FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    CUserTestDriver::PressDialogButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(Browse(kPageFlags, log), u"");
  // Two events are read back from the end, so the size is checked first. They are counted from the
  // end because the browser's own first selection comes before them.
  ASSERT_GE(log.events.size(), 3u);
  EXPECT_EQ(log.events[log.events.size() - 2], "sel:-");
  EXPECT_EQ(log.events.back(), "sel:" + m_root + "/a");
}

TEST_F(FolderBrowser, TypedPathsAndValidation) {
  SCallbackLog log;
  log.startFolder = Path();
  log.validateAnswer = 1;  // stay open
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    // Callback answers this failed validation with 1, so the browser stays up for the second
    // answer.
    EXPECT_TRUE(ShellDialogAnswer(dialog, u"missing", TRUE));
    EXPECT_TRUE(IsWindowVisible(dialog));
    // A relative name is taken inside the selection, '\' as '/'.
    ShellDialogAnswer(dialog, u"b\\inner", TRUE);
  });
  EXPECT_EQ(Browse(kPageFlags | BIF_VALIDATE, log), Path("b/inner"));
  // Still the last event: accepting the typed b\inner logs no further selection.
  EXPECT_EQ(log.events.back(), "validate:missing");

  // A zero answer to the failed validation closes the browser without a folder.
  SCallbackLog closing;
  // validateAnswer keeps its default of 0 here, the answer that closes the browser.
  closing.startFolder = Path();
  ShellSetDialogAnswerer([&](HWND dialog, int) { ShellDialogAnswer(dialog, u"/no/such/folder", TRUE); });
  EXPECT_EQ(Browse(kPageFlags | BIF_VALIDATE, closing), u"");
  EXPECT_EQ(closing.events.back(), "validate:/no/such/folder");

  // Without BIF_VALIDATE a missing folder is refused in the status line.
  SCallbackLog plain;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    ShellDialogAnswer(dialog, u"/no/such/folder", TRUE);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Callback is not asked in this case: the browser explains the refusal itself and waits for
    // another answer.
    EXPECT_FALSE(Text(dialog, SHELL_IDC_STATUS).empty());
    ShellDialogAnswer(dialog, Path("c d").c_str(), TRUE);
  });
  EXPECT_EQ(Browse(kPageFlags, plain), Path("c d"));
}

TEST_F(FolderBrowser, StatusAndOkTexts) {
  SCallbackLog log;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(u"Pick one"));
    SendMessageW(dialog, BFFM_SETOKTEXT, 0, reinterpret_cast<LPARAM>(u"Use"));
    EXPECT_EQ(Text(dialog, SHELL_IDC_STATUS), u"Pick one");
    EXPECT_EQ(Text(dialog, IDOK), u"Use");
    // No edit box: the answer selects the folder.
    EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, SHELL_IDC_PATH), GWL_STYLE) & ES_READONLY, ES_READONLY);
    EXPECT_EQ(GetDlgItem(dialog, SHELL_IDC_NEWFOLDER), nullptr);
    ShellDialogAnswer(dialog, Path("a").c_str(), TRUE);
  });
  // Neither BIF_EDITBOX nor BIF_NEWDIALOGSTYLE is set, hence the read-only path and the absent
  // button above.
  EXPECT_EQ(Browse(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, log), Path("a"));
}

TEST(ItemIdList, PathsRoundTripAndVirtualItemsHaveNone) {
  char pattern[] = "/tmp/orvane-pidl-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::u16string folder = Utf8ToUtf16(pattern);
  PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(folder.c_str());
  ASSERT_NE(pidl, nullptr);
  WCHAR path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), folder);
  PIDLIST_ABSOLUTE copy = ILClone(pidl);
  EXPECT_EQ(ILGetSize(copy), ILGetSize(pidl));
  ILFree(pidl);
  // The original is already freed, so the clone must not share memory with it.
  EXPECT_TRUE(SHGetPathFromIDListW(copy, path));
  ILFree(copy);

  EXPECT_EQ(ILCreateFromPathW((folder + u"/missing").c_str()), nullptr);
  PIDLIST_ABSOLUTE parsed = nullptr;
  // Unlike ILCreateFromPathW, which can only return null, this call also names the reason; the out
  // pointer stays null, so there is nothing to free.
  EXPECT_EQ(SHParseDisplayName((folder + u"/missing").c_str(), nullptr, &parsed, 0, nullptr),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(parsed, nullptr);

  PIDLIST_ABSOLUTE computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  // A leftover character shows that the failing call empties the buffer instead of leaving it
  // untouched.
  path[0] = u'x';
  EXPECT_FALSE(SHGetPathFromIDListW(computer, path));
  EXPECT_EQ(path[0], 0);
  CoTaskMemFree(computer);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  std::filesystem::remove_all(pattern);
}

// MFC's folder picker over the browser: it opens on the folder it is given, answers IDOK with the
// chosen folder and IDCANCEL otherwise.
TEST_F(FolderBrowser, TheFolderPickerStartsAtItsFolderAndGivesTheChosenOne) {
  std::u16string shown;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_BROWSE_FOLDER);
    shown = Text(dialog, SHELL_IDC_PATH);
    ShellDialogAnswer(dialog, Path("b/inner").c_str(), TRUE);
  });
  // The trailing slash is deliberate: the browser must open on b and show it without the slash.
  CFolderPickerDialog picker((Path("b") + u"/").c_str());
  ASSERT_EQ(picker.DoModal(), IDOK);
  EXPECT_EQ(shown, Path("b"));
  EXPECT_EQ(std::u16string(picker.GetPathName().GetString()), Path("b/inner"));
  EXPECT_EQ(std::u16string(picker.GetFolderPath().GetString()), Path("b/inner"));

  // A null text with FALSE cancels the dialog.
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, nullptr, FALSE); });
  // A start folder that does not exist must not stop the picker from opening; cancelling then
  // leaves its path empty.
  CFolderPickerDialog missing(Path("no/such/folder").c_str());
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
  EXPECT_TRUE(missing.GetPathName().IsEmpty());
}
