// Shell functions of the stand-in beyond folders and paths.
#pragma once

#include "WinDef.h"

// Icons of a file. The stand-in has no icon resources in other programs' files: an .ico file
// gives its own image; any other existing file has one icon, a generic document page of our
// own (32x32 large, 16x16 small) at index 0. nIconIndex -1 with no arrays returns the count
// (0 for a missing file). Returns the number of icons extracted into each array given.
UINT WINAPI ExtractIconExW(LPCWSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons);
#define ExtractIconEx ExtractIconExW

// Opening a document, folder, URL or program. The verb is NULL, "open" or "explore" (others give
// SE_ERR_NOASSOC). A URL (a scheme of two or more letters) and an existing file or folder are handed
// to the desktop's opener (xdg-open, or the program named by $ORVANE_SHELL_OPEN) as one argument;
// an existing executable file is started itself with lpParameters split by the Windows command-line
// rules, in lpDirectory when given. "explorer.exe" with "/select,<path>" opens the folder that holds
// <path>. Nothing goes through a command shell. Returns a value above 32 on success, else
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, SE_ERR_NOASSOC or SE_ERR_ACCESSDENIED.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);
#define ShellExecute ShellExecuteW

// Splits a command line by the Windows rules (spaces and tabs separate, double quotes group, 2n
// backslashes before a quote give n and open or close a quote, 2n+1 give n and a literal quote).
// One LocalAlloc block holding the pointer array and the texts; free it with LocalFree.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
