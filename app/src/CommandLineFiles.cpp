/*
 * Sorts the program's arguments into one project and a list of media files, and passes them on to
 * an instance that is already running. ReadCommandLineFilesFrom fills the record,
 * BuildHandOverRecords turns it into fixed-size items that HandOverToRunningInstance sends with
 * WM_COPYDATA, and ReadHandOverRecords unpacks such a block on the receiving side. Sender and
 * receiver must therefore agree on the layout of FILE_HANDOVER_ITEM.
 */
#include "CommandLineFiles.h"

#include <cstring>

#include "MediaInfo.h"
#include "MediaInfoManager.h"
#include "MontrixMessages.h"
#include "Shlwapi.h"

void CommandLineFiles::Reset() {
  hasFiles = 0;
  kinds = 0;
  projectPath.Empty();
  isRecoveredAutoSave = 0;
  mediaPaths.RemoveAll();
}

CString CommandLineFiles::LowerExtension(const CString& path) {
  CString extension = PathFindExtensionW(path);
  extension.MakeLower();
  return extension;
}

BOOL IsProjectFileExtension(const CString& extension) {
  CString lower = extension;
  lower.MakeLower();
  return lower == u".mtxpx" || lower == u".mtxp";
}

BOOL IsMediaFileExtension(const CString& extension) {
  if (extension.IsEmpty()) return FALSE;
  // The extension comes without its dot: "mp4" becomes "x.mp4", because the lookup takes a file
  // name.
  return CMediaInfoManager::GetMediaType(u"x." + extension) != CMediaInfo::TypeNone;
}

BOOL ReadCommandLineFilesFrom(const std::vector<CString>& arguments, CommandLineFiles& record) {
  record.Reset();
  std::vector<CString> taken;
  for (const CString& argument : arguments) {
    if (!PathFileExistsW(argument)) continue;
    CString extension = CommandLineFiles::LowerExtension(argument);
    if (IsProjectFileExtension(extension)) {
      if (!(record.kinds & CommandLineFiles::KindProject)) {  // only the first project counts
        record.kinds |= CommandLineFiles::KindProject;
        taken.push_back(argument);
      }
    } else if (IsMediaFileExtension(extension.Mid(1))) {
      record.kinds |= CommandLineFiles::KindMedia;
      taken.push_back(argument);
    }
  }
  if (taken.empty()) return FALSE;
  record.hasFiles = 1;
  // The list holds at most one project, so the search ends at the first. Erasing also invalidates
  // the iterator, which makes the break necessary.
  for (auto it = taken.begin(); it != taken.end(); ++it)
    if (IsProjectFileExtension(CommandLineFiles::LowerExtension(*it))) {
      record.projectPath = *it;
      taken.erase(it);
      break;
    }
  for (const CString& path : taken) record.mediaPaths.Add(path);
  return TRUE;
}

namespace {

bool AddRecord(std::vector<FILE_HANDOVER_ITEM>& records, int32_t kind, const CString& path) {
  if (path.GetLength() >= 260) return false;  // would not fit with its terminator
  FILE_HANDOVER_ITEM item;
  // The zero fill provides the terminator, as the copy below takes only the characters: a
  // 10-character path leaves item.path[10] at 0.
  memset(&item, 0, sizeof item);
  item.kind = kind;
  memcpy(item.path, path.GetString(), sizeof(WCHAR) * (size_t)path.GetLength());
  records.push_back(item);
  return true;
}

}  // namespace

std::vector<FILE_HANDOVER_ITEM> BuildHandOverRecords(const CommandLineFiles& record) {
  std::vector<FILE_HANDOVER_ITEM> records;
  if (record.hasFiles == 0 || record.kinds == 0) return records;
  bool media = record.kinds == CommandLineFiles::KindMedia ? record.mediaPaths.GetSize() > 0
                                                           : record.kinds != CommandLineFiles::KindProject;
  if (record.kinds != CommandLineFiles::KindMedia && !record.projectPath.IsEmpty())
    AddRecord(records, FILE_HANDOVER_ITEM::KindProjectFile, record.projectPath);
  if (media)
    for (INT_PTR i = 0; i < record.mediaPaths.GetSize(); ++i)
      AddRecord(records, FILE_HANDOVER_ITEM::KindMediaFile, record.mediaPaths[i]);
  return records;
}

std::vector<HandOverPath> ReadHandOverRecords(const COPYDATASTRUCT* copy) {
  std::vector<HandOverPath> paths;
  if (!copy || !copy->lpData) return paths;
  // The integer division ignores a trailing piece smaller than one item.
  size_t count = copy->cbData / sizeof(FILE_HANDOVER_ITEM);
  const unsigned char* data = static_cast<const unsigned char*>(copy->lpData);
  for (size_t i = 0; i < count; ++i) {
    FILE_HANDOVER_ITEM item;
    memcpy(&item, data + i * sizeof item, sizeof item);
    // The bound ends the scan at 260 characters if a path arrives without a terminator.
    int length = 0;
    while (length < 260 && item.path[length]) ++length;
    paths.push_back({item.kind, CString(item.path, length)});
  }
  return paths;
}

HANDLE CreateInstanceSemaphore(bool* runningInstance) {
  // The name exists only while a handle to it is open, so the caller has to keep the returned
  // handle for as long as later instances should find this one. GetLastError must be read before
  // another API call changes it.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, MONTRIX_INSTANCE_SEMAPHORE);
  *runningInstance = semaphore != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  return semaphore;
}

void HandOverToRunningInstance(const CommandLineFiles& record) {
  HWND running = FindWindowW(MONTRIX_MAIN_WINDOW_CLASS, nullptr);
  if (!running) return;
  SendMessageW(running, WM_MX_ACTIVATE_INSTANCE, 0, 0);
  if (record.hasFiles == 0 || record.kinds == 0) return;
  std::vector<FILE_HANDOVER_ITEM> records = BuildHandOverRecords(record);
  if (records.empty()) return;
  COPYDATASTRUCT copy{0, (DWORD)(records.size() * sizeof(FILE_HANDOVER_ITEM)), records.data()};
  // SendMessage returns after the receiver has handled the block, so the local vector outlives its
  // use. Posting would not give that.
  SendMessageW(running, WM_COPYDATA, 0, (LPARAM)&copy);
}
