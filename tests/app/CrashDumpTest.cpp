// The crash filter: the message, shown by the helper once the report exists, and the report named
// with the version, time, process and crashing thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CrashDump.h"
#include "Utf.h"

namespace {

std::string ReadText(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

int* volatile g_null = nullptr;
// A read through a null pointer, as a real fault makes it: the undefined-behaviour
// sanitizer's null check is off here so that the fault itself reaches the filter.
__attribute__((no_sanitize("undefined"), noinline)) DWORD ReadThroughNull() { return (DWORD)*g_null; }

}  // namespace

TEST(CrashDump, FileNameAndMessageFormatting) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 1;
  WORD version[4] = {3, 0, 12, 4};
  EXPECT_EQ(Utf16ToUtf8(CrashDumpFileName(u"/tmp/d", t, version, 4242, 4343).GetString()),
            "/tmp/d/Orvane Montrix 3_3.0.12.4_2024-03-07_09-05-01_4242_4343.dmp");
  // A translation is an argument's frame, never a format: other specifiers stay as text.
  EXPECT_EQ(FormatTextArgument(u"%s stops %d %n %s", u"Montrix"), CString(u"Montrix stops %d %n %s"));
  EXPECT_EQ(FormatTextArgument(u"no placeholder", u"Montrix"), CString(u"no placeholder"));
}

TEST(CrashDumpDeathTest, ACrashOnAWorkerThreadShowsTheMessageAndWritesItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* session = getenv("ORVANE_SESSION");
  std::string folder = std::string("/tmp/orvane-crashdump-") + (session ? session : "none");
  mkdir(folder.c_str(), 0700);
  std::string helper = folder + "/helper.sh", shown = folder + "/shown.txt";
  std::string dumps = folder + "/OrvaneCrashDumps/OrvaneMontrix3";
  std::ofstream(helper) << "#!/bin/sh\nls " << dumps << " > " << folder << "/seen.txt\nprintf '%s|' \"$@\" > " << shown
                        << "\n";
  chmod(helper.c_str(), 0700);
  setenv("ORVANE_CRASH_HELPER", helper.c_str(), 1);
  setenv("TMPDIR", folder.c_str(), 1);
  EXPECT_EXIT(
      {
        rlimit none = {};
        setrlimit(RLIMIT_CORE, &none);
        PrepareCrashDumps();
        SetUnhandledExceptionFilter(CrashExceptionFilter);
        HANDLE worker = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return ReadThroughNull(); }, nullptr, 0, nullptr);
        WaitForSingleObject(worker, INFINITE);
      },
      testing::KilledBySignal(SIGSEGV), "");
  unsetenv("ORVANE_CRASH_HELPER");
  unsetenv("TMPDIR");
  EXPECT_EQ(ReadText(shown),
            "--caption|Orvane Montrix 3|--type|48|--text|Orvane Montrix 3 has encountered a system error and will close "
            "now.|");
  std::string seen = ReadText(folder + "/seen.txt");  // the report existed when the message came
  // "Orvane Montrix 3_3.0.0.0_<yyyy-mm-dd_hh-mm-ss>_<process>_<thread>.dmp", read by hand: the
  // standard regular expressions trip the sanitizer build's warnings.
  const std::string prefix = "Orvane Montrix 3_3.0.0.0_";
  size_t at = seen.find(prefix);
  ASSERT_NE(at, std::string::npos) << seen;
  size_t pos = at + prefix.size();
  auto digits = [&](size_t count) {
    size_t start = pos;
    while (pos < seen.size() && std::isdigit((unsigned char)seen[pos]) && (count == 0 || pos - start < count)) ++pos;
    return count == 0 ? pos > start : pos - start == count;
  };
  auto sign = [&](char c) { return pos < seen.size() && seen[pos++] == c; };
  ASSERT_TRUE(digits(4) && sign('-') && digits(2) && sign('-') && digits(2) && sign('_') && digits(2) && sign('-') &&
              digits(2) && sign('-') && digits(2) && sign('_'))
      << seen;
  size_t processAt = pos;
  ASSERT_TRUE(digits(0)) << seen;
  std::string process = seen.substr(processAt, pos - processAt);
  ASSERT_TRUE(sign('_')) << seen;
  size_t threadAt = pos;
  ASSERT_TRUE(digits(0)) << seen;
  std::string thread = seen.substr(threadAt, pos - threadAt);
  ASSERT_EQ(seen.compare(pos, 4, ".dmp"), 0) << seen;
  std::string report = ReadText(dumps + "/" + seen.substr(at, pos + 4 - at));
  EXPECT_NE(report.find("Process: " + process), std::string::npos);
  EXPECT_NE(report.find("Thread: " + thread), std::string::npos);
  EXPECT_NE(process, thread);  // named with the worker, not the main thread
  EXPECT_NE(report.find("Exception: 0xC0000005"), std::string::npos);
  std::filesystem::remove_all(folder);
}
