// Shell folders: known folders mapped to the XDG folders, and folder-tree creation.
//   Documents, Desktop, Videos, Pictures, Music: the XDG user folders (the XDG_*_DIR variable,
//     else ~/.config/user-dirs.dirs, else ~/Documents and so on);
//   local and common application data: $XDG_DATA_HOME (default ~/.local/share);
//   roaming application data: $XDG_CONFIG_HOME (default ~/.config);
//   profile: $HOME; Windows folder and program files: the program folder is used by callers instead.
// Paths are returned without verifying that the folder exists (create flags create it).
#pragma once

#include "WinDef.h"
#include "WinError.h"
#include "WinGlobal.h"

#ifndef WM_USER
#define WM_USER 0x0400
#endif

struct _SECURITY_ATTRIBUTES;

typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;

extern const KNOWNFOLDERID FOLDERID_Documents;
extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_Videos;
extern const KNOWNFOLDERID FOLDERID_Pictures;
extern const KNOWNFOLDERID FOLDERID_Music;
extern const KNOWNFOLDERID FOLDERID_LocalAppData;
extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
extern const KNOWNFOLDERID FOLDERID_ProgramData;
extern const KNOWNFOLDERID FOLDERID_Profile;

#define KF_FLAG_DEFAULT 0x00000000
#define KF_FLAG_DONT_VERIFY 0x00004000
#define KF_FLAG_CREATE 0x00008000

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// *ppszPath is allocated for CoTaskMemFree (plain heap memory) and set to null on failure.
HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath);
// pszPath holds MAX_PATH characters.
HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
// Creates the folder and every missing parent. ERROR_SUCCESS, ERROR_ALREADY_EXISTS when the folder
// is there already, ERROR_FILE_EXISTS when a file is in the way, ERROR_BAD_PATHNAME for a relative path.
int WINAPI SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const struct _SECURITY_ATTRIBUTES* psa);
int WINAPI SHCreateDirectory(HWND hwnd, LPCWSTR pszPath);

// The memory of SHGetKnownFolderPath is freed with the kernel's CoTaskMemFree (WinGlobal.h).

#define SHGetFolderPath SHGetFolderPathW
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define SHCreateDirectoryEx SHCreateDirectoryExW

// ---------------------------------------------------------------------------------------------
// Item identifier lists. A list here is one opaque allocation (for CoTaskMemFree or ILFree): a
// file-system item holds its UTF-16 path, a virtual item (CSIDL_DRIVES, "Computer") holds none.
// ---------------------------------------------------------------------------------------------
#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUIDLIST_ABSOLUTE;

#define CSIDL_DRIVES 0x0011

// A new list for an existing file or folder (NULL when there is none); '\' is taken as '/'.
PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(PCWSTR pszPath);
void WINAPI ILFree(PIDLIST_ABSOLUTE pidl);
// A copy of the list (NULL for NULL).
PIDLIST_ABSOLUTE WINAPI ILClone(PCUIDLIST_ABSOLUTE pidl);
// Size in bytes including the terminating empty item.
UINT WINAPI ILGetSize(PCUIDLIST_ABSOLUTE pidl);
// The path of a file-system item into pszPath (MAX_PATH characters); FALSE (and an empty text) for
// a virtual item, a NULL list or a path of MAX_PATH characters or more.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
// CSIDL_DESKTOP and the folders of SHGetFolderPathW give file-system items; CSIDL_DRIVES gives the
// virtual "Computer" item.
HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// A list for an existing path; E_INVALIDARG for NULL, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for
// a missing one. The bind context and the attribute query are not used (*psfgaoOut = 0).
HRESULT WINAPI SHParseDisplayName(PCWSTR pszName, void* pbc, PIDLIST_ABSOLUTE* ppidl, ULONG sfgaoIn,
                                  ULONG* psfgaoOut);

typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const PCUITEMID_CHILD* PCUITEMID_CHILD_ARRAY;

// Opens a file manager window on the folder with items selected: with cidl 0 the list names one
// item, shown selected in the folder that holds it; otherwise each of apidl names an item of the
// folder (a name inside it, or a whole path). The desktop's file manager is asked over the session
// bus to show the items; where no bus or file manager answers, the folder is handed to the
// desktop's opener (xdg-open) with an argument vector. E_INVALIDARG for a missing or virtual list,
// E_FAIL when nothing could be opened.
HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE pidlFolder, UINT cidl, PCUITEMID_CHILD_ARRAY apidl,
                                          DWORD dwFlags);

// ---------------------------------------------------------------------------------------------
// The folder browser: a modal dialog of this library (see README.md, "Folder and file dialogs").
// ---------------------------------------------------------------------------------------------
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;      // the instruction text above the list
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS 0x00000080
#define BIF_UAHINT 0x00000100
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE 0x00008000

// Notifications to the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2       // lParam: the new selection's list
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_VALIDATEFAILEDW 4  // lParam: the edit's text; return 0 to close, non-zero to stay
#define BFFM_VALIDATEFAILED BFFM_VALIDATEFAILEDW
// Messages to the browser's window.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)        // lParam: non-zero enables OK
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTIONW (WM_USER + 103)   // wParam TRUE: lParam is a path, FALSE: a list
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)  // lParam: the text (with BIF_STATUSTEXT)
#define BFFM_SETOKTEXT (WM_USER + 105)       // lParam: the OK button's text
#define BFFM_SETSELECTION BFFM_SETSELECTIONW
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTW

// Runs the browser modally. Returns the chosen folder's list (for CoTaskMemFree or ILFree), or
// NULL on Cancel. With BIF_RETURNONLYFSDIRS only file-system folders can be confirmed.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);

#define SHBrowseForFolder SHBrowseForFolderW
#define SHGetPathFromIDList SHGetPathFromIDListW
#define ILCreateFromPath ILCreateFromPathW
#define BROWSEINFO BROWSEINFOW
#define LPBROWSEINFO LPBROWSEINFOW

// The process's application identity for the taskbar, kept as a value (nothing groups windows
// by it here). The getter's copy is for CoTaskMemFree; E_FAIL before one was set.
HRESULT WINAPI SetCurrentProcessExplicitAppUserModelID(PCWSTR AppID);
HRESULT WINAPI GetCurrentProcessExplicitAppUserModelID(PWSTR* AppID);
