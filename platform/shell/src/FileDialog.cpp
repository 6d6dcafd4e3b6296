// GetOpenFileNameW / GetSaveFileNameW: a modal dialog with the shown folder, a list of its
// subfolders and of the files that match the chosen filter, the file-name edit, the file-type
// combo box, a status line for refusals, OK and Cancel.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CommDlg.h"
#include "ShellDialogPrivate.h"
#include "ShellDialogWindow.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinButton.h"
#include "WinDialog.h"
#include "WinEdit.h"
#include "WinListBox.h"
#include "WinUser.h"

using namespace ShellDialog;

namespace {

// Filter lists and names are read only this far, so an unterminated one cannot run away.
const size_t kMaxFilterChars = 32768;

// An entry of the caller's filter list. Without patterns, MatchAny lets every name through.
struct SFilter {
  std::u16string name;
  std::vector<std::u16string> patterns;
};

// Folds only A to Z, so other letters, accented ones included, must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Matches the whole name, not a part of it. With "*.txt" and "a.b.txt" the star first stands for
// nothing; the mismatches at "a", at "b" after the first dot and at "b" again each move the
// restart point on by one, until ".txt" matches to the end.
bool Match(const char16_t* pattern, const char16_t* name) {
  // Iterative wildcard match with one back-track point.
  const char16_t* star = nullptr;
  const char16_t* resume = nullptr;
  while (*name) {
    if (*pattern == u'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == u'?' || (*pattern && FoldAscii(*pattern) == FoldAscii(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the latest star take one more character and tries the rest of the pattern again.
      // Earlier stars need no retry, as a later star can absorb whatever they would have taken.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == u'*') ++pattern;
  // The name is used up, so anything but stars left in the pattern means that characters are
  // lacking.
  return *pattern == 0;
}

bool MatchAny(const std::vector<std::u16string>& patterns, const std::u16string& name) {
  // Refill relies on this: with no filters and no typed wildcard it passes an empty list to show
  // every file.
  if (patterns.empty()) return true;
  for (const std::u16string& p : patterns) {
    // "*.*" takes names without a dot as well.
    if (p == u"*.*" || p == u"*") return true;
    if (Match(p.c_str(), name.c_str())) return true;
  }
  return false;
}

// Splits at semicolons, trims spaces and drops empty pieces. "*.c; *.h" gives "*.c" and then, from
// index 4, " *.h", which is trimmed to "*.h".
std::vector<std::u16string> SplitPatterns(const std::u16string& text) {
  std::vector<std::u16string> patterns;
  size_t i = 0;
  // The index may equal the length, which gives an empty last piece for a text ending in a
  // semicolon. The step past the final piece sets it to length + 1 and ends the loop.
  while (i <= text.size()) {
    size_t j = text.find(u';', i);
    if (j == std::u16string::npos) j = text.size();
    std::u16string p = text.substr(i, j - i);
    // For a piece of spaces alone the search gives npos, so this erases everything; the next line
    // then wraps npos + 1 to 0 and erases from an empty string.
    p.erase(0, p.find_first_not_of(u' '));
    p.erase(p.find_last_not_of(u' ') + 1);
    if (!p.empty()) patterns.push_back(p);
    i = j + 1;
  }
  return patterns;
}

// The list is a run of name and pattern strings, each ended by a NUL, and an empty name closes it:
// "Text", "*.txt", "" yields one filter. A null list yields none.
std::vector<SFilter> ReadFilters(LPCWSTR list) {
  std::vector<SFilter> filters;
  if (list == nullptr) return filters;
  size_t i = 0;
  // Reads one string and steps over its NUL. False means that the limit was reached first, so the
  // text is incomplete and must not be used.
  auto next = [&](std::u16string& out) {
    out.clear();
    while (i < kMaxFilterChars && list[i] != 0) out.push_back(list[i++]);
    if (i >= kMaxFilterChars) return false;
    ++i;
    return true;
  };
  while (i < kMaxFilterChars && list[i] != 0) {
    SFilter f;
    std::u16string patterns;
    // The name has to be read before the patterns, as both calls move the same index. A pair cut
    // off by the limit is dropped whole.
    if (!next(f.name) || !next(patterns)) break;
    f.patterns = SplitPatterns(patterns);
    filters.push_back(f);
  }
  return filters;
}

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

// Gives the part after the last dot, without the dot: "a.tar.gz" gives "gz". A name whose only dot
// comes first, such as ".profile", has no extension, and neither has one ending in a dot.
std::u16string ExtensionOf(const std::u16string& name) {
  size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos || dot == 0) return std::u16string();
  return name.substr(dot + 1);
}

// Run reads the caller's structure and blocks in the modal loop; the message handlers keep folder,
// filter and list in step; OnOK checks the typed names and Finish writes the answer back into the
// same structure.
class CFileNameDialog final : public CDialogWindow {
 public:
  // The structure is both input and output and is not copied, so it has to outlive the dialog.
  // Start has already checked that the name buffer exists and has room for at least one character.
  CFileNameDialog(LPOPENFILENAMEW ofn, bool save) : m_ofn(ofn), m_save(save) {}
  BOOL Run();

 private:
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnInit() override;
  void OnCommand(int id, int code) override;
  void OnOK() override;
  void ShowFolder(const std::u16string& folder);
  void Refill();
  void NamesFromList();
  void Refuse(const std::u16string& text);
  // Saving takes one name even if the caller sets the multiple-selection flag.
  bool Multi() const { return !m_save && (m_ofn->Flags & OFN_ALLOWMULTISELECT); }
  std::vector<std::u16string> ParseNames(const std::u16string& text) const;
  bool Finish(const std::vector<std::u16string>& paths);
  std::u16string Title() const;

  LPOPENFILENAMEW m_ofn;
  bool m_save;
  std::vector<SFilter> m_filters;
  // Counts from 0, while nFilterIndex in the caller's structure counts from 1; Run and Finish
  // convert.
  size_t m_filter = 0;
  std::vector<std::u16string> m_typedPatterns;  // a wildcard name typed into the edit
  std::u16string m_folder;
  std::u16string m_initialName;
  std::vector<SEntry> m_items;  // list box rows; row 0 is ".." below "/"
  bool m_hasParentRow = false;
  // Set by Finish when the answer does not fit, so that Run can tell this failure from a plain
  // cancel, which ends the dialog with the same code.
  DWORD m_error = 0;
};

std::u16string CFileNameDialog::Title() const {
  if (m_ofn->lpstrTitle != nullptr && m_ofn->lpstrTitle[0] != 0) return m_ofn->lpstrTitle;
  return m_save ? u"Save As" : u"Open";
}

BOOL CFileNameDialog::Run() {
  m_filters = ReadFilters(m_ofn->lpstrFilter);
  if (!m_filters.empty()) {
    DWORD index = m_ofn->nFilterIndex;
    // With three filters, index 2 selects entry 1, while 0 or 4 falls back to the first entry.
    m_filter = (index >= 1 && index <= m_filters.size()) ? index - 1 : 0;
  }
  // The name buffer may carry the first name, with or without its folder.
  std::u16string initial;
  // Bounded by the buffer size, since the caller's buffer need not hold a NUL.
  for (DWORD i = 0; i < m_ofn->nMaxFile && m_ofn->lpstrFile[i] != 0; ++i) initial.push_back(m_ofn->lpstrFile[i]);
  std::u16string start = CurrentFolder();
  if (m_ofn->lpstrInitialDir != nullptr && m_ofn->lpstrInitialDir[0] != 0) {
    std::u16string dir = Normalise(m_ofn->lpstrInitialDir, start);
    // An initial folder that does not exist is ignored and the current folder stays the start.
    if (IsFolder(dir)) start = dir;
  }
  if (!initial.empty() && IsFolder(Normalise(initial, start))) {
    // A folder as the initial name opens that folder.
    start = Normalise(initial, start);
  } else if (!initial.empty()) {
    std::u16string text = initial;
    // Both separators are accepted, and turning them into one kind lets a single search find where
    // the name begins.
    std::replace(text.begin(), text.end(), u'\\', u'/');
    size_t cut = text.find_last_of(u'/');
    if (cut != std::u16string::npos) {
      // The slash stays with the folder part, so "/a.txt" gives "/" and not an empty text. If the
      // folder does not exist, only the name is kept.
      std::u16string dir = Normalise(text.substr(0, cut + 1), start);
      if (IsFolder(dir)) start = dir;
      m_initialName = text.substr(cut + 1);
    } else {
      m_initialName = text;
    }
  }
  m_folder = start;

  DWORD listStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  if (Multi()) listStyle |= LBS_EXTENDEDSEL;
  CTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 300, 222, Title());
  t.Add(0x82, SHELL_IDC_FOLDER, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 7, 7, 286, 10);
  t.Add(0x83, SHELL_IDC_LIST, listStyle | WS_GROUP, 7, 20, 286, 130);
  t.Add(0x82, 0xFFFF, SS_LEFT, 7, 158, 50, 10, u"File &name:");
  t.Add(0x81, SHELL_IDC_PATH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 156, 233, 13);
  t.Add(0x82, 0xFFFF, SS_LEFT, 7, 176, 50, 10, m_save ? u"Save as &type:" : u"Files of &type:");
  t.Add(0x85, SHELL_IDC_FILTER, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 174, 233, 80);
  t.Add(0x82, SHELL_IDC_STATUS, SS_LEFT | SS_NOPREFIX, 7, 192, 170, 24);
  t.Add(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 188, 200, 50, 15, m_save ? u"&Save" : u"&Open");
  t.Add(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 243, 200, 50, 15, u"Cancel");
  Trace("%s flags %#x", m_save ? "GetSaveFileNameW" : "GetOpenFileNameW", m_ofn->Flags);
  INT_PTR r = RunModal(t, m_ofn->hwndOwner);
  // Cancelling ends with IDCANCEL, which is neither of these values, so they mean that the dialog
  // itself failed.
  if (r == -1 || r == 0) {
    LastDialogError() = m_error != 0 ? m_error : CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // A user's cancel leaves 0 here, which is how a caller tells it from an error when the result is
  // FALSE.
  LastDialogError() = m_error;
  return r == IDOK && m_error == 0;
}

void CFileNameDialog::OnInit() {
  HWND combo = GetDlgItem(m_hwnd, SHELL_IDC_FILTER);
  for (const SFilter& f : m_filters) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
  // This row is for display only. m_filters stays empty, so the range check in OnCommand keeps
  // m_filter unchanged when the row is chosen.
  if (m_filters.empty()) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"All Files"));
  SendMessageW(combo, CB_SETCURSEL, m_filter, 0);
  SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, m_initialName.c_str());
  ShowFolder(m_folder);
  SetFocus(GetDlgItem(m_hwnd, SHELL_IDC_PATH));
  // Posted rather than sent, so it is handled after this initialization has returned, with the
  // controls already filled.
  PostMessageW(m_hwnd, WM_SHELL_ANSWER, 0, 0);
}

