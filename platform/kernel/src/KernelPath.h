// Private to the kernel stand-in: path conversion, error mapping and file-time helpers.
#pragma once

#include <sys/stat.h>

#include <string>

#include "WinBase.h"

// A UTF-16 path as a native UTF-8 path, '\\' taken as '/'.
std::string KernelNativePath(LPCWSTR path);
// The same into a caller's buffer, allocating nothing (the crash filter's paths); false when it
// does not fit or is not valid UTF-16.
bool KernelNativePathInto(LPCWSTR path, char* out, size_t size);
// The Windows error for errno after an operation on path (ENOENT tells a missing file from
// a missing folder).
DWORD KernelErrorFromErrno(int error, const std::string& path);
// Sets the last error from errno and returns FALSE.
BOOL KernelFailErrno(const std::string& path);
FILETIME KernelFileTimeFromTimespec(const timespec& ts);
timespec KernelTimespecFromFileTime(const FILETIME& ft);
// FILE_ATTRIBUTE_* of a stat result; dot names are hidden.
DWORD KernelAttributesFromStat(const struct stat& st, const std::string& path);
// Copies text into a caller's buffer under the usual rule: when it fits, the length without
// the terminator; otherwise the size needed with it (and the buffer is left alone).
DWORD KernelCopyOut(const std::u16string& text, LPWSTR buffer, DWORD size);
// The executable's path, from /proc/self/exe.
std::string KernelExecutablePath();
// Creation time: the birth time where the file system has one, else the change time.
timespec KernelBirthTime(const std::string& path, const struct stat& st);
