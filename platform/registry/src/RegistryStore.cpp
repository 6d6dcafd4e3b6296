/*
 * Keeps a tree of registry keys and their typed values in one SQLite file, as two tables linked by
 * integer key ids. A caller holds the store's mutex, has Ensure open or reopen the connection,
 * then uses the key and value methods, which share a cache of prepared statements. Those methods
 * start no transaction themselves, so a write of several steps needs Begin before it and Commit or
 * Rollback after. Fail turns SQLite codes into Windows status codes and flags damage, which makes
 * the next Ensure check the file again.
 */
#include "RegistryStore.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "Utf.h"

namespace orvane_registry {

namespace {

// Cached statements of the current connection, finalised when it closes.
std::map<const char*, sqlite3_stmt*> g_statements;

// Resets a cached statement when the call is done with it.
class Statement {
 public:
  // Accepts the null that Prepare returns on failure; callers test the object before they bind or
  // step.
  explicit Statement(sqlite3_stmt* s) : m_s(s) {}
  ~Statement() {
    // The reset ends the statement's read or write and the clearing drops bound copies, so the
    // next user of the cached statement starts clean.
    if (m_s) {
      sqlite3_reset(m_s);
      sqlite3_clear_bindings(m_s);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return m_s != nullptr; }
  sqlite3_stmt* get() const { return m_s; }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(m_s, i, v); }
  // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because callers pass
  // temporaries such as the result of FoldName.
  void Bind(int i, const std::string& v) { sqlite3_bind_text(m_s, i, v.data(), (int)v.size(), SQLITE_TRANSIENT); }
  void BindBlob(int i, const void* p, size_t n) {
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob64(m_s, i, n ? p : "", n, SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(m_s); }

 private:
  sqlite3_stmt* m_s;
};

// The first usable setting wins: a non-empty ORVANE_REGISTRY, an absolute XDG_CONFIG_HOME, HOME,
// then /tmp. With only HOME=/home/u set, the result is /home/u/.config/orvane/registry.sqlite.
std::string DefaultPath() {
  const char* env = getenv("ORVANE_REGISTRY");
  if (env && *env) return env;
  std::string base;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/orvane/registry.sqlite";
}

// Creates each folder before a slash, outermost first: /a/b/c.sqlite makes /a, then /a/b. Results
// are ignored because existing folders fail too; a real failure shows when the file is opened.
void MakeParentFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') {
      std::string part = path.substr(0, i);
      mkdir(part.c_str(), 0700);
    }
  }
}

// The UTC time and the process id keep apart the names that different programs choose in the same
// second.
std::string AsideName(const std::string& path) {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm tmv;
  gmtime_r(&now, &tmv);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
  std::string base = path + ".corrupt-" + stamp + "-" + std::to_string(getpid());
  return base;
}

// Runs at every open, so each statement must be harmless on a filled database. AUTOINCREMENT never
// reuses an id, so the id of a deleted key cannot come to mean another key; after the five roots
// the next key gets 6. The UNIQUE pairs allow one spelling of a name per parent or key.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " mtime INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, lname));"
    "INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    " (4, 0, 'HKEY_USERS', 'hkey_users'),"
    " (5, 0, 'HKEY_CURRENT_CONFIG', 'hkey_current_config');";

}  // namespace

// Maps one UTF-16 unit to one unit, without regard to locale. The results are stored in the lname
// columns, so a changed mapping would no longer find rows written under the old one.
std::string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') {
      c = char16_t(c + 32);
    } else if (c < 0xC0) {
      continue;
    } else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
               (c >= 0x410 && c <= 0x42F)) {
      // Capitals here lie 32 below their small letters: 0xC0 becomes 0xE0 and 0x410 becomes 0x430.
      // The excluded 0xD7 is the multiplication sign, which has no case.
      c = char16_t(c + 32);
    } else if (c >= 0x400 && c <= 0x40F) {
      c = char16_t(c + 80);
    } else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
      // Latin Extended-A pairs: upper case on one parity; the block shifts parity at 0x139 and 0x179.
      bool upperEven = (c < 0x139) || (c >= 0x14A && c < 0x179);
      // Only the upper-case half of a pair moves: 0x100 is even and becomes 0x101, while 0x139
      // lies where capitals are odd and becomes 0x13A.
      if (((c & 1) == 0) == upperEven) c = char16_t(c + 1);
    }
  }
  return Utf16ToUtf8(folded);
}

