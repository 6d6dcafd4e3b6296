/*
 * Fixes the expected results of the Windows and C runtime text functions on 16-bit strings:
 * copying, linguistic comparison, case mapping, bounded copies, searching, number conversion and
 * locale queries. Each test stands alone with local buffers, but inside a test the steps build on
 * each other, because a buffer's contents carry over to the next call. Failing calls are checked
 * for what they leave in the buffer or the end pointer as well as for their return value.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <windows.h>

TEST(TextString, LstrFunctions) {
  char16_t buf[16];
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  lstrcpyW(buf, u"ab");
  lstrcatW(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  // The count includes the terminator, so 4 leaves room for three characters.
  lstrcpynW(buf, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(lstrcpynW(nullptr, u"x", 4), nullptr);
}

// The order is linguistic, not by code unit: 'a' (0x61) sorts before 'B' (0x42), and U+00E9 falls
// between 'e' and 'f'. Case, accents and hyphens only decide when the letters are otherwise equal.
TEST(TextString, WordSortComparisons) {
  EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"B"), 0);  // case is a tie-breaker only
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);  // lower case first
  EXPECT_GT(lstrcmpW(u"b", u"A"), 0);
  EXPECT_LT(lstrcmpW(u"e", u"\u00e9"), 0);
  EXPECT_LT(lstrcmpW(u"\u00e9", u"f"), 0);
  EXPECT_LT(lstrcmpW(u"_x", u"1"), 0);  // punctuation before digits
  EXPECT_LT(lstrcmpW(u"ab", u"abc"), 0);
  EXPECT_LT(lstrcmpW(u"coop", u"co-op"), 0);  // hyphens weigh nothing but break ties
  // Without its hyphen the left side reads "coop", and its third letter 'o' comes before 'p'.
  EXPECT_LT(lstrcmpW(u"co-op", u"cop"), 0);
  EXPECT_LT(lstrcmpW(u"a-b", u"A-b"), 0);
  EXPECT_GT(lstrcmpW(u"co-op", u"coop"), 0);
  EXPECT_EQ(lstrcmpiW(u"Hello", u"hELLO"), 0);
  EXPECT_EQ(lstrcmpiA("HELLO", "hello"), 0);
  EXPECT_EQ(_wcsicmp(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  // Three characters match when case is ignored; the fourth, 'X' against 'y', is left out by the
  // count.
  EXPECT_EQ(_wcsnicmp(u"abcX", u"ABCy", 3), 0);
  EXPECT_NE(_wcsnicmp(u"abcX", u"ABCy", 4), 0);
}

TEST(TextString, CaseAndClasses) {
  EXPECT_EQ(towupper(u'a'), u'A');
  EXPECT_EQ(towupper(u'\u00e9'), u'\u00c9');
  EXPECT_EQ(towlower(u'\u0416'), u'\u0436');
  EXPECT_EQ(towupper(u'1'), u'1');
  char16_t text[] = u"Mixed \u00e9";
  CharUpperW(text);
  EXPECT_EQ(std::u16string(text), u"MIXED \u00c9");
  // A pointer value that fits in 16 bits is taken as a single character, and the result comes back
  // in the same form, so no memory is read.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'q')))), u'Q');
  EXPECT_TRUE(iswspace(u'\t'));
  EXPECT_FALSE(iswspace(u'x'));
  EXPECT_TRUE(iswalpha(u'\u00e9'));
}

TEST(TextString, SecureCopiesReportWindowsErrors) {
  char16_t buf[4];
  EXPECT_EQ(wcscpy_s(buf, u"abc"), 0);
  // "abcd" needs five units with its terminator and the array has four. The failed copy also
  // empties the destination, so the earlier "abc" is gone.
  EXPECT_EQ(wcscpy_s(buf, u"abcd"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(wcscpy_s(nullptr, 4, u"a"), EINVAL);
  EXPECT_EQ(wcsncpy_s(buf, u"abcdef", 2), 0);
  EXPECT_EQ(std::u16string(buf), u"ab");
  // _TRUNCATE keeps the three characters that fit and reports STRUNCATE, where a plain overflow
  // would clear the buffer.
  EXPECT_EQ(wcsncpy_s(buf, u"abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(wcscpy_s(buf, u"a"), 0);
  // "a" and "bc" with the terminator fill the four units exactly, so the next single character
  // must fail.
  EXPECT_EQ(wcscat_s(buf, u"bc"), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(wcscat_s(buf, u"d"), ERANGE);
  EXPECT_EQ(buf[0], 0);
}

TEST(TextString, SearchFunctions) {
  const char16_t* s = u"a/b\\c.txt";
  EXPECT_EQ(wcschr(s, u'/') - s, 1);
  EXPECT_EQ(wcsrchr(s, u'.') - s, 5);
  EXPECT_EQ(wcsstr(s, u"c.t") - s, 4);
  EXPECT_EQ(wcsstr(s, u"zz"), nullptr);
  // The earliest match in the text wins, not the first character of the set: the slash at 1 comes
  // before the backslash at 3.
  EXPECT_EQ(wcspbrk(s, u"\\/") - s, 1);
  char16_t list[] = u"a,,b;c";
  char16_t* ctx = nullptr;
  std::u16string tokens;
  // The tokenizer writes terminators into list, so it must be a writable array. Only the first
  // call passes the text; ctx holds the place after that. The double comma yields no empty token.
  for (char16_t* t = wcstok_s(list, u",;", &ctx); t; t = wcstok_s(nullptr, u",;", &ctx)) tokens += t;
  EXPECT_EQ(tokens, u"abc");
}

TEST(TextString, NumberConversions) {
  struct IntCase {
    const char16_t* text;
    long long expected;
  };
  // Parsing skips leading blanks and stops at the first non-digit; values outside the int range
  // clamp to its nearest end.
  const IntCase ints[] = {{u"  42xyz", 42},       {u"-17", -17},  {u"+5", 5},          {u"abc", 0},
                          {u"99999999999", INT_MAX}, {u"-99999999999", INT_MIN}};
  // The failure label reads three units, so a text must have at least two characters and its
  // terminator, as "+5" does.
  for (const IntCase& c : ints) EXPECT_EQ(_wtoi(c.text), c.expected) << std::string(c.text, c.text + 3);
  EXPECT_EQ(_wtoi64(u"-9000000000"), -9000000000LL);
  EXPECT_EQ(_wtoi(nullptr), 0);

  char16_t* end = nullptr;
  EXPECT_EQ(wcstol(u"0x1Fz", &end, 16), 31);
  EXPECT_EQ(*end, u'z');
  // Base 0 takes the base from the prefix: a leading zero means octal, and 17 octal is 15.
  EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
  EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295UL);
  // Unsigned long has 32 bits here: one past the maximum clamps to it, while "-1" arrives at the
  // same value by negation.
  EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295UL);
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295UL);
  const char16_t* none = u"  x";
  EXPECT_EQ(wcstol(none, &end, 10), 0);
  // With no digits found, the end pointer returns to the very start, before the skipped blanks.
  EXPECT_EQ(end, none);

  EXPECT_DOUBLE_EQ(_wtof(u" 3.25e2"), 325.0);
  EXPECT_DOUBLE_EQ(wcstod(u"-0.5\u20ac", &end), -0.5);
  EXPECT_EQ(*end, u'\u20ac');

  char16_t buf[70];
  EXPECT_EQ(std::u16string(_itow(-123, buf, 10)), u"-123");
  // Only base 10 writes a minus sign; in base 16 the 32-bit pattern is printed.
  EXPECT_EQ(std::u16string(_itow(-1, buf, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_i64tow(-1, buf, 10)), u"-1");
  EXPECT_EQ(std::u16string(_ui64tow(255, buf, 2)), u"11111111");
  // Five digits and a terminator need six units, so size 5 fails, while 1234 fits exactly.
  EXPECT_EQ(_itow_s(12345, buf, 5, 10), ERANGE);
  EXPECT_EQ(_itow_s(1234, buf, 5, 10), 0);
}

TEST(TextString, LocaleInfoIsEnglish) {
  WCHAR buf[4];
  // The returned count includes the terminator, so "." gives 2. A null buffer with size 0 only
  // asks for the length needed.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 4), 2);
  EXPECT_EQ(buf[0], u'.');
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, 1), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}
