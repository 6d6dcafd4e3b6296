/*
 * Converts text between UTF-8 and UTF-16, formats file sizes and splits paths. The converters
 * measure first, then convert into a temporary buffer, and touch the caller's string only if both
 * steps succeed.
 */
#include "TextHelpers.h"

#include <cstdio>
#include <vector>

// The length -1 makes the count include the terminator, so "abc" returns 4. Zero means failure.
int Utf8ToWide(const char* text, CString& wide) {
  if (text == nullptr)
    return 0;
  const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (count <= 0)
    return 0;
  std::vector<WCHAR> buffer(static_cast<size_t>(count));
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer.data(), count) != count)
    return 0;
  wide = buffer.data();
  return count;
}

// Does the work for both WideToUtf8 overloads, which differ only in the string type they fill.
static int ToUtf8(LPCWSTR text, std::string& out) {
  if (text == nullptr)
    return 0;
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0)
    return 0;
  std::vector<char> buffer(static_cast<size_t>(count));
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), count, nullptr, nullptr) != count)
    return 0;
  out.assign(buffer.data());
  return count;
}

int WideToUtf8(LPCWSTR text, std::string& narrow) {
  std::string converted;
  const int count = ToUtf8(text, converted);
  if (count > 0)
    narrow = std::move(converted);
  return count;
}

int WideToUtf8(LPCWSTR text, CStringA& narrow) {
  std::string converted;
  const int count = ToUtf8(text, converted);
  if (count > 0)
    narrow = converted.c_str();
  return count;
}

// Widens byte by byte with no code page, so it suits only plain ASCII such as the formatted
// numbers here.
static CString FromAscii(const char* text) {
  CString out;
  for (const char* p = text; *p; ++p)
    out += static_cast<WCHAR>(*p);
  return out;
}

// The byte count with thousands separators up to 12 digits, plain beyond.
static void FormatByteCount(uint64_t size, char* text, size_t length) {
  const unsigned long long n = size;
  if (n >= 1000000000000ULL) {
    std::snprintf(text, length, "%llu", n);
  } else if (n >= 1000000000ULL) {
    std::snprintf(text, length, "%llu,%.3llu,%.3llu,%.3llu", n / 1000000000ULL, n / 1000000ULL % 1000,
                  n / 1000 % 1000, n % 1000);
  } else if (n >= 1000000ULL) {
    // The precision pads later groups with zeros: 1002003 becomes "1,002,003", not "1,2,3".
    std::snprintf(text, length, "%llu,%.3llu,%.3llu", n / 1000000ULL, n / 1000 % 1000, n % 1000);
  } else if (n >= 1000ULL) {
    std::snprintf(text, length, "%llu,%.3llu", n / 1000, n % 1000);
  } else {
    std::snprintf(text, length, "%llu", n);
  }
}

// Below 1024 the exact count is given and withBytes has no effect. Above that, 1536 with bytes
// gives "1.50 KB (1,536 bytes)".
CString FormatFileSize(uint64_t size, bool withBytes) {
  char text[96];
  if (size < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(size));
    return FromAscii(text);
  }
  // The wide formatter writes '.' whatever the process locale.
  const double value = static_cast<double>(size);
  std::u16string scaled;
  // The unit is chosen before rounding, so 1048575 bytes shows as "1024.00 KB".
  if (size < (1ULL << 20))
    scaled = FormatWide(u"%.2f KB", value / 1024.0);
  else if (size < (1ULL << 30))
    scaled = FormatWide(u"%.2f MB", value / 1048576.0);
  else
    scaled = FormatWide(u"%.2f GB", value / 1073741824.0);
  CString out = scaled.c_str();
  if (withBytes) {
    char count[48];
    FormatByteCount(size, count, sizeof count);
    out += u" (";
    out += FromAscii(count);
    out += u" bytes)";
  }
  return out;
}

// Text already at or beyond the width comes back uncut.
CString PadRight(const CString& text, int width) {
  CString out = text;
  while (out.GetLength() < width)
    out += u' ';
  return out;
}

static int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (path[i] == u'\\' || path[i] == u'/')
      return i;
  return -1;
}

CString GetFileNameOfPath(const CString& path) {
  const int at = LastSeparator(path);
  return at < 0 ? path : path.Mid(at + 1);
}

// Leaves out the separator: "C:\a\b.txt" gives "C:\a". Without any separator the whole path is
// returned, as in GetFileNameOfPath.
CString GetFolderOfPath(const CString& path) {
  const int at = LastSeparator(path);
  return at < 0 ? path : path.Left(at);
}
