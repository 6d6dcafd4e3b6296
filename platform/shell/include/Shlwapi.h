// Path helpers of the shell light-weight API. Both '/' and '\' separate; joins use '/'.
#pragma once

#include "WinDef.h"

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);
// pszPath holds MAX_PATH characters; FALSE (and pszPath unchanged) when the result would not fit.
BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
// Cuts the last element and its separator; TRUE when something was removed.
BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath);

#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathAppend PathAppendW
#define PathRemoveFileSpec PathRemoveFileSpecW
