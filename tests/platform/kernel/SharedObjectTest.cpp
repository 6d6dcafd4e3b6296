/*
 * Exercises named and file-backed kernel objects through the Win32 calls, using forked children as
 * the second process. A child reports by exit code, since an assertion recorded in its copy of
 * memory would not reach the parent. The parent usually creates an object, lets a child open it by
 * the same name, and then checks what the child left behind. Last-error values carry part of the
 * result, because a create call succeeds both for a new name and for an existing one. Closing
 * order matters too, as names are expected to vanish with their last live holder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {

// Names unique to this test run, so parallel runs do not meet.
std::u16string UniqueName(const char* stem) { return Utf8ToUtf16(stem + std::to_string(getpid())); }

// Runs body in a child process and returns its exit code.
template <class Body>
int InChild(Body body) {
  // The child works on a copy of the parent's memory, so body can read what it captured but cannot
  // pass anything back through it. Its result must fit in the eight bits of an exit code.
  pid_t pid = fork();
  // _exit skips exit handlers and stdio flushing, so the child neither runs the parent's test
  // teardown nor prints its buffered output a second time.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 means that the child did not exit normally, for example because of a signal. The bodies
  // used here return 0 to 9, so the two cannot be confused.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace

TEST(SharedObjects, MappingAndEventHandOverAcrossProcesses) {
  std::u16string mapName = UniqueName("KernelTestMap"), eventName = UniqueName("KernelTestEvent");
  HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, mapName.c_str());
  ASSERT_NE(map, nullptr);
  // Success as the last error tells that the name was new. It has to be read before the next call
  // can replace it.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(event, nullptr);

  struct stat st;
  const char* session = getenv("ORVANE_SESSION");
  // With user id 1000, process 4321 and no session set, this gives
  // /dev/shm/orvane.1000.KernelTestMap4321. A session value adds one more dotted part before the
  // name.
  std::string shm = "/dev/shm/orvane." + std::to_string(getuid()) + "." + (session ? std::string(session) + "." : "") +
                    Utf16ToUtf8(mapName);
  ASSERT_EQ(stat(shm.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // this user only

  // Codes 1 to 3 tell which step failed. The first demands ERROR_ALREADY_EXISTS, since a fresh
  // mapping under the same name would hold none of the parent's memory.
  int child = InChild([&] {
    HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, mapName.c_str());
    if (!m || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    char* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 2048));
    if (!view) return 2;
    strcpy(view, "/recordings/take 1.mp4");
    UnmapViewOfFile(view);
    HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
    if (!e) return 3;
    // The text is written before the event is set. The event is manual-reset and the parent still
    // holds a handle, so the signal outlasts the child.
    SetEvent(e);
    CloseHandle(e);
    CloseHandle(m);
    return 0;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(WaitForSingleObject(event, 3000), WAIT_OBJECT_0);
  // A length of 0 maps everything from the offset to the end of the mapping.
  char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view, "/recordings/take 1.mp4");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address stopped being a view with the first unmap, so a second one must report failure.
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(event);
  CloseHandle(map);
  EXPECT_NE(stat(shm.c_str(), &st), 0);  // the last holder removed it
}

TEST(SharedObjects, SingleInstanceSemaphoreSurvivesOnlyLiveHolders) {
  std::u16string name = UniqueName("KernelTestInstance");
  // Gives 0 when the child created the name, 1 when it found a live object and 2 when the call
  // failed. The child never closes its handle, so its exit has to release it.
  auto childSees = [&] {
    return InChild([&] {
      HANDLE s = CreateSemaphoreW(nullptr, 0, 1, name.c_str());
      return s == nullptr ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    });
  };
  EXPECT_EQ(childSees(), 0);  // nobody holds it; the child's copy went with the child
  HANDLE mine = CreateSemaphoreW(nullptr, 0, 1, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(childSees(), 1);  // another instance is running
  // The count starts at 0, so this release raises it to the maximum of 1, and that single unit is
  // what the parent's wait takes next.
  EXPECT_EQ(InChild([&] {
              HANDLE s = OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str());
              return s && ReleaseSemaphore(s, 1, nullptr) ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WaitForSingleObject(mine, 1000), WAIT_OBJECT_0);  // released by the other process
  CloseHandle(mine);
  EXPECT_EQ(childSees(), 0);

  // A holder that crashed leaves the name behind, but it counts as gone.
  EXPECT_EQ(InChild([&] {
              CreateSemaphoreW(nullptr, 0, 1, name.c_str());
              return 0;  // ends without closing
            }),
            0);
  HANDLE again = CreateSemaphoreW(nullptr, 0, 1, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  CloseHandle(again);
}

TEST(SharedObjects, MutexOfAnEndedProcessIsAbandoned) {
  std::u16string name = UniqueName("KernelTestMutex");
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(InChild([&] {
              // The parent created the mutex without owning it, so the child can take it at once
              // with a zero time-out.
              HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
              if (GetLastError() != ERROR_ALREADY_EXISTS) return 1;
              return WaitForSingleObject(m, 0) == WAIT_OBJECT_0 ? 0 : 2;  // ends owning it
            }),
            0);
  // An abandoned wait still grants ownership. It therefore needs its own release, after which the
  // next wait reports plain success.
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), (DWORD)WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, name.c_str()), nullptr);  // a mutex has the name
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(mutex);
}

TEST(FileMappings, MapFilesAndRejectEmptyOnes) {
  CTestTempFolder folder("kernelmap");
  std::u16string path = Utf8ToUtf16(folder.File("data.bin"));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Sizes of 0 ask for the file's current length, and the file is still empty here, so there is
  // nothing to map.
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)1006);
  DWORD written = 0;
  WriteFile(file, "mapped bytes", 12, &written, nullptr);
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  CloseHandle(file);  // the mapping keeps the file
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);  // read-only mapping
  // 4096 is a page boundary, but view offsets must be multiples of the allocation granularity,
  // which is 64 KB on Windows.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 4096, 0), nullptr);  // misaligned offset
  const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(map);  // the view keeps the mapping
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));

  HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  char* a = static_cast<char*>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, 100));
  char* b = static_cast<char*>(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 100));
  a[5] = 'x';
  EXPECT_EQ(b[5], 'x');  // views of one mapping share memory
  // One byte more than the 100 requested must fail, even though memory pages are larger than that.
  EXPECT_EQ(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 101), nullptr);
  UnmapViewOfFile(a);
  UnmapViewOfFile(b);
  CloseHandle(memory);
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(SharedObjects, ObjectNamespaceKeepsProcessesApart) {
  // Processes started with different ORVANE_OBJECT_NAMESPACE values never share a name; the
  // same value does. Each child holds its semaphore until the parent has asked the others.
  std::u16string name = UniqueName("KernelTestNamespace");
  std::string a = "nsA" + std::to_string(getpid()), b = "nsB" + std::to_string(getpid());
  // The variable is set only around the create call, and the error is saved before it is removed.
  // The calls run in forked children, so the parent's environment stays unchanged. 9 stands for a
  // failed create.
  auto create = [&](const std::string& ns) {
    setenv("ORVANE_OBJECT_NAMESPACE", ns.c_str(), 1);
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    DWORD error = GetLastError();
    unsetenv("ORVANE_OBJECT_NAMESPACE");
    if (!s) return 9;
    return error == ERROR_ALREADY_EXISTS ? 1 : 0;
  };
  // ready carries the holder's result to the parent, and done carries the parent's permission to
  // end.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  // InChild would wait for the exit, but this child has to stay alive and keep its semaphore while
  // the others are asked.
  pid_t holder = fork();
  if (holder == 0) {
    int r = create(a);
    char c = (char)r;
    if (write(ready[1], &c, 1) != 1) _exit(8);
    if (read(done[0], &c, 1) != 1) _exit(8);
    _exit(r);
  }
  char c = 0;
  // Blocks until the holder has created its semaphore. Without this, the later child of namespace
  // A could come first and see 0.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 0);                                  // the first of namespace A
  EXPECT_EQ(InChild([&] { return create(b); }), 0);  // namespace B has its own
  EXPECT_EQ(InChild([&] { return create(a); }), 1);  // A again: the holder's
  // Only the arrival of a byte matters to the holder, not its value.
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}
