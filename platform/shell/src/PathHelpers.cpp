/*
 * Path queries and edits on null-terminated UTF-16 strings over a POSIX file system, with '/' and
 * '\' both taken as separators. The existence and folder checks share one stat helper, while the
 * editing functions work out the whole result before they write to the caller's buffer. Append,
 * combine and build-root may write up to MAX_PATH characters, terminator included, so the buffer
 * must hold that many. Drive numbers are indexes into the mount table, which is read afresh on
 * each call, so a number holds only while the mounts stay the same.
 */
#include <sys/stat.h>

#include <string>

#include "KernelExtras.h"
#include "Shlwapi.h"
#include "Utf.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

size_t Length(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool Stat(LPCWSTR path, struct stat& st) {
  if (!path || !*path) return false;
  std::u16string text(path, Length(path));
  // The path is tried as written first, because '\' is a legal character in a POSIX file name; the
  // second try reads it as a separator.
  if (stat(Utf16ToUtf8(text).c_str(), &st) == 0) return true;
  for (auto& c : text)
    if (c == u'\\') c = u'/';
  return stat(Utf16ToUtf8(text).c_str(), &st) == 0;
}

}  // namespace

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath) {
  struct stat st;
  return Stat(pszPath, st) ? TRUE : FALSE;
}

BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath) {
  struct stat st;
  return Stat(pszPath, st) && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore) {
  if (!pszPath || !pszMore) return FALSE;
  std::u16string result(pszPath, Length(pszPath));
  // Leading separators are dropped, so a rooted pszMore is still appended: "/a" and "/b" give
  // "/a/b", where PathCombineW gives "/b".
  std::u16string_view more(pszMore, Length(pszMore));
  while (!more.empty() && IsSeparator(more.front())) more.remove_prefix(1);
  if (!more.empty()) {
    if (!result.empty() && !IsSeparator(result.back())) result += u'/';
    result += more;
  }
  // A result that does not fit leaves pszPath as it was; PathCombineW empties its destination
  // instead.
  if (result.size() >= MAX_PATH) return FALSE;
  for (size_t i = 0; i < result.size(); ++i) pszPath[i] = result[i];
  pszPath[result.size()] = 0;
  return TRUE;
}

BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  size_t n = Length(pszPath);
  size_t cut = n;
  while (cut > 0 && !IsSeparator(pszPath[cut - 1])) --cut;
  if (cut == 0) {  // a bare name: nothing of a folder is left
    pszPath[0] = 0;
    return TRUE;
  }
  size_t end = cut - 1;  // the separator
  while (end > 0 && IsSeparator(pszPath[end - 1])) --end;
  if (end == 0) end = 1;  // keep the root "/"
  // Reached when the path is a single separator, so there was nothing to remove. "/a/b" has end 2
  // and becomes "/a"; "/a" has end 0, raised to 1, and becomes "/".
  if (end == n) return FALSE;
  pszPath[end] = 0;
  return TRUE;
}

LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath) {
  if (!pszPath) return nullptr;
  // Without an extension dot stays at n, so the caller gets a pointer to the terminator, not null.
  // "x.tar.gz" gives ".gz"; "/a.b/c" gives "", as the scan stops at the separator.
  size_t n = Length(pszPath), dot = n;
  for (size_t i = n; i > 0; --i) {
    WCHAR c = pszPath[i - 1];
    if (IsSeparator(c) || c == u' ') break;
    if (c == u'.') {
      dot = i - 1;
      break;
    }
  }
  return const_cast<LPWSTR>(pszPath + dot);
}

LPWSTR WINAPI PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile) {
  if (!pszDest || (!pszDir && !pszFile)) return nullptr;
  std::u16string result;
  std::u16string_view file(pszFile ? pszFile : u"", Length(pszFile));
  if (!file.empty() && IsSeparator(file.front())) {
    result = file;
  } else {
    result.assign(pszDir ? pszDir : u"", Length(pszDir));
    if (!file.empty()) {
      if (!result.empty() && !IsSeparator(result.back())) result += u'/';
      result += file;
    }
  }
  if (result.size() >= MAX_PATH) {
    pszDest[0] = 0;
    return nullptr;
  }
  for (size_t i = 0; i < result.size(); ++i) pszDest[i] = result[i];
  pszDest[result.size()] = 0;
  return pszDest;
}

int WINAPI PathGetDriveNumberW(LPCWSTR pszPath) {
  if (!pszPath) return -1;
  std::u16string text(pszPath, Length(pszPath));
  for (auto& c : text)
    if (c == u'\\') c = u'/';
  // Exactly one leading separator is required: relative paths and "//host/share" have no drive
  // number.
  if (text.size() < 1 || text[0] != u'/' || (text.size() > 1 && text[1] == u'/')) return -1;
  std::vector<KERNEL_MOUNT> mounts = KernelReadMountTable();
  int index = KernelMountIndexOfPath(mounts, Utf16ToUtf8(text));
  if (index < 0 || KernelIsNetworkFileSystem(mounts[(size_t)index].type)) return -1;
  return index;
}

LPWSTR WINAPI PathBuildRootW(LPWSTR pszRoot, int iDrive) {
  if (!pszRoot) return nullptr;
  pszRoot[0] = 0;
  std::vector<KERNEL_MOUNT> mounts = KernelReadMountTable();
  if (iDrive < 0 || (size_t)iDrive >= mounts.size()) return pszRoot;
  std::u16string root = Utf8ToUtf16(mounts[(size_t)iDrive].root);
  if (root.size() >= MAX_PATH) return pszRoot;
  for (size_t i = 0; i < root.size(); ++i) pszRoot[i] = root[i];
  pszRoot[root.size()] = 0;
  return pszRoot;
}
