// Resources: tables compiled into the programs by orvane-rc, looked up as on Windows.
// Types and names are either ids (MAKEINTRESOURCE) or strings ("#123" is id 123; strings match
// without regard to case).
#pragma once

#include <string>
#include <vector>

#include "WinDef.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

typedef BOOL(CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                         LONG_PTR lParam);

// hModule NULL is the executable. FindResourceW takes the neutral language, then en-US, then
// any; FindResourceExW wants the language given (neutral falls back like FindResourceW).
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
// Named entries first (alphabetical, upper case), then ids in ascending order.
BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam);
BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                   LONG_PTR lParam);
// cchBufferMax 0: *(LPCWSTR*)lpBuffer receives a read-only pointer to the string, which is not
// terminated; the return value is its length. Otherwise copies at most cchBufferMax - 1
// characters and terminates. A missing string returns 0.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define EnumResourceTypes EnumResourceTypesW
#define EnumResourceNames EnumResourceNamesW
#define EnumResourceLanguages EnumResourceLanguagesW
#define LoadString LoadStringW

// ---- Tables written by orvane-rc ----
// A type or name: an id when pszName is null, else the string (upper case).
typedef struct tagKERNEL_RESOURCE_ENTRY {
  WORD wTypeId;
  LPCWSTR pszType;
  WORD wNameId;
  LPCWSTR pszName;
  WORD wLanguage;
  const BYTE* pData;  // aligned to 8
  DWORD cbData;
} KERNEL_RESOURCE_ENTRY;

typedef struct tagKERNEL_RESOURCE_TABLE {
  const KERNEL_RESOURCE_ENTRY* pEntries;
  UINT cEntries;
} KERNEL_RESOURCE_TABLE;

// Adds a table to the module whose code holds it (the executable or a shared object, found from
// the table's address), or, with lpModuleName, to the module of that name ("user32.dll"; matched
// by base name without extension, case-insensitive). Safe during static initialisation. A later
// table's entries come before an earlier one's. The table must outlive its registration.
BOOL KernelRegisterResources(const KERNEL_RESOURCE_TABLE* pTable, LPCWSTR lpModuleName);
void KernelUnregisterResources(const KERNEL_RESOURCE_TABLE* pTable);

// ---- Template readers for the dialog and menu code ----
// A class, title or menu field of a dialog template: an ordinal when bOrdinal, else text.
struct ResourceField {
  bool bOrdinal = false;
  WORD wOrdinal = 0;
  std::u16string text;
};

struct DialogItemInfo {
  DWORD helpID = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;  // WORD in the classic layout
  ResourceField windowClass;  // ordinals 0x80 button .. 0x85 combo box
  ResourceField title;
  std::vector<BYTE> creationData;
};

struct DialogTemplateInfo {
  bool bExtended = false;  // DLGTEMPLATEEX
  WORD dlgVer = 0, signature = 0;
  DWORD helpID = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  ResourceField menu, windowClass;
  std::u16string title;
  // Present with DS_SETFONT (or DS_SHELLFONT).
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::u16string typeface;
  std::vector<DialogItemInfo> items;
};

// Reads a DLGTEMPLATE or DLGTEMPLATEEX; FALSE if it runs past cbSize or is malformed.
BOOL KernelReadDialogTemplate(const void* pTemplate, SIZE_T cbSize, DialogTemplateInfo* pInfo);

struct MenuItemInfo {
  UINT fType = 0;   // MFT_* (MENUEX) or the MF_* flags of a classic item
  UINT fState = 0;  // MFS_* (MENUEX only)
  UINT wID = 0;     // 0 for popups of a classic menu
  DWORD helpID = 0;
  bool bPopup = false;
  bool bSeparator = false;
  std::u16string text;
  std::vector<MenuItemInfo> items;
};

// Reads a classic menu template (version 0) or a MENUEX template (version 1) into items.
BOOL KernelReadMenuTemplate(const void* pTemplate, SIZE_T cbSize, std::vector<MenuItemInfo>* pItems);

// ---- Layouts ----
// ACCELTABLEENTRY: one record per key, the last has 0x80 in fFlags.
typedef struct tagACCELTABLEENTRY {
  WORD fFlags;
  WORD wAnsi;
  WORD wId;
  WORD padding;
} ACCELTABLEENTRY;
static_assert(sizeof(ACCELTABLEENTRY) == 8);

// RT_BITMAP from a .bmp file is a packed DIB (the file without its 14-byte file header); from a
// .png file it is this 8-byte mark followed by the PNG file, for the loader to decode.
#define KERNEL_PNG_RESOURCE_MARK "ORVPNG\0\0"
// CURSOR and ICON script entries are stored as RT_GROUP_CURSOR / RT_GROUP_ICON: this header,
// then the whole image file (PNG, BMP or ICO/CUR). Icons have a hot spot of 0, 0.
typedef struct tagKERNEL_CURSOR_RESOURCE {
  char mark[8];  // KERNEL_CURSOR_RESOURCE_MARK
  WORD xHotspot;
  WORD yHotspot;
  DWORD cbImage;  // bytes of the image file that follow
} KERNEL_CURSOR_RESOURCE;
static_assert(sizeof(KERNEL_CURSOR_RESOURCE) == 16);
#define KERNEL_CURSOR_RESOURCE_MARK "ORVCUR\0\0"