// Folder, label and list change together here. Typed patterns are kept, so a wildcard goes on
// filtering while the user moves through folders.
void CFileNameDialog::ShowFolder(const std::u16string& folder) {
  m_folder = folder;
  SetDlgItemTextW(m_hwnd, SHELL_IDC_FOLDER, m_folder.c_str());
  Refill();
}

// Every row is added to m_items and to the list box in the same order, and the list box does not
// sort. The handlers depend on this when they use a row number as an index into m_items.
void CFileNameDialog::Refill() {
  HWND list = GetDlgItem(m_hwnd, SHELL_IDC_LIST);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  m_items.clear();
  m_hasParentRow = m_folder != u"/";
  if (m_hasParentRow) {
    m_items.push_back(SEntry{u"..", true});
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u".."));
  }
  // A typed wildcard wins over the chosen filter. Without filters the empty typed list is used,
  // which matches everything.
  const std::vector<std::u16string>& patterns =
      !m_typedPatterns.empty() ? m_typedPatterns
                               : (m_filters.empty() ? m_typedPatterns : m_filters[m_filter].patterns);
  bool hidden = (m_ofn->Flags & OFN_FORCESHOWHIDDEN) != 0;
  for (const SEntry& e : List(m_folder, false, hidden)) {
    // Folders skip the pattern test; otherwise a filter such as "*.txt" would hide the way into
    // them.
    if (!e.folder && !MatchAny(patterns, e.name)) continue;
    m_items.push_back(e);
    // The slash is only for display; m_items keeps the plain name, which is later joined to the
    // folder path.
    std::u16string shown = e.folder ? e.name + u"/" : e.name;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

void CFileNameDialog::NamesFromList() {
  HWND list = GetDlgItem(m_hwnd, SHELL_IDC_LIST);
  std::vector<int> rows;
  if (Multi()) {
    // The count is negative on error, so only a positive one may size the vector.
    int count = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    if (count > 0) {
      rows.resize(static_cast<size_t>(count));
      SendMessageW(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(rows.data()));
    }
  } else {
    int row = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (row >= 0) rows.push_back(row);
  }
  std::vector<std::u16string> names;
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(m_items.size()) && !m_items[static_cast<size_t>(row)].folder)
      names.push_back(m_items[static_cast<size_t>(row)].name);
  // With only folders selected, or nothing, the edit keeps its text, so a name typed for saving
  // survives a click on a folder.
  if (names.empty()) return;
  std::u16string text;
  if (names.size() == 1) {
    text = names[0];
  } else {
    // Several names are quoted because they may contain spaces: a.txt and b c.txt become "a.txt"
    // "b c.txt", the form that ParseNames splits again.
    for (const std::u16string& n : names) text += (text.empty() ? u"\"" : u" \"") + n + u"\"";
  }
  SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, text.c_str());
}

