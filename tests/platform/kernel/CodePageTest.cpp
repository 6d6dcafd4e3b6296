/*
 * Checks the conversions between UTF-16 and the UTF-8 and Windows-1252 code pages, both for the
 * text they give and for the sizes and error codes they return. Two helpers convert whole strings
 * by asking for the size first and then filling a buffer, and the tests use them where only the
 * resulting text matters. Size, flag and error checks call the API directly. Failures are told
 * apart by the last-error value, which has to be read before another call changes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

namespace {

// Works in two passes: a null buffer returns the needed length, then the second call fills a
// string of that size. The explicit length keeps the terminator out of the result, and a failed
// first pass returns 0 and so gives an empty string.
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(n, u'\0');
  if (n) MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string ToNarrow(UINT cp, const std::u16string& s) {
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  if (n) WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

TEST(CodePage, Utf8SizesCountTheTerminatorOnlyWithMinusOne) {
  const char* text = "a\xE2\x82\xAC";  // a + euro sign
  // Three units are a, the euro sign and the terminator; the explicit length of 4 bytes leaves the
  // terminator out and gives 2.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 4, nullptr, 0), 2);
  WCHAR out[3];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 3), 3);
  EXPECT_EQ(std::u16string(out), u"a\u20ac");
  // One byte for a, three for the euro sign and one for the terminator make 5.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u20ac", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u20ac", 2, nullptr, 0, nullptr, nullptr), 4);
}

TEST(CodePage, ShortBufferAndBadArguments) {
  WCHAR w[2];
  // Cleared first so that a leftover error code cannot satisfy the check below.
  TextSetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 2), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char n[2];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, n, 2, nullptr, nullptr), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, w, 2), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 2), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is only a size query when its length is 0; with a length of 5 it is an error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 5, nullptr, nullptr), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // UTF-8 can encode every character, so asking whether a default character was used is refused.
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, nullptr, 0), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", -1, nullptr, 0), 0);
}

TEST(CodePage, InvalidUtf8AndUtf16) {
  // In order: an overlong form, a sequence cut short, an encoded surrogate, a byte UTF-8 never
  // uses, and a continuation byte without a lead.
  const std::string bad[] = {"\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xFF", "a\x80"};
  for (const std::string& s : bad) {
    TextSetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0), 0);
    EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_NE(ToWide(CP_UTF8, s).find(u'\uFFFD'), std::u16string::npos);  // replaced without the flag
  }
  const std::u16string lone = {u'a', char16_t(0xD800), u'b'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 3, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(TextGetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(ToNarrow(CP_UTF8, lone), "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, SurrogatePairsRoundTrip) {
  const std::u16string text = u"x\U0001F600\U00010348y";
  EXPECT_EQ(ToWide(CP_UTF8, ToNarrow(CP_UTF8, text)), text);
  EXPECT_EQ(ToNarrow(CP_UTF8, text), "x\xF0\x9F\x98\x80\xF0\x90\x8D\x88y");
  // In the ANSI code page a pair is one unknown character.
  EXPECT_EQ(ToNarrow(CP_ACP, text), "x?\?y");
}

TEST(CodePage, Windows1252HighCharacters) {
  std::string all;
  // Starting at 1 leaves out the zero byte, so byte b lands at index b - 1 in the 255 characters.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = ToWide(CP_ACP, all);
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide[0x80 - 1], u'\u20ac');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  // A byte without a character of its own in this code page becomes the control character of the
  // same value, which is what lets the full round trip hold.
  EXPECT_EQ(wide[0x81 - 1], u'\u0081');
  EXPECT_EQ(wide[0xE9 - 1], u'\u00e9');
  EXPECT_EQ(ToNarrow(1252, wide), all);  // every byte round-trips
  EXPECT_EQ(ToWide(CP_THREAD_ACP, "\x80"), u"\u20ac");

  BOOL used = FALSE;
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac", -1, out, 8, nullptr, &used), 2);
  EXPECT_EQ(out[0], '\x80');
  EXPECT_FALSE(used);
  // The explicit count of 2 writes no terminator: a stays as it is, and the Chinese character,
  // which the code page lacks, becomes the given # and sets the used flag.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4e2d", 2, out, 8, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "a#");
  EXPECT_TRUE(used);
  EXPECT_EQ(GetACP(), 1252u);
}
