// File handles with share modes and creation dispositions, and the path-level file calls.
#include <errno.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "KernelCrash.h"
#include "KernelObject.h"
#include "KernelPath.h"
#include "Utf.h"

namespace {

// Translates Windows file calls into POSIX ones and adds the share rules that POSIX lacks, kept in
// a table inside the process. CreateFileW checks the table, opens the descriptor and records the
// open in one step under g_fileLock; the CFileObject behind the handle removes its entry when it
// is destroyed. Calls on a handle look up that object, and those that read or change data test the
// access it was opened with. Of the path calls, only CreateFileW and DeleteFileW consult the
// table. Inside the crash filter, opening, writing and creating directories take separate routes
// that avoid the table and its lock.
enum AccessBits { kRead = 1, kWrite = 2, kDelete = 4 };

// Device and inode together name a file whatever path led to it, so two hard links to one file
// share a single list of opens.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator<(const FileIdentity& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

// One successful open with data or delete access. The owner is only compared as an address, to
// find the entry again when the file object goes away.
struct OpenEntry {
  const void* owner;
  unsigned access;
  DWORD share;
};

// Every open file of the process by identity, for share-mode checks; under g_fileLock.
// Never destroyed: files may still close on threads ending while the process exits.
std::mutex& g_fileLock = *new std::mutex;
std::map<FileIdentity, std::vector<OpenEntry>>& g_openFiles = *new std::map<FileIdentity, std::vector<OpenEntry>>;

// Reduces the many Windows rights to the three that share modes know about. Execute counts as
// read, and GENERIC_ALL sets all three. A result of 0 means the caller asked for attributes only.
unsigned AccessFromDesired(DWORD desired) {
  unsigned access = 0;
  if (desired & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) access |= kRead;
  if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) access |= kWrite;
  if (desired & (DELETE | GENERIC_ALL)) access |= kDelete;
  return access;
}

// The check runs both ways: the new open must be allowed by what the earlier one shares, and the
// earlier access by what the new one shares. If a reader shares FILE_SHARE_READ and a second
// reader shares nothing, the first test passes but the fourth reports a conflict.
bool Conflicts(unsigned access, DWORD share, const OpenEntry& open) {
  if ((access & kRead) && !(open.share & FILE_SHARE_READ)) return true;
  if ((access & kWrite) && !(open.share & FILE_SHARE_WRITE)) return true;
  if ((access & kDelete) && !(open.share & FILE_SHARE_DELETE)) return true;
  if ((open.access & kRead) && !(share & FILE_SHARE_READ)) return true;
  if ((open.access & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
  if ((open.access & kDelete) && !(share & FILE_SHARE_DELETE)) return true;
  return false;
}

// Call with g_fileLock held.
bool ShareAllows(const FileIdentity& id, unsigned access, DWORD share) {
  if (access == 0) return true;  // attribute-only opens take part in no share check
  auto it = g_openFiles.find(id);
  if (it == g_openFiles.end()) return true;
  for (const OpenEntry& open : it->second)
    if (Conflicts(access, share, open)) return false;
  return true;
}

// The object behind a file handle, owning its descriptor. Its destructor takes g_fileLock, which
// is not recursive, so the last reference must not be dropped by code that holds that lock.
class CFileObject : public CKernelObject {
 public:
  CFileObject() : CKernelObject(KernelKind::File) {}
  ~CFileObject() override {
    std::lock_guard<std::mutex> lock(g_fileLock);
    auto it = g_openFiles.find(m_id);
    if (it != g_openFiles.end()) {
      // Matching on the owner removes just this open; others of the same file keep their entries.
      // An attribute-only open has no entry, and nothing is removed for it.
      std::erase_if(it->second, [this](const OpenEntry& e) { return e.owner == this; });
      if (it->second.empty()) g_openFiles.erase(it);
    }
    if (m_fd >= 0) close(m_fd);
    // Deletion works by the path saved at opening and comes after the descriptor is closed.
    if (m_deleteOnClose) unlink(m_path.c_str());
  }
  int m_fd = -1;
  std::string m_path;
  // AccessBits granted at opening. The calls test these themselves, so a refusal gives the Windows
  // error and does not depend on what the descriptor would permit.
  unsigned m_access = 0;
  bool m_directory = false;
  bool m_deleteOnClose = false;
  FileIdentity m_id{};
};

}  // namespace

// Crash filter handles lie above every value of the handle table (below 2^30).
const uintptr_t kCrashHandleBase = 0x40000000;

// Encodes the descriptor in the handle value, so no table is needed: descriptor 5 becomes
// 0x40000000 + 20 = 0x40000014. The factor 4 keeps the low two bits clear, which the decoder
// checks.
HANDLE KernelCrashFileHandle(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)(kCrashHandleBase + (uintptr_t)fd * 4); }

