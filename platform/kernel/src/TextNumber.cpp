// Number conversions of the wide C runtime, with the 32-bit long of Windows and the
// C locale's '.' whatever the process locale.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "WinText.h"

namespace {

// Converts between char16_t text and numbers. Integer parsing goes through ParseInteger, which
// yields a sign, a 64-bit magnitude and an end position; the callers then store the end and clamp
// to their own width. Floating-point text is narrowed and given to strtod under a "C" locale that
// is created once and kept. Formatting runs through UnsignedToText, whose callers decide between a
// minus sign and the plain bit pattern. Range and argument errors go to errno.
locale_t CNumeric() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// The 99 for a non-digit exceeds the largest base, 36, so one test against the base rejects both
// foreign units and digits too high for it.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

struct ParsedInteger {
  bool negative = false;
  bool overflow = false;
  uint64_t magnitude = 0;
  const char16_t* end = nullptr;  // the input itself when no digits were read
};

ParsedInteger ParseInteger(const char16_t* s, int base) {
  ParsedInteger r;
  r.end = s;
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return r;
  }
  const char16_t* p = s;
  while (iswspace(*p)) ++p;
  if (*p == u'-' || *p == u'+') r.negative = *p++ == u'-';
  // The prefix counts only when a hex digit follows: "0xg" is read as 0 and ends at the x. A
  // terminator stops the test early, so p[2] is not read past the end.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == u'0' ? 8 : 10;
  }
  const char16_t* digits = p;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // Tests before multiplying, since the product would wrap. In base 10 a magnitude of
    // 1844674407370955161 still takes a 5 but not a 6. Scanning goes on after an overflow so that
    // the end lies behind all the digits.
    if (r.magnitude > (UINT64_MAX - d) / base) r.overflow = true;
    else r.magnitude = r.magnitude * base + d;
  }
  // Input such as "-" or "+x" has no digits: the end stays at the start of the input and the
  // result is a plain 0.
  if (p != digits) r.end = p;
  else r.negative = false;
  return r;
}

int64_t ClampSigned(const ParsedInteger& r, int64_t minimum, int64_t maximum) {
  if (r.negative) {
    // The negative side reaches one further: with a maximum of 2147483647, "-2147483648" is still
    // in range.
    if (r.overflow || r.magnitude > static_cast<uint64_t>(maximum) + 1) {
      errno = ERANGE;
      return minimum;
    }
    // Negated as unsigned, because a magnitude of 2^63 has no positive int64_t to negate.
    return static_cast<int64_t>(0 - r.magnitude);
  }
  if (r.overflow || r.magnitude > static_cast<uint64_t>(maximum)) {
    errno = ERANGE;
    return maximum;
  }
  return static_cast<int64_t>(r.magnitude);
}

uint64_t ClampUnsigned(const ParsedInteger& r, uint64_t maximum) {
  if (r.overflow || r.magnitude > maximum) {
    errno = ERANGE;
    return maximum;
  }
  // A minus sign wraps within the target width: "-1" with a 32-bit maximum gives 4294967295 and
  // sets no error.
  return r.negative ? (0 - r.magnitude) & maximum : r.magnitude;
}

void SetEnd(char16_t** end, const char16_t* at) {
  if (end) *end = const_cast<char16_t*>(at);
}

// Digits, signs, exponents, "inf" and "nan" are ASCII; any other unit ends the number.
std::string NarrowNumberText(const char16_t* s) {
  // Holds one char per input unit, so an offset in this string is the same offset in the input;
  // wcstod relies on that for its end pointer.
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : (iswspace(*s) ? ' ' : '\x01');
  return out;
}

char16_t* UnsignedToText(uint64_t value, bool negative, char16_t* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  char16_t digits[66];
  int n = 0;
  do {
    int d = static_cast<int>(value % radix);
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
    value /= radix;
  } while (value);
  char16_t* p = buffer;
  if (negative) *p++ = u'-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return buffer;
}

}  // namespace

double StrToDoubleC(const char* s, char** end) {
  if (locale_t l = CNumeric()) return strtod_l(s, end, l);
  return strtod(s, end);
}

