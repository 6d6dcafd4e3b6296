/*
 * Common ground for the shell dialogs: it packs dialog templates into memory, handles paths and
 * folder listings, and lets code answer a dialog in place of a user. The path helpers look for '/'
 * alone, apart from IsAbsolute, so text from outside goes through Normalise before ParentOf,
 * NameOf or Join. File-system queries use the error_code overloads and report failure as false, a
 * fallback folder or a shorter list. An answerer, set for the whole process under a lock, is
 * called with the dialog's window and can reply through ShellDialogAnswer or
 * ShellDialogShowFolder, which send messages to that window.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "KernelExtras.h"
#include "ShellDialogPrivate.h"
#include "Shlwapi.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinUser.h"

namespace fs = std::filesystem;

namespace ShellDialog {

// The extern declaration in ShellDialogPrivate.h gives this constant external linkage; without it
// a const at namespace scope would be private to this file.
const char16_t* const kDialogProp = u"OrvaneShellDialog";

namespace {

std::mutex g_answererLock;
SHELLDIALOGANSWERER g_answerer;

fs::path ToPath(const std::u16string& path) { return fs::path(Utf16ToUtf8(path)); }

}  // namespace

CTemplate::CTemplate(DWORD style, short cx, short cy, const std::u16string& title) {
  DLGTEMPLATE header{};
  header.style = style | DS_SETFONT;
  header.cx = cx;
  header.cy = cy;
  const WORD* raw = reinterpret_cast<const WORD*>(&header);
  // The template is a run of 16-bit words, so the header is copied word by word and the
  // variable-length parts follow in the fixed order menu, class, title, font size, font name.
  for (size_t i = 0; i < sizeof(header) / 2; ++i) Word(raw[i]);
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(title);
  Word(9);
  Text(u"Segoe UI");
}

void CTemplate::Text(const std::u16string& s) {
  for (char16_t c : s) Word(static_cast<WORD>(c));
  Word(0);
}

void CTemplate::Add(WORD cls, WORD id, DWORD style, short x, short y, short cx, short cy,
                    const std::u16string& text) {
  // Texts of varying length can leave an odd number of words, so one word of padding may be
  // needed.
  if (m_words.size() % 2) Word(0);  // items start on a DWORD boundary
  DLGITEMTEMPLATE item{};
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  const WORD* raw = reinterpret_cast<const WORD*>(&item);
  for (size_t i = 0; i < sizeof(item) / 2; ++i) Word(raw[i]);
  // 0xFFFF announces that the next word is a predefined class atom and not the start of a class
  // name.
  Word(0xFFFF);
  Word(cls);
  Text(text);
  Word(0);  // no creation data
  ++m_count;
}

// The count is patched in here, after the last Add. The pointer leads into m_words, so a further
// Add or the end of the template invalidates it.
LPCDLGTEMPLATEW CTemplate::Get() {
  // cdit sits after style and extended style.
  m_words[4] = m_count;
  return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data());
}

bool IsAbsolute(const std::u16string& path) { return !path.empty() && (path[0] == u'/' || path[0] == u'\\'); }

std::u16string Normalise(const std::u16string& path, const std::u16string& base) {
  std::u16string text = path;
  std::replace(text.begin(), text.end(), u'\\', u'/');
  if (!IsAbsolute(text)) text = base + u"/" + text;
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(u'/', i);
    if (j == std::u16string::npos) j = text.size();
    std::u16string part = text.substr(i, j - i);
    if (part == u"..") {
      // A ".." at the root is ignored, so the result cannot climb above "/". With base "/x",
      // "a/../b//c" becomes "/x/b/c".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string result;
  for (const std::u16string& part : parts) result += u"/" + part;
  return result.empty() ? u"/" : result;
}

bool IsFolder(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(ToPath(path), ec);
}

bool Exists(const std::u16string& path) {
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling link exists; IsFolder does follow it,
  // which makes such a link a file for IsFile.
  return !path.empty() && fs::exists(fs::symlink_status(ToPath(path), ec));
}

bool IsFile(const std::u16string& path) { return Exists(path) && !IsFolder(path); }

std::u16string ParentOf(const std::u16string& path) {
  size_t cut = path.find_last_of(u'/');
  if (cut == std::u16string::npos || cut == 0) return u"/";
  return path.substr(0, cut);
}

std::u16string NameOf(const std::u16string& path) {
  if (path == u"/") return path;
  size_t cut = path.find_last_of(u'/');
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  return folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

std::u16string CurrentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? u"/" : Utf8ToUtf16(p.string());
}

std::u16string HomeFolder() {
  const char* home = getenv("HOME");
  if (home == nullptr || *home == 0) return u"/";
  std::u16string h = Normalise(Utf8ToUtf16(home), u"/");
  return IsFolder(h) ? h : u"/";
}

std::vector<SEntry> List(const std::u16string& folder, bool foldersOnly, bool showHidden) {
  std::vector<SEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(ToPath(folder), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    SEntry e;
    e.name = Utf8ToUtf16(it->path().filename().string());
    if (e.name.empty() || (!showHidden && e.name[0] == u'.')) continue;
    // A separate error code keeps one entry that cannot be examined from ending the loop; it
    // counts as a file.
    std::error_code ec2;
    e.folder = it->is_directory(ec2);
    if (foldersOnly && !e.folder) continue;
    entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
    if (a.folder != b.folder) return a.folder;
    // Digits compare by value, so "file2" comes before "file10".
    return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

DWORD& LastDialogError() {
  thread_local DWORD error = 0;
  return error;
}

void CallAnswerer(HWND dialog, int kind) {
  // The answerer is copied under the lock and called after its release, so it may call
  // ShellSetDialogAnswerer without a deadlock.
  SHELLDIALOGANSWERER answerer;
  {
    std::lock_guard<std::mutex> lock(g_answererLock);
    answerer = g_answerer;
  }
  if (answerer) answerer(dialog, kind);
}

void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  KernelTraceV("shell", format, args);
  va_end(args);
}

}  // namespace ShellDialog

void WINAPI ShellSetDialogAnswerer(SHELLDIALOGANSWERER answerer) {
  std::lock_guard<std::mutex> lock(ShellDialog::g_answererLock);
  ShellDialog::g_answerer = std::move(answerer);
}

BOOL WINAPI ShellDialogAnswer(HWND hDialog, LPCWSTR text, BOOL bOK) {
  if (!IsWindow(hDialog) || GetPropW(hDialog, ShellDialog::kDialogProp) == nullptr) return FALSE;
  // SendMessageW returns after the dialog has handled the message, so the caller's text need not
  // outlive this call. TRUE means that the message was sent, whatever the dialog made of it.
  SendMessageW(hDialog, ShellDialog::WM_SHELL_ANSWER_TEXT, bOK, reinterpret_cast<LPARAM>(text ? text : u""));
  return TRUE;
}

BOOL WINAPI ShellDialogShowFolder(HWND hDialog, LPCWSTR folder) {
  if (!IsWindow(hDialog) || GetPropW(hDialog, ShellDialog::kDialogProp) == nullptr || folder == nullptr)
    return FALSE;
  return SendMessageW(hDialog, ShellDialog::WM_SHELL_SHOW_FOLDER, 0, reinterpret_cast<LPARAM>(folder)) != 0;
}
