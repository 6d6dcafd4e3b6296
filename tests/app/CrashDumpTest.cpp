// The crash filter: the message, shown by the helper once the report exists, and the report named
// with the version, time, process and crashing thread, also when the crash comes from inside the
// allocator while it holds its lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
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
#include "support/TestBuild.h"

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

// Damages the heap so that the allocator notices it, and aborts, while it holds its lock: seven
// blocks fill the thread's cache of their size, the eighth goes to the heap's own list, its size
// field is overwritten, and the allocation that takes it from that list finds it wrong. Called
// through pointers, so that the compiler keeps every allocation.
void* (*volatile g_allocate)(size_t) = malloc;
void (*volatile g_release)(void*) = free;
__attribute__((noinline)) DWORD AbortInsideTheAllocator() {
  const size_t size = 0x48;
  void* blocks[8];
  for (void*& block : blocks) block = g_allocate(size);
  for (void* block : blocks) g_release(block);
  static_cast<size_t*>(blocks[7])[-1] = 0x31;
  for (int i = 0; i < 7; ++i) blocks[i] = g_allocate(size);
  return g_allocate(size) != nullptr;
}

// Runs in the death test's child: the editor's crash set-up, then the crash on a worker thread. A
// filter that waited for a lock would hang: the alarm ends the child then, with another signal.
void CrashOnAWorker(DWORD (*crash)()) {
  rlimit none = {};
  setrlimit(RLIMIT_CORE, &none);
  alarm(30);
  PrepareCrashDumps();
  SetUnhandledExceptionFilter(CrashExceptionFilter);
  HANDLE worker = CreateThread(
      nullptr, 0, [](LPVOID crash) -> DWORD { return reinterpret_cast<DWORD (*)()>(crash)(); },
      reinterpret_cast<LPVOID>(crash), 0, nullptr);
  WaitForSingleObject(worker, INFINITE);
}

// The folders and the message helper of a death test. The child re-runs the test in a new
// process, so the names come from the session it inherits, not from a random part.
class CrashDumpDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* session = getenv("ORVANE_SESSION");
    m_folder = std::string("/tmp/orvane-crashdump-") + (session ? session : "none");
    mkdir(m_folder.c_str(), 0700);
    m_dumps = m_folder + "/OrvaneCrashDumps/OrvaneMontrix3";
    const std::string helper = m_folder + "/helper.sh";
    std::ofstream(helper) << "#!/bin/sh\nls " << m_dumps << " > " << m_folder << "/seen.txt\nprintf '%s|' \"$@\" > "
                          << m_folder << "/shown.txt\n";
    chmod(helper.c_str(), 0700);
    setenv("ORVANE_CRASH_HELPER", helper.c_str(), 1);
    setenv("TMPDIR", m_folder.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORVANE_CRASH_HELPER");
    unsetenv("TMPDIR");
    std::filesystem::remove_all(m_folder);
  }
  // Checks what the child left: the message, shown after the report existed, and the report of
  // this process and of the crashing worker, with the exception code.
  void ExpectMessageAndReport(const std::string& code) {
    EXPECT_EQ(ReadText(m_folder + "/shown.txt"),
              "--caption|Orvane Montrix 3|--type|48|--text|Orvane Montrix 3 has encountered a system error and will "
              "close now.|");
    std::string seen = ReadText(m_folder + "/seen.txt");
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
    std::string report = ReadText(m_dumps + "/" + seen.substr(at, pos + 4 - at));
    EXPECT_NE(report.find("Process: " + process), std::string::npos) << report;
    EXPECT_NE(report.find("Thread: " + thread), std::string::npos) << report;
    EXPECT_NE(process, thread);  // named with the worker, not the main thread
    EXPECT_NE(report.find("Exception: " + code), std::string::npos) << report;
    EXPECT_NE(report.find("Modules:\n  "), std::string::npos) << "the report is whole";
  }
  std::string m_folder, m_dumps;
};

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
  WCHAR name[MAX_PATH];
  ASSERT_TRUE(CrashDumpFileName(name, MAX_PATH, u"/tmp/d", t, version, 4242, 4343));
  EXPECT_EQ(Utf16ToUtf8(name), "/tmp/d/Orvane Montrix 3_3.0.12.4_2024-03-07_09-05-01_4242_4343.dmp");
  // A name that does not fit is refused, its buffer left terminated within its size.
  name[20] = u'#';
  EXPECT_FALSE(CrashDumpFileName(name, 20, u"/tmp/d", t, version, 4242, 4343));
  EXPECT_EQ(Utf16ToUtf8(name), "/tmp/d/Orvane Montr");
  EXPECT_EQ(name[20], u'#');
  // A translation is an argument's frame, never a format: other specifiers stay as text.
  EXPECT_EQ(FormatTextArgument(u"%s stops %d %n %s", u"Montrix"), CString(u"Montrix stops %d %n %s"));
  EXPECT_EQ(FormatTextArgument(u"no placeholder", u"Montrix"), CString(u"no placeholder"));
}

TEST_F(CrashDumpDeathTest, ACrashOnAWorkerThreadShowsTheMessageAndWritesItsReport) {
  EXPECT_EXIT(CrashOnAWorker(&ReadThroughNull), testing::KilledBySignal(SIGSEGV), "");
  ExpectMessageAndReport("0xC0000005");
}

// The allocator aborts with its lock held: a filter that allocated would wait for that lock for
// ever.
TEST_F(CrashDumpDeathTest, ACrashInsideTheAllocatorStillShowsTheMessageAndWritesTheReport) {
  if (TestUnderSanitizer()) GTEST_SKIP() << "the sanitizer's allocator stands in for the system's";
  EXPECT_EXIT(CrashOnAWorker(&AbortInsideTheAllocator), testing::KilledBySignal(SIGABRT), "");
  ExpectMessageAndReport("0x40000015");
}
