// Path helpers of the shell light-weight API. Both '/' and '\' separate; joins use '/'.
#pragma once

#include "WinDef.h"

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);
// pszPath holds MAX_PATH characters; FALSE (and pszPath unchanged) when the result would not fit.
BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
// Cuts the last element and its separator; TRUE when something was removed.
BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath);
// The extension of the last element from its last '.' (a blank after it ends the search, as on
// Windows; a name beginning with its only dot counts as an extension), or the terminator when it
// has none. NULL for NULL.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath);
// pszDest (MAX_PATH) = pszDir joined with pszFile (an absolute pszFile stands alone); NULL when
// the result would not fit.
LPWSTR WINAPI PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);
// Drives are mount points: the number of the mount (in the order of the mount table) that holds
// the absolute path, or -1 for a relative path, a network share ("//server/share") or a path on
// a network file system (KernelIsNetworkFileSystem).
int WINAPI PathGetDriveNumberW(LPCWSTR pszPath);
// pszRoot (MAX_PATH) = the mount point of drive iDrive, ending in '/'; empty for a drive that
// does not exist. Returns pszRoot.
LPWSTR WINAPI PathBuildRootW(LPWSTR pszRoot, int iDrive);

// Case-insensitive search; NULL when not found or the search text is empty.
LPWSTR WINAPI StrStrIW(LPCWSTR pszFirst, LPCWSTR pszSrch);
// Natural order: runs of digits compare by their numeric value, other characters without regard
// to case (ordinal after folding), so "file2" < "File10". A null string sorts first.
int WINAPI StrCmpLogicalW(LPCWSTR psz1, LPCWSTR psz2);

#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathAppend PathAppendW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathFindExtension PathFindExtensionW
#define PathCombine PathCombineW
#define PathGetDriveNumber PathGetDriveNumberW
#define PathBuildRoot PathBuildRootW
#define StrStrI StrStrIW
