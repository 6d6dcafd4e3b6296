/*
 * Splits paths, searches text without regard to case, and converts between UTF-16 and code-page
 * bytes. The path functions return pointers into the caller's string, so a result lives only as
 * long as that string. The converters return strings of their own and give an empty one for null,
 * empty and failed input alike.
 */
#include "PlugInText.h"

#include <vector>

LPCWSTR PlugInFileNamePart(LPCWSTR path) {
  if (!path) return path;
  LPCWSTR name = path;
  for (LPCWSTR at = path; *at; ++at)
    if (*at == u'/' || *at == u'\\') name = at + 1;
  return name;
}

// Starting at the file name keeps folder dots out: a.b\c yields the empty end of the string, not
// .b\c. x.tar.gz yields .gz.
LPCWSTR PlugInFindExtension(LPCWSTR path) {
  LPCWSTR name = PlugInFileNamePart(path);
  LPCWSTR dot = nullptr;
  LPCWSTR at = name;
  for (; *at; ++at)
    if (*at == u'.') dot = at;
  return dot ? dot : at;
}

static WCHAR PlugInFoldCase(WCHAR c) {
  WCHAR text[2] = {c, 0};
  CharLowerW(text);
  return text[0];
}

bool PlugInContainsNoCase(LPCWSTR text, LPCWSTR part) {
  if (!text || !part) return false;
  if (!*part) return true;
  for (; *text; ++text) {
    LPCWSTR a = text, b = part;
    while (*a && *b && PlugInFoldCase(*a) == PlugInFoldCase(*b)) ++a, ++b;
    if (!*b) return true;
  }
  return false;
}

bool PlugInHasSeparator(LPCWSTR path) {
  if (!path) return false;
  for (; *path; ++path)
    if (*path == u'/' || *path == u'\\') return true;
  return false;
}

std::u16string PlugInWiden(const char* text, UINT codePage) {
  if (!text || !*text) return {};
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  // Length -1 makes the count include the terminator: abc gives n = 4, cut to 3 below.
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
  out.resize(size_t(n - 1));
  return out;
}

std::string PlugInNarrow(LPCWSTR text, UINT codePage) {
  if (!text || !*text) return {};
  int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

std::string PlugInNativePath(LPCWSTR path) {
  std::string out = PlugInNarrow(path, CP_UTF8);
  // Swapping single bytes works because UTF-8 never uses the backslash byte inside a multi-byte
  // character.
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

void PlugInTrace(LPCWSTR format, LPCWSTR argument) {
  std::u16string line = u"PIM: ";
  // Every %s receives the same argument, or nothing when it is null; other % signs are copied.
  for (LPCWSTR at = format; *at; ++at) {
    if (at[0] == u'%' && at[1] == u's') {
      if (argument) line += argument;
      ++at;
    } else {
      line += *at;
    }
  }
  OutputDebugStringW(line.c_str());
}

// size counts characters including the terminator, so abc needs 4; a failed conversion leaves an
// empty buffer and returns null.
LPWSTR MultiByteToWideBuffer(LPWSTR buffer, LPCSTR text, int size, UINT codePage) {
  if (!buffer || !text || size <= 0) return nullptr;
  buffer[0] = 0;
  if (MultiByteToWideChar(codePage, 0, text, -1, buffer, size) == 0) {
    buffer[0] = 0;
    return nullptr;
  }
  return buffer;
}
