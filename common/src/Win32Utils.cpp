/*
 * Helpers over the Win32 API for files, string copies, paths, folder trees, error reports, debug
 * traces and version tests. The path code accepts both slash kinds as separators and writes '/'
 * where it joins. The error reporters read the thread's last error, so they have to run straight
 * after the call that failed.
 */
#include "Win32Utils.h"

#include <cstdarg>
#include <cstring>

#include "ShellAPI.h"
#include "Shlwapi.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

const int kMaxTreePath = 263;
const int kMaxTrace = 4095;

// Switches 0..112 are on except 50, 55, 63 and 86; of 113..123 only 117 is on.
struct FeatureTable {
  BYTE flags[124];
  FeatureTable() {
    for (int i = 0; i < 124; ++i) flags[i] = i <= 112 ? 1 : 0;
    flags[50] = flags[55] = flags[63] = flags[86] = 0;
    flags[117] = 1;
  }
};
const FeatureTable g_features;

bool SystemErrorText(DWORD code, CString& text) {
  WCHAR buffer[1024] = {};
  // IGNORE_INSERTS leaves placeholders such as %1 in the message as they are, since no arguments
  // are passed for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
  if (n == 0) return false;
  text = buffer;
  return true;
}

}  // namespace

bool GetFileTimeAndSize(LPCWSTR path, FILETIME* lastWrite, ULONGLONG* size) {
  // Sharing for writing as well lets a file be examined while another program has it open for
  // writing.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (lastWrite) GetFileTime(h, nullptr, nullptr, lastWrite);
  if (size) {
    LARGE_INTEGER li;
    // Starts at 0 so that a failed size query reports 0.
    li.QuadPart = 0;
    GetFileSizeEx(h, &li);
    *size = (ULONGLONG)li.QuadPart;
  }
  CloseHandle(h);
  return true;
}

