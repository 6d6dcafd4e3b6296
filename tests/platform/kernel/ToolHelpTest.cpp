#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <string>

#include "TlHelp32.h"
#include "Utf.h"

namespace {

// The file name of this test program, as the snapshot should report it.
std::u16string OwnExeName() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? (size_t)n : 0);
  return Utf8ToUtf16(p.substr(p.rfind('/') + 1));
}

}  // namespace

TEST(ToolHelp, SnapshotListsThisProcessWithItsExecutableAndParent) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  bool foundSelf = false, foundParent = false;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    ++count;
    EXPECT_EQ(entry.dwSize, (DWORD)sizeof entry);
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      foundSelf = true;
      EXPECT_EQ(std::u16string(entry.szExeFile), OwnExeName());
      EXPECT_EQ(entry.th32ParentProcessID, (DWORD)getppid());
      EXPECT_GE(entry.cntThreads, 1u);
    }
    if (entry.th32ProcessID == (DWORD)getppid()) foundParent = true;
  }
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(foundSelf);
  EXPECT_TRUE(foundParent);
  // First starts over.
  ASSERT_TRUE(Process32FirstW(snapshot, &entry));
  int again = 1;
  while (Process32NextW(snapshot, &entry)) ++again;
  EXPECT_EQ(again, count);
  EXPECT_TRUE(CloseHandle(snapshot));
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(ToolHelp, EntrySizeAndOtherListsAreChecked) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry - 4;
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_LENGTH);
  CloseHandle(snapshot);

  // A snapshot without the process list has no processes.
  snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  entry.dwSize = sizeof entry;
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
}
