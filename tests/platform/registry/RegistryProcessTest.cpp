// Several processes on one store, killed writers and damaged files.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "support/TestBuild.h"

// Under the address sanitizer a child forked from this threaded process can wait forever on the
// sanitizer's allocator lock; tests whose children run in a fork are left to the plain build.
#define SKIP_FORKED_CHILDREN()                                                                  \
  do {                                                                                          \
    if (TestUnderSanitizer()) GTEST_SKIP() << "a forked child may hang under the address sanitizer"; \
  } while (0)

namespace {

std::u16string Name(const char* prefix, int i) {
  std::string text = std::string(prefix) + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

// Writes `count` values of its own and the shared value; exits non-zero on any failure. Says on
// `ready` once its key exists, so the reader waits on that rather than on the clock.
[[noreturn]] void Writer(int id, int count, int ready) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    _exit(2);
  char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(5);
  close(ready);
  char own[2] = {(char)('a' + id), 0};
  for (int i = 0; i < count; ++i) {
    DWORD value = (DWORD)(id * 100000 + i);
    if (RegSetValueExW(key, Name(own, i).c_str(), 0, REG_DWORD, (const BYTE*)&value, 4) != ERROR_SUCCESS) _exit(3);
    // A record filled with the writer's id: a torn write would mix two ids.
    std::string record(64, (char)('A' + id));
    if (RegSetValueExW(key, u"Same", 0, REG_BINARY, (const BYTE*)record.data(), 64) != ERROR_SUCCESS) _exit(4);
  }
  RegCloseKey(key);
  _exit(0);
}

// Starts Writer in a fresh copy of this program: a child forked from a process with other threads
// may find an allocator lock held forever, so the child only execs, with an environment made here.
pid_t SpawnWriter(int id, int count, int ready) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);  // no shard may filter the writer out
  env.push_back("ORVANE_REGISTRY_WRITER=" + std::to_string(id) + "," + std::to_string(count) + "," +
                std::to_string(ready));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char exe[] = "/proc/self/exe", filter[] = "--gtest_filter=RegistryWriterChild.Run";
  char* argv[] = {exe, filter, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve(exe, argv, envp.data());
    _exit(6);
  }
  return pid;
}

int WaitExit(pid_t& pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed assertion must not leave writers running on a folder the fixture removes.
struct Children {
  pid_t pids[2] = {-1, -1};
  ~Children() {
    for (pid_t pid : pids)
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
  }
};

size_t CountEntries(const std::string& folder, const std::string& needle) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace

using RegistryProcesses = RegistryFixture;

TEST_F(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
  constexpr int kCount = 60;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  Children children;
  pid_t& first = children.pids[0];
  pid_t& second = children.pids[1];
  first = SpawnWriter(0, kCount, ready[1]);
  second = SpawnWriter(1, kCount, ready[1]);
  close(ready[1]);
  // A writer that failed to start closes its end without a word: the read then ends short.
  char said[2];
  ssize_t got = 0;
  while (got < 2) {
    ssize_t n = read(ready[0], said + got, (size_t)(2 - got));
    if (n <= 0) break;
    got += n;
  }
  close(ready[0]);
  ASSERT_EQ(got, 2) << "a writer could not create its key";
  // The parent reads while they write: the shared record is always whole.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (int i = 0; i < 50; ++i) {
    char record[64];
    DWORD size = sizeof record;
    if (RegQueryValueExW(key, u"Same", nullptr, nullptr, (BYTE*)record, &size) == ERROR_SUCCESS) {
      ASSERT_EQ(size, 64u);
      EXPECT_EQ(std::string(record, 64), std::string(64, record[0]));
    }
  }
  EXPECT_EQ(WaitExit(first), 0);
  EXPECT_EQ(WaitExit(second), 0);

  for (int id = 0; id < 2; ++id) {
    char own[2] = {(char)('a' + id), 0};
    for (int i = 0; i < kCount; ++i) {
      DWORD value = 0, size = 4;
      ASSERT_EQ(RegQueryValueExW(key, Name(own, i).c_str(), nullptr, nullptr, (BYTE*)&value, &size),
                ERROR_SUCCESS);
      EXPECT_EQ(value, (DWORD)(id * 100000 + i));
    }
  }
  char record[64];
  DWORD size = sizeof record;
  ASSERT_EQ(RegQueryValueExW(key, u"Same", nullptr, nullptr, (BYTE*)record, &size), ERROR_SUCCESS);
  EXPECT_TRUE(record[0] == 'A' || record[0] == 'B');
  EXPECT_EQ(std::string(record, 64), std::string(64, record[0]));
  RegCloseKey(key);
}

