/*
 * Checks how ShellExecuteW turns a verb, a file and a parameter string into an argument vector and
 * a start folder, and how CommandLineToArgvW splits a command line. The fixture installs a hook
 * that records launches in m_launches and reports success, so most expectations compare recorded
 * vectors. One test drops the hook midway and runs a real script named by ORVANE_SHELL_OPEN. The
 * hook and the environment belong to the whole process, so they are set up again before each
 * fixture test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <memory>

#include "ShellAPI.h"
#include "ShellExtras.h"
#include "Utf.h"
#include "WinGlobal.h"
#include "support/TestTempFolder.h"

namespace {

struct Launch {
  std::vector<std::string> argv;
  std::string directory;
};

class ShellLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-shellexec-test");
    m_dir = m_temp->Path();
    setenv("HOME", m_dir.c_str(), 1);
    // A value inherited from the environment would replace the xdg-open that the argument tables
    // expect.
    unsetenv("ORVANE_SHELL_OPEN");
    ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string& directory) {
      Launch launch;
      for (const auto& arg : argv) launch.argv.push_back(Utf16ToUtf8(arg));
      launch.directory = Utf16ToUtf8(directory);
      m_launches.push_back(launch);
      return TRUE;
    });
  }
  void TearDown() override {
    // The hook captures this fixture by pointer, so it has to go before the fixture is destroyed.
    ShellSetLaunchHook(nullptr);
    m_temp.reset();
  }

  // A null verb, parameters or directory reaches ShellExecuteW as null, not as an empty string.
  // The converted strings are locals that live through the call. The returned handle is really a
  // number: above 32 means started, otherwise it is an SE_ERR code.
  INT_PTR Run(const char* verb, const std::string& file, const char* parameters = nullptr,
              const char* directory = nullptr) {
    std::u16string v = verb ? Utf8ToUtf16(verb) : u"", f = Utf8ToUtf16(file);
    std::u16string p = parameters ? Utf8ToUtf16(parameters) : u"", d = directory ? Utf8ToUtf16(directory) : u"";
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb ? v.c_str() : nullptr, f.c_str(),
                                                   parameters ? p.c_str() : nullptr,
                                                   directory ? d.c_str() : nullptr, SW_SHOWNORMAL));
  }

  std::string m_dir;
  std::unique_ptr<CTestTempFolder> m_temp;
  std::vector<Launch> m_launches;
};

}  // namespace

TEST_F(ShellLaunch, TargetsBecomeArgumentVectors) {
  std::ofstream(m_dir + "/Licence Agreement.rtf") << "x";
  std::filesystem::create_directories(m_dir + "/clips");
  std::ofstream(m_dir + "/clips/a b.mp4") << "x";
  std::string tool = m_dir + "/tool";
  std::ofstream(tool) << "#!/bin/sh\n";
  // The temporary stream closes at the end of its statement, so the script is fully written before
  // its mode changes.
  chmod(tool.c_str(), 0755);
  std::string recorder = m_dir + "/orvane-capture";
  std::ofstream(recorder) << "#!/bin/sh\n";
  chmod(recorder.c_str(), 0755);

  struct Case {
    const char* verb;
    std::string file;
    std::string parameters;  // empty: none
    std::vector<std::string> argv;
  } cases[] = {
      {"open", "https://example.org/a?b=1&c=$(x)", "", {"xdg-open", "https://example.org/a?b=1&c=$(x)"}},
      {nullptr, m_dir + "/Licence Agreement.rtf", "", {"xdg-open", m_dir + "/Licence Agreement.rtf"}},
      {"open", m_dir + "\\clips", "", {"xdg-open", m_dir + "/clips"}},
      {"open", "explorer.exe", "/select," + m_dir + "/clips/a b.mp4", {"xdg-open", m_dir + "/clips"}},
      {"open", "explorer.exe", "\"/select," + m_dir + "/clips/a b.mp4\"", {"xdg-open", m_dir + "/clips"}},
      {"open", tool, "/checksilent \"two words\" a\\\"b", {tool, "/checksilent", "two words", "a\"b"}},
      {"explore", m_dir + "/clips", "", {"xdg-open", m_dir + "/clips"}},
      {"open", m_dir + "/OrvaneCapture 3.exe", "", {recorder}},  // the recorder under its Windows name
  };
  for (const auto& c : cases) {
    // Clearing for each case makes the size check below count that case's launch alone.
    m_launches.clear();
    EXPECT_GT(Run(c.verb, c.file, c.parameters.empty() ? nullptr : c.parameters.c_str()), 32) << c.file;
    ASSERT_EQ(m_launches.size(), 1u) << c.file;
    EXPECT_EQ(m_launches[0].argv, c.argv) << c.file;
  }
}

TEST_F(ShellLaunch, RefusalsStartNothing) {
  // A missing file in an existing folder gives SE_ERR_FNF, while a missing folder on the way gives
  // SE_ERR_PNF.
  EXPECT_EQ(Run("open", m_dir + "/missing.rtf"), SE_ERR_FNF);
  EXPECT_EQ(Run("open", m_dir + "/no/such/folder/x.rtf"), SE_ERR_PNF);
  EXPECT_EQ(Run("print", "https://example.org"), SE_ERR_NOASSOC);
  EXPECT_EQ(Run("open", ""), SE_ERR_FNF);
  EXPECT_EQ(Run("open", "explorer.exe", ("/select," + m_dir + "/gone.mp4").c_str()), SE_ERR_FNF);
  EXPECT_TRUE(m_launches.empty());
}

TEST_F(ShellLaunch, ProgramsStartInTheirFolderAndTheOpenerIsASetting) {
  std::ofstream(m_dir + "/page.html") << "x";
  std::string tool = m_dir + "/tool";
  std::ofstream(tool) << "#!/bin/sh\n";
  chmod(tool.c_str(), 0755);
  EXPECT_GT(Run("open", "tool", "-v", m_dir.c_str()), 32);  // relative to the folder given
  ASSERT_EQ(m_launches.size(), 1u);
  EXPECT_EQ(m_launches[0].argv, (std::vector<std::string>{tool, "-v"}));
  EXPECT_EQ(m_launches[0].directory, m_dir);

  // A real start: the opener named by the setting writes its argument where the test can read it.
  ShellSetLaunchHook(nullptr);
  std::string opener = m_dir + "/opener", out = m_dir + "/opened.txt";
  // The script writes to a .part file and then renames it, so the awaited name appears only once
  // its content is complete.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << out << ".part\" && mv \"" << out << ".part\" \""
                        << out << "\"\n";
  chmod(opener.c_str(), 0755);
  setenv("ORVANE_SHELL_OPEN", opener.c_str(), 1);
  EXPECT_GT(Run("open", m_dir + "/page.html"), 32);
  // The start may return before the script has finished, so this polls for up to 2000 x 5 ms,
  // about 10 s. On a timeout the text stays empty and the comparison fails instead of hanging.
  for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, m_dir + "/page.html");
  unsetenv("ORVANE_SHELL_OPEN");
}

// Backslashes count as escapes only in front of a quote: two before a quote give one backslash and
// the quote opens a section, three give one backslash and a literal quote. In a\b\\c no quote
// follows, so all stay. Inside quotes, a doubled quote yields one quote character.
TEST(CommandLineToArgv, WindowsRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"  \"x y\" z  ", {u"x y", u"z"}},
      {u"a\\\\\"b c\"", {u"a\\b c"}},
      {u"a\\\\\\\"b", {u"a\\\"b"}},
      {u"a\\b\\\\c", {u"a\\b\\\\c"}},
      {u"\"\"", {u""}},
      {u"\"a\"\"b\"", {u"a\"b"}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the empty line really writes a count of 0.
    int count = -1;
    LPWSTR* args = CommandLineToArgvW(c.line, &count);
    ASSERT_NE(args, nullptr);
    std::vector<std::u16string> got(args, args + count);
    EXPECT_EQ(got, c.args) << Utf16ToUtf8(c.line);
    // The array carries a null entry after the last argument, even when there are no arguments.
    EXPECT_EQ(args[count], nullptr);
    LocalFree(args);
  }
}