// Only reports. The dialog stays open, and the caller has to return so that the refused name goes
// no further.
void CFileNameDialog::Refuse(const std::u16string& text) {
  SetDlgItemTextW(m_hwnd, SHELL_IDC_STATUS, text.c_str());
  MessageBeep(MB_ICONEXCLAMATION);
}

INT_PTR CFileNameDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SHELL_ANSWER) {
    ShowAndAnswer(m_save ? SHELL_DIALOG_SAVE_FILE : SHELL_DIALOG_OPEN_FILE);
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER_TEXT) {
    if (wParam) {
      SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, reinterpret_cast<LPCWSTR>(lParam));
      // Goes through the same OK command as the button, so a supplied answer meets the same checks
      // as a typed one.
      SendMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
    } else {
      SendMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
  }
  if (msg == WM_SHELL_SHOW_FOLDER) {
    std::u16string path = Normalise(reinterpret_cast<LPCWSTR>(lParam), m_folder);
    BOOL ok = IsFolder(path);
    if (ok) ShowFolder(path);
    // The sender of a dialog message receives this stored value; the TRUE returned below only says
    // that the message was handled.
    SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, ok);
    return TRUE;
  }
  return FALSE;
}

void CFileNameDialog::OnCommand(int id, int code) {
  if (id == SHELL_IDC_FILTER && code == CBN_SELCHANGE) {
    int sel = static_cast<int>(SendDlgItemMessageW(m_hwnd, SHELL_IDC_FILTER, CB_GETCURSEL, 0, 0));
    if (sel >= 0 && static_cast<size_t>(sel) < m_filters.size()) m_filter = static_cast<size_t>(sel);
    // Choosing a file type drops the typed wildcard, which would otherwise still override it in
    // Refill.
    m_typedPatterns.clear();
    Refill();
  } else if (id == SHELL_IDC_LIST && code == LBN_SELCHANGE) {
    NamesFromList();
  } else if (id == SHELL_IDC_LIST && code == LBN_DBLCLK) {
    // The caret row is the one double-clicked, with single and with extended selection alike.
    int row = static_cast<int>(SendDlgItemMessageW(m_hwnd, SHELL_IDC_LIST, LB_GETCARETINDEX, 0, 0));
    if (row < 0 || row >= static_cast<int>(m_items.size())) return;
    const SEntry& e = m_items[static_cast<size_t>(row)];
    if (e.folder) {
      // The parent is taken only for row 0 when Refill put ".." there. The reference e points into
      // m_items, which ShowFolder clears through Refill, so it must not be read after this call.
      ShowFolder(e.name == u".." && m_hasParentRow && row == 0 ? ParentOf(m_folder) : Join(m_folder, e.name));
    } else {
      SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, e.name.c_str());
      OnOK();
    }
  }
}

