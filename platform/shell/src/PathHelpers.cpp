#include <sys/stat.h>

#include <string>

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
  std::u16string_view more(pszMore, Length(pszMore));
  while (!more.empty() && IsSeparator(more.front())) more.remove_prefix(1);
  if (!more.empty()) {
    if (!result.empty() && !IsSeparator(result.back())) result += u'/';
    result += more;
  }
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
  if (end == n) return FALSE;
  pszPath[end] = 0;
  return TRUE;
}

LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  LPCWSTR dot = nullptr;
  LPCWSTR p = pszPath;
  for (; *p != 0; ++p) {
    if (*p == u'/' || *p == u'\\')
      dot = nullptr;
    else if (*p == u'.')
      dot = p;
  }
  return const_cast<LPWSTR>(dot != nullptr ? dot : p);
}
