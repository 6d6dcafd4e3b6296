// Reading the media files of a shell file drop.
#include "DroppedFiles.h"

#include "MediaInfo.h"
#include "MediaInfoManager.h"
#include "ShellAPI.h"

BOOL GetDroppedFileList(COleDataObject* data, std::vector<CString>& files) {
  files.clear();
  if (!data || !data->IsDataAvailable(CF_HDROP)) return FALSE;
  HGLOBAL block = data->GetGlobalData(CF_HDROP);
  if (!block) return FALSE;
  if (GlobalLock(block)) {
    HDROP drop = reinterpret_cast<HDROP>(block);
    // Index 0xFFFFFFFF asks for the number of names instead of a name.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // 260 characters and the terminating null.
      WCHAR name[261] = {};
      DragQueryFileW(drop, i, name, 261);
      CString path(name);
      if (CMediaInfoManager::GetMediaType(path) != CMediaInfo::TypeNone) files.push_back(path);
    }
    GlobalUnlock(block);
  }
  // GetGlobalData hands the block over to the caller, so it is freed here even when the lock
  // failed.
  GlobalFree(block);
  return files.empty() ? FALSE : TRUE;
}
