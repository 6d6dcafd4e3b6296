#include <gtest/gtest.h>

#include <windows.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sched.h>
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

// Whether a fresh snapshot lists the process.
bool Listed(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok && !found; ok = Process32NextW(snapshot, &entry))
    found = entry.th32ProcessID == pid;
  CloseHandle(snapshot);
  return found;
}

// Waits until a spawned child's environment is its own. The kernel lets posix_spawn return once the
// child has its new address space, a moment before the new environment is laid out in it, and a
// snapshot taken in that moment reads an empty environment.
void AwaitEnvironment(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  for (;;) {
    std::ifstream in(path, std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!env.empty()) return;
    sched_yield();
  }
}

}  // namespace

TEST(ToolHelp, ANamespaceSeesOnlyItsOwnProcesses) {
  char arg0[] = "sleep", arg1[] = "1000", env0[] = "ORVANE_OBJECT_NAMESPACE=toolhelpA";
  char* argv[] = {arg0, arg1, nullptr};
  char* envp[] = {env0, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, envp), 0);
  AwaitEnvironment(child);
  setenv("ORVANE_OBJECT_NAMESPACE", "toolhelpA", 1);
  EXPECT_TRUE(Listed((DWORD)child));
  EXPECT_TRUE(Listed(GetCurrentProcessId()));
  setenv("ORVANE_OBJECT_NAMESPACE", "toolhelpB", 1);
  EXPECT_FALSE(Listed((DWORD)child));
  EXPECT_TRUE(Listed(GetCurrentProcessId()));
  unsetenv("ORVANE_OBJECT_NAMESPACE");
  EXPECT_TRUE(Listed((DWORD)child));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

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