long wcstol(const char16_t* s, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(s, base);
  SetEnd(end, r.end);
  return static_cast<long>(ClampSigned(r, INT32_MIN, INT32_MAX));
}

unsigned long wcstoul(const char16_t* s, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(s, base);
  SetEnd(end, r.end);
  return static_cast<unsigned long>(ClampUnsigned(r, UINT32_MAX));
}

int64_t _wcstoi64(const char16_t* s, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(s, base);
  SetEnd(end, r.end);
  return ClampSigned(r, INT64_MIN, INT64_MAX);
}

uint64_t _wcstoui64(const char16_t* s, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(s, base);
  SetEnd(end, r.end);
  return ClampUnsigned(r, UINT64_MAX);
}

long long wcstoll(const char16_t* s, char16_t** end, int base) { return _wcstoi64(s, end, base); }
unsigned long long wcstoull(const char16_t* s, char16_t** end, int base) { return _wcstoui64(s, end, base); }

int _wtoi(const char16_t* s) { return static_cast<int>(_wtol(s)); }
long _wtol(const char16_t* s) { return s ? wcstol(s, nullptr, 10) : 0; }
int64_t _wtoi64(const char16_t* s) { return s ? _wcstoi64(s, nullptr, 10) : 0; }

double wcstod(const char16_t* s, char16_t** end) {
  if (!s) {
    errno = EINVAL;
    SetEnd(end, s);
    return 0;
  }
  std::string narrow = NarrowNumberText(s);
  char* narrowEnd = nullptr;
  double v = StrToDoubleC(narrow.c_str(), &narrowEnd);
  SetEnd(end, s + (narrowEnd - narrow.c_str()));
  return v;
}

float wcstof(const char16_t* s, char16_t** end) { return static_cast<float>(wcstod(s, end)); }
double _wtof(const char16_t* s) { return s ? wcstod(s, nullptr) : 0.0; }

char16_t* _itow(int value, char16_t* buffer, int radix) {
  // Only radix 10 shows a minus sign; elsewhere the 32-bit pattern is printed, so -1 in radix 16
  // is "ffffffff". Widening first lets the lowest int negate to 2147483648.
  if (radix == 10 && value < 0)
    return UnsignedToText(0 - static_cast<uint64_t>(static_cast<int64_t>(value)), true, buffer, radix);
  return UnsignedToText(static_cast<uint32_t>(value), false, buffer, radix);
}

char16_t* _ltow(long value, char16_t* buffer, int radix) { return _itow(static_cast<int>(value), buffer, radix); }
char16_t* _ultow(unsigned long value, char16_t* buffer, int radix) {
  return UnsignedToText(static_cast<uint32_t>(value), false, buffer, radix);
}

char16_t* _i64tow(int64_t value, char16_t* buffer, int radix) {
  if (radix == 10 && value < 0) return UnsignedToText(0 - static_cast<uint64_t>(value), true, buffer, radix);
  return UnsignedToText(static_cast<uint64_t>(value), false, buffer, radix);
}

char16_t* _ui64tow(uint64_t value, char16_t* buffer, int radix) { return UnsignedToText(value, false, buffer, radix); }

errno_t _i64tow_s(int64_t value, char16_t* buffer, size_t size, int radix) {
  if (!buffer || size == 0) return errno = EINVAL;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return errno = EINVAL;
  }
  // Formatted aside first, so the length is known before any digits reach the caller's buffer. The
  // longest text is 64 binary digits and a terminator.
  char16_t text[68];
  _i64tow(value, text, radix);
  if (wcslen(text) + 1 > size) {
    buffer[0] = 0;
    return errno = ERANGE;
  }
  wcscpy(buffer, text);
  return 0;
}

errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix) {
  if (!buffer || size == 0) return errno = EINVAL;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return errno = EINVAL;
  }
  char16_t text[40];
  _itow(value, text, radix);
  if (wcslen(text) + 1 > size) {
    buffer[0] = 0;
    return errno = ERANGE;
  }
  wcscpy(buffer, text);
  return 0;
}
