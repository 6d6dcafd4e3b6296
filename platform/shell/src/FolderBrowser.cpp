// SHBrowseForFolderW: a modal dialog with the instruction text, a status line, the list of the
// shown folder's subfolders, the path edit, "Make New Folder", OK and Cancel.
#include <string>
#include <vector>

#include "ShellDialogPrivate.h"
#include "ShellDialogWindow.h"
#include "ShlObj.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinButton.h"
#include "WinDialog.h"
#include "WinEdit.h"
#include "WinListBox.h"
#include "WinUser.h"

using namespace ShellDialog;

namespace {

// A place in the browser: the virtual computer or a file-system folder.
struct SNode {
  // When this is set the path is empty. Equality compares the path texts as they are, so both
  // sides need the same normalised form.
  bool computer = false;
  std::u16string path;
  bool operator==(const SNode& other) const { return computer == other.computer && path == other.path; }
};

// Run sets root and start and runs the dialog. Clicks, callback messages and new folders lead to
// Select, which updates the controls and tells the callback; OnOK turns the selection or typed
// path into the item list that Run returns.
class CFolderBrowser final : public CDialogWindow {
 public:
  explicit CFolderBrowser(LPBROWSEINFOW bi) : m_bi(bi) {}

  PIDLIST_ABSOLUTE Run();

 private:
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnInit() override;
  void OnCommand(int id, int code) override;
  void OnOK() override;
  void OnNewFolder();
  // Shows the node's subfolders and selects it.
  void Browse(const SNode& node);
  // Pass false when the click in the list has already set the row.
  void Select(const SNode& node, bool setRow = true);
  void Refill();
  int Callback(UINT msg, LPARAM lParam);
  PIDLIST_ABSOLUTE MakeList(const SNode& node) const {
    return node.computer ? MakeComputerList() : MakeFolderList(node.path);
  }
  bool IsTop(const SNode& node) const { return node == m_top; }
  SNode ParentNode(const SNode& node) const;
  std::u16string DisplayName(const SNode& node) const { return node.computer ? u"Computer" : NameOf(node.path); }

  LPBROWSEINFOW m_bi;
  // The upper limit for the ".." row and for BFFM_SETSELECTIONW.
  SNode m_top;
  // The node whose contents fill the list. The selection may be this node itself or one of its
  // rows.
  SNode m_shown;
  SNode m_selection;
  std::vector<SNode> m_items;  // list box rows
  bool m_initialized = false;  // no notifications before BFFM_INITIALIZED
  // Lets OnInit see whether the callback has already caused a selection notice.
  bool m_selChangedSent = false;
  // Made by OnOK and handed to the caller of SHBrowseForFolderW, who then has to free it.
  PIDLIST_ABSOLUTE m_result = nullptr;
};

// Climbs one step and stops at the root: "/home" leads to "/", then to the computer, which is its
// own parent. If the root is "/home", that folder is returned unchanged.
SNode CFolderBrowser::ParentNode(const SNode& node) const {
  if (node.computer || IsTop(node)) return node;
  if (node.path == u"/") return SNode{true, u""};
  return SNode{false, ParentOf(node.path)};
}

PIDLIST_ABSOLUTE CFolderBrowser::Run() {
  m_top = SNode{true, u""};
  if (m_bi->pidlRoot != nullptr) {
    std::u16string path;
    int kind = ReadList(m_bi->pidlRoot, path);
    // A root that is not an existing file-system folder is ignored, and browsing starts from the
    // computer.
    if (kind == 1 && IsFolder(path)) m_top = SNode{false, Normalise(path, u"/")};
  }
  // Under the computer the user's home folder is opened first, while a given root is opened
  // itself.
  m_shown = m_top.computer ? SNode{false, HomeFolder()} : m_top;
  m_selection = m_shown;

  bool editBox = (m_bi->ulFlags & BIF_EDITBOX) != 0;
  bool newFolder = (m_bi->ulFlags & BIF_NEWDIALOGSTYLE) && !(m_bi->ulFlags & BIF_NONEWFOLDERBUTTON);
  CTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 236, 214, u"Browse For Folder");
  t.Add(0x82, SHELL_IDC_INSTRUCTION, SS_LEFT | SS_NOPREFIX, 7, 7, 222, 18, m_bi->lpszTitle ? m_bi->lpszTitle : u"");
  t.Add(0x82, SHELL_IDC_STATUS, SS_LEFT | SS_NOPREFIX, 7, 27, 222, 10);
  t.Add(0x83, SHELL_IDC_LIST,
        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 7, 40, 222, 122);
  t.Add(0x81, SHELL_IDC_PATH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | (editBox ? 0 : ES_READONLY), 7, 168, 222,
        13);
  if (newFolder) t.Add(0x80, SHELL_IDC_NEWFOLDER, BS_PUSHBUTTON | WS_TABSTOP, 7, 190, 80, 15, u"&Make New Folder");
  t.Add(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 124, 190, 50, 15, u"OK");
  t.Add(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 179, 190, 50, 15, u"Cancel");
  Trace("SHBrowseForFolderW flags %#x", m_bi->ulFlags);
  INT_PTR r = RunModal(t, m_bi->hwndOwner);
  if (r != IDOK) {
    ILFree(m_result);
    return nullptr;
  }
  return m_result;
}