// Without quotes the whole trimmed text is one name, inner spaces included. With quotes only the
// quoted pieces count, and text between them is ignored.
std::vector<std::u16string> CFileNameDialog::ParseNames(const std::u16string& text) const {
  std::vector<std::u16string> names;
  if (text.find(u'"') == std::u16string::npos) {
    std::u16string name = text;
    name.erase(0, name.find_first_not_of(u' '));
    name.erase(name.find_last_not_of(u' ') + 1);
    if (!name.empty()) names.push_back(name);
    return names;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'"', i);
    if (open == std::u16string::npos) break;
    size_t close = text.find(u'"', open + 1);
    // A missing closing quote lets the name run to the end of the text.
    if (close == std::u16string::npos) close = text.size();
    std::u16string name = text.substr(open + 1, close - open - 1);
    if (!name.empty()) names.push_back(name);
    i = close + 1;
  }
  if (!Multi() && names.size() > 1) names.resize(1);
  return names;
}

// Works in stages: an empty edit or a lone wildcard or folder only changes what is shown; then
// names become full paths, all paths are checked, questions are asked, and links are followed.
// Each early return leaves the dialog open.
void CFileNameDialog::OnOK() {
  std::vector<std::u16string> names = ParseNames(ItemText(SHELL_IDC_PATH));
  if (names.empty()) {
    // A folder chosen in the list is opened.
    int row = static_cast<int>(SendDlgItemMessageW(m_hwnd, SHELL_IDC_LIST, LB_GETCARETINDEX, 0, 0));
    if (row >= 0 && row < static_cast<int>(m_items.size()) && m_items[static_cast<size_t>(row)].folder)
      SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(SHELL_IDC_LIST, LBN_DBLCLK), 0);
    return;
  }
  // A lone wildcard without a separator, such as "*.txt;*.md", becomes the list's filter instead
  // of an answer.
  if (names.size() == 1 && HasWildcard(names[0]) && names[0].find_first_of(u"/\\") == std::u16string::npos) {
    m_typedPatterns = SplitPatterns(names[0]);
    SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, u"");
    Refill();
    return;
  }
  std::u16string defExt;
  if (m_ofn->lpstrDefExt != nullptr) {
    for (size_t i = 0; i < 256 && m_ofn->lpstrDefExt[i] != 0; ++i) defExt.push_back(m_ofn->lpstrDefExt[i]);
    // Both ".txt" and "txt" are accepted, since the dot is added again when the extension is
    // appended.
    defExt.erase(0, defExt.find_first_not_of(u'.'));
  }
  std::vector<std::u16string> paths;
  for (const std::u16string& name : names) {
    std::u16string path = Normalise(name, m_folder);
    if (names.size() == 1 && IsFolder(path)) {
      // A folder typed as the name is opened.
      SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, u"");
      m_typedPatterns.clear();
      ShowFolder(path);
      return;
    }
    // Catches the wildcards not taken as a filter above: those after a folder or among several
    // names.
    if (HasWildcard(NameOf(path))) {
      Refuse(NameOf(path) + u"\nThe file name is not valid.");
      return;
    }
    // With "txt" as default, "notes" becomes "notes.txt". When opening, an existing file without
    // an extension is left as typed, so that it can still be chosen.
    if (!defExt.empty() && ExtensionOf(NameOf(path)).empty() && (m_save || !Exists(path))) path += u"." + defExt;
    paths.push_back(path);
  }
  // A file that must exist needs an existing folder too, so either flag asks for the folder check.
  bool pathMustExist = (m_ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
  for (const std::u16string& path : paths) {
    if (pathMustExist && !IsFolder(ParentOf(path))) {
      Refuse(path + u"\nPath does not exist.\nCheck the path and try again.");
      return;
    }
    if (!m_save && (m_ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
      Refuse(NameOf(path) + u"\nFile not found.\nCheck the file name and try again.");
      return;
    }
  }
  // The answer for several files holds one folder followed by bare names, so it cannot express
  // files from different folders.
  if (paths.size() > 1) {
    for (const std::u16string& path : paths)
      if (ParentOf(path) != ParentOf(paths[0])) {
        Refuse(u"The files must be in one folder.");
        return;
      }
  }
  std::u16string title = Title();
  // Questions come after every path has passed the checks, so nobody confirms a file and then sees
  // another one refused.
  for (const std::u16string& path : paths) {
    if (m_save && (m_ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
      std::u16string text = NameOf(path) + u" already exists.\nDo you want to replace it?";
      if (MessageBoxW(m_hwnd, text.c_str(), u"Confirm Save As", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) !=
          IDYES)
        return;
    }
    // Reached for a missing file only if OFN_FILEMUSTEXIST is not set, as that flag has already
    // refused it above.
    if (!m_save && (m_ofn->Flags & OFN_CREATEPROMPT) && !Exists(path)) {
      std::u16string text = NameOf(path) + u"\nThis file does not exist.\nCreate the file?";
      if (MessageBoxW(m_hwnd, text.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    }
  }
  if (!(m_ofn->Flags & OFN_NODEREFERENCELINKS)) {
    // Links are followed to what they name.
    for (std::u16string& path : paths) {
      std::error_code ec;
      std::filesystem::path p(Utf16ToUtf8(path));
      // symlink_status looks at the link itself, where status would follow it. If the target
      // cannot be resolved, the path of the link is kept.
      if (std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) {
        std::filesystem::path target = std::filesystem::canonical(p, ec);
        if (!ec) path = Utf8ToUtf16(target.string());
      }
    }
  }
  // When Finish fails it has already ended the dialog with IDCANCEL, so nothing more is done here.
  if (Finish(paths)) EndDialog(m_hwnd, IDOK);
}

// One path is stored whole: for "/home/a.txt" the name offset is 6 and the extension offset 8.
// Several are stored as folder, names and an empty string: "/d" with a and b takes 8 characters,
// and the name offset is 3.
bool CFileNameDialog::Finish(const std::vector<std::u16string>& paths) {
  std::u16string result;
  WORD offset = 0, extension = 0;
  if (paths.size() == 1) {
    result = paths[0];
    result.push_back(0);
    std::u16string name = NameOf(paths[0]);
    size_t nameAt = paths[0].size() - name.size();
    std::u16string ext = ExtensionOf(name);
    // The offset fields are 16 bits wide, so larger values are capped instead of wrapping round.
    offset = static_cast<WORD>(std::min<size_t>(nameAt, 0xFFFF));
    extension = ext.empty() ? 0 : static_cast<WORD>(std::min<size_t>(paths[0].size() - ext.size(), 0xFFFF));
  } else {
    std::u16string folder = ParentOf(paths[0]);
    result = folder;
    result.push_back(0);
    offset = static_cast<WORD>(std::min<size_t>(result.size(), 0xFFFF));
    for (const std::u16string& path : paths) {
      result += NameOf(path);
      result.push_back(0);
    }
    result.push_back(0);
  }
  // The size counts the NULs too, so an answer of exactly nMaxFile characters still fits.
  if (result.size() > m_ofn->nMaxFile) {
    // The first unit tells the caller how many characters the answer needs.
    if (m_ofn->nMaxFile >= 1) m_ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(result.size(), 0xFFFF));
    m_error = FNERR_BUFFERTOOSMALL;
    EndDialog(m_hwnd, IDCANCEL);
    return false;
  }
  std::copy(result.begin(), result.end(), m_ofn->lpstrFile);
  // With room to spare a second NUL follows, so a caller that reads the buffer as a list finds its
  // end after one path.
  if (paths.size() == 1 && result.size() < m_ofn->nMaxFile) m_ofn->lpstrFile[result.size()] = 0;
  m_ofn->nFileOffset = offset;
  m_ofn->nFileExtension = extension;
  if (m_ofn->lpstrFileTitle != nullptr && m_ofn->nMaxFileTitle > 0)
    CopyTerminated(NameOf(paths[0]), m_ofn->lpstrFileTitle, m_ofn->nMaxFileTitle);
  if (!m_filters.empty()) m_ofn->nFilterIndex = static_cast<DWORD>(m_filter + 1);
  // Both flags may still be set from the caller's input; the second is set again below only if the
  // extensions differ.
  m_ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (m_ofn->lpstrDefExt != nullptr && paths.size() == 1) {
    std::u16string defExt = m_ofn->lpstrDefExt;
    defExt.erase(0, defExt.find_first_not_of(u'.'));
    std::u16string ext = ExtensionOf(NameOf(paths[0]));
    // The sizes are compared first because std::equal reads as many characters of defExt as ext
    // has. "JPG" and "jpg" count as the same.
    bool same = ext.size() == defExt.size() &&
                std::equal(ext.begin(), ext.end(), defExt.begin(), [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
    if (!same) m_ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  return true;
}

// Checks what Run and Finish use without further tests. The stored error is cleared first, so a
// failure of an earlier call is not reported for this one.
BOOL Start(LPOPENFILENAMEW ofn, bool save) {
  LastDialogError() = 0;
  if (ofn == nullptr) {
    LastDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  // The shorter, older structure is accepted as well, so the fields that only the longer one has
  // must not be read without looking at lStructSize.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
    LastDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    LastDialogError() = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  if (ofn->hwndOwner != nullptr && !IsWindow(ofn->hwndOwner)) {
    LastDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  CFileNameDialog dialog(ofn, save);
  return dialog.Run();
}

}  // namespace

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return Start(lpofn, false); }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return Start(lpofn, true); }
DWORD WINAPI CommDlgExtendedError() { return LastDialogError(); }
