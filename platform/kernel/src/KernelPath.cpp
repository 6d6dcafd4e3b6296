// Path conversion, errno mapping and time helpers shared by the file functions.
#include "KernelPath.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "Utf.h"

namespace {
// FILETIME counts 100 ns ticks from 1601 and Unix time counts from 1970; this is the gap in ticks,
// added going to FILETIME and subtracted coming back.
const int64_t kEpochDifference = 116444736000000000LL;
}

// Encodes UTF-8 by hand, straight into out. On false, out may hold part of the path with no
// terminator, so it must not be used.
bool KernelNativePathInto(LPCWSTR path, char* out, size_t size) {
  if (!path || !out || size == 0) return false;
  size_t n = 0;
  auto put = [&](unsigned byte) {
    // Keeps one byte back for the terminator: a size of 4 takes three bytes of path.
    if (n + 1 >= size) return false;
    out[n++] = (char)byte;
    return true;
  };
  for (const WCHAR* p = path; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00) {
      // At the end of the string p[1] is the terminator, which fails this test, so nothing past it
      // is read.
      if (p[1] < 0xDC00 || p[1] >= 0xE000) return false;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    if (c == '\\') c = '/';
    bool fits;
    // The lead byte carries the length and the top bits, each later byte six more: U+00E9 becomes
    // C3 A9.
    if (c < 0x80) fits = put(c);
    else if (c < 0x800) fits = put(0xC0 | (c >> 6)) && put(0x80 | (c & 0x3F));
    else if (c < 0x10000) fits = put(0xE0 | (c >> 12)) && put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
    else
      fits = put(0xF0 | (c >> 18)) && put(0x80 | ((c >> 12) & 0x3F)) && put(0x80 | ((c >> 6) & 0x3F)) &&
             put(0x80 | (c & 0x3F));
    if (!fits) return false;
  }
  out[n] = '\0';
  return true;
}

std::string KernelNativePath(LPCWSTR path) {
  if (!path) return std::string();
  std::string native = Utf16ToUtf8(path);
  // Replacing bytes is sound after the conversion, as UTF-8 uses no byte below 0x80 inside a
  // longer sequence.
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

DWORD KernelErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    // The parent folder decides: for "/a/b/c/" it is "/a/b", and if that is a folder only the last
    // name was missing. A name with no slash lies in the current folder, so the file is what is
    // missing.
    case ENOENT: {
      std::string parent = path;
      while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
      size_t slash = parent.rfind('/');
      if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
      parent = slash == 0 ? "/" : parent.substr(0, slash);
      struct stat st;
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL KernelFailErrno(const std::string& path) {
  // errno must still be the failed call's, so callers may run nothing in between that could change
  // it.
  SetLastError(KernelErrorFromErrno(errno, path));
  return FALSE;
}

FILETIME KernelFileTimeFromTimespec(const timespec& ts) {
  int64_t ticks = (int64_t)ts.tv_sec * 10000000LL + ts.tv_nsec / 100 + kEpochDifference;
  // Times before 1601 have no FILETIME and become 0.
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)(uint64_t)ticks;
  ft.dwHighDateTime = (DWORD)((uint64_t)ticks >> 32);
  return ft;
}

timespec KernelTimespecFromFileTime(const FILETIME& ft) {
  int64_t ticks = (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) - kEpochDifference;
  timespec ts;
  // Rounds down for times before 1970 so that tv_nsec stays non-negative: -1 tick gives -1 s and
  // 999999900 ns.
  ts.tv_sec = (time_t)(ticks >= 0 ? ticks / 10000000LL : (ticks - 9999999) / 10000000LL);
  ts.tv_nsec = (long)((ticks - (int64_t)ts.tv_sec * 10000000LL) * 100);
  return ts;
}

DWORD KernelAttributesFromStat(const struct stat& st, const std::string& path) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Looks at the owner's write bit alone, not at whether this process may write.
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.rfind('/');
  name = slash == std::string::npos ? name : name.substr(slash + 1);
  // Trailing slashes are gone by now, so "/home/.cfg/" counts as hidden, while "." and ".." do
  // not.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attributes |= FILE_ATTRIBUTE_DEVICE;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD KernelCopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  // For "abc" a size of 4 succeeds and returns 3, while a size of 3 returns 4.
  if (!buffer || size <= text.size()) return (DWORD)text.size() + 1;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return (DWORD)text.size();
}

std::string KernelExecutablePath() {
  char buffer[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return length > 0 ? std::string(buffer, (size_t)length) : std::string();
}

timespec KernelBirthTime(const std::string& path, const struct stat& st) {
  struct statx sx;
  // statx can succeed without a birth time, so the mask it returns is checked too.
  if (!path.empty() && statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return timespec{(time_t)sx.stx_btime.tv_sec, (long)sx.stx_btime.tv_nsec};
  return st.st_ctim;
}
