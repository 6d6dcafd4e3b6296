// Private-profile (INI) reading. Files are UTF-16 with a byte-order mark, UTF-8 with or without
// one; '\' in the file name is taken as '/' when the name as given does not exist.
#pragma once

#include "WinDef.h"

// Section, key or (both null) the list of sections, with the Windows buffer rules: the result is
// cut to nSize - 1 characters (lists: nSize - 2, double-terminated); a missing file, section or
// key copies the default without its trailing blanks.
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// The leading decimal digits of the value; nDefault when the key is missing or empty, 0 for a
// negative value.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

#define GetPrivateProfileString GetPrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesW
