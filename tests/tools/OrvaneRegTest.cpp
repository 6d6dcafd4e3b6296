// The settings tool works on the same store as the programs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>

#include "Utf.h"
#include "WinReg.h"
#include "support/TestTempFolder.h"

namespace {

// The code is -1 when the tool could not be started or did not exit normally, which no expected
// exit code matches.
struct Result {
  int code;
  std::string out;
};

// Gives each test its own store in a temporary folder. The tool runs as a child process that
// inherits the environment, so it and the registry calls made by the test itself name the same
// file.
class OrvaneReg : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-tool-test");
    m_folder = m_temp->Path();
    // Must be set before the first run or registry call, because this variable is what points both
    // sides at the temporary store.
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  }
  void TearDown() override { m_temp.reset(); }

  // Runs the tool with stdin closed (no prompts) and returns its exit code and output.
  Result Run(const std::string& arguments) {
    // The arguments pass through the shell, so callers quote spaces and backslashes themselves.
    // Error output is merged into standard output, which lets a test look for error texts in the
    // same string.
    std::string command = std::string("'") + ORVANE_REG_TOOL + "' " + arguments + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Result result{-1, ""};
    if (!pipe) return result;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // pclose returns a wait status rather than an exit code, so the code has to be extracted, and
    // only after a normal exit.
    int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// The double quotes are part of the string: the path has spaces, and the shell must pass it on as
// one argument. Inside them a backslash before a letter or digit stays as it is.
const char* kKey = "\"HKCU\\Software\\Qel Systems\\Orvane Montrix\\30\"";

}  // namespace

// Writes one value of each type with the tool and reads them through the registry calls, then
// writes one through the calls and finds it in the tool's output.
TEST_F(OrvaneReg, AddedValuesAreSeenByTheProgramsAndBack) {
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v AutoSaveInterval /t REG_DWORD /d 0x10 /f").code, 0);
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v OutputFolder /t REG_SZ /d \"/home/u/Videos\" /f").code, 0);
  // The tool receives a backslash and a zero as the separator between strings, so this stores two
  // of them, "a" and "bc".
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v List /t REG_MULTI_SZ /d \"a\\0bc\" /f").code, 0);
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v Blob /t REG_BINARY /d 00ff10 /f").code, 0);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qel Systems\\Orvane Montrix\\30", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"AutoSaveInterval", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(v, 16u);
  WCHAR text[64];
  // Each query replaces size with the number of bytes it returned, so the full buffer size is set
  // again before the next one.
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"OutputFolder", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 30u);  // 14 characters and the terminator
  EXPECT_EQ(std::u16string(text), u"/home/u/Videos");
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"List", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_MULTI_SZ);
  // Two strings, each with its terminator, and a final one make 6 characters. The explicit length
  // is needed because a plain literal would stop at the first zero.
  EXPECT_EQ(std::u16string(text, size / 2), std::u16string(u"a\0bc\0\0", 6));
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string((const char*)text, size), std::string("\x00\xff\x10", 3));

  const char16_t theme[] = u"Dark";
  // The size is in bytes and includes the terminator: 5 characters of 2 bytes, 10 in all.
  ASSERT_EQ(RegSetValueExW(key, u"Theme", 0, REG_SZ, (const BYTE*)theme, sizeof theme), ERROR_SUCCESS);
  RegCloseKey(key);

  Result query = Run(std::string("query ") + kKey);
  EXPECT_EQ(query.code, 0);
  EXPECT_NE(query.out.find("HKEY_CURRENT_USER\\Software\\Qel Systems\\Orvane Montrix\\30"), std::string::npos);
  // Numbers are printed in hexadecimal, so 16 comes back as 0x10; binary data is printed in upper
  // case even though it was entered as 00ff10.
  EXPECT_NE(query.out.find("    AutoSaveInterval    REG_DWORD    0x10"), std::string::npos) << query.out;
  EXPECT_NE(query.out.find("    Theme    REG_SZ    Dark"), std::string::npos) << query.out;
  EXPECT_NE(query.out.find("    List    REG_MULTI_SZ    a\\0bc"), std::string::npos) << query.out;
  EXPECT_NE(query.out.find("    Blob    REG_BINARY    00FF10"), std::string::npos) << query.out;

  // Value names match without regard to case, and the output shows the name as stored, Theme.
  // Asking for one value must leave the others out.
  Result one = Run(std::string("query ") + kKey + " /v theme");
  EXPECT_EQ(one.code, 0);
  EXPECT_NE(one.out.find("Theme    REG_SZ    Dark"), std::string::npos);
  EXPECT_EQ(one.out.find("AutoSaveInterval"), std::string::npos);
}