// Null gives an empty string, never null. The caller frees the result with delete[].
char* DupStringA(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  char* copy = new char[n + 1];
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

WCHAR* DupStringW(const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  WCHAR* copy = new WCHAR[n + 1];
  for (size_t i = 0; i < n; ++i) copy[i] = text[i];
  copy[n] = 0;
  return copy;
}

// Joins with exactly one separator: "C:\dir\" and "\x" give "C:\dir/x". An empty part copies path
// unchanged. dest must hold MAX_PATH characters, and a longer result is cut to fit.
void PathCopyAppend(LPWSTR dest, LPCWSTR path, LPCWSTR part) {
  if (!dest || !path) return;
  // The result is built apart from dest, so dest may be the same buffer as path.
  CString result(path);
  if (part && *part) {
    while (!result.IsEmpty() && IsSeparator(result[result.GetLength() - 1])) result.Delete(result.GetLength() - 1);
    while (*part && IsSeparator(*part)) ++part;
    result += u'/';
    result += part;
  }
  lstrcpynW(dest, result, MAX_PATH);
}

// Cuts the last element in place and returns true only if something was removed. "a/b" becomes
// "a", "/x" becomes "/", a bare "name" becomes empty, and "C:\" stays as it is with false.
bool PathCopyRemoveFileSpec(LPCWSTR path, LPWSTR dest) {
  if (!path || !dest) return false;
  if (path != dest) lstrcpynW(dest, path, MAX_PATH);
  int n = lstrlenW(dest);
  int cut = -1;
  for (int i = n - 1; i >= 0; --i)
    if (IsSeparator(dest[i])) {
      cut = i;
      break;
    }
  if (cut < 0) {
    if (n == 0) return false;
    dest[0] = 0;
    return true;
  }
  // Keep the root separator of "/x" and "C:\x".
  if (cut == 0 || (cut == 2 && dest[1] == u':')) {
    if (dest[cut + 1] == 0) return false;
    dest[cut + 1] = 0;
    return true;
  }
  dest[cut] = 0;
  return true;
}

// Mode -1 splits at the first separator, other modes at the last one. The separator itself goes to
// neither part.
void SplitPathAtBackslash(LPCWSTR path, CString& folder, CString& name, int mode) {
  folder.Empty();
  name.Empty();
  if (!path) return;
  CString text(path);
  int at = -1;
  if (mode == -1) {
    // The leading pair of a network path is skipped, so "//server/share" splits into "//server"
    // and "share".
    int from = (text.GetLength() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) ? 2 : 0;
    for (int i = from; i < text.GetLength(); ++i)
      if (IsSeparator(text[i])) {
        at = i;
        break;
      }
  } else {
    for (int i = text.GetLength() - 1; i >= 0; --i)
      if (IsSeparator(text[i])) {
        at = i;
        break;
      }
  }
  // Without a separator the whole text is the folder in mode -1 and the name otherwise.
  if (at < 0) {
    (mode == -1 ? folder : name) = text;
    return;
  }
  folder = text.Left(at);
  name = text.Mid(at + 1);
}

// Grows a prefix by one element at a time and creates what is missing: "C:\a\b" is taken as "C:",
// "C:/a" and "C:/a/b". Folders made before a failure stay.
bool CreateDirectoryTree(LPCWSTR path) {
  if (!path) return false;
  int length = lstrlenW(path);
  if (length > kMaxTreePath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  bool leading = length > 0 && IsSeparator(path[0]);
  bool unc = length > 1 && IsSeparator(path[0]) && IsSeparator(path[1]);
  CString prefix;
  int i = 0;
  // Each call resumes at i, where the last one stopped, and a run of separators counts as one.
  auto nextElement = [&](CString& element) {
    while (i < length && IsSeparator(path[i])) ++i;
    int start = i;
    while (i < length && !IsSeparator(path[i])) ++i;
    element = CString(path + start, i - start);
    return i > start;
  };
  CString element;
  if (unc) {
    if (!nextElement(element)) return true;
    // The server name is put in front untested, because it is not a folder that could be created.
    prefix = CString(u"//") + element;
  }
  while (nextElement(element)) {
    // The first element of a relative path gets no separator; otherwise "a/b" would turn into
    // "/a/b".
    if (!prefix.IsEmpty() || leading) prefix += u'/';
    prefix += element;
    // A bare drive such as "C:" is not a folder to create.
    if (prefix[prefix.GetLength() - 1] == u':') continue;
    const DWORD attributes = GetFileAttributesW(prefix);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // A file where a folder of the path belongs: the tree cannot be made.
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    if (!CreateDirectoryW(prefix, nullptr)) return false;
  }
  return true;
}

bool CreateFolderTree(LPCWSTR path, bool silent) {
  if (CreateDirectoryTree(path)) return true;
  if (!silent) ShowLastErrorBox();
  return false;
}

bool ShowLastErrorBox() {
  CString text;
  if (!SystemErrorText(GetLastError(), text)) return false;
  MessageBoxW(nullptr, text, u"New Folder Failed", MB_OK | MB_ICONINFORMATION);
  return true;
}

int CompareLogical(LPCWSTR a, LPCWSTR b) { return StrCmpLogicalW(a, b); }

HICON ExtractFileIcon(LPCWSTR file, int index, bool large) {
  HICON icon = nullptr;
  // Only one of the two output pointers is set, so a single icon of the wanted size is extracted.
  // The caller destroys it with DestroyIcon.
  if (ExtractIconExW(file, index, large ? &icon : nullptr, large ? nullptr : &icon, 1) == 0) return nullptr;
  return icon;
}

bool TraceLastError(LPCWSTR format, ...) {
  // Read before anything else, because later calls may overwrite the last error.
  DWORD code = GetLastError();
  CString system;
  // A code without a system message traces nothing.
  if (!SystemErrorText(code, system)) return false;
  CString line;
  va_list args;
  va_start(args, format);
  line.FormatV(format, args);
  va_end(args);
  line += u" : ";
  line += system;
  OutputDebugStringW(line.Left(kMaxTrace));
  return true;
}

void DebugTrace(LPCWSTR format, ...) {
  CString line;
  va_list args;
  va_start(args, format);
  line.FormatV(format, args);
  va_end(args);
  OutputDebugStringW(line.Left(kMaxTrace));
}

bool IsOSVersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOW info;
  std::memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return false;
  // The minor number counts only when the major ones are equal: 10.0 satisfies 6.3 because 10 > 6.
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

bool IsWindowsVersionAtLeast(int index) {
  // Maps an index to the lowest version it accepts; index 9, for example, asks for 6.1.
  static const DWORD kVersions[13][2] = {{0, 0}, {4, 0},  {4, 0}, {4, 10}, {4, 90}, {5, 0}, {5, 1},
                                         {5, 2}, {6, 0},  {6, 1}, {6, 2},  {6, 3},  {10, 0}};
  if (index == 0) return true;
  if (index < 0 || index > 12) return false;
  return IsOSVersionAtLeast(kVersions[index][0], kVersions[index][1]);
}

BYTE GetFeatureFlag(int index) {
  // The flags are single bytes, so sizeof is also their count; an index outside 0..123 reads as
  // off.
  if (index < 0 || index >= (int)sizeof(g_features.flags)) return 0;
  return g_features.flags[index];
}
