// Small wrappers of system services: file time and size, string and path copies, path splits,
// folder-tree creation, the last error as a message box or a trace, the OS version test, the
// logical compare, file icons and the feature switches.
// Paths accept '\\' and '/' as separators and are built with '/'.
#pragma once

#include "AfxString.h"

// Last-write time and full size of an existing file; false when it cannot be opened.
bool GetFileTimeAndSize(LPCWSTR path, FILETIME* lastWrite, ULONGLONG* size);

// New copies that the caller frees with delete[]; null gives an empty string.
char* DupStringA(const char* text);
WCHAR* DupStringW(const WCHAR* text);

// Copies path into dest (MAX_PATH units) and appends part with one separator between.
void PathCopyAppend(LPWSTR dest, LPCWSTR path, LPCWSTR part);
// Copies path into dest (unless it is dest) and removes its last element.
bool PathCopyRemoveFileSpec(LPCWSTR path, LPWSTR dest);
// mode -1: split at the first separator (after a leading double one); else at the last.
// Without a separator the text goes to the folder (mode -1) or to the name.
void SplitPathAtBackslash(LPCWSTR path, CString& folder, CString& name, int mode);

// Creates every missing folder of the path (at most 263 units); never a drive ("C:") or the
// server of a path beginning with two separators. False at the first folder that cannot be
// created, with the last error left set; false also for a longer path.
bool CreateDirectoryTree(LPCWSTR path);

// CreateDirectoryTree; on failure, unless silent, ShowLastErrorBox.
bool CreateFolderTree(LPCWSTR path, bool silent);
// The system's text for the last error in a message box without owner, titled
// "New Folder Failed", with the information icon; false (no box) when there is no text.
bool ShowLastErrorBox();

// The shell's logical (natural number order) comparison: <0, 0, >0.
int CompareLogical(LPCWSTR a, LPCWSTR b);
// One large (flag set) or small icon of a file through ExtractIconExW; null when there is none.
// The caller destroys it.
HICON ExtractFileIcon(LPCWSTR file, int index, bool large);

// The formatted text, " : " and the system text of the last error to the debugger output;
// false (nothing sent) when the system has no text for it. At most 4095 units are sent.
bool TraceLastError(LPCWSTR format, ...);
// The formatted text (at most 4095 units) to the debugger output.
void DebugTrace(LPCWSTR format, ...);

// Version test against what GetVersionExW reports.
bool IsOSVersionAtLeast(DWORD major, DWORD minor);
// 0 always; 1, 2: 4.0; 3: 4.10; 4: 4.90; 5: 5.0; 6: 5.1; 7: 5.2; 8: 6.0; 9: 6.1; 10: 6.2;
// 11: 6.3; 12: 10.0; any other index false.
bool IsWindowsVersionAtLeast(int index);

// The feature switch with that index (0..123); 0 outside the table.
BYTE GetFeatureFlag(int index);

// Window placement. The position at which CenterWindowOnParent puts a window: centred on the
// parent, then kept inside the virtual screen (whose origin may be negative), left/top first.
POINT CenterRectInParent(const RECT& window, const RECT& parent, const RECT& virtualScreen);
// Centres the window on the parent (none: its own parent; the desktop when that is no window
// or minimised); moves it without resizing, z-order change or activation.
void CenterWindowOnParent(HWND window, HWND parent);
// style = (style & ~mask) | (bits & mask); true when the previous style was non-zero.
bool ModifyWindowStyle(HWND window, DWORD mask, DWORD bits);
// Registers a plain class of that name for the program's module unless it exists (double
// clicks, default procedure, arrow cursor, button-face background); true when it exists
// afterwards. A failed registration throws the framework's resource exception.
bool RegisterWindowClassOnce(LPCWSTR className);
