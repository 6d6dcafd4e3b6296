// Tool Help process snapshots over /proc.
#include "TlHelp32.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KernelObject.h"
#include "Utf.h"

namespace {

struct CProcessRecord {
  DWORD pid = 0;
  DWORD parent = 0;
  DWORD threads = 0;
  LONG priority = 8;
  std::u16string exe;
};

// The process list is filled once, at creation. The read position belongs to the snapshot, so
// walks through the same handle share it.
class CSnapshotObject : public CKernelObject {
 public:
  CSnapshotObject() : CKernelObject(KernelKind::Snapshot) {}
  std::vector<CProcessRecord> m_processes;
  size_t m_next = 0;
};

// Returns at most the first 4096 bytes, and an empty string when the file cannot be opened, as
// when a process has just ended.
std::string ReadSmallFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  char buf[4096];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return std::string(buf, n);
}

// The executable's file name, else the name in parentheses of /proc/<pid>/stat; fills the parent,
// thread count and nice-based priority class from stat.
bool ReadProcess(DWORD pid, CProcessRecord* record) {
  std::string base = "/proc/" + std::to_string(pid);
  std::string stat = ReadSmallFile(base + "/stat");
  // The name may itself hold spaces and parentheses, so it runs from the first opening to the last
  // closing one: "12 (a) b) S 1" gives "a) b".
  size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  record->pid = pid;
  std::string comm = stat.substr(open + 1, close - open - 1);
  // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
  // utime stime cutime cstime priority nice num_threads ...
  const char* rest = stat.c_str() + close + 1;
  char state = 0;
  // fields[0] is ppid, fields[15] nice and fields[16] num_threads. Zeros stand in for whatever a
  // short line lacks, which then yields normal priority and one thread.
  long fields[18] = {};
  if (std::sscanf(rest, " %c %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &state, &fields[0],
                  &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8],
                  &fields[9], &fields[10], &fields[11], &fields[12], &fields[13], &fields[14], &fields[15],
                  &fields[16]) >= 2)
    record->parent = (DWORD)fields[0];
  long nice = fields[15];
  record->threads = fields[16] > 0 ? (DWORD)fields[16] : 1;
  record->priority = nice < 0 ? 13 : nice > 0 ? 4 : 8;  // high, idle, normal base priorities
  char target[4096];
  // readlink adds no terminator, so n is the length. It fails for kernel threads and for processes
  // the caller may not inspect; the name from stat, which Linux cuts to 15 characters, then stays.
  ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
  std::string name = comm;
  if (n > 0) {
    std::string path(target, (size_t)n);
    // Linux appends this to the link when the executable's file was removed or replaced while
    // running; left in place it would become part of the name.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  record->exe = Utf8ToUtf16(name);
  return true;
}

// Serves both walk calls; only the first one rewinds. The caller must set dwSize before each call.
bool Fill(HANDLE hSnapshot, LPPROCESSENTRY32W lppe, bool first) {
  auto snapshot = KernelLookupAs<CSnapshotObject>(hSnapshot, KernelKind::Snapshot);
  if (!snapshot) return FALSE;
  if (!lppe || lppe->dwSize < sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (first) snapshot->m_next = 0;
  if (snapshot->m_next >= snapshot->m_processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  // The position moves only after the checks above, so a call with a bad dwSize skips no process.
  const CProcessRecord& p = snapshot->m_processes[snapshot->m_next++];
  DWORD size = lppe->dwSize;
  std::memset(lppe, 0, sizeof(PROCESSENTRY32W));
  // Put back after the clearing, so the same structure passes the size check on the next call.
  lppe->dwSize = size;
  lppe->th32ProcessID = p.pid;
  lppe->th32ParentProcessID = p.parent;
  lppe->cntThreads = p.threads;
  lppe->pcPriClassBase = p.priority;
  // Longer names are cut to leave room for the terminator, which the clearing above has already
  // written.
  size_t len = std::min(p.exe.size(), (size_t)MAX_PATH - 1);
  std::memcpy(lppe->szExeFile, p.exe.data(), len * sizeof(WCHAR));
  return TRUE;
}

// Under ORVANE_OBJECT_NAMESPACE a snapshot lists only the processes started in that namespace (and
// the caller), as a Windows session sees only its own: programs of tests running side by side
// never find each other's stand-ins.
bool InNamespace(DWORD pid, const std::string& entry) {
  std::string path = "/proc/" + std::to_string(pid) + "/environ";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string env;
  char buf[4096];
  // Read to the end, since an environment can be larger than the buffer.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) env.append(buf, n);
  std::fclose(f);
  for (size_t at = 0; at < env.size();) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    // Compares whole entries, so a namespace "a" does not match one named "ab".
    if (env.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD /*th32ProcessID*/) {
  auto snapshot = std::make_shared<CSnapshotObject>();
  // Without this flag the snapshot is still created but empty, and the walk ends at once with
  // ERROR_NO_MORE_FILES.
  if (dwFlags & TH32CS_SNAPPROCESS) {
    DIR* dir = opendir("/proc");
    if (!dir) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    const char* ns = getenv("ORVANE_OBJECT_NAMESPACE");
    const std::string nsEntry = ns && *ns ? std::string("ORVANE_OBJECT_NAMESPACE=") + ns : std::string();
    const DWORD self = (DWORD)getpid();
    while (dirent* entry = readdir(dir)) {
      char* end = nullptr;
      unsigned long pid = std::strtoul(entry->d_name, &end, 10);
      // Keeps only the directories named by a process id; entries such as "self" or "net" do not
      // parse as a whole number.
      if (end == entry->d_name || *end != 0 || pid == 0) continue;
      // The caller is exempt because environ shows the environment a process started with, not a
      // variable it has set since.
      if (!nsEntry.empty() && pid != self && !InNamespace((DWORD)pid, nsEntry)) continue;
      CProcessRecord record;
      // A process that ended after readdir listed it is simply left out.
      if (ReadProcess((DWORD)pid, &record)) snapshot->m_processes.push_back(record);
    }
    closedir(dir);
  }
  SetLastError(ERROR_SUCCESS);
  return KernelInsertHandle(snapshot);
}

BOOL WINAPI Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) { return Fill(hSnapshot, lppe, true); }

BOOL WINAPI Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) { return Fill(hSnapshot, lppe, false); }
