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

// File operations. Only FO_DELETE is available: every path of the double-NUL terminated pFrom
// list is removed, a folder with everything in it (links are removed, never followed). Nothing
// is asked and no progress is shown, whatever the flags say, and there is no recycle bin
// (FOF_ALLOWUNDO deletes too). Wildcards are not expanded. 0 on success, else the first error
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...); other operations give ERROR_INVALID_PARAMETER.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
typedef WORD FILEOP_FLAGS;
typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);
#define SHFileOperation SHFileOperationW

// Dropped files (CF_HDROP): a global block holding this header, then the names, each ended by a
// NUL, and one more NUL after the last. fWide says whether the names are UTF-16.
typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the first name from the block's start
  POINT pt;      // the drop point, client coordinates of the window (fNC: non-client area)
  BOOL fNC;
  BOOL fWide;
} DROPFILES, *LPDROPFILES;
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

// iFile 0xFFFFFFFF: the number of names. A NULL buffer: the length of name iFile without its NUL.
// Otherwise copies at most cch - 1 units and a NUL and returns the units copied (0 for no such
// name). Nothing is read past the block's size.
UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
#define DragQueryFile DragQueryFileW
// The drop point; TRUE when it lies in the client area.
BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt);
// Frees the block.
void WINAPI DragFinish(HDROP hDrop);
