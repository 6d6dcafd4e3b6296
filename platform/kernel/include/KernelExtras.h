// The kernel stand-in's own calls beyond the Windows ones, for the other stand-ins and the
// resource compiler's tables: waits that also end on a queue's condition, modules served by a
// stand-in library, resource tables, the template readers of the dialog and menu code, and the
// layouts of the resources the compiler writes. Subsystem code uses the Windows calls only.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "WinBase.h"
#include "WinResource.h"

// ---- Waits ----
// Hook for other stand-ins (message queues): waits like WaitForMultipleObjects (wait-any only,
// nCount may be 0) but also ends when wake(context) returns true. wake is called with the
// kernel's wait lock held, so it must be quick and must never call back into the kernel or
// take a lock that is held while calling KernelWakeWaiters. Returns WAIT_OBJECT_0 + nCount
// when wake ended the wait, otherwise what WaitForMultipleObjects would return.
typedef bool (*KERNEL_WAKE_FUNCTION)(void* context);
DWORD KernelWaitAny(DWORD nCount, const HANDLE* lpHandles, DWORD dwMilliseconds, KERNEL_WAKE_FUNCTION wake,
                    void* context);
// Makes every waiter re-check its condition. Call it after the condition changed, with no lock held.
void KernelWakeWaiters();

// ---- Trace ----
// The stand-ins' one trace channel: "<channel>: <text>" and a line end on standard error while
// ORVANE_TRACE is set and not empty (read once), nothing otherwise. OutputDebugString writes
// through the same switch.
BOOL KernelTraceEnabled();
void KernelTrace(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KernelTraceV(const char* channel, const char* format, va_list args);
// Tests: 1 or 0 overrides the environment, -1 returns to it; the lines go to `sink` when given.
void KernelTraceOverride(int enabled, void (*sink)(const char* line));

// ---- Modules ----
// A module served by a stand-in library instead of a shared object: LoadLibraryW of the name
// (case-insensitive, with or without ".dll") returns its handle, and GetProcAddress asks
// lookup (lpProcName may be an ordinal, IS_INTRESOURCE). Returns the module handle.
typedef FARPROC (*KERNEL_PROC_LOOKUP)(LPCSTR lpProcName);
HMODULE KernelRegisterBuiltinModule(LPCWSTR lpModuleName, KERNEL_PROC_LOOKUP lookup);

// ---- Crash messages ----
// TRUE on the thread that runs the unhandled-exception filter (SetUnhandledExceptionFilter). A
// message box asked for there is not shown by the crashing process: the window system hands it
// to KernelDeferCrashMessage, and once the filter has returned the kernel starts a helper process
// to show it ($ORVANE_CRASH_HELPER, else "orvane-crashbox" beside the executable; an empty
// variable shows nothing), called as `helper --caption C --type T --text X`, and waits for it
// before the process ends.
BOOL KernelInCrashFilter();
void KernelDeferCrashMessage(LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Mount table ----
// Drives are mount points here. The table is $ORVANE_MOUNT_TABLE when set (a file in the format
// of /proc/mounts, for tests), else /proc/self/mounts; entries keep its order, a mount point
// listed twice counts once (the first), roots end in '/'.
struct KERNEL_MOUNT {
  std::string device;
  std::string root;
  std::string type;
};
std::string KernelMountTablePath();
std::vector<KERNEL_MOUNT> KernelReadMountTable(const std::string& path = KernelMountTablePath());
// nfs, nfs4, cifs, smb3, smbfs, sshfs (fuse.sshfs), 9p, afs, ceph, glusterfs and davfs: drives
// of other machines.
bool KernelIsNetworkFileSystem(const std::string& type);
// The index of the entry holding the absolute native path (the longest root that contains it),
// or -1.
int KernelMountIndexOfPath(const std::vector<KERNEL_MOUNT>& mounts, const std::string& path);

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
