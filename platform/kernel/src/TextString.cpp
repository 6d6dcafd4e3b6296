// lstr* functions, character case and the wide C-runtime string functions on char16_t.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>

#include "WinText.h"

namespace {

// Case and class tables come from the C library's UTF-8 C locale; without it only
// ASCII and Latin-1 are handled.
locale_t Utf8CType() {
  // Created on the first call and kept for the life of the process. A failure is kept too: the
  // null result sends the callers to their fallback ranges each time.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Primary weight of one unit for the word-sort comparisons: punctuation and symbols
// first, then digits, then letters without case or accent.
struct SortKey {
  // A difference here settles the order at once; accent and upper count only when all primary
  // weights match.
  uint32_t primary;
  uint32_t accent;
  uint32_t upper;
};

char16_t BaseLetter(char16_t c, uint32_t& accent) {
  // Latin-1 accented letters sort with their base letter; the accent breaks ties.
  static const char kBase[] =
      "AAAAAAACEEEEIIII"   // C0-CF
      "DNOOOOO*OUUUUYTs"   // D0-DF
      "aaaaaaaceeeeiiii"   // E0-EF
      "dnooooo/ouuuuyty";  // F0-FF
  // The excluded units keep their own value and get no accent, but still hold a slot in the table
  // so that the index stays c - 0xC0. For example 0xE9 has index 41, which gives 'e' with accent
  // 0xE9.
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7 && c != 0xDE && c != 0xFE && c != 0xDF) {
    accent = c;
    return static_cast<char16_t>(kBase[c - 0xC0]);
  }
  accent = 0;
  return c;
}

SortKey MakeSortKey(char16_t c) {
  SortKey key{};
  char16_t base = BaseLetter(c, key.accent);
  char16_t lower = towlower(base);
  key.upper = lower != base ? 1 : 0;
  if (iswalpha(lower)) {
    // The offsets form bands that cannot overlap, since a unit is at most 0xFFFF: '_' is 0x5F, '5'
    // is 0x10035 and 'a' is 0x20061, so they sort in that order.
    key.primary = 0x20000 + lower;
  } else if (lower >= u'0' && lower <= u'9') {
    key.primary = 0x10000 + lower;
  } else {
    key.primary = lower;
  }
  return key;
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Hyphens and apostrophes carry no weight in a word sort; they only break full ties.
bool IsIgnorable(char16_t c) { return c == u'-' || c == u'\'' || c == 0x00AD; }

// Works in two passes. The first skips ignorable units and returns on the first primary
// difference, while noting the first accent and the first case difference. The second runs only
// when those settle nothing, and looks at the hyphens and apostrophes that were skipped.
int CompareWords(const char16_t* a, const char16_t* b, bool ignoreCase) {
  // Null sorts before any string, even an empty one, and two nulls are equal.
  if (!a || !b) return Sign((a ? 1 : 0) - (b ? 1 : 0));
  int accentOrder = 0;
  int caseOrder = 0;
  for (const char16_t *pa = a, *pb = b;; ++pa, ++pb) {
    while (IsIgnorable(*pa)) ++pa;
    while (IsIgnorable(*pb)) ++pb;
    if (*pa == 0 || *pb == 0) {
      // The text that ends first sorts first, so "car" comes before "cart" whatever accents or
      // cases were noted.
      if (*pa != *pb) return *pa ? 1 : -1;
      break;
    }
    SortKey ka = MakeSortKey(*pa);
    SortKey kb = MakeSortKey(*pb);
    if (ka.primary != kb.primary) return ka.primary < kb.primary ? -1 : 1;
    // Only the first difference of each sort is kept. A later primary difference still overrides
    // both, so this must not return early.
    if (!accentOrder && ka.accent != kb.accent) accentOrder = ka.accent < kb.accent ? -1 : 1;
    if (!caseOrder && ka.upper != kb.upper) caseOrder = ka.upper < kb.upper ? -1 : 1;
  }
  // Accent outranks case wherever the two occur in the text. On case alone the lowercase form
  // comes first: "ab" before "Ab".
  if (accentOrder) return accentOrder;
  if (!ignoreCase && caseOrder) return caseOrder;
  // Equal but for hyphens and apostrophes: the text without them (or with them later) first.
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (!*a) return 0;
      continue;
    }
    if (!*a || !*b) return *a ? 1 : -1;
    // In "co-op" and "coop" the third units are '-' and 'o', so "co-op" sorts after. Units that
    // differ only in case reach this loop when ignoreCase is set; no test here matches them, and
    // they are passed over.
    if (IsIgnorable(*a) != IsIgnorable(*b)) return IsIgnorable(*a) ? 1 : -1;
    if (IsIgnorable(*a)) return *a < *b ? -1 : 1;
  }
}

}  // namespace