// The writer half of TwoWritersAtOnceLoseNothing, run only in the copies that test starts.
TEST(RegistryWriterChild, Run) {
  const char* spec = getenv("ORVANE_REGISTRY_WRITER");
  if (!spec) GTEST_SKIP() << "runs only as a writer process";
  int id = 0, count = 0, ready = -1;
  if (sscanf(spec, "%d,%d,%d", &id, &count, &ready) != 3) _exit(7);
  Writer(id, count, ready);
}

TEST_F(RegistryProcesses, KilledWriterLosesNothingCommitted) {
  SKIP_FORKED_CHILDREN();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Killed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      _exit(2);
    std::string blob(4096, 'x');
    for (int i = 0;; ++i) {
      if (RegSetValueExW(key, Name("v", i).c_str(), 0, REG_BINARY, (const BYTE*)blob.data(), (DWORD)blob.size()) !=
          ERROR_SUCCESS)
        _exit(3);
      // Reported only once the call returned, that is, once committed.
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  close(pipeFds[1]);
  int last = -1, got = 0;
  while (got < 40 && read(pipeFds[0], &last, sizeof last) == sizeof last) ++got;
  kill(child, SIGKILL);
  int more = 0;
  while (read(pipeFds[0], &more, sizeof more) == sizeof more) last = more;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  ASSERT_GE(last, 39);

  // A fresh connection (as a new program would open) sees every committed value.
  std::string copy = m_folder + "/elsewhere.sqlite";
  setenv("ORVANE_REGISTRY", copy.c_str(), 1);
  HKEY probe = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &probe);
  setenv("ORVANE_REGISTRY", m_database.c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Killed", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (int i = 0; i <= last; ++i) {
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, Name("v", i).c_str(), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS) << i;
    EXPECT_EQ(size, 4096u);
  }
  RegCloseKey(key);
  EXPECT_EQ(CountEntries(m_folder, ".corrupt-"), 0u);
}

TEST_F(RegistryProcesses, SettingsOfOneProgramAreReadByTheNext) {
  SKIP_FORKED_CHILDREN();
  pid_t child = fork();
  if (child == 0) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Handover", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      _exit(2);
    const char16_t path[] = u"/home/user/clip.mp4";
    _exit(RegSetValueExW(key, u"LastRecording", 0, REG_SZ, (const BYTE*)path, sizeof path) == ERROR_SUCCESS ? 0 : 3);
  }
  ASSERT_EQ(WaitExit(child), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Handover", 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key, u"LastRecording", nullptr, nullptr, (BYTE*)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"/home/user/clip.mp4");
  RegCloseKey(key);
}

// Each case damages the file a different way; the programs must start with a fresh, working store.
class RegistryRecovery : public RegistryFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RegistryRecovery, UnusableFileIsMovedAsideAndAFreshOneUsed) {
  SKIP_FORKED_CHILDREN();
  switch (GetParam()) {
    case 0: {  // not a database at all
      std::ofstream(m_database) << std::string(8192, '\x5A');
      break;
    }
    case 1: {  // a real database whose pages were overwritten
      pid_t child = fork();
      if (child == 0) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Before", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        std::string blob(20000, 'q');
        for (int i = 0; i < 20; ++i)
          RegSetValueExW(key, Name("b", i).c_str(), 0, REG_BINARY, (const BYTE*)blob.data(), (DWORD)blob.size());
        RegCloseKey(key);
        _exit(0);
      }
      ASSERT_EQ(WaitExit(child), 0);
      // Fold the log into the file, then damage the tables' pages but keep the header.
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(m_database.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      ASSERT_GT(std::filesystem::file_size(m_database), 16 * 4096u);
      std::fstream file(m_database, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(4096);
      std::string junk(3 * 4096, '\xA5');
      file.write(junk.data(), (std::streamsize)junk.size());
      break;
    }
    case 2: {  // a folder where the file should be
      std::filesystem::create_directory(m_database);
      break;
    }
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\After", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  DWORD v = 5;
  ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_GE(CountEntries(m_folder, "registry.sqlite.corrupt-"), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(m_database));

  // The fresh store is on disk: another process reads the value.
  pid_t reader = fork();
  if (reader == 0) {
    HKEY k = nullptr;
    DWORD read = 0, size = 4;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\After", 0, KEY_READ, &k) != ERROR_SUCCESS) _exit(2);
    if (RegQueryValueExW(k, u"v", nullptr, nullptr, (BYTE*)&read, &size) != ERROR_SUCCESS) _exit(3);
    _exit(read == 5 ? 0 : 4);
  }
  EXPECT_EQ(WaitExit(reader), 0);
}

INSTANTIATE_TEST_SUITE_P(Damage, RegistryRecovery, ::testing::Values(0, 1, 2));
