// MultiByteToWideChar / WideCharToMultiByte for UTF-8 and Windows-1252 (the ANSI code page
// of this stand-in), with the Windows sizes and error results.
#include <cstring>

#include "Utf.h"
#include "WinText.h"

namespace {

// Windows-1252 bytes 0x80-0x9F; the five unassigned bytes map to the C1 control of the same value.
const char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Ansi is the 1252 table, Latin1 maps bytes to the same code unit, and Unsupported lets each
// caller choose between refusing the code page and falling back.
enum class Kind { Utf8, Ansi, Latin1, Unsupported };

// Every named ANSI, OEM, Mac and thread code page shares the 1252 conversion, so they give
// identical bytes. A code page without a case here ends up as Unsupported.
Kind KindOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case 1252: return Kind::Ansi;
    case CP_UTF8: return Kind::Utf8;
    case 28591: return Kind::Latin1;
    default: return Kind::Unsupported;
  }
}

// Returns -1 when the byte cannot be encoded.
int EncodeAnsi(char16_t c, Kind kind) {
  // ASCII and 0xA0-0xFF have the same value in both one-byte code pages. Only 0x80-0x9F and units
  // above 0xFF need a decision below.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  if (kind == Kind::Latin1) return c <= 0xFF ? c : -1;
  // The position in the decoding table gives the byte: U+20AC is entry 0 and becomes 0x80, U+2122
  // is entry 25 and becomes 0x99. An unassigned value such as U+0081 finds itself at entry 1, so
  // it survives a round trip.
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == c) return 0x80 + i;
  return -1;
}

