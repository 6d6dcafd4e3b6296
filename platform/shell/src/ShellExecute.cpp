// ShellExecuteW and CommandLineToArgvW: documents, folders and URLs go to the desktop's opener,
// programs are started themselves; always as an argument vector, never through a command shell.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "ShellAPI.h"
#include "ShellDialogPrivate.h"
#include "ShellExtras.h"
#include "ShlObj.h"
#include "Utf.h"
#include "WinGlobal.h"

extern char** environ;

namespace {

// Guards g_hook. Spawn holds it while the hook runs, so a hook must not call ShellSetLaunchHook or
// ShellExecuteW on the same thread: std::mutex is not recursive.
std::mutex g_hookLock;
SHELLLAUNCHHOOK g_hook;

// Folds ASCII letters only, independent of the locale; other characters must match exactly.
bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
  size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = x - u'A' + u'a';
    if (y >= u'A' && y <= u'Z') y = y - u'A' + u'a';
    if (x != y) return false;
  }
  return true;
}

// A scheme of two or more characters, so that "C:\x" stays a path.
bool IsUrl(const std::u16string& target) {
  size_t colon = target.find(u':');
  // In "mailto:x" the colon is at 6 and the scheme is checked; in "C:\x" it is at 1, so the text
  // stays a path.
  if (colon == std::u16string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    char16_t c = target[i];
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // Folders usually carry the execute bit too, so the regular-file test is needed beside access.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::u16string Opener() {
  const char* opener = getenv("ORVANE_SHELL_OPEN");
  // An empty variable counts as unset. A bare name works here because posix_spawnp searches PATH.
  return Utf8ToUtf16(opener && *opener ? opener : "xdg-open");
}

std::vector<std::u16string> SplitParameters(LPCWSTR parameters) {
  std::vector<std::u16string> result;
  if (parameters == nullptr || *parameters == 0) return result;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(parameters, &count);
  if (args == nullptr) return result;
  for (int i = 0; i < count; ++i) result.emplace_back(args[i]);
  // The strings have been copied into result, and one LocalFree releases the pointers and their
  // text together.
  LocalFree(args);
  return result;
}

// Starts argv detached; a thread of its own reaps the child. False when it could not start.
bool Spawn(const std::vector<std::u16string>& argv, const std::u16string& directory) {
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    // A hook that returns true has taken over the launch, so no process is started and the caller
    // sees success.
    if (g_hook && g_hook(argv, directory)) return true;
  }
  std::vector<std::string> narrow;
  for (const auto& arg : argv) narrow.push_back(Utf16ToUtf8(arg));
  // Pointers are gathered once narrow is complete; a push_back after that could move the strings
  // and leave the pointers dangling. The closing null ends the argument vector.
  std::vector<char*> pointers;
  for (auto& arg : narrow) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string folder = Utf16ToUtf8(directory);
  // The folder change happens in the child, so this process keeps its own current folder. An empty
  // directory leaves the child in that one.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // The error number is the return value, not errno.
  int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ShellDialog::Trace("ShellExecuteW: cannot start %s (%s)", pointers[0], strerror(error));
    return false;
  }
  // Without a wait the finished child would stay a zombie. The thread is detached so that the
  // caller does not block, and it holds its own copy of pid.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Leading and trailing blanks go, then one pair of enclosing quotes.
std::u16string Unquote(std::u16string text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  // The length check keeps a lone quote from being taken for both ends of a pair.
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  return text;
}

// By the Windows convention a value above 32 means success, so the 42 used below is a success and
// the SE_ERR codes are failures.
HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// The suite's programs under their Windows names: a missing "<name>.exe" beside which the Linux
// program lies starts that program.
std::u16string SuiteProgram(const std::u16string& path) {
  static const struct {
    const char16_t* windowsName;
    const char16_t* program;
  } programs[] = {{u"OrvaneCapture 3.exe", u"orvane-capture"}, {u"OrvaneMontrix 3.exe", u"orvane-montrix"}};
  // A file that really exists under the Windows name wins; an empty result means that no
  // replacement applies.
  if (ShellDialog::Exists(path)) return std::u16string();
  for (const auto& entry : programs)
    if (EqualsNoCase(ShellDialog::NameOf(path), entry.windowsName)) {
      std::u16string program = ShellDialog::ParentOf(path) + u"/" + entry.program;
      if (IsExecutableFile(Utf16ToUtf8(program))) return program;
    }
  return std::u16string();
}

}  // namespace