// Without a callback the answer is 0. OnOK must therefore test lpfn itself before it reads 0 as a
// wish to close.
int CFolderBrowser::Callback(UINT msg, LPARAM lParam) {
  if (m_bi->lpfn == nullptr) return 0;
  return m_bi->lpfn(m_hwnd, msg, lParam, m_bi->lParam);
}

void CFolderBrowser::OnInit() {
  Refill();
  // Sets the controls silently, because m_initialized is still false.
  Select(m_selection);
  // Has to come before the callback runs: it may set a selection from within BFFM_INITIALIZED, and
  // that one is to be announced.
  m_initialized = true;
  m_selChangedSent = false;
  Callback(BFFM_INITIALIZED, 0);
  // The first selection is announced unless the callback changed it already.
  if (!m_selChangedSent) Select(m_selection);
  PostMessageW(m_hwnd, WM_SHELL_ANSWER, 0, 0);
}

void CFolderBrowser::Refill() {
  HWND list = GetDlgItem(m_hwnd, SHELL_IDC_LIST);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  m_items.clear();
  // Below the root, row 0 stands for the parent but is shown as "..", so its text differs from the
  // node's name.
  if (!IsTop(m_shown)) {
    m_items.push_back(ParentNode(m_shown));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u".."));
  }
  if (m_shown.computer) {
    std::u16string home = HomeFolder();
    for (const std::u16string& path : {home, std::u16string(u"/")}) {
      // If the home folder is "/" itself, the second pass would add the same row again.
      if (path == u"/" && home == u"/" && !m_items.empty() && m_items.back().path == u"/") continue;
      m_items.push_back(SNode{false, path});
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
  } else {
    bool files = (m_bi->ulFlags & BIF_BROWSEINCLUDEFILES) != 0;
    for (const SEntry& e : List(m_shown.path, !files, false)) {
      m_items.push_back(SNode{false, Join(m_shown.path, e.name)});
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
    }
  }
}

