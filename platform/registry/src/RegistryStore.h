// The SQLite store behind the registry functions. Private to the registry library.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "WinReg.h"

namespace orvane_registry {

// Key ids of the predefined roots; every other key has a larger id.
constexpr int64_t kRootClasses = 1;
constexpr int64_t kRootCurrentUser = 2;
constexpr int64_t kRootLocalMachine = 3;
constexpr int64_t kRootUsers = 4;
constexpr int64_t kRootCurrentConfig = 5;

struct ValueRecord {
  std::u16string name;
  DWORD type = REG_NONE;
  std::string data;  // raw bytes
};

struct KeyInfo {
  std::u16string name;
  int64_t mtime = 0;  // FILETIME ticks
};

// Case-insensitive form of a key or value name, used only for lookups.
std::string FoldName(std::u16string_view name);
int64_t NowFileTime();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One connection per process, reopened after fork or when ORVANE_REGISTRY names another file.
// Callers hold Lock() for the whole of one registry call.
class RegistryStore {
 public:
  static RegistryStore& Instance();

  std::mutex& Mutex() { return m_mutex; }
  // Opens (or reopens) the database; false only when not even a fallback could be opened.
  bool Ensure();
  // Changes each time another database file is taken into use, so old handles can be told apart.
  uint64_t Generation() const { return m_generation; }
  const std::string& Path() const { return m_path; }

  // Transactions: a write is one BEGIN IMMEDIATE ... COMMIT.
  LSTATUS Begin();
  LSTATUS Commit();
  void Rollback();

  bool KeyExists(int64_t id);
  LSTATUS FindChild(int64_t parent, std::u16string_view name, int64_t& child);
  LSTATUS CreateChild(int64_t parent, std::u16string_view name, int64_t& child);
  LSTATUS Touch(int64_t id);
  LSTATUS ChildCount(int64_t id, int64_t& count);
  LSTATUS DeleteKey(int64_t id);      // the key and its values; no sub-keys
  LSTATUS DeleteSubtree(int64_t id);  // everything below id, and id itself unless keepSelf
  LSTATUS DeleteChildrenAndValues(int64_t id);
  LSTATUS ListChildren(int64_t id, std::vector<KeyInfo>& out);
  LSTATUS GetMTime(int64_t id, int64_t& mtime);

  LSTATUS GetValue(int64_t key, std::u16string_view name, ValueRecord& out);
  LSTATUS SetValue(int64_t key, std::u16string_view name, DWORD type, const void* data, size_t size);
  LSTATUS DeleteValue(int64_t key, std::u16string_view name);
  LSTATUS ListValues(int64_t key, std::vector<ValueRecord>& out);

 private:
  RegistryStore() = default;
  bool Open(const std::string& path);
  bool OpenConnection(const std::string& path, std::string& why);
  void CloseConnection();
  LSTATUS Fail(int rc, LSTATUS fallback);
  sqlite3_stmt* Prepare(const char* sql);

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  std::string m_path;
  pid_t m_pid = 0;
  uint64_t m_generation = 0;
  bool m_reopen = false;  // damage seen: check and recover at the next call
};

}  // namespace orvane_registry