void WINAPI ShellSetLaunchHook(SHELLLAUNCHHOOK hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                               INT) {
  std::u16string verb = lpOperation ? lpOperation : u"";
  if (!verb.empty() && !EqualsNoCase(verb, u"open") && !EqualsNoCase(verb, u"explore")) {
    ShellDialog::Trace("ShellExecuteW: verb %s has no handler", Utf16ToUtf8(verb).c_str());
    return Result(SE_ERR_NOASSOC);
  }
  if (lpFile == nullptr || *lpFile == 0) return Result(SE_ERR_FNF);
  std::u16string target = lpFile;
  std::u16string directory = lpDirectory ? lpDirectory : u"";
  if (!directory.empty()) directory = ShellDialog::Normalise(directory, ShellDialog::CurrentFolder());

  // URLs leave before any path handling, because Normalise would put the base folder in front and
  // collapse the "//".
  if (IsUrl(target)) return Spawn({Opener(), target}, u"") ? Result(42) : Result(SE_ERR_NOASSOC);

  std::u16string base = directory.empty() ? ShellDialog::CurrentFolder() : directory;
  std::u16string path = ShellDialog::Normalise(target, base);
  // A real file of this name at the path is not intercepted and goes through the ordinary launch
  // below.
  if (EqualsNoCase(ShellDialog::NameOf(path), u"explorer.exe") && !ShellDialog::Exists(path)) {
    // The file manager: "/select,<path>" shows the folder holding <path>; a plain folder opens it.
    // Its command line is taken whole, as the file manager does, so a path with spaces needs no quotes.
    std::u16string arg = Unquote(lpParameters ? lpParameters : u"");
    bool select = arg.size() >= 8 && EqualsNoCase(arg.substr(0, 8), u"/select,");
    // Unquoted a second time, since in /select,"/a b/c" the quotes enclose only the path and the
    // first pass leaves them.
    if (select) arg = Unquote(arg.substr(8));
    std::u16string shown = ShellDialog::HomeFolder();
    if (!arg.empty()) {
      std::u16string item = ShellDialog::Normalise(arg, base);
      if (!ShellDialog::Exists(item)) return Result(SE_ERR_FNF);
      // The opener receives a folder, not a selection: "/select,/a/b.txt" shows "/a", and so does
      // plain "/a/b.txt".
      shown = select || !ShellDialog::IsFolder(item) ? ShellDialog::ParentOf(item) : item;
    }
    return Spawn({Opener(), shown}, u"") ? Result(42) : Result(SE_ERR_NOASSOC);
  }
  std::u16string program = SuiteProgram(path);
  if (!program.empty()) path = program;
  if (!ShellDialog::Exists(path)) {
    // A missing file in an existing folder is reported as file not found, a missing folder as path
    // not found.
    return Result(ShellDialog::IsFolder(ShellDialog::ParentOf(path)) ? SE_ERR_FNF : SE_ERR_PNF);
  }
  std::string narrow = Utf16ToUtf8(path);
  // An executable file is started itself with the split parameters and the directory; with
  // "explore", or for folders and documents, the path goes to the opener and the parameters are
  // not used.
  if (!ShellDialog::IsFolder(path) && IsExecutableFile(narrow) && !EqualsNoCase(verb, u"explore")) {
    std::vector<std::u16string> argv{path};
    for (auto& arg : SplitParameters(lpParameters)) argv.push_back(arg);
    return Spawn(argv, directory) ? Result(42) : Result(SE_ERR_ACCESSDENIED);
  }
  return Spawn({Opener(), path}, u"") ? Result(42) : Result(SE_ERR_NOASSOC);
}

// Splits a command line at blanks outside quotes. The first argument follows the same rules as the
// rest, and a null or blank line gives a count of zero with a valid block. The caller releases the
// result with one LocalFree.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (pNumArgs == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  const char16_t* p = lpCmdLine ? lpCmdLine : u"";
  while (*p == u' ' || *p == u'\t') ++p;
  while (*p) {
    std::u16string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
      if (*p == u'\\') {
        size_t slashes = 0;
        while (*p == u'\\') ++slashes, ++p;
        if (*p == u'"') {
          // Backslashes are special only before a quote: each pair yields one, and an odd one
          // makes the quote literal. Three and a quote give \" as text; two and a quote give one
          // backslash, and the quote then opens or closes a quoted part. Elsewhere they stay, so
          // C:\dir\x is unchanged.
          arg.append(slashes / 2, u'\\');
          if (slashes % 2) {
            arg += u'"';
            ++p;
          }
        } else {
          arg.append(slashes, u'\\');
        }
      } else if (*p == u'"') {
        if (quoted && p[1] == u'"') {  // "" inside quotes is a literal quote
          arg += u'"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Pushed even when empty, so "" on the command line arrives as an empty argument.
    args.push_back(arg);
    while (*p == u' ' || *p == u'\t') ++p;
  }
  // One block holds the pointer array with its closing null, then the strings. For a and bc with
  // 8-byte pointers that is 3 * 8 + (2 + 3) * 2 = 34 bytes.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const auto& arg : args) bytes += (arg.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (block == nullptr) return nullptr;
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return block;
}

HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE pidlFolder, UINT cidl, PCUITEMID_CHILD_ARRAY apidl,
                                          DWORD) {
  std::u16string folder;
  // The list must name a file-system item; the virtual computer, for which ReadList returns 0, is
  // refused.
  if (ShellDialog::ReadList(pidlFolder, folder) != 1 || folder.empty()) return E_INVALIDARG;
  std::vector<std::u16string> items;
  // With no children given, the folder itself is the item to select, so its parent is what gets
  // opened.
  if (cidl == 0) {
    items.push_back(folder);
    folder = ShellDialog::ParentOf(folder);
  } else {
    if (apidl == nullptr) return E_INVALIDARG;
    for (UINT i = 0; i < cidl; ++i) {
      std::u16string item;
      if (ShellDialog::ReadList(apidl[i], item) != 1 || item.empty()) return E_INVALIDARG;
      items.push_back(ShellDialog::Normalise(item, folder));
    }
  }
  if (ShellDialog::ShowItemsOnBus(items)) return S_OK;
  // Without a file manager on the bus the folder is still opened, but nothing in it is selected.
  return Spawn({Opener(), folder}, u"") ? S_OK : E_FAIL;
}