// ---- Case ---------------------------------------------------------------------------------
char16_t towupper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  // Mapping works on single units, so a character stored as a surrogate pair keeps its case.
  // towlower does the same.
  if (IsSurrogate(c)) return c;
  if (locale_t l = Utf8CType()) {
    wint_t u = towupper_l(c, l);
    // A result above 0xFFFF would not fit in one unit, so the input is kept instead.
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
  }
  // In Latin-1 the small letters lie 32 above their capitals, apart from the division sign 0xF7.
  // The capital of 0xFF lies outside Latin-1, at 0x178, and is handled below.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  return c == 0xFF ? char16_t(0x178) : c;
}

char16_t towlower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (IsSurrogate(c)) return c;
  if (locale_t l = Utf8CType()) {
    wint_t u = towlower_l(c, l);
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  return c == 0x178 ? char16_t(0xFF) : c;
}

int iswspace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  locale_t l = Utf8CType();
  return l ? iswspace_l(c, l) != 0 : (c == 0xA0 || c == 0x85);
}
int iswdigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int iswxdigit(char16_t c) {
  return iswdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
int iswalpha(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (IsSurrogate(c)) return 0;
  locale_t l = Utf8CType();
  // Without the locale this is coarse: apart from surrogates and the two arithmetic signs, every
  // unit from 0xC0 up counts as a letter.
  return l ? iswalpha_l(c, l) != 0 : (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
int iswalnum(char16_t c) { return iswalpha(c) || iswdigit(c); }
// Upper case means having a different lowercase form, so letters of scripts without case are
// neither upper nor lower.
int iswupper(char16_t c) { return towlower(c) != c; }
int iswlower(char16_t c) { return towupper(c) != c; }
int iswpunct(char16_t c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F && !iswalnum(c);
  locale_t l = Utf8CType();
  return l && !IsSurrogate(c) ? iswpunct_l(c, l) != 0 : 0;
}

LPWSTR CharUpperW(LPWSTR s) {
  if (!s) return s;
  // A value below 0x10000 is a single character packed into the pointer, not an address, and must
  // not be dereferenced. The result is packed the same way: 0x61 returns 0x41.
  if ((reinterpret_cast<ULONG_PTR>(s) >> 16) == 0)
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(towupper(static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(s)))));
  for (WCHAR* p = s; *p; ++p) *p = towupper(*p);
  return s;
}

LPWSTR CharLowerW(LPWSTR s) {
  if (!s) return s;
  if ((reinterpret_cast<ULONG_PTR>(s) >> 16) == 0)
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(towlower(static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(s)))));
  for (WCHAR* p = s; *p; ++p) *p = towlower(*p);
  return s;
}

// Converts exactly length units. Zero units inside the range do not stop it, and no terminator is
// needed.
DWORD CharUpperBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = towupper(s[i]);
  return length;
}

DWORD CharLowerBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = towlower(s[i]);
  return length;
}

BOOL IsCharAlphaW(WCHAR c) { return iswalpha(c) ? TRUE : FALSE; }
BOOL IsCharAlphaNumericW(WCHAR c) { return iswalnum(c) ? TRUE : FALSE; }
BOOL IsCharUpperW(WCHAR c) { return iswupper(c) ? TRUE : FALSE; }
BOOL IsCharLowerW(WCHAR c) { return iswlower(c) ? TRUE : FALSE; }

// ---- lstr* ----------------------------------------------------------------------------------
int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(wcslen(s)) : 0; }

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  return wcscpy(dst, src);
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLength) {
  if (!dst || !src) return nullptr;
  // Without room for even a terminator nothing is written, yet dst is still returned.
  if (maxLength <= 0) return dst;
  int i = 0;
  // Leaves one unit for the terminator: "abcdef" with maxLength 4 becomes "abc", and maxLength 1
  // gives an empty string.
  for (; i < maxLength - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  return wcscat(dst, src);
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareWords(a, b, false); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareWords(a, b, true); }

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }

int lstrcmpA(LPCSTR a, LPCSTR b) {
  // Nulls are settled before strlen, which needs a real string, in the same order that
  // CompareWords uses.
  if (!a || !b) return Sign((a ? 1 : 0) - (b ? 1 : 0));
  std::u16string wa = CodePageToWide(CP_ACP, a, strlen(a));
  std::u16string wb = CodePageToWide(CP_ACP, b, strlen(b));
  return CompareWords(wa.c_str(), wb.c_str(), false);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return Sign((a ? 1 : 0) - (b ? 1 : 0));
  std::u16string wa = CodePageToWide(CP_ACP, a, strlen(a));
  std::u16string wb = CodePageToWide(CP_ACP, b, strlen(b));
  return CompareWords(wa.c_str(), wb.c_str(), true);
}