int64_t NowFileTime() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // Dividing by 100 gives FILETIME's 100 ns ticks; the constant moves the starting point from 1970
  // to 1601.
  return ns / 100 + 116444736000000000LL;
}

void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fprintf(stderr, "registry: ");
  vfprintf(stderr, format, args);
  fprintf(stderr, "\n");
  va_end(args);
}

RegistryStore& RegistryStore::Instance() {
  // Never destroyed: handles may outlive statics. A fork waits for a call in progress, so the
  // child never inherits the store half-way through one.
  static RegistryStore* store = [] {
    auto* created = new RegistryStore();
    // The first handler locks before the fork, then parent and child each unlock their own copy. A
    // thread must not fork while it holds the mutex, since std::mutex cannot be locked twice by
    // one thread.
    pthread_atfork([] { Instance().m_mutex.lock(); }, [] { Instance().m_mutex.unlock(); },
                   [] { Instance().m_mutex.unlock(); });
    return created;
  }();
  return *store;
}

// Compares path and process id on each call, so a changed environment or a fork is noticed here.
// After a failed open m_db is null, and the next call tries again.
bool RegistryStore::Ensure() {
  std::string path = DefaultPath();
  if (m_db && m_pid == getpid() && path == m_path && !m_reopen) return true;
  m_reopen = false;
  if (m_db && m_pid != getpid()) {
    // A connection must not cross fork: leave the parent's to the parent and open our own.
    g_statements.clear();
    m_db = nullptr;
  }
  if (m_db) CloseConnection();
  // Counts every reopening, also of the same path after a fork or seen damage, and even when Open
  // then fails.
  ++m_generation;
  return Open(path);
}

// On success m_db is open, checked and has its tables; on failure it is closed and null, and why
// holds the reason.
bool RegistryStore::OpenConnection(const std::string& path, std::string& why) {
  int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still leaves a handle that carries the message and must be closed;
    // without one, only the code's general text is available.
    why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    CloseConnection();
    return false;
  }
  // Waits up to 15 seconds for another program's lock before SQLITE_BUSY comes back.
  sqlite3_busy_timeout(m_db, 15000);
  sqlite3_extended_result_codes(m_db, 0);
  char* error = nullptr;
  auto exec = [&](const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    why = error ? error : sqlite3_errmsg(m_db);
    sqlite3_free(error);
    error = nullptr;
    return false;
  };
  // WAL keeps recent commits in a side file, and FULL syncs it at each commit. For :memory: the
  // WAL request is not an error, so the fallback passes here too.
  if (!exec("PRAGMA journal_mode=WAL;") || !exec("PRAGMA synchronous=FULL;")) {
    CloseConnection();
    return false;
  }
  // A damaged file is found here rather than half-way through some later write.
  sqlite3_stmt* check = nullptr;
  bool ok = sqlite3_prepare_v2(m_db, "PRAGMA quick_check;", -1, &check, nullptr) == SQLITE_OK;
  if (ok) {
    rc = sqlite3_step(check);
    // A sound file gives the single row "ok"; otherwise the first row describes the damage. The
    // text is copied into why before the statement that owns it is finalised.
    ok = rc == SQLITE_ROW && strcmp((const char*)sqlite3_column_text(check, 0), "ok") == 0;
    if (!ok) why = rc == SQLITE_ROW ? (const char*)sqlite3_column_text(check, 0) : sqlite3_errmsg(m_db);
  } else {
    why = sqlite3_errmsg(m_db);
  }
  sqlite3_finalize(check);
  // Takes the write lock before the tables are created, so two programs cannot set up the same
  // file at once.
  if (!ok || !exec("BEGIN IMMEDIATE;")) {
    CloseConnection();
    return false;
  }
  if (!exec(kSchema) || !exec("COMMIT;")) {
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    CloseConnection();
    return false;
  }
  return true;
}

