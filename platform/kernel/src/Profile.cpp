// Private-profile (INI) reading: the file is read whole at every call, as on Windows nothing is cached.
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Utf.h"
#include "WinProfile.h"

namespace {

// An entry without a value still shows up when keys are listed, but a lookup by key passes over
// it.
struct Entry {
  std::u16string key;
  std::optional<std::u16string> value;  // none for a line without '='
};

struct Section {
  std::u16string name;
  std::vector<Entry> entries;
};

// Null counts as an empty string.
size_t Length(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds basic Latin, Latin-1 and Russian capitals, whose small letters lie 32 places higher:
// U+0410 becomes U+0430. Other characters compare exactly.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// False means the file could not be opened; an empty file gives true and no bytes.
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Reads and decodes the file; false when it cannot be read.
bool LoadText(LPCWSTR fileName, std::u16string& text) {
  if (!fileName || !*fileName) return false;
  std::string path = Utf16ToUtf8(std::u16string_view(fileName, Length(fileName)));
  std::string bytes;
  // The path is tried as given first, since a backslash is a legal character in a file name here;
  // the second try turns backslashes into slashes. If that changes nothing, there is no point in
  // opening the file again.
  if (!ReadWhole(path, bytes)) {
    std::string native = path;
    for (char& c : native)
      if (c == '\\') c = '/';
    if (native == path || !ReadWhole(native, bytes)) return false;
  }
  // The byte order mark selects the decoding, and its bytes are dropped so that they do not stick
  // to the first line. Without a mark the text is taken as UTF-8.
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    // The division drops an odd last byte: 7 bytes give (7 - 2) / 2 = 2 characters.
    text.resize((bytes.size() - 2) / 2);
    memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  } else if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
    // Big-endian text is put together byte by byte, so the result does not depend on the byte
    // order of the machine.
    text.resize((bytes.size() - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = char16_t(((unsigned char)bytes[2 + 2 * i] << 8) | (unsigned char)bytes[3 + 2 * i]);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    text = Utf8ToUtf16(bytes);
  }
  return true;
}

std::vector<Section> Parse(const std::u16string& text) {
  std::vector<Section> sections;
  size_t start = 0;
  // After the last line start becomes size + 1, which ends the loop; start equal to size is still
  // a valid position for substr and gives an empty line.
  while (start <= text.size()) {
    // Either character ends a line, so a CR LF pair produces an extra empty line, which is skipped
    // below.
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line = Trim(std::u16string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      size_t close = line.find(u']');
      // Without a closing bracket the rest of the line is the name: both "[abc]" and "[abc" give
      // "abc".
      std::u16string_view name = line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1);
      // A repeated section name makes a second section instead of being merged; a lookup by name
      // then uses the first.
      sections.push_back({std::u16string(Trim(name)), {}});
      continue;
    }
    if (sections.empty()) continue;  // lines before the first section belong to none
    Entry entry;
    size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
      entry.key = std::u16string(line);
    } else {
      entry.key = std::u16string(Trim(line.substr(0, equals)));
      std::u16string_view value = Trim(line.substr(equals + 1));
      // One matching pair of quotes is removed after trimming, so blanks inside the quotes
      // survive. The size test keeps a single quote character from serving as both ends.
      if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      entry.value = std::u16string(value);
    }
    sections.back().entries.push_back(std::move(entry));
  }
  return sections;
}

// Copies one string with the single-string rule: at most size - 1 characters and a terminator.
DWORD CopyString(std::u16string_view value, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  // With size 4, "hello" is cut to "hel" and 3 is returned; the terminator is not counted.
  size_t n = std::min<size_t>(value.size(), size - 1);
  memcpy(out, value.data(), n * sizeof(char16_t));
  out[n] = 0;
  return (DWORD)n;
}

// Copies a list of strings, each terminated, plus a final terminator; when it does not fit the
// buffer is filled to size - 2 and double-terminated, and size - 2 is returned.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  // Handled apart because size - 2 further down would wrap around for a size of 1.
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  std::u16string all;
  for (const auto& item : items) {
    all += item;
    all += u'\0';
  }
  // The items "ab" and "c" take 5 characters with their terminators, so they need a size of 6 and
  // return 5.
  if (all.size() + 1 <= size) {
    memcpy(out, all.data(), all.size() * sizeof(char16_t));
    out[all.size()] = 0;
    // An empty list still ends in two zeros, as a reader of such lists looks for a double
    // terminator.
    if (all.empty()) out[1 < size ? 1 : 0] = 0;
    return (DWORD)all.size();
  }
  // Here the list holds at least size characters, so copying size - 2 of them stays within it.
  memcpy(out, all.data(), (size - 2) * sizeof(char16_t));
  out[size - 2] = 0;
  out[size - 1] = 0;
  return size - 2;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::u16string text;
  std::vector<Section> sections;
  // A file that cannot be read acts like an empty one: lists come out empty and a key lookup gives
  // the default.
  if (LoadText(lpFileName, text)) sections = Parse(text);

  // A null section name asks for the list of sections, whatever key name was passed.
  if (!lpAppName) {
    std::vector<std::u16string> names;
    for (const auto& section : sections) names.push_back(section.name);
    return CopyList(names, lpReturnedString, nSize);
  }
  std::u16string_view app(lpAppName, Length(lpAppName));
  const Section* found = nullptr;
  for (const auto& section : sections) {
    if (SameName(section.name, app)) {
      found = &section;
      break;
    }
  }
  // A null key name asks for the keys of the section; an unknown section gives an empty list.
  if (!lpKeyName) {
    std::vector<std::u16string> keys;
    if (found)
      for (const auto& entry : found->entries) keys.push_back(entry.key);
    return CopyList(keys, lpReturnedString, nSize);
  }
  if (found) {
    std::u16string_view key(lpKeyName, Length(lpKeyName));
    // The first entry that has both the key and a value answers, so a bare "name" line does not
    // hide a later "name=1".
    for (const auto& entry : found->entries)
      if (entry.value && SameName(entry.key, key)) return CopyString(*entry.value, lpReturnedString, nSize);
  }
  // A null default acts as an empty one. Trailing blanks are removed from the default, but tabs
  // stay.
  std::u16string_view fallback(lpDefault ? lpDefault : u"", Length(lpDefault));
  while (!fallback.empty() && fallback.back() == u' ') fallback.remove_suffix(1);
  return CopyString(fallback, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  WCHAR buffer[64];
  if (!lpAppName || !lpKeyName) return (UINT)nDefault;
  // A length of 0 stands for a missing key as well as an empty value, so both give nDefault.
  if (GetPrivateProfileStringW(lpAppName, lpKeyName, u"", buffer, 64, lpFileName) == 0) return (UINT)nDefault;
  const WCHAR* p = buffer;
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p == u'-') return 0;
  if (*p == u'+') ++p;
  // 64 bits leave room for one more digit after the limit is reached. Reading stops at the first
  // character that is no digit: "12ab" gives 12, and "abc" gives 0 rather than nDefault.
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (uint64_t)(*p - u'0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // saturate rather than wrap
  }
  return (UINT)value;
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  // The null section name selects the list of sections.
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}
