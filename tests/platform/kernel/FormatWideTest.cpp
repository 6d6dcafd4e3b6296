/*
 * Feeds format strings to the wide printf family and compares the text, the returned counts and
 * the bytes left in the buffer with the results of the Windows runtime. FormatWide gives the whole
 * string, so the first tests use it to settle the conversions; the last test then turns to the
 * variants with a caller's buffer, which differ in how they treat overflow. Text is UTF-16 in
 * char16_t throughout.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <windows.h>

namespace {

struct Case {
  const char16_t* expected;
  std::u16string actual;
};

// Failed comparisons print UTF-8 this way, which a terminal can show, instead of a list of
// char16_t numbers.
std::string Narrow(const std::u16string& s) { return WideToCodePage(CP_UTF8, s.data(), s.size()); }

}  // namespace

TEST(FormatWide, WindowsWideRules) {
  const char narrowText[] = "caf\xE9";  // Windows-1252 e-acute
  // The FormatWide calls run while this table is built, before the first comparison. In the row
  // with %ls and %ws the result "[wi|de]" loses index 3, the bar, to become "[wide]".
  const Case cases[] = {
      {u"[abc]", FormatWide(u"[%s]", u"abc")},
      {u"[caf\u00e9]", FormatWide(u"[%S]", narrowText)},
      {u"[caf\u00e9]", FormatWide(u"[%hs]", narrowText)},
      {u"[wide]", FormatWide(u"[%ls|%ws]", u"wi", u"de").replace(3, 1, u"")},
      {u"[(null)]", FormatWide(u"[%s]", static_cast<const char16_t*>(nullptr))},
      {u"[  ab]", FormatWide(u"[%4s]", u"ab")},
      {u"[ab  ]", FormatWide(u"[%-4s]", u"ab")},
      {u"[ab]", FormatWide(u"[%.2s]", u"abcdef")},
      {u"[000ab]", FormatWide(u"[%05s]", u"ab")},  // the Windows runtime pads text with zeros too
      {u"[  abc]", FormatWide(u"[%*.*s]", 5, 3, u"abcdef")},
      {u"[abc  ]", FormatWide(u"[%*s]", -5, u"abc")},
      {u"[\u20ac]", FormatWide(u"[%c]", u'\u20ac')},
      {u"[\u20ac]", FormatWide(u"[%C]", '\x80')},
      {u"[  x]", FormatWide(u"[%3c]", u'x')},
      {u"[-42|42|4294967254]", FormatWide(u"[%d|%i|%u]", -42, 42, -42)},
      {u"[ff|FF|17|0xff]", FormatWide(u"[%x|%X|%o|%#x]", 255, 255, 15, 255)},
      {u"[-9223372036854775807]", FormatWide(u"[%I64d]", -9223372036854775807LL)},
      {u"[18446744073709551615]", FormatWide(u"[%I64u]", ~0ULL)},
      {u"[123456789abcdef0]", FormatWide(u"[%I64x]", 0x123456789ABCDEF0ULL)},
      {u"[1099511627776]", FormatWide(u"[%lld]", 1LL << 40)},
      {u"[-1]", FormatWide(u"[%ld]", static_cast<LONG>(-1))},
      {u"[-1]", FormatWide(u"[%hd]", 65535)},
      {u"[255]", FormatWide(u"[%hhu]", 511)},
      {u"[007|+7| 7|7  ]", FormatWide(u"[%03d|%+d|% d|%-3d]", 7, 7, 7, 7)},
      {u"[00042]", FormatWide(u"[%.5d]", 42)},
      {u"[1.500000]", FormatWide(u"[%f]", 1.5)},
      {u"[0.333333333333]", FormatWide(u"[%.12f]", 1.0 / 3.0)},
      {u"[  -2.50]", FormatWide(u"[%7.2f]", -2.5)},
      {u"[1.250000e+03|1.25E+03]", FormatWide(u"[%e|%.2E]", 1250.0, 1250.0)},
      {u"[0.0001|1e+20]", FormatWide(u"[%g|%g]", 0.0001, 1e20)},
      {u"[100%]", FormatWide(u"[%d%%]", 100)},
      {u"[0000000000001234]", FormatWide(u"[%p]", reinterpret_cast<void*>(0x1234))},
      {u"[1:02:05;07]", FormatWide(u"[%.1d:%.2d:%.2d;%.2d]", 1, 2, 5, 7)},
      {u"[\U0001F600]", FormatWide(u"[%s]", u"\U0001F600")},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(c.actual), Narrow(c.expected));
}

TEST(FormatWide, DecimalPointIgnoresProcessLocale) {
  // A locale with a decimal comma, when the machine has one; the C locale otherwise.
  const char* set = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Under a locale with a decimal comma the C runtime's own printf would give "0,5" here.
  EXPECT_EQ(FormatWide(u"%.12f|%f", 0.5, 2.25), u"0.500000000000|2.250000");
  char16_t* end = nullptr;
  EXPECT_DOUBLE_EQ(wcstod(u"2.75x", &end), 2.75);
  EXPECT_EQ(*end, u'x');
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECT, not ASSERT, so a failure still reaches this line.
  if (set) setlocale(LC_NUMERIC, "C");
}

TEST(FormatWide, NWritesNothingAndUnknownIsCopied) {
  int target = 17;
  EXPECT_EQ(FormatWide(u"a%nb", &target), u"ab");
  EXPECT_EQ(target, 17);
  // A conversion that is not known and a lone percent sign at the end both come out as they went
  // in.
  EXPECT_EQ(FormatWide(u"%y|%"), u"%y|%");
}

TEST(FormatWide, BufferedVariantsFollowWindowsResults) {
  char16_t buf[8];
  EXPECT_EQ(swprintf(buf, 8, u"%d", 1234567), 7);
  EXPECT_EQ(std::u16string(buf), u"1234567");
  // Eight digits need nine units with the terminator, one more than the buffer has.
  EXPECT_EQ(swprintf(buf, 8, u"%d", 12345678), -1);
  EXPECT_EQ(std::u16string(buf), u"1234567");  // truncated and terminated

  // The filler shows which units the next calls leave untouched.
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcd"), 4);  // fits exactly: no terminator
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcde"), -1);
  // No terminator was written, so the length must be given when reading back.
  EXPECT_EQ(std::u16string(buf, 4), u"abcd");

  // On overflow this variant empties the buffer instead of keeping the part that fits.
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"12345678"), -1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(swprintf_s(buf, u"%s-%d", u"ab", 5), 4);
  EXPECT_EQ(std::u16string(buf), u"ab-5");

  EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"0123456789"), -1);
  EXPECT_EQ(std::u16string(buf), u"0123456");
  // The count of 3 excludes the terminator; the result is -1 because text was cut, although the
  // buffer had room.
  EXPECT_EQ(_snwprintf_s(buf, 8, 3, u"%s", u"0123456789"), -1);
  EXPECT_EQ(std::u16string(buf), u"012");
  EXPECT_EQ(_scwprintf(u"%s%d", u"abc", 12345), 8);

  char16_t big[2000];
  std::u16string longText(1500, u'z');
  // The 1500 units are cut to 1023 plus a terminator; the larger buffer shows that the limit comes
  // from the function.
  EXPECT_EQ(wsprintfW(big, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(wcslen(big), 1023u);
}