void CFolderBrowser::Select(const SNode& node, bool setRow) {
  m_selection = node;
  if (setRow) {
    // The shown folder itself has no row (its ".." row is the parent).
    int row = -1;
    // Row 0 is skipped when it is "..", even if its node equals the one sought. With no match the
    // row stays -1, which clears the list's selection.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i] == node && !(i == 0 && !IsTop(m_shown))) row = static_cast<int>(i);
    SendDlgItemMessageW(m_hwnd, SHELL_IDC_LIST, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, node.computer ? u"" : node.path.c_str());
  // Only file-system folders can be confirmed when that is asked for.
  bool fileSystem = !node.computer;
  // The buttons are set before the callback is told, so a BFFM_ENABLEOK sent from within it has
  // the last word until the next selection.
  EnableWindow(GetDlgItem(m_hwnd, IDOK), fileSystem || !(m_bi->ulFlags & BIF_RETURNONLYFSDIRS));
  EnableWindow(GetDlgItem(m_hwnd, SHELL_IDC_NEWFOLDER), fileSystem);
  if (!m_initialized) return;
  m_selChangedSent = true;
  // The list lives only during the callback, which must copy it to keep it. The callback may
  // change m_selection, which node can refer to, so node is not read afterwards.
  PIDLIST_ABSOLUTE pidl = MakeList(node);
  Callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
  ILFree(pidl);
}

void CFolderBrowser::Browse(const SNode& node) {
  m_shown = node;
  Refill();
  Select(node);
}

INT_PTR CFolderBrowser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // A nonzero wParam means that lParam is a path text, zero that it is an item list. Requests
    // that cannot be met are dropped and the selection stays.
    case BFFM_SETSELECTIONW: {
      SNode node;
      if (wParam) {
        LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
        if (text == nullptr || *text == 0) return TRUE;
        node.path = Normalise(text, CurrentFolder());
        if (!IsFolder(node.path)) return TRUE;
      } else {
        int kind = ReadList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), node.path);
        if (kind < 0 || (kind == 1 && !IsFolder(node.path))) return TRUE;
        node.computer = kind == 0;
      }
      // Never above the root.
      if (!m_top.computer && !node.computer) {
        // A plain prefix is not enough: with root "/home/a", the path "/home/ab" starts the same,
        // but its character 7 is "b" and not a slash, so it is outside.
        const std::u16string& top = m_top.path;
        bool inside = node.path == top || (node.path.compare(0, top.size(), top) == 0 &&
                                           (top == u"/" || node.path[top.size()] == u'/'));
        if (!inside) return TRUE;
      } else if (!m_top.computer) {
        // The computer lies above a file-system root, so it cannot be selected.
        return TRUE;
      }
      Browse(node);
      return TRUE;
    }
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(m_hwnd, IDOK), lParam != 0);
      return TRUE;
    case BFFM_SETSTATUSTEXTW:
      SetDlgItemTextW(m_hwnd, SHELL_IDC_STATUS, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
      return TRUE;
    case BFFM_SETOKTEXT:
      SetDlgItemTextW(m_hwnd, IDOK, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"OK");
      return TRUE;
    default:
      break;
  }
  if (msg == WM_SHELL_ANSWER) {
    ShowAndAnswer(SHELL_DIALOG_BROWSE_FOLDER);
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER_TEXT) {
    if (!wParam) {
      SendMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    }
    LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
    if (m_bi->ulFlags & BIF_EDITBOX)
      SetDlgItemTextW(m_hwnd, SHELL_IDC_PATH, text);
    else
      SendMessageW(m_hwnd, BFFM_SETSELECTIONW, TRUE, lParam);
    if (IsWindowEnabled(GetDlgItem(m_hwnd, IDOK))) SendMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (msg == WM_SHELL_SHOW_FOLDER) {
    std::u16string path = Normalise(reinterpret_cast<LPCWSTR>(lParam), CurrentFolder());
    if (!IsFolder(path)) return FALSE;
    SendMessageW(m_hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    // BFFM_SETSELECTIONW drops paths outside the root without an error, so the outcome is read
    // from the selection.
    SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, m_selection.path == path ? TRUE : FALSE);
    return TRUE;
  }
  return FALSE;
}

