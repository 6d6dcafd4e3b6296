// FindFirstFileW / FindNextFileW / FindClose with Windows wildcard rules.
#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <vector>

#include "KernelObject.h"
#include "KernelPath.h"
#include "Utf.h"

namespace {

// Folds one UTF-16 unit by fixed offsets, without using the locale. Capitals outside these ranges
// come back unchanged, so they match only themselves.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic
  // This Cyrillic block lies 80 below its small letters, not 32: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// Compares the pattern from pi with the name from ni, and succeeds only when both are used up,
// apart from the trailing-star and trailing-dot cases. Each '*' recurses to try the possible
// splits.
bool MatchFrom(const std::u16string& p, size_t pi, const std::u16string& n, size_t ni) {
  while (pi < p.size()) {
    char16_t c = p[pi];
    if (c == u'*') {
      while (pi < p.size() && p[pi] == u'*') ++pi;
      if (pi == p.size()) return true;
      // k may equal n.size(), so a star can swallow the whole rest. For "a*.txt" and "ab.txt", k =
      // 1 fails on 'b' and k = 2 matches ".txt".
      for (size_t k = ni; k <= n.size(); ++k)
        if (MatchFrom(p, pi, n, k)) return true;
      return false;
    }
    // DOS rule: a trailing ".*" or "." also matches a name with no extension left.
    if (c == u'.' && ni == n.size() && (p.compare(pi, std::u16string::npos, u".*") == 0 || pi + 1 == p.size()))
      return true;
    // The name ran out while the pattern still needs a character, so "a?" does not match "a".
    if (ni == n.size()) return false;
    if (c != u'?' && FoldCase(c) != FoldCase(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

}  // namespace

// Windows wildcard match without regard to case: '*' any run, '?' one character, "*.*"
// everything, and a trailing ".*" or "." also matches names without an extension.
bool KernelMatchPattern(const std::u16string& pattern, const std::u16string& name) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  return MatchFrom(pattern, 0, name, 0);
}

// Holds a snapshot of the matching names, taken once by FindFirstFileW; files created later do not
// appear. m_next is the index of the next name to try.
class CFindObject : public CKernelObject {
 public:
  CFindObject() : CKernelObject(KernelKind::Find) {}
  std::string m_folder;  // with a trailing '/'
  std::vector<std::string> m_names;
  size_t m_next = 0;
};

namespace {

// Fills the record of the next entry that still exists; false when none is left.
bool NextEntry(CFindObject& find, LPWIN32_FIND_DATAW data) {
  while (find.m_next < find.m_names.size()) {
    // The index moves on before any check, so a skipped entry is not tried again by the next call.
    const std::string& name = find.m_names[find.m_next++];
    std::string path = find.m_folder + name;
    struct stat st;
    // stat follows links and fails on one whose target is missing; lstat then describes the link
    // itself. If both fail, the entry has gone since the listing and is skipped.
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
    std::u16string wide = Utf8ToUtf16(name);
    // The name must leave room for a terminating zero, which the cleared record already supplies
    // because copy does not write one.
    if (wide.size() >= MAX_PATH) continue;
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = KernelAttributesFromStat(st, path);
    data->ftCreationTime = KernelFileTimeFromTimespec(KernelBirthTime(path, st));
    data->ftLastAccessTime = KernelFileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = KernelFileTimeFromTimespec(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
    // The 64-bit size is split in two: 0x140000000 bytes gives high 1 and low 0x40000000.
    data->nFileSizeHigh = (DWORD)(size >> 32);
    data->nFileSizeLow = (DWORD)size;
    wide.copy(data->cFileName, wide.size());
    return true;
  }
  return false;
}

}  // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !*lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string spec(lpFileName);
  for (char16_t& c : spec)
    if (c == u'\\') c = u'/';
  size_t slash = spec.rfind(u'/');
  std::u16string folder = slash == std::u16string::npos ? u"./" : spec.substr(0, slash + 1);
  std::u16string pattern = slash == std::u16string::npos ? spec : spec.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // "folder\" names no file
    return INVALID_HANDLE_VALUE;
  }
  std::string nativeFolder = Utf16ToUtf8(folder);
  DIR* dir = opendir(nativeFolder.c_str());
  if (!dir) {
    // A missing folder, or a file standing where the folder should be, gives ERROR_PATH_NOT_FOUND,
    // which callers can tell apart from a folder with no matches.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, nativeFolder));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<CFindObject>();
  // With no slash in the request the prefix stays empty, so entries are looked up by bare name.
  find->m_folder = slash == std::u16string::npos ? std::string() : nativeFolder;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Matching is done in UTF-16, but the original bytes are stored because stat needs them later.
    if (KernelMatchPattern(pattern, Utf8ToUtf16(name))) find->m_names.push_back(name);
  }
  closedir(dir);
  // "." and ".." first, as a folder listing starts on Windows; then a stable order.
  std::sort(find->m_names.begin(), find->m_names.end(), [](const std::string& a, const std::string& b) {
    int ra = a == "." ? 0 : a == ".." ? 1 : 2;
    int rb = b == "." ? 0 : b == ".." ? 1 : 2;
    // Ordinary names compare by byte, so "B.txt" comes before "a.txt".
    return ra != rb ? ra < rb : a < b;
  });
  // The first record is filled before a handle exists, so a search without results leaves no
  // handle to close.
  if (!NextEntry(*find, lpFindFileData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return KernelInsertHandle(find);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = KernelLookupAs<CFindObject>(hFindFile, KernelKind::Find);
  if (!find) return FALSE;
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Running out of entries is the normal end of a search, and ERROR_NO_MORE_FILES lets the caller
  // tell it from a failure.
  if (!NextEntry(*find, lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The kind is checked before removal, so a handle to another sort of object is refused and stays
  // open.
  KernelObjectPtr object = KernelLookupKind(hFindFile, KernelKind::Find);
  if (!object) return FALSE;
  KernelRemoveHandle(hFindFile);
  return TRUE;
}
