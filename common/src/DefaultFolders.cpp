/*
 * Builds the default folder paths from the shell's known folders and the program's own location,
 * and replaces folder settings that cannot be used.
 */
#include "DefaultFolders.h"

#include "ShlObj.h"
#include "Shlwapi.h"
#include "windows.h"

namespace {

// The shell's folder, or the temporary folder when the shell has none (the Windows programs
// fall back to "C:", which names no folder here).
CString KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  CString folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path && *path) folder = path;
  // Called on failure too; freeing null does nothing.
  CoTaskMemFree(path);
  if (folder.IsEmpty()) {
    WCHAR temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    folder = n ? CString(temp) : CString(u"/tmp");
    // Callers append "/..." to the result, so a trailing separator would be doubled.
    folder.TrimRight(u"/\\");
  }
  return folder;
}

}  // namespace

CString GetDefaultOutputFolder() {
  CString folder;
  folder.Format(u"%s/Qel Systems/Orvane Montrix/30", KnownFolder(FOLDERID_Documents).GetString());
  return folder;
}

CString GetDefaultTempFolder() {
  CString folder;
  folder.Format(u"%s/Qel Systems/Orvane Montrix/30/Temp", KnownFolder(FOLDERID_LocalAppData).GetString());
  return folder;
}

CString GetDefaultAutoSaveFolder() {
  CString folder;
  folder.Format(u"%s/Qel Systems/Orvane Montrix/30/Auto-Save", KnownFolder(FOLDERID_LocalAppData).GetString());
  return folder;
}

CString GetDefaultImportFolder() { return KnownFolder(FOLDERID_Desktop); }

CString GetProgramFolder() {
  WCHAR path[MAX_PATH] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it is treated as empty.
  CString folder(path, (int)(n < MAX_PATH ? n : 0));
  int cut = -1;
  // Cuts at the last separator: "/opt/app/editor" gives "/opt/app".
  for (int i = folder.GetLength() - 1; i > 0; --i) {
    if (folder[i] == u'/' || folder[i] == u'\\') {
      cut = i;
      break;
    }
  }
  return cut > 0 ? folder.Left(cut) : folder;
}

CString GetThemeFolder() { return GetProgramFolder() + u"/theme"; }

// Keeps an existing folder, tries to create a missing one with its parents, and falls back to the
// default when that fails or the setting is empty. The default itself is not created here.
void ApplyFolderRule(CString& folder, const CString& defaultFolder) {
  if (!folder.IsEmpty() && PathIsDirectoryW(folder)) return;
  int result = folder.IsEmpty() ? ERROR_BAD_PATHNAME : SHCreateDirectoryExW(nullptr, folder, nullptr);
  if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS) folder = defaultFolder;
}