TEST_F(OrvaneReg, DeleteAndErrors) {
  ASSERT_EQ(Run(std::string("add ") + kKey + " /v A /t REG_DWORD /d 1 /f").code, 0);
  ASSERT_EQ(Run(std::string("add ") + kKey + " /v B /t REG_DWORD /d 2 /f").code, 0);
  // Without /f and with no one to answer, nothing is changed.
  Run(std::string("add ") + kKey + " /v A /t REG_DWORD /d 9");
  Run(std::string("delete ") + kKey);
  // A single query covers both unanswered commands: the value still being 1 means that the add did
  // not overwrite it and the delete did not remove the key.
  EXPECT_NE(Run(std::string("query ") + kKey + " /v A").out.find("0x1"), std::string::npos);

  EXPECT_EQ(Run(std::string("delete ") + kKey + " /v A /f").code, 0);
  EXPECT_EQ(Run(std::string("query ") + kKey + " /v A").code, 1);
  EXPECT_EQ(Run(std::string("query ") + kKey + " /v B").code, 0);
  // Deleting a key takes its subkeys along, so the deeper key that held B can no longer be found.
  EXPECT_EQ(Run("delete \"HKCU\\Software\\Qel Systems\" /f").code, 0);
  Result gone = Run(std::string("query ") + kKey);
  EXPECT_EQ(gone.code, 1);
  EXPECT_NE(gone.out.find("unable to find"), std::string::npos);

  EXPECT_EQ(Run(std::string("add ") + kKey + " /v N /t REG_DWORD /d notanumber /f").code, 1);
  // One more than the largest 32-bit value, so it must be refused and not wrapped to 0.
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v N /t REG_DWORD /d 0x100000000 /f").code, 1);
  EXPECT_EQ(Run(std::string("add ") + kKey + " /v N /t REG_BINARY /d 0g /f").code, 1);
  // An unknown root key and an unknown command both end with exit code 1, like the bad values
  // above.
  EXPECT_EQ(Run("query HKXX\\Software").code, 1);
  EXPECT_EQ(Run("frobnicate HKCU\\Software").code, 1);
}

TEST_F(OrvaneReg, MachineValuesSetByTheToolAreReadOnlyForPrograms) {
  ASSERT_EQ(Run("add \"HKLM\\SOFTWARE\\Microsoft\\DirectX\" /v Version /t REG_SZ /d 4.09.00.0904 /f").code, 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX", 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR text[32];
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"Version", nullptr, nullptr, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"4.09.00.0904");
  // The handle was opened with KEY_READ, so a write through it is denied. The 4 bytes are "x" and
  // its terminator.
  EXPECT_EQ(RegSetValueExW(key, u"Version", 0, REG_SZ, (const BYTE*)u"x", 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(OrvaneReg, ExportWritesARegFile) {
  ASSERT_EQ(Run(std::string("add ") + kKey + " /v ThemeID /t REG_DWORD /d 0 /f").code, 0);
  // After the compiler and the shell have each removed a level of escaping, the stored text is a\b
  // "q". The export escapes the backslash and quotes again.
  ASSERT_EQ(Run(std::string("add ") + kKey + " /v Path /t REG_SZ /d \"a\\\\b \\\"q\\\"\" /f").code, 0);
  // The /ve switch sets the key's unnamed value, which the exported file writes as @. With no /t
  // given it is stored as a string.
  ASSERT_EQ(Run("add \"HKCU\\Software\\Qel Systems\\Orvane Montrix\\30\\Sub\" /ve /d x /f").code, 0);
  std::string file = m_folder + "/out.reg";
  ASSERT_EQ(Run("export \"HKCU\\Software\\Qel Systems\" '" + file + "'").code, 0);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 2u);
  // The file starts with the byte order mark of little-endian UTF-16, so the text begins at byte 2
  // and has two bytes per unit.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string wide((bytes.size() - 2) / 2, u'\0');
  memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
  std::string text = Utf16ToUtf8(wide);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // header comes first.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Qel Systems\\Orvane Montrix\\30]\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"ThemeID\"=dword:00000000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Path\"=\"a\\\\b \\\"q\\\"\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Qel Systems\\Orvane Montrix\\30\\Sub]\r\n@=\"x\""),
            std::string::npos)
      << text;
  // An existing file is kept unless /y says otherwise.
  EXPECT_EQ(Run("export \"HKCU\\Software\" '" + file + "'").code, 0);
  std::ifstream again(file, std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  // The second export named a wider key and still returned 0, so only comparing the bytes shows
  // that the file was left alone.
  EXPECT_EQ(after, bytes);
}
