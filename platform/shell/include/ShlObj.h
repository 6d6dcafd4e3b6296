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

// The memory of SHGetKnownFolderPath; the COM stand-in may provide the same function.
void WINAPI CoTaskMemFree(LPVOID pv);

#define SHGetFolderPath SHGetFolderPathW
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define SHCreateDirectoryEx SHCreateDirectoryExW