// Tries the file, then a fresh file after moving the old one aside, then a database in memory.
bool RegistryStore::Open(const std::string& path) {
  m_pid = getpid();
  m_path = path;
  MakeParentFolders(path);
  // Serialise the check and any recovery with the other programs opening the same file.
  std::string lockPath = path + ".lock";
  // The lock has its own file because the database may be renamed below, and a lock on it would go
  // along with the renamed file. If the lock file cannot be opened, the work goes on without it.
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd >= 0) flock(lockFd, LOCK_EX);
  // Creates the file with owner-only access before SQLite would create it with its wider default.
  // It must be closed before SQLite opens the file: closing any descriptor of a file drops the
  // process's POSIX locks on it.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);

  std::string why;
  bool ok = OpenConnection(path, why);
  if (!ok) {
    std::string aside = AsideName(path);
    bool moved = rename(path.c_str(), aside.c_str()) == 0;
    if (moved) {
      // The side files belong to the old database and must not be found beside the new one. They
      // may not exist, so the results are ignored.
      rename((path + "-wal").c_str(), (aside + "-wal").c_str());
      rename((path + "-shm").c_str(), (aside + "-shm").c_str());
      Trace("'%s' could not be used (%s); moved aside to '%s', starting with a fresh store", path.c_str(),
            why.c_str(), aside.c_str());
      fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
      ok = OpenConnection(path, why);
    } else {
      Trace("'%s' could not be used (%s) nor moved aside (%s)", path.c_str(), why.c_str(), strerror(errno));
    }
  }
  if (lockFd >= 0) {
    flock(lockFd, LOCK_UN);
    close(lockFd);
  }
  if (!ok) {
    // Settings then live for this run only; the programs still start with their defaults.
    Trace("'%s' unusable (%s); settings are kept in memory for this run", path.c_str(), why.c_str());
    // m_path keeps the file's name, so Ensure's quick test still passes and later calls stay on
    // this memory database.
    ok = OpenConnection(":memory:", why);
  }
  return ok;
}

// Statements go first, because sqlite3_close refuses to close a connection that still has any.
void RegistryStore::CloseConnection() {
  for (auto& entry : g_statements) sqlite3_finalize(entry.second);
  g_statements.clear();
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
}

// The cache key is the address of the text, not its content, so sql must be a literal or a static
// string that never changes. Two live Statement objects from the same address would share one
// cursor and its bindings.
sqlite3_stmt* RegistryStore::Prepare(const char* sql) {
  auto found = g_statements.find(sql);
  if (found != g_statements.end()) return found->second;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    Trace("prepare failed: %s", sqlite3_errmsg(m_db));
    return nullptr;
  }
  g_statements[sql] = s;
  return s;
}

// The mask leaves the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY. Codes
// without a case give the caller's fallback.
LSTATUS RegistryStore::Fail(int rc, LSTATUS fallback) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      Trace("database '%s' is damaged: %s", m_path.c_str(), sqlite3_errmsg(m_db));
      // The connection stays open for the rest of this call; the next Ensure closes it and runs
      // the check and recovery.
      m_reopen = true;
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    default:
      return fallback;
  }
}

// IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at a
// later step.
LSTATUS RegistryStore::Begin() {
  int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc, ERROR_CANTWRITE);
}

LSTATUS RegistryStore::Commit() {
  int rc = sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return ERROR_SUCCESS;
  // A failed COMMIT can leave the transaction open, and the next Begin would then fail. rc was
  // saved first, so the commit's own error decides the status.
  Rollback();
  return Fail(rc, ERROR_CANTWRITE);
}

