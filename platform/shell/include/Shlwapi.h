// Path helpers of the shell light-weight API. Both '/' and '\' separate; joins use '/'.
#pragma once

#include "WinDef.h"

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);
// pszPath holds MAX_PATH characters; FALSE (and pszPath unchanged) when the result would not fit.
BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
// Cuts the last element and its separator; TRUE when something was removed.
BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath);
// The extension of the path's last component: its last '.', or the terminating NUL when that
// component has none (a name beginning with its only dot counts as an extension, as on Windows).
// NULL for NULL.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath);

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
#define StrStrI StrStrIW
