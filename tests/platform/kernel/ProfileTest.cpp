/*
 * Writes small INI files to a temporary folder and reads them back through the private profile
 * functions of Windows. The fixture supplies the folder and the writers, which return the UTF-16
 * path the functions expect, and Get wraps the string lookup with its buffer. The tests cover
 * matching, encodings, cutting to the buffer size and number parsing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "Utf.h"
#include "WinProfile.h"
#include "support/TestTempFolder.h"

namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-profile-test");
    m_folder = m_temp->Path();
  }
  void TearDown() override { m_temp.reset(); }

  // Binary mode keeps the line ends as given. The stream is a temporary that closes at the end of
  // its statement, so the file is complete before the path is returned.
  std::u16string WriteUtf8(const std::string& name, const std::string& text, bool bom = false) {
    std::ofstream(m_folder + "/" + name, std::ios::binary) << (bom ? "\xEF\xBB\xBF" : "") << text;
    return Utf8ToUtf16(m_folder + "/" + name);
  }
  std::u16string WriteUtf16(const std::string& name, const std::u16string& text) {
    std::ofstream out(m_folder + "/" + name, std::ios::binary);
    // FF FE marks little-endian UTF-16. The units below are written in the machine's own byte
    // order, so the two agree on a little-endian machine.
    out.write("\xFF\xFE", 2);
    out.write((const char*)text.data(), (std::streamsize)(text.size() * 2));
    return Utf8ToUtf16(m_folder + "/" + name);
  }

  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// Returns the text up to the first terminator, while length receives the count the function
// reported. A test can so compare the two.
std::u16string Get(LPCWSTR app, LPCWSTR key, LPCWSTR def, const std::u16string& file, DWORD size = 512,
                   DWORD* length = nullptr) {
  std::u16string buffer(size, u'#');
  DWORD n = GetPrivateProfileStringW(app, key, def, buffer.data(), size, file.c_str());
  if (length) *length = n;
  return std::u16string(buffer.c_str());
}

const char* kLanguageFile =
    "; the editor's texts\r\n"
    "[Common]\r\n"
    "IDS_OK = OK \r\n"
    "IDS_EMPTY=\r\n"
    "IDS_QUOTED=\"  spaced  \"\r\n"
    "IDS_SEMI=a;b\r\n"
    "IDS_PERCENT=100%s\r\n"
    "[OptionWatermark]\r\n"
    "IDS_TITLE=Watermark\r\n"
    "IDS_OPACITY=  40 percent\r\n"
    "IDS_NEGATIVE=-5\r\n";

}  // namespace

TEST_F(Profile, LooksUpSectionsAndKeysIgnoringCase) {
  std::u16string file = WriteUtf8("montrix.ini", kLanguageFile);
  struct Case {
    LPCWSTR app, key, def, expected;
  };
  // A default is used when the file, section or key is missing, and a null default acts as an
  // empty one.
  const Case cases[] = {
      {u"Common", u"IDS_OK", u"x", u"OK"},
      {u"common", u"ids_ok", u"x", u"OK"},
      {u"Common", u"IDS_EMPTY", u"default", u""},  // an empty value is not missing
      {u"Common", u"IDS_QUOTED", u"x", u"  spaced  "},
      {u"Common", u"IDS_SEMI", u"x", u"a;b"},
      {u"Common", u"IDS_PERCENT", u"x", u"100%s"},
      {u"Common", u"IDS_TITLE", u"English  ", u"English"},  // key of another section; default trimmed
      {u"Missing", u"IDS_OK", u"English", u"English"},
      {u"Common", u"IDS_NONE", nullptr, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.app, c.key, c.def, file), c.expected) << Utf16ToUtf8(c.key);
  EXPECT_EQ(Get(u"Common", u"IDS_OK", u"English", Utf8ToUtf16(m_folder + "/nothere.ini")), u"English");
}

TEST_F(Profile, BackslashPathsAndEncodings) {
  WriteUtf8("utf8bom.ini", "[S]\nK=caf\xC3\xA9\n", true);
  std::u16string withBackslash = Utf8ToUtf16(m_folder) + u"\\utf8bom.ini";
  EXPECT_EQ(Get(u"S", u"K", u"", withBackslash), u"caf\u00E9");
  std::u16string file16 = WriteUtf16("utf16.ini", u"[Sektion]\r\nSchl\u00FCssel=\u65E5\u672C\r\n");
  // Case is ignored beyond ASCII too: the file has a small u-umlaut and the lookup a capital one.
  EXPECT_EQ(Get(u"SEKTION", u"SCHL\u00DCSSEL", u"", file16), u"\u65E5\u672C");
}

TEST_F(Profile, BufferRulesOfTheWindowsFunction) {
  std::string longValue(600, 'a');
  // Index 510 is the last character that fits in 512 units beside the terminator, so a Z at the
  // end proves the exact cut.
  longValue[510] = 'Z';
  std::u16string file = WriteUtf8("long.ini", "[Common]\nIDS_LONG=" + longValue + "\n[Second]\n");
  DWORD length = 0;
  std::u16string text = Get(u"Common", u"IDS_LONG", u"", file, 512, &length);
  EXPECT_EQ(length, 511u);
  EXPECT_EQ(text.size(), 511u);
  EXPECT_EQ(text.back(), u'Z');

  WCHAR small[4];
  // The default is cut like a value: "default" in four units leaves "def".
  EXPECT_EQ(GetPrivateProfileStringW(u"Common", u"IDS_MISSING", u"default", small, 4, file.c_str()), 3u);
  EXPECT_EQ(std::u16string(small), u"def");
  EXPECT_EQ(GetPrivateProfileStringW(u"Common", u"IDS_LONG", u"", small, 0, file.c_str()), 0u);

  // Lists are double-terminated and cut to size - 2.
  WCHAR list[32];
  DWORD n = GetPrivateProfileSectionNamesW(list, 32, file.c_str());
  // The length 14 is 6 + 1 for each of the two names; without it the literal would end at its
  // first null.
  EXPECT_EQ(std::u16string(list, n), std::u16string(u"Common\0Second\0", 14));
  EXPECT_EQ(list[n], 0);
  // With a null section the names are listed. Eight units hold the six of "Common" and two
  // terminators, so 6 is returned and "Second" is dropped.
  n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, list, 8, file.c_str());
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::u16string(list, 8), std::u16string(u"Common\0\0", 8));
  // A section with a null key lists the keys of that section.
  n = GetPrivateProfileStringW(u"Common", nullptr, nullptr, list, 32, file.c_str());
  EXPECT_EQ(std::u16string(list, n), std::u16string(u"IDS_LONG\0", 9));
}

TEST_F(Profile, IntegersTakeTheLeadingDigits) {
  std::u16string file = WriteUtf8("montrix.ini", kLanguageFile);
  EXPECT_EQ(GetPrivateProfileIntW(u"OptionWatermark", u"IDS_OPACITY", 7, file.c_str()), 40u);
  // A value without leading digits gives 0 because the key exists; the default is for a missing
  // key or, as below, an empty value.
  EXPECT_EQ(GetPrivateProfileIntW(u"OptionWatermark", u"IDS_TITLE", 7, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"OptionWatermark", u"IDS_NEGATIVE", 7, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"OptionWatermark", u"IDS_MISSING", 7, file.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Common", u"IDS_EMPTY", 9, file.c_str()), 9u);
}