void RegistryStore::Rollback() {
  // Some errors make SQLite roll back by itself; autocommit is then on again and there is nothing
  // left to undo.
  if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

bool RegistryStore::KeyExists(int64_t id) {
  Statement s(Prepare("SELECT 1 FROM keys WHERE id = ?1;"));
  if (!s) return false;
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW;
}

// Looks one level down only. child is set only on success.
LSTATUS RegistryStore::FindChild(int64_t parent, std::u16string_view name, int64_t& child) {
  Statement s(Prepare("SELECT id FROM keys WHERE parent = ?1 AND lname = ?2;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, parent);
  s.Bind(2, FoldName(name));
  int rc = s.Step();
  if (rc == SQLITE_ROW) {
    child = sqlite3_column_int64(s.get(), 0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, ERROR_CANTREAD);
}

// Does not look for an existing key: a duplicate name breaks the UNIQUE rule and gives
// ERROR_CANTWRITE. Nor does it check that parent exists.
LSTATUS RegistryStore::CreateChild(int64_t parent, std::u16string_view name, int64_t& child) {
  Statement s(Prepare("INSERT INTO keys(parent, name, lname, mtime) VALUES(?1, ?2, ?3, ?4);"));
  if (!s) return ERROR_CANTWRITE;
  s.Bind(1, parent);
  s.Bind(2, Utf16ToUtf8(name));
  s.Bind(3, FoldName(name));
  s.Bind(4, NowFileTime());
  int rc = s.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  child = sqlite3_last_insert_rowid(m_db);
  return Touch(parent);
}

// An id without a row updates nothing and still gives ERROR_SUCCESS.
LSTATUS RegistryStore::Touch(int64_t id) {
  Statement s(Prepare("UPDATE keys SET mtime = ?2 WHERE id = ?1;"));
  if (!s) return ERROR_CANTWRITE;
  s.Bind(1, id);
  s.Bind(2, NowFileTime());
  int rc = s.Step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTWRITE);
}

LSTATUS RegistryStore::ChildCount(int64_t id, int64_t& count) {
  Statement s(Prepare("SELECT count(*) FROM keys WHERE parent = ?1;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, id);
  int rc = s.Step();
  // count(*) gives a row even when there are no children, so any other result is an error.
  if (rc != SQLITE_ROW) return Fail(rc, ERROR_CANTREAD);
  count = sqlite3_column_int64(s.get(), 0);
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::DeleteKey(int64_t id) {
  int64_t parent = 0;
  {
    // The parent must be read before the row is deleted. It stays 0 for a root or a missing key,
    // and then no parent is touched.
    Statement p(Prepare("SELECT parent FROM keys WHERE id = ?1;"));
    if (!p) return ERROR_CANTWRITE;
    p.Bind(1, id);
    if (p.Step() == SQLITE_ROW) parent = sqlite3_column_int64(p.get(), 0);
  }
  Statement v(Prepare("DELETE FROM vals WHERE key = ?1;"));
  Statement k(Prepare("DELETE FROM keys WHERE id = ?1;"));
  if (!v || !k) return ERROR_CANTWRITE;
  v.Bind(1, id);
  int rc = v.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  k.Bind(1, id);
  rc = k.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  return parent ? Touch(parent) : ERROR_SUCCESS;
}

// Empties a key but keeps it. If key 10 has child 11 and grandchild 12, t holds 11 and 12: the
// values of 10, 11 and 12 go, then keys 11 and 12. Values must go first, because the tree is found
// through the key rows.
LSTATUS RegistryStore::DeleteChildrenAndValues(int64_t id) {
  static const char* kTree =
      "WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent = ?1"
      " UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) ";
  // Static, so that c_str() keeps the one address under which Prepare caches the statement.
  static const std::string valsSql = std::string(kTree) + "DELETE FROM vals WHERE key IN (SELECT id FROM t) OR key = ?1;";
  static const std::string keysSql = std::string(kTree) + "DELETE FROM keys WHERE id IN (SELECT id FROM t);";
  Statement v(Prepare(valsSql.c_str()));
  Statement k(Prepare(keysSql.c_str()));
  if (!v || !k) return ERROR_CANTWRITE;
  v.Bind(1, id);
  int rc = v.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  k.Bind(1, id);
  rc = k.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  return Touch(id);
}

// If a step fails, the earlier deletions are undone only by the caller's Rollback.
LSTATUS RegistryStore::DeleteSubtree(int64_t id) {
  LSTATUS status = DeleteChildrenAndValues(id);
  return status == ERROR_SUCCESS ? DeleteKey(id) : status;
}

// Appends to out without clearing it; after an error, rows already read remain there.
LSTATUS RegistryStore::ListChildren(int64_t id, std::vector<KeyInfo>& out) {
  Statement s(Prepare("SELECT name, mtime FROM keys WHERE parent = ?1 ORDER BY lname;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, id);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    KeyInfo info;
    info.name = Utf8ToUtf16((const char*)sqlite3_column_text(s.get(), 0));
    info.mtime = sqlite3_column_int64(s.get(), 1);
    out.push_back(std::move(info));
  }
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTREAD);
}

LSTATUS RegistryStore::GetMTime(int64_t id, int64_t& mtime) {
  Statement s(Prepare("SELECT mtime FROM keys WHERE id = ?1;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, id);
  int rc = s.Step();
  if (rc == SQLITE_ROW) {
    mtime = sqlite3_column_int64(s.get(), 0);
    return ERROR_SUCCESS;
  }
  // The caller already had an id, so a missing row is reported as a deleted key and not as a name
  // that was not found.
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc, ERROR_CANTREAD);
}

// Relies on the column order name, type, data in both queries that use it.
static void ReadValueRow(sqlite3_stmt* s, ValueRecord& out) {
  out.name = Utf8ToUtf16((const char*)sqlite3_column_text(s, 0));
  out.type = (DWORD)sqlite3_column_int64(s, 1);
  const void* blob = sqlite3_column_blob(s, 2);
  int size = sqlite3_column_bytes(s, 2);
  // SQLite gives a null pointer for an empty blob, which becomes an empty string here.
  out.data.assign(blob ? (const char*)blob : "", blob ? size : 0);
}

LSTATUS RegistryStore::GetValue(int64_t key, std::u16string_view name, ValueRecord& out) {
  Statement s(Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND lname = ?2;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, key);
  s.Bind(2, FoldName(name));
  int rc = s.Step();
  if (rc == SQLITE_ROW) {
    // out.name receives the stored spelling, which may differ in case from the name asked for.
    ReadValueRow(s.get(), out);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, ERROR_CANTREAD);
}

LSTATUS RegistryStore::SetValue(int64_t key, std::u16string_view name, DWORD type, const void* data, size_t size) {
  // The first spelling of a name is kept; its place in the enumeration order too.
  Statement s(Prepare(
      "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data;"));
  if (!s) return ERROR_CANTWRITE;
  s.Bind(1, key);
  s.Bind(2, Utf16ToUtf8(name));
  s.Bind(3, FoldName(name));
  // Widened so that a type above 0x7FFFFFFF stays positive in the table; ReadValueRow narrows it
  // back.
  s.Bind(4, (int64_t)type);
  s.BindBlob(5, data, size);
  int rc = s.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  return Touch(key);
}

LSTATUS RegistryStore::DeleteValue(int64_t key, std::u16string_view name) {
  Statement s(Prepare("DELETE FROM vals WHERE key = ?1 AND lname = ?2;"));
  if (!s) return ERROR_CANTWRITE;
  s.Bind(1, key);
  s.Bind(2, FoldName(name));
  int rc = s.Step();
  if (rc != SQLITE_DONE) return Fail(rc, ERROR_CANTWRITE);
  // Must be read before Touch, whose UPDATE replaces the count.
  if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
  return Touch(key);
}

// seq gives the order of first creation; a value deleted and set again moves to the end.
LSTATUS RegistryStore::ListValues(int64_t key, std::vector<ValueRecord>& out) {
  Statement s(Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq;"));
  if (!s) return ERROR_CANTREAD;
  s.Bind(1, key);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    ValueRecord record;
    ReadValueRow(s.get(), record);
    out.push_back(std::move(record));
  }
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, ERROR_CANTREAD);
}

}  // namespace orvane_registry