// Strict check used only for MB_ERR_INVALID_CHARS. It steps one sequence at a time, taking the
// length from the lead byte, and accepts an empty range.
bool IsValidUtf8(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    size_t len;
    char32_t c;
    char32_t minimum;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte supplies the length, the top bits of the code point and the smallest value
    // that needs this length. A stray continuation byte such as 0x80 matches no pattern and is
    // rejected.
    if ((b & 0xE0) == 0xC0) len = 2, c = b & 0x1F, minimum = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, c = b & 0x0F, minimum = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, c = b & 0x07, minimum = 0x10000;
    else return false;
    // Tested before the continuation bytes are read, so a sequence cut off at the end of the input
    // is never read past n.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong forms, such as C0 80 whose value 0 is below the minimum 0x80, as well as
    // values beyond Unicode and encoded surrogates.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool HasLoneSurrogate(const char16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      // A complete pair is skipped as a whole. Otherwise its low half would be taken for a lone
      // one on the next pass.
      if (i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
      else return true;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// One byte gives exactly one unit, so the result has the length of the input and no byte can fail.
// The cast to unsigned char keeps bytes from 0x80 up from turning negative.
std::u16string DecodeAnsi(const char* text, size_t length, Kind kind) {
  std::u16string out(length, u'\0');
  for (size_t i = 0; i < length; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    out[i] = (kind == Kind::Ansi && b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b;
  }
  return out;
}

// Output can be shorter than the input, because a surrogate pair collapses into one default
// character: "A" followed by a pair is three units but gives "A?". usedDefault may be null and is
// only ever set to true, so the caller initialises it.
std::string EncodeAnsiText(const char16_t* text, size_t length, Kind kind, char defaultChar, bool* usedDefault) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    int b = EncodeAnsi(c, kind);
    if (b < 0) {
      // A surrogate pair is one character and gets one default character.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
      out += defaultChar;
      if (usedDefault) *usedDefault = true;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Records the error and returns the 0 that both conversion functions use for failure, so a check
// can end with a single return.
int Fail(DWORD error) {
  TextSetLastError(error);
  return 0;
}

}  // namespace

UINT GetACP() { return 1252; }
UINT GetOEMCP() { return 437; }

// Unlike MultiByteToWideChar this cannot report a failure: null text gives an empty string and an
// unknown code page is decoded as 1252.
std::u16string CodePageToWide(UINT codePage, const char* text, size_t length) {
  if (!text) return {};
  Kind kind = KindOf(codePage);
  if (kind == Kind::Utf8) return Utf8ToUtf16(std::string_view(text, length));
  return DecodeAnsi(text, length, kind == Kind::Unsupported ? Kind::Ansi : kind);
}

// Uses the same fallback to 1252 as CodePageToWide, and does not tell the caller when characters
// were replaced by '?'.
std::string WideToCodePage(UINT codePage, const WCHAR* text, size_t length) {
  if (!text) return {};
  Kind kind = KindOf(codePage);
  if (kind == Kind::Utf8) return Utf16ToUtf8(std::u16string_view(text, length));
  return EncodeAnsiText(text, length, kind == Kind::Unsupported ? Kind::Ansi : kind, '?', nullptr);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar) {
  // A length of -1 means terminated text and is the only negative value accepted. The output
  // pointer matters only when cchWideChar is above 0, so a size query may pass null. Converting in
  // place is refused.
  if (!multiByte || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !wideChar) ||
      (cchWideChar > 0 && static_cast<const void*>(multiByte) == static_cast<const void*>(wideChar)))
    return Fail(ERROR_INVALID_PARAMETER);
  Kind kind = KindOf(codePage);
  if (kind == Kind::Unsupported) return Fail(ERROR_INVALID_PARAMETER);
  // UTF-8 accepts only the strict flag. The one-byte code pages accept the other flags too, but
  // these do not change the result, since every byte decodes.
  if (kind == Kind::Utf8 ? (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0
                         : (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS |
                                                        MB_ERR_INVALID_CHARS)) != 0)
    return Fail(ERROR_INVALID_FLAGS);
  // With -1 the terminator is part of the input, so it is converted and counted. With an explicit
  // length no terminator is added.
  size_t length = cbMultiByte == -1 ? strlen(multiByte) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string wide;
  if (kind == Kind::Utf8) {
    if ((flags & MB_ERR_INVALID_CHARS) && !IsValidUtf8(reinterpret_cast<const unsigned char*>(multiByte), length))
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    wide = Utf8ToUtf16(std::string_view(multiByte, length));
  } else {
    wide = DecodeAnsi(multiByte, length, kind);
  }
  // The count is returned as an int, so a larger result has to be refused before the cast.
  if (wide.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(wide.size());
  if (cchWideChar == 0) return needed;
  if (cchWideChar < needed) {
    // A short buffer still receives the units that fit, without a terminator, although the call
    // returns 0.
    memcpy(wideChar, wide.data(), cchWideChar * sizeof(WCHAR));
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(wideChar, wide.data(), needed * sizeof(WCHAR));
  return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!wideChar || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !multiByte) ||
      (cbMultiByte > 0 && static_cast<const void*>(multiByte) == static_cast<const void*>(wideChar)))
    return Fail(ERROR_INVALID_PARAMETER);
  Kind kind = KindOf(codePage);
  if (kind == Kind::Unsupported) return Fail(ERROR_INVALID_PARAMETER);
  size_t length = cchWideChar == -1 ? wcslen(wideChar) + 1 : static_cast<size_t>(cchWideChar);
  std::string narrow;
  if (kind == Kind::Utf8) {
    // The default-character arguments are refused for UTF-8, even when no replacement would be
    // needed.
    if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
    if ((flags & WC_ERR_INVALID_CHARS) && HasLoneSurrogate(wideChar, length))
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    narrow = Utf16ToUtf8(std::u16string_view(wideChar, length));
  } else {
    // These flags are accepted but do not alter the encoding. The default character depends on the
    // defaultChar pointer, not on WC_DEFAULTCHAR.
    if ((flags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                     WC_NO_BEST_FIT_CHARS)) != 0)
      return Fail(ERROR_INVALID_FLAGS);
    bool used = false;
    narrow = EncodeAnsiText(wideChar, length, kind, defaultChar ? *defaultChar : '?', &used);
    // Written before the size checks, so the caller also learns about replacements from a size
    // query or a call whose buffer is too small.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  // UTF-8 can take three bytes for one UTF-16 unit, so even an input length that fits an int can
  // give a result that does not.
  if (narrow.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(narrow.size());
  if (cbMultiByte == 0) return needed;
  if (cbMultiByte < needed) {
    memcpy(multiByte, narrow.data(), cbMultiByte);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(multiByte, narrow.data(), needed);
  return needed;
}
