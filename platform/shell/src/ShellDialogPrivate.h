// Shared pieces of the folder browser and the file dialogs: in-memory templates, paths and
// folder listings, the answerer.
#pragma once

#include <string>
#include <vector>

#include "ShellDialogs.h"
#include "ShlObj.h"
#include "WinDef.h"
#include "WinUser.h"

namespace ShellDialog {

// Builds a DLGTEMPLATE (DS_SETFONT, Segoe UI 9) with its items in dialog units.
class CTemplate {
 public:
  CTemplate(DWORD style, short cx, short cy, const std::u16string& title);
  // cls: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box.
  void Add(WORD cls, WORD id, DWORD style, short x, short y, short cx, short cy, const std::u16string& text = u"");
  LPCDLGTEMPLATEW Get();

 private:
  void Word(WORD w) { m_words.push_back(w); }
  void Text(const std::u16string& s);
  std::vector<WORD> m_words;
  WORD m_count = 0;
};

// Paths: '\' becomes '/', repeated separators collapse, "." and ".." are resolved lexically and
// a trailing separator goes (except for "/"). Relative paths are taken from base.
std::u16string Normalise(const std::u16string& path, const std::u16string& base);
bool IsAbsolute(const std::u16string& path);
bool IsFolder(const std::u16string& path);
bool IsFile(const std::u16string& path);  // anything that exists and is not a folder
bool Exists(const std::u16string& path);
std::u16string ParentOf(const std::u16string& path);  // "/" for "/x" and for "/"
std::u16string NameOf(const std::u16string& path);    // the last component ("/" for "/")
std::u16string Join(const std::u16string& folder, const std::u16string& name);
std::u16string CurrentFolder();
std::u16string HomeFolder();

struct SEntry {
  std::u16string name;
  bool folder = false;
};
// The folder's entries (no "." and "..", hidden ones only when asked), folders first, each
// group in StrCmpLogicalW order.
std::vector<SEntry> List(const std::u16string& folder, bool foldersOnly, bool showHidden);

// Item lists of this library (ItemIdList.cpp). ReadList: 1 a file-system item (path filled),
// 0 the virtual computer, -1 not a list of ours.
PIDLIST_ABSOLUTE MakeFolderList(const std::u16string& path);
PIDLIST_ABSOLUTE MakeComputerList();
int ReadList(PCUIDLIST_ABSOLUTE pidl, std::u16string& path);

// The dialog property that marks this library's dialogs, and the answerer's message.
extern const char16_t* const kDialogProp;
const UINT WM_SHELL_ANSWER = WM_APP + 0x3A1;
const UINT WM_SHELL_ANSWER_TEXT = WM_APP + 0x3A2;  // wParam ok, lParam text: ShellDialogAnswer
const UINT WM_SHELL_SHOW_FOLDER = WM_APP + 0x3A3;  // lParam folder: ShellDialogShowFolder
// Shows the files selected in their folders through the session bus's file manager; false when
// no bus or no file manager answers (FileManagerBus.cpp).
bool ShowItemsOnBus(const std::vector<std::u16string>& paths);
// The error of this thread's last common dialog (CommDlgExtendedError).
DWORD& LastDialogError();
// Calls the answerer, when there is one.
void CallAnswerer(HWND dialog, int kind);
// On the library's trace channel (ORVANE_TRACE).
void Trace(const char* format, ...);

}  // namespace ShellDialog