void CFolderBrowser::OnCommand(int id, int code) {
  if (id == SHELL_IDC_NEWFOLDER && code == BN_CLICKED) {
    OnNewFolder();
  } else if (id == SHELL_IDC_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    int row = static_cast<int>(SendDlgItemMessageW(m_hwnd, SHELL_IDC_LIST, LB_GETCURSEL, 0, 0));
    if (row < 0 || row >= static_cast<int>(m_items.size())) return;
    // Copied, because Browse refills m_items and a reference into it would dangle.
    SNode node = m_items[static_cast<size_t>(row)];
    if (code == LBN_DBLCLK)
      Browse(node);
    else if (!(node == m_selection))
      Select(node, false);
  }
}

void CFolderBrowser::OnOK() {
  // The command can arrive by message while the button is disabled, so its state is checked here
  // as well.
  if (!IsWindowEnabled(GetDlgItem(m_hwnd, IDOK))) return;
  SNode chosen = m_selection;
  if (m_bi->ulFlags & BIF_EDITBOX) {
    std::u16string text = ItemText(SHELL_IDC_PATH);
    std::u16string shown = m_selection.computer ? u"" : m_selection.path;
    // Select writes this same text into the edit, so a difference means that the user or a message
    // changed it. Only then is the text resolved, against the selected folder, or against the home
    // folder for the computer.
    if (text != shown) {
      std::u16string base = m_selection.computer ? HomeFolder() : m_selection.path;
      std::u16string path = text.empty() ? std::u16string() : Normalise(text, base);
      if (path.empty() || !IsFolder(path)) {
        // The callback takes over the report: a nonzero answer keeps the dialog open, and the
        // status text below is then not shown.
        if ((m_bi->ulFlags & BIF_VALIDATE) && m_bi->lpfn != nullptr) {
          // Zero closes the browser without a folder.
          if (Callback(BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(text.c_str())) == 0)
            EndDialog(m_hwnd, IDCANCEL);
          return;
        }
        SetDlgItemTextW(m_hwnd, SHELL_IDC_STATUS, u"The folder does not exist.");
        MessageBeep(MB_ICONEXCLAMATION);
        return;
      }
      chosen = SNode{false, path};
    }
  }
  // Needed even though Select disables OK for the computer, since the callback can enable the
  // button again.
  if (chosen.computer && (m_bi->ulFlags & BIF_RETURNONLYFSDIRS)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  m_result = MakeList(chosen);
  // If no list could be made the dialog stays open, so IDOK always comes with a result.
  if (m_result == nullptr) return;
  // The caller's buffer must hold MAX_PATH characters, as the structure carries no size for it.
  if (m_bi->pszDisplayName != nullptr) CopyTerminated(DisplayName(chosen), m_bi->pszDisplayName, MAX_PATH);
  EndDialog(m_hwnd, IDOK);
}

void CFolderBrowser::OnNewFolder() {
  if (m_selection.computer) return;
  std::u16string base = m_selection.path;
  // Tries "New folder", then "New folder (2)" and so on up to 999. A name already taken leads to
  // the next one, but a failed creation ends the search, and the status line reports it.
  for (int n = 1; n < 1000; ++n) {
    std::u16string name = n == 1 ? std::u16string(u"New folder") : u"New folder (" + Utf8ToUtf16(std::to_string(n)) + u")";
    std::u16string path = Join(base, name);
    if (Exists(path)) continue;
    if (!CreateDirectoryW(path.c_str(), nullptr)) break;
    // The folder that received the new one becomes the shown one, so that after Refill the new
    // folder has a row for Select to find.
    m_shown = m_selection;
    Refill();
    Select(SNode{false, path});
    return;
  }
  SetDlgItemTextW(m_hwnd, SHELL_IDC_STATUS, u"The folder could not be made here.");
}

}  // namespace

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  if (lpbi == nullptr) return nullptr;
  // No owner is allowed, but a handle that is not a window ends the call with null before any
  // dialog is built.
  if (lpbi->hwndOwner != nullptr && !IsWindow(lpbi->hwndOwner)) return nullptr;
  CFolderBrowser browser(lpbi);
  return browser.Run();
}
