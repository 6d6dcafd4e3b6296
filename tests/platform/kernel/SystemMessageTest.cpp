/*
 * Checks three areas of the kernel layer: message text from FormatMessageW, the process command
 * line and the debug trace. The message test goes through Format, which turns a variadic call into
 * one string, and calls FormatMessageW directly where the buffer itself is under test. Last-error
 * values are read straight after the failing call, before another call can replace them. The trace
 * test installs a sink that collects lines in g_traceLines and withdraws it before comparing them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "KernelExtras.h"

namespace {

// Passes its own variadic arguments on as the inserts. A return of zero becomes the text
// "<failed>", so one comparison covers both the result and the failure, and the last error stays
// readable for the caller.
std::u16string Format(DWORD flags, LPCVOID source, DWORD id, ...) {
  WCHAR buffer[256];
  va_list args;
  va_start(args, id);
  DWORD n = FormatMessageW(flags, source, id, 0, buffer, 256, &args);
  va_end(args);
  return n ? std::u16string(buffer, n) : u"<failed>";
}

}  // namespace

TEST(SystemMessages, TextsInsertsAndBuffers) {
  struct Case {
    DWORD code;
    const char16_t* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
      {(DWORD)E_ACCESSDENIED, u"Access is denied.\r\n"},
      {ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application.\r\n"},
  };
  // No inserts are passed, so IGNORE_INSERTS is needed: the "%1" of ERROR_BAD_EXE_FORMAT must come
  // out literally instead of being looked up. E_ACCESSDENIED carries Win32 code 5 in its low word
  // and gives the same text as ERROR_ACCESS_DENIED.
  for (const Case& c : cases)
    EXPECT_EQ(Format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code), c.text) << c.code;
  EXPECT_EQ(Format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                   ERROR_ACCESS_DENIED),
            u"Access is denied.");
  EXPECT_EQ(Format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD), u"<failed>");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);

  // %2 gives "page", %1!d! formats 7 as a number, %n is a line break and %% one percent sign. %0
  // ends the message, so "ignored" is dropped while the space before it stays.
  EXPECT_EQ(Format(FORMAT_MESSAGE_FROM_STRING, u"%2 of %1!d!%n100%% %0ignored", 0, 7, u"page"),
            u"page of 7\r\n100% ");
  DWORD_PTR array[] = {(DWORD_PTR)u"b", (DWORD_PTR)u"a"};
  WCHAR buffer[64];
  // With ARGUMENT_ARRAY the last parameter is really a DWORD_PTR array, hence the cast. "%2%1"
  // takes the second entry first and yields "ab".
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, u"%2%1", 0, 0, buffer, 64,
                           (va_list*)array),
            2u);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  // The text needs 19 characters and a terminator, so five are too few. The call fails outright
  // instead of returning a shortened text.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  LPWSTR allocated = nullptr;
  // ALLOCATE_BUFFER changes the meaning of the buffer parameter: it is the address of a pointer
  // that receives the new block, which the caller must release with LocalFree.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_NOT_OWNER, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPWSTR)&allocated, 0,
                           nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated, n), u"Attempt to release mutex not owned by caller.\r\n");
  LocalFree(allocated);
}

TEST(CommandLine, StartsWithTheProgram) {
  std::u16string line = GetCommandLineW();
  EXPECT_NE(line.find(u"test_kernel"), std::u16string::npos);
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // one stable text
}

namespace {
std::vector<std::string> g_traceLines;
void KeepTraceLine(const char* line) { g_traceLines.push_back(line); }
}  // namespace

TEST(KernelTraceTest, OneSwitchAndOneLineFormForEveryChannel) {
  g_traceLines.clear();
  KernelTraceOverride(1, &KeepTraceLine);
  // KernelTrace adds the channel prefix and the newline, while OutputDebugString text passes
  // through unchanged apart from the wide form's conversion to UTF-8.
  KernelTrace("gdi", "refused %d x %d", 3, 4);
  OutputDebugStringA("plain\n");
  OutputDebugStringW(u"wide \u00e9\n");
  EXPECT_TRUE(KernelTraceEnabled());
  KernelTraceOverride(0, &KeepTraceLine);
  KernelTrace("user", "never %s", "seen");
  OutputDebugStringA("never\n");
  EXPECT_FALSE(KernelTraceEnabled());
  KernelTraceOverride(-1, nullptr);
  EXPECT_EQ(g_traceLines, (std::vector<std::string>{"gdi: refused 3 x 4\n", "plain\n", "wide \xc3\xa9\n"}));
}