// ---- Locale -------------------------------------------------------------------------------
int GetLocaleInfoW(LCID, DWORD lcType, LPWSTR data, int cchData) {
  const char16_t* value = nullptr;
  // The values are fixed, so the flag that asks to ignore user settings changes nothing and is
  // masked off before the match.
  switch (lcType & ~static_cast<DWORD>(LOCALE_NOUSEROVERRIDE)) {
    case LOCALE_SDECIMAL: value = u"."; break;
    case LOCALE_STHOUSAND: value = u","; break;
    case LOCALE_SNEGATIVESIGN: value = u"-"; break;
    case LOCALE_SPOSITIVESIGN: value = u""; break;
    case LOCALE_SLIST: value = u","; break;
    default: TextSetLastError(ERROR_INVALID_FLAGS); return 0;
  }
  // Counts the terminator: the decimal point needs 2 units, the empty positive sign 1.
  int needed = static_cast<int>(wcslen(value)) + 1;
  if (cchData < 0 || (cchData > 0 && !data)) {
    TextSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size of 0 asks for the needed length, and data may be null then.
  if (cchData == 0) return needed;
  if (cchData < needed) {
    TextSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(data, value, needed * sizeof(WCHAR));
  return needed;
}

// ---- C runtime ----------------------------------------------------------------------------
size_t wcslen(const char16_t* s) {
  const char16_t* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

// Stops at maxLength without reading further. A result equal to maxLength means no terminator was
// found, which the _s functions use to detect an unterminated buffer.
size_t wcsnlen(const char16_t* s, size_t maxLength) {
  size_t n = 0;
  while (n < maxLength && s[n]) ++n;
  return n;
}

char16_t* wcscpy(char16_t* dst, const char16_t* src) {
  char16_t* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  // Fills the rest with zeros. When src has count units or more there is no rest, and dst gets no
  // terminator.
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t count) {
  char16_t* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  // The terminator comes on top of count, so dst needs room for its old text, count units and one
  // more.
  d[i] = 0;
  return dst;
}

int wcscmp(const char16_t* a, const char16_t* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  // Orders by unit value, not by the word sort of lstrcmpW; here "B" comes before "a".
  return Sign(static_cast<int>(*a) - static_cast<int>(*b));
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return Sign(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    // Both strings end here, so going on would read past their terminators.
    if (!a[i]) break;
  }
  return 0;
}

// The largest size_t serves as no limit; the loop ends at a difference or at the terminator.
int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count) {
  if (!a || !b) {
    errno = EINVAL;
    // Sign yields only -1, 0 and 1, so a caller can tell this value from a real comparison.
    return 0x7FFFFFFF;
  }
  for (size_t i = 0; i < count; ++i) {
    int ca = towlower(a[i]);
    int cb = towlower(b[i]);
    if (ca != cb) return Sign(ca - cb);
    if (!ca) break;
  }
  return 0;
}

const char16_t* wcschr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    // The match is tested before the end, so searching for 0 finds the terminator.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
char16_t* wcschr(char16_t* s, char16_t c) {
  // The cast to const selects the other overload; without it this function would call itself.
  return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
char16_t* wcsrchr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* find) {
  size_t n = wcslen(find);
  if (n == 0) return s;
  // An occurrence cannot run past the end of s, because wcsncmp stops at the first difference and
  // the terminator of s differs from any unit of find.
  for (; *s; ++s)
    if (*s == *find && wcsncmp(s, find, n) == 0) return s;
  return nullptr;
}
char16_t* wcsstr(char16_t* s, const char16_t* find) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}

const char16_t* wcspbrk(const char16_t* s, const char16_t* set) {
  for (; *s; ++s)
    if (wcschr(set, *s)) return s;
  return nullptr;
}
char16_t* wcspbrk(char16_t* s, const char16_t* set) {
  return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(s), set));
}

// The end of s is tested before wcschr, which would find the terminator of set for a zero unit and
// let the count run past the string.
size_t wcsspn(const char16_t* s, const char16_t* set) {
  size_t n = 0;
  while (s[n] && wcschr(set, s[n])) ++n;
  return n;
}

size_t wcscspn(const char16_t* s, const char16_t* set) {
  size_t n = 0;
  while (s[n] && !wcschr(set, s[n])) ++n;
  return n;
}

char16_t* _wcsdup(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = wcslen(s) + 1;
  // The copy comes from malloc, so the caller releases it with free.
  auto* copy = static_cast<char16_t*>(malloc(n * sizeof(char16_t)));
  if (copy) memcpy(copy, s, n * sizeof(char16_t));
  return copy;
}

