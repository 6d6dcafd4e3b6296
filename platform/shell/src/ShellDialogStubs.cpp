// Interim: the dialogs are being written; until then every dialog is cancelled.
#include "CommDlg.h"
#include "ShellDialogs.h"
#include "ShlObj.h"

#include <cstdlib>

PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(PCWSTR) { return nullptr; }
// free accepts null, so passing on the null that ILCreateFromPathW or ILClone returned does
// nothing.
void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { free(pidl); }
PIDLIST_ABSOLUTE WINAPI ILClone(PCUIDLIST_ABSOLUTE) { return nullptr; }
UINT WINAPI ILGetSize(PCUIDLIST_ABSOLUTE) { return 0; }
// The buffer is emptied as well as FALSE returned, so a caller that ignores the result reads an
// empty string and not leftover characters.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE, LPWSTR p) { if (p) p[0] = 0; return FALSE; }
HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int, PIDLIST_ABSOLUTE* pp) { if (pp) *pp = nullptr; return E_NOTIMPL; }
HRESULT WINAPI SHParseDisplayName(PCWSTR, void*, PIDLIST_ABSOLUTE* pp, ULONG, ULONG* o) { if (pp) *pp = nullptr; if (o) *o = 0; return E_NOTIMPL; }
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW) { return nullptr; }
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW) { return FALSE; }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW) { return FALSE; }
// Zero is what a cancelled dialog reports, so FALSE from the two file dialogs reads as a cancel
// and not as an error.
DWORD WINAPI CommDlgExtendedError() { return 0; }
void WINAPI ShellSetDialogAnswerer(SHELLDIALOGANSWERER) {}
BOOL WINAPI ShellDialogAnswer(HWND, LPCWSTR, BOOL) { return FALSE; }
BOOL WINAPI ShellDialogShowFolder(HWND, LPCWSTR) { return FALSE; }