int KernelCrashFileDescriptor(HANDLE handle) {
  const uintptr_t value = (uintptr_t)handle;
  // Outside the filter such values are never decoded, so ordinary lookups are unaffected. The
  // upper bound makes the quotient fit in an int.
  if (!KernelInCrashFilter() || value < kCrashHandleBase || value - kCrashHandleBase >= 4ull * INT32_MAX ||
      value % 4 != 0)
    return -1;
  return (int)((value - kCrashHandleBase) / 4);
}

// The descriptor is lent, not duplicated: it stays owned by the file object, and the caller must
// keep the handle open while using it. Returns -1 for handles of another kind.
int KernelFileDescriptor(HANDLE handle) {
  if (int fd = KernelCrashFileDescriptor(handle); fd >= 0) return fd;
  KernelObjectPtr object = KernelLookup(handle);
  if (!object || object->Kind() != KernelKind::File) return -1;
  return static_cast<CFileObject&>(*object).m_fd;
}

namespace {

std::shared_ptr<CFileObject> LookupFile(HANDLE handle) {
  return KernelLookupAs<CFileObject>(handle, KernelKind::File);
}

bool IsReadOnlyForUs(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

// CreateFileW inside the crash filter: the file opened as asked, with no share checks, its handle
// the descriptor itself.
HANDLE CrashCreateFile(LPCWSTR name, DWORD desired, DWORD disposition) {
  // A stack buffer is used because the filter runs in a signal handler, where the heap may be in
  // an inconsistent state.
  char path[PATH_MAX];
  if (!KernelNativePathInto(name, path, sizeof path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const unsigned access = AccessFromDesired(desired);
  int flags = O_CLOEXEC | ((access & kRead) && (access & kWrite) ? O_RDWR : (access & kWrite) ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  const int fd = open(path, flags, 0666);
  if (fd < 0) {
    // A small fixed mapping from errno: an existing file, a missing path, and access denied for
    // everything else.
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return KernelCrashFileHandle(fd);
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // This must come first: the normal route builds strings and takes g_fileLock, which the
  // interrupted thread might already hold.
  if (KernelInCrashFilter()) return CrashCreateFile(lpFileName, dwDesiredAccess, dwCreationDisposition);
  std::string path = KernelNativePath(lpFileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const unsigned access = AccessFromDesired(dwDesiredAccess);
  if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & kWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }

  // Held from the first stat until the new entry is in the table. Otherwise two threads could both
  // pass the share check before either had recorded its open.
  std::lock_guard<std::mutex> lock(g_fileLock);
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  // Only a missing file may go on to be created. Any other failure, such as a directory that
  // cannot be searched, leaves it unknown whether the file exists.
  if (!existed && errno != ENOENT) {
    SetLastError(KernelErrorFromErrno(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  if (existed) {
    if (dwCreationDisposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    // A directory can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and then neither for writing
    // nor with a disposition that would empty it.
    if (S_ISDIR(st.st_mode) &&
        (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (access & kWrite) ||
         dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // Emptying a file changes its data even when the caller asked only to read, so it is checked
    // as a write against the read-only bit and against other opens. The entry recorded later holds
    // just the access requested.
    bool truncates = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    if (IsReadOnlyForUs(st) && ((access & kWrite) || truncates)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (!ShareAllows(FileIdentity{st.st_dev, st.st_ino}, access | (truncates ? kWrite : 0), dwShareMode)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  } else if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
    SetLastError(KernelErrorFromErrno(ENOENT, path));
    return INVALID_HANDLE_VALUE;
  }

  int flags = O_CLOEXEC;
  if (existed && S_ISDIR(st.st_mode))
    flags |= O_RDONLY | O_DIRECTORY;
  else if ((access & (kRead | kWrite)) == (kRead | kWrite))
    flags |= O_RDWR;
  else if (access & kWrite)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // Append mode applies only when appending is the sole write right. With FILE_WRITE_DATA or a
  // generic write right as well, the caller may write at any position, which O_APPEND would
  // prevent.
  if ((dwDesiredAccess & FILE_APPEND_DATA) &&
      !(dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)))
    flags |= O_APPEND;
  switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
  }
  // A read-only mode affects later opens; the descriptor that creates the file can still write to
  // it.
  mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(path.c_str(), flags, mode);
  // A caller asking for no access only wants information, so a file it may not read is opened with
  // O_PATH. Such a descriptor supports fstat but not reading or writing.
  if (fd < 0 && errno == EACCES && dwDesiredAccess == 0 && existed) fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : KernelErrorFromErrno(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat opened;
  // The identity is taken from the open descriptor, because for a file just created the earlier
  // stat had nothing to report.
  fstat(fd, &opened);
  auto file = std::make_shared<CFileObject>();
  file->m_fd = fd;
  file->m_path = path;
  file->m_access = access;
  file->m_directory = S_ISDIR(opened.st_mode);
  file->m_deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  file->m_id = FileIdentity{opened.st_dev, opened.st_ino};
  // Attribute-only opens stay out of the table, matching ShareAllows, which lets them pass
  // unchecked.
  if (access != 0) g_openFiles[file->m_id].push_back(OpenEntry{file.get(), access, dwShareMode});
  bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  HANDLE handle = KernelInsertHandle(file);
  // Set last so that nothing in between replaces it. A valid handle with ERROR_ALREADY_EXISTS
  // tells the caller that CREATE_ALWAYS or OPEN_ALWAYS met an existing file.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (file->m_directory) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!(file->m_access & kRead)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // With an OVERLAPPED, the two halves form a 64-bit position: high 1 and low 0 mean 4294967296.
  // Without one, -1 selects the descriptor's own position.
  off_t offset = lpOverlapped ? (off_t)(((uint64_t)lpOverlapped->OffsetHigh << 32) | lpOverlapped->Offset) : -1;
  DWORD total = 0;
  while (total < nNumberOfBytesToRead) {
    char* at = static_cast<char*>(lpBuffer) + total;
    // pread leaves the file pointer where it was, while read advances it. The loop repeats because
    // either may return fewer bytes than asked for before the end of the file.
    ssize_t n = offset >= 0 ? pread(file->m_fd, at, nNumberOfBytesToRead - total, offset + total)
                            : read(file->m_fd, at, nNumberOfBytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes already read are still reported when a later step fails.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
      return KernelFailErrno(file->m_path);
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += (DWORD)n;
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
  if (lpOverlapped) lpOverlapped->InternalHigh = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  // Decoded before the ordinary lookup, so that a log written from the crash filter needs no file
  // object. Partial writes are repeated here as on the normal route.
  if (int fd = KernelCrashFileDescriptor(hFile); fd >= 0) {
    DWORD total = 0;
    while (total < nNumberOfBytesToWrite) {
      ssize_t n = write(fd, static_cast<const char*>(lpBuffer) + total, nNumberOfBytesToWrite - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetLastError(ERROR_WRITE_FAULT);
        break;
      }
      total += (DWORD)n;
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
    return total == nNumberOfBytesToWrite ? TRUE : FALSE;
  }
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->m_access & kWrite) || file->m_directory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToWrite > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  off_t offset = lpOverlapped ? (off_t)(((uint64_t)lpOverlapped->OffsetHigh << 32) | lpOverlapped->Offset) : -1;
  DWORD total = 0;
  while (total < nNumberOfBytesToWrite) {
    const char* at = static_cast<const char*>(lpBuffer) + total;
    ssize_t n = offset >= 0 ? pwrite(file->m_fd, at, nNumberOfBytesToWrite - total, offset + total)
                            : write(file->m_fd, at, nNumberOfBytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
      // A write of 0 bytes sets no errno, so one is supplied; without it the error reported would
      // come from some earlier call.
      if (n == 0) errno = ENOSPC;
      return KernelFailErrno(file->m_path);
    }
    total += (DWORD)n;
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
  if (lpOverlapped) lpOverlapped->InternalHigh = total;
  return TRUE;
}

namespace {

// Shared by both seek calls. The target is computed and checked before the descriptor moves, so a
// bad method or a negative target leaves the position unchanged. A target beyond the end is
// allowed and does not by itself lengthen the file.
bool MovePointer(CFileObject& file, int64_t distance, DWORD method, int64_t* result) {
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = lseek(file.m_fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    // The end comes from fstat, not lseek, so that finding it does not move the pointer.
    base = fstat(file.m_fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (base < 0) {
    KernelFailErrno(file.m_path);
    return false;
  }
  int64_t target = base + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (lseek(file.m_fd, (off_t)target, SEEK_SET) < 0) {
    KernelFailErrno(file.m_path);
    return false;
  }
  *result = target;
  return true;
}

}  // namespace

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part, the low part is plain bits: high 0 and low 0xFFFFFFFF move forward by
  // 4294967295. Without one, the same low part is a signed -1 and moves back one byte. The casts
  // to uint32_t keep its sign from spreading into the upper half.
  int64_t distance = lpDistanceToMoveHigh
                         ? (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) | (uint32_t)lDistanceToMove)
                         : (int64_t)lDistanceToMove;
  int64_t position;
  if (!MovePointer(*file, distance, dwMoveMethod, &position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = (LONG)(position >> 32);
  SetLastError(NO_ERROR);  // so a low part of 0xFFFFFFFF can be told from a failure
  return (DWORD)position;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  int64_t position;
  if (!MovePointer(*file, liDistanceToMove.QuadPart, dwMoveMethod, &position)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->m_access & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The current position becomes the new length, so callers seek first. Beyond the old end the
  // file grows and the added range reads as zeros.
  off_t position = lseek(file->m_fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->m_fd, position) != 0) return KernelFailErrno(file->m_path);
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->m_fd, &st) != 0) return KernelFailErrno(file->m_path);
  // Directories report 0, since the size stat gives them describes their storage and not any
  // content.
  if (lpFileSize) lpFileSize->QuadPart = file->m_directory ? 0 : st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = (DWORD)(size.QuadPart >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so success clears the last error to let
  // callers tell them apart.
  SetLastError(NO_ERROR);
  return (DWORD)size.QuadPart;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(file->m_fd, &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_DISK;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->m_fd, &st) != 0) return KernelFailErrno(file->m_path);
  // The birth time needs the path as well as the stat result, which has no field for it; the other
  // two times come straight from stat.
  if (lpCreationTime) *lpCreationTime = KernelFileTimeFromTimespec(KernelBirthTime(file->m_path, st));
  if (lpLastAccessTime) *lpLastAccessTime = KernelFileTimeFromTimespec(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = KernelFileTimeFromTimespec(st.st_mtim);
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  // The creation time cannot be set here; it is accepted and left.
  timespec times[2];
  // UTIME_OMIT makes futimens leave that time unchanged, which is what a null pointer asks for.
  times[0] = lpLastAccessTime ? KernelTimespecFromFileTime(*lpLastAccessTime) : timespec{0, UTIME_OMIT};
  times[1] = lpLastWriteTime ? KernelTimespecFromFileTime(*lpLastWriteTime) : timespec{0, UTIME_OMIT};
  if (futimens(file->m_fd, times) != 0) return KernelFailErrno(file->m_path);
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->m_access & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(file->m_fd) != 0) return KernelFailErrno(file->m_path);
  return TRUE;
}

// ---- Path-level calls ----

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path = KernelNativePath(lpFileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    // The conditional also guards errno: with an empty path stat was never called, and errno would
    // be left from something else.
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return KernelAttributesFromStat(st, path);
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  // Checked before the path is touched, so a wrong level or null buffer gives the same error
  // whether or not the file exists.
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = KernelNativePath(lpFileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = KernelAttributesFromStat(st, path);
  data->ftCreationTime = KernelFileTimeFromTimespec(KernelBirthTime(path, st));
  data->ftLastAccessTime = KernelFileTimeFromTimespec(st.st_atim);
  data->ftLastWriteTime = KernelFileTimeFromTimespec(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  data->nFileSizeHigh = (DWORD)(size >> 32);
  data->nFileSizeLow = (DWORD)size;
  return TRUE;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string path = KernelNativePath(lpFileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  // Only the read-only bit has a meaning here; hidden follows the name.
  mode_t mode = st.st_mode & 07777;
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  // Calling chmod only on a real change lets a request that alters nothing succeed even for a user
  // who does not own the file. Setting and then clearing read-only need not restore the mode: 0666
  // becomes 0444 and then 0644, because only the owner's bit comes back.
  if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return KernelFailErrno(path);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (KernelInCrashFilter()) {
    char native[PATH_MAX];
    if (!KernelNativePathInto(lpPathName, native, sizeof native) || mkdir(native, 0777) != 0) {
      SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return TRUE;
  }
  std::string path = KernelNativePath(lpPathName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(path.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that a parent folder is missing, since the last part is not expected
    // to exist.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path = KernelNativePath(lpPathName);
  if (rmdir(path.c_str()) != 0) {
    if (errno == ENOTDIR) {
      struct stat st;
      // ENOTDIR can mean that the name itself is a file or that an earlier part of the path is. If
      // stat succeeds it is the former, giving ERROR_DIRECTORY.
      SetLastError(stat(path.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    // POSIX lets rmdir report a folder that is not empty as either EEXIST or ENOTEMPTY; the first
    // is translated here.
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string path = KernelNativePath(lpFileName);
  std::lock_guard<std::mutex> lock(g_fileLock);
  struct stat st;
  // lstat examines a symbolic link itself, which is also what unlink removes, so the file it
  // points to is not judged in its place.
  if (path.empty() || lstat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyForUs(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Offering every share flag leaves one condition: each recorded open of the file must have
  // allowed FILE_SHARE_DELETE. The lock keeps a new open from slipping in before the unlink.
  if (!ShareAllows(FileIdentity{st.st_dev, st.st_ino}, kDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) return KernelFailErrno(path);
  return TRUE;
}

namespace {

// Copies a regular file, reporting progress as the copy calls do. Returns FALSE with the
// last error set; a cancelled copy leaves no destination behind.
BOOL CopyWithProgress(const std::string& from, const std::string& to, bool failIfExists,
                      LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return KernelFailErrno(from);
  struct stat source;
  fstat(in, &source);
  if (S_ISDIR(source.st_mode)) {
    close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat target;
  if (stat(to.c_str(), &target) == 0) {
    // Copying a file onto itself, even through another name, has to stop here, because opening the
    // destination with O_TRUNC would empty the source.
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
      close(in);
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (failIfExists) {
      close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(target.st_mode) || IsReadOnlyForUs(target)) {
      close(in);
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // O_EXCL repeats the existence test inside open, so a file appearing after the stat above is not
  // overwritten.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                 source.st_mode & 0777);
  if (out < 0) {
    int error = errno;
    close(in);
    SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : KernelErrorFromErrno(error, to));
    return FALSE;
  }
  LARGE_INTEGER total, done;
  total.QuadPart = source.st_size;
  done.QuadPart = 0;
  bool quiet = progress == nullptr;
  DWORD reason = CALLBACK_STREAM_SWITCH;
  // Returns false when the copy should end. The cancel flag is read on every call, even once
  // PROGRESS_QUIET has silenced the callback or when there is none.
  auto report = [&]() -> bool {
    if (cancel && *cancel) return false;
    if (quiet) return true;
    // Sizes are passed twice because the file is treated as a single stream, number 1. The first
    // call carries CALLBACK_STREAM_SWITCH, before any data, and later ones
    // CALLBACK_CHUNK_FINISHED.
    DWORD answer = progress(total, done, total, done, 1, reason, nullptr, nullptr, data);
    reason = CALLBACK_CHUNK_FINISHED;
    if (answer == PROGRESS_QUIET) quiet = true;
    return answer != PROGRESS_CANCEL && answer != PROGRESS_STOP;
  };
  bool ok = report();
  std::vector<char> buffer(1 << 20);
  while (ok) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(KernelErrorFromErrno(errno, from));
      ok = false;
      break;
    }
    if (n == 0) break;
    // write may take only part of the block, so the rest is offered again. Progress is counted
    // once the whole block of up to 1 MiB is out.
    for (ssize_t written = 0; written < n;) {
      ssize_t w = write(out, buffer.data() + written, (size_t)(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        SetLastError(KernelErrorFromErrno(w == 0 ? ENOSPC : errno, to));
        ok = false;
        break;
      }
      written += w;
    }
    if (!ok) break;
    done.QuadPart += n;
    if (!report()) {
      ok = false;
      SetLastError(ERROR_REQUEST_ABORTED);
    }
  }
  // An empty source leaves the loop at its first read without a report, so the closing one is made
  // here.
  if (ok && total.QuadPart == 0) ok = report() ? true : (SetLastError(ERROR_REQUEST_ABORTED), false);
  if (ok) {
    // Done after the last write, which would otherwise move the modification time forward again.
    timespec times[2] = {source.st_atim, source.st_mtim};  // the copy keeps the last-write time
    futimens(out, times);
  }
  // Closing can bring up a delayed write error, and then the copy counts as failed. After an
  // earlier failure the result is ignored, so that the first error stays the one reported.
  if (close(out) != 0 && ok) {
    SetLastError(KernelErrorFromErrno(errno, to));
    ok = false;
  }
  close(in);
  // A destination that existed before is removed too; O_TRUNC had already emptied it.
  if (!ok) unlink(to.c_str());
  return ok ? TRUE : FALSE;
}

BOOL MoveCore(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, LPPROGRESS_ROUTINE progress, LPVOID data,
              DWORD flags) {
  std::string from = KernelNativePath(lpExistingFileName);
  std::string to = KernelNativePath(lpNewFileName);
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat source;
  if (lstat(from.c_str(), &source) != 0) return KernelFailErrno(from);
  struct stat target;
  // A target that is the same file as the source does not count as an obstacle, so no replace flag
  // is needed for it.
  if (lstat(to.c_str(), &target) == 0 && !(target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // Replacing works between files only; rename itself would accept an empty directory as the
    // target.
    if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // EXDEV means that the two paths lie on different file systems, where rename cannot work. Only
  // then is a copy considered, and only for something other than a directory.
  if (errno != EXDEV) return KernelFailErrno(to);
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source.st_mode)) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  if (!CopyWithProgress(from, to, !(flags & MOVEFILE_REPLACE_EXISTING), progress, data, nullptr)) return FALSE;
  // The source goes only after the copy has fully succeeded. If this removal fails, both files
  // remain and the move is reported as failed.
  if (unlink(from.c_str()) != 0) return KernelFailErrno(from);
  return TRUE;
}

}  // namespace

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  // Without the replace flag an existing destination gives ERROR_ALREADY_EXISTS, while moving
  // across file systems is allowed.
  return MoveCore(lpExistingFileName, lpNewFileName, nullptr, nullptr, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  // Windows uses a null new name to ask for deletion at the next start, so it is refused along
  // with delayed moves.
  if (!lpNewFileName || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return MoveCore(lpExistingFileName, lpNewFileName, nullptr, nullptr, dwFlags);
}

BOOL WINAPI MoveFileWithProgressW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName,
                                  LPPROGRESS_ROUTINE lpProgressRoutine, LPVOID lpData, DWORD dwFlags) {
  if (!lpNewFileName || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return MoveCore(lpExistingFileName, lpNewFileName, lpProgressRoutine, lpData, dwFlags);
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return CopyFileExW(lpExistingFileName, lpNewFileName, nullptr, nullptr, nullptr,
                     bFailIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}

BOOL WINAPI CopyFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                        LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags) {
  std::string from = KernelNativePath(lpExistingFileName);
  std::string to = KernelNativePath(lpNewFileName);
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CopyWithProgress(from, to, (dwCopyFlags & COPY_FILE_FAIL_IF_EXISTS) != 0, lpProgressRoutine, lpData,
                          pbCancel);
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string input(lpFileName);
  for (char16_t& c : input)
    if (c == u'\\') c = u'/';
  if (input[0] != u'/') {
    // With a null buffer getcwd allocates one of the right length, which the caller must free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
      KernelFailErrno(".");
      return 0;
    }
    input = Utf8ToUtf16(cwd) + u"/" + input;
    free(cwd);
  }
  // Remembered now because splitting drops empty parts, and with them the final slash.
  const bool trailing = input.back() == u'/';
  std::vector<std::u16string> parts;
  size_t start = 0;
  // The end of the text also ends a part, and start then passes size() and stops the loop.
  // "/a/../b/" pushes a, removes it at "..", then pushes b, giving "/b/". A ".." at the root has
  // nothing to remove and is ignored.
  while (start <= input.size()) {
    size_t slash = input.find(u'/', start);
    if (slash == std::u16string::npos) slash = input.size();
    std::u16string part = input.substr(start, slash - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::u16string full;
  size_t lastPart = 0;
  for (const auto& part : parts) {
    full += u'/';
    // Keeps the offset just behind the latest slash: for "/a/b" it ends as 3, where "b" begins.
    lastPart = full.size();
    full += part;
  }
  if (full.empty() || trailing) full += u'/';
  DWORD result = KernelCopyOut(full, lpBuffer, nBufferLength);
  // The file part points into the caller's buffer, so it is set only when the result equals the
  // text's length, which is taken to mean that the text was copied.
  if (lpFilePart && result == full.size())
    *lpFilePart = (trailing || parts.empty()) ? nullptr : lpBuffer + lastPart;
  return result;
}

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* tmp = getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp, so back() below has a character to look
  // at.
  std::u16string path = Utf8ToUtf16(tmp && *tmp ? tmp : "/tmp");
  if (path.back() != u'/') path += u'/';
  return KernelCopyOut(path, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder(lpPathName);
  for (char16_t& c : folder)
    if (c == u'\\') c = u'/';
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  std::u16string prefix = lpPrefixString ? std::u16string(lpPrefixString).substr(0, 3) : std::u16string();
  auto nameFor = [&](UINT number) {
    char hex[8];
    // The mask limits the number to four hex digits, which fit the buffer with the terminator.
    // Folder "/tmp/", prefix "abc" and number 0x1F give "/tmp/abc1F.TMP".
    snprintf(hex, sizeof(hex), "%X", number & 0xFFFF);
    return folder + prefix + Utf8ToUtf16(hex) + u".TMP";
  };
  auto store = [&](const std::u16string& name) {
    // The terminator needs a place too, so the longest name accepted is MAX_PATH - 1 characters.
    if (name.size() >= MAX_PATH) return false;
    name.copy(lpTempFileName, name.size());
    lpTempFileName[name.size()] = 0;
    return true;
  };
  struct stat st;
  std::string nativeFolder = KernelNativePath(folder.c_str());
  if (stat(nativeFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // With a number given by the caller, the name is only composed: no file is created and nobody
  // checks whether one exists.
  if (uUnique != 0) {
    if (!store(nameFor(uUnique))) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    return uUnique & 0xFFFF;
  }
  UINT first = (GetTickCount() & 0xFFFF) ? (GetTickCount() & 0xFFFF) : 1;
  UINT number = first;
  do {
    std::u16string name = nameFor(number);
    // O_EXCL tests and claims the name in one step, so two processes cannot receive the same one.
    // The empty file is left in place to hold it.
    int fd = open(KernelNativePath(name.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      if (!store(name)) {
        unlink(KernelNativePath(name.c_str()).c_str());
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
      }
      return number;
    }
    // Only a taken name is worth another try; other errors would repeat for every number.
    if (errno != EEXIST) {
      KernelFailErrno(nativeFolder);
      return 0;
    }
    // Wraps from 0xFFFF to 1, skipping 0 because a returned 0 means failure. The search ends when
    // it is back at its first number.
    number = number == 0xFFFF ? 1 : number + 1;
  } while (number != first);
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) {
    KernelFailErrno(".");
    return 0;
  }
  std::u16string path = Utf8ToUtf16(cwd);
  free(cwd);
  return KernelCopyOut(path, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  std::string path = KernelNativePath(lpPathName);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (chdir(path.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : KernelErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

namespace {

// Only composes a path under the user's data folder, following XDG_DATA_HOME and then HOME;
// nothing here creates the folder.
std::u16string WindowsFolder() {
  const char* data = getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) {
    base = data;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  return Utf8ToUtf16(base + "/Orvane/Windows");
}

}  // namespace

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return KernelCopyOut(WindowsFolder(), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return KernelCopyOut(WindowsFolder() + u"/System32", lpBuffer, uSize);
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  std::string path = lpDirectoryName ? KernelNativePath(lpDirectoryName) : std::string(".");
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return KernelFailErrno(path);
  // statvfs counts blocks in fragments of f_frsize; f_bsize steps in when that is 0.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail is what ordinary users may still fill, while f_bfree below also counts blocks
  // reserved for privileged ones, so the two free figures can differ.
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = (uint64_t)vfs.f_bavail * unit;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = (uint64_t)vfs.f_blocks * unit;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = (uint64_t)vfs.f_bfree * unit;
  return TRUE;
}
