/*
 * Checks the word, colour and HRESULT macros against fixed bit patterns, and the UTF-8 and UTF-16
 * converters against valid and malformed text.
 */
#include <gtest/gtest.h>

#include <windows.h>

TEST(WinDef, PackingMacrosMatchWindows) {
  EXPECT_EQ(MAKELONG(0x1234, 0xABCD), (LONG)0xABCD1234);
  EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
  EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
  // -5 is packed as 0xFFFB; the getter must sign-extend it, or the result would be 65531.
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
  EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, -7)), -7);
  EXPECT_EQ(RGB(1, 2, 3), 0x00030201u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), (HRESULT)0x80070002);
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

#include "Utf.h"

TEST(Utf, RoundTripsSurrogatesAndReplacesInvalid) {
  const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  // A lone surrogate has no UTF-8 form and becomes U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated
}