char16_t* _wcslwr(char16_t* s) { return s ? CharLowerW(s) : s; }
char16_t* _wcsupr(char16_t* s) { return s ? CharUpperW(s) : s; }

errno_t _wcslwr_s(char16_t* s, size_t size) {
  if (!s || size == 0) return errno = EINVAL;
  // The terminator must lie within size: "abc" needs at least 4. Otherwise the text is emptied and
  // left unconverted.
  if (wcsnlen(s, size) == size) {
    s[0] = 0;
    return errno = EINVAL;
  }
  CharLowerW(s);
  return 0;
}

errno_t _wcsupr_s(char16_t* s, size_t size) {
  if (!s || size == 0) return errno = EINVAL;
  if (wcsnlen(s, size) == size) {
    s[0] = 0;
    return errno = EINVAL;
  }
  CharUpperW(s);
  return 0;
}

// Cuts s in place and keeps the position in context, so separate strings can be split at the same
// time. Runs of delimiters give no empty tokens: "a,,b" split at "," yields "a", then "b", then
// null.
char16_t* wcstok_s(char16_t* s, const char16_t* delimiters, char16_t** context) {
  if (!delimiters || !context || (!s && !*context)) {
    errno = EINVAL;
    return nullptr;
  }
  char16_t* p = s ? s : *context;
  p += wcsspn(p, delimiters);
  if (!*p) {
    *context = p;
    return nullptr;
  }
  char16_t* end = p + wcscspn(p, delimiters);
  // Steps over a delimiter only. At the end of the text the context stays on the terminator, so
  // the next call returns null.
  if (*end) *end++ = 0;
  *context = end;
  return p;
}

errno_t wcscpy_s(char16_t* dst, size_t size, const char16_t* src) {
  if (!dst || size == 0) return errno = EINVAL;
  if (!src) {
    dst[0] = 0;
    return errno = EINVAL;
  }
  size_t n = wcslen(src);
  // Text that does not fit is not cut: dst becomes empty and the call fails.
  if (n + 1 > size) {
    dst[0] = 0;
    return errno = ERANGE;
  }
  memcpy(dst, src, (n + 1) * sizeof(char16_t));
  return 0;
}

errno_t wcsncpy_s(char16_t* dst, size_t size, const char16_t* src, size_t count) {
  if (count == 0 && !dst && size == 0) return 0;
  if (!dst || size == 0) return errno = EINVAL;
  if (count == 0) {
    dst[0] = 0;
    return 0;
  }
  if (!src) {
    dst[0] = 0;
    return errno = EINVAL;
  }
  if (count == _TRUNCATE) {
    size_t n = wcslen(src);
    if (n + 1 > size) {
      // With size 4, "abcdef" becomes "abc". Cutting is reported by the return value alone; errno
      // is not set.
      memcpy(dst, src, (size - 1) * sizeof(char16_t));
      dst[size - 1] = 0;
      return STRUNCATE;
    }
    memcpy(dst, src, (n + 1) * sizeof(char16_t));
    return 0;
  }
  // Reads at most count units, so src needs no terminator within them. Three units of "abcdef" fit
  // a size of 4.
  size_t n = wcsnlen(src, count);
  if (n + 1 > size) {
    dst[0] = 0;
    return errno = ERANGE;
  }
  memcpy(dst, src, n * sizeof(char16_t));
  dst[n] = 0;
  return 0;
}

errno_t wcscat_s(char16_t* dst, size_t size, const char16_t* src) {
  // A count that is huge but is not _TRUNCATE: the whole source is appended, or the call fails
  // with ERANGE instead of cutting.
  return wcsncat_s(dst, size, src, static_cast<size_t>(-2));
}

errno_t wcsncat_s(char16_t* dst, size_t size, const char16_t* src, size_t count) {
  if (!dst || size == 0) return errno = EINVAL;
  if (!src && count != 0) {
    dst[0] = 0;
    return errno = EINVAL;
  }
  size_t used = wcsnlen(dst, size);
  // No terminator within size means dst holds no valid string to append to.
  if (used == size) {
    dst[0] = 0;
    return errno = EINVAL;
  }
  if (count == 0) return 0;
  size_t n = count == _TRUNCATE ? wcslen(src) : wcsnlen(src, count);
  if (used + n + 1 > size) {
    if (count == _TRUNCATE) {
      // With size 8 and "hello" in dst, 2 units fit and the last one takes the terminator, so
      // appending "world" gives "hellowo".
      size_t fit = size - 1 - used;
      memcpy(dst + used, src, fit * sizeof(char16_t));
      dst[size - 1] = 0;
      return STRUNCATE;
    }
    dst[0] = 0;
    return errno = ERANGE;
  }
  memcpy(dst + used, src, n * sizeof(char16_t));
  dst[used + n] = 0;
  return 0;
}
